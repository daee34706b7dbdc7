// Which delimiter and quoting characters can make a list file that reads back.
#pragma once
#include <QChar>
#include <QString>

// Which delimiter and quoting characters can make a list file that reads
// back: each must be visible (the reader trims blanks and control characters
// from the ends of a line), one UTF-16 unit (a character beyond U+FFFF would
// be cut in half), and the two must differ.
namespace csvcharacters {

// A single character that can serve as delimiter or quoting character.
bool usable(QChar c);

// Whether the pair can serve together.
bool usablePair(QChar delimiter, QChar quoting);

// The message for the texts of the delimiter and quoting boxes (their first
// characters count), or empty when they can serve. An empty box is left to
// the caller.
QString problem(const QString& delimiter, const QString& quoting);

} // namespace csvcharacters
