#pragma once
#include "imagelist/stringgrid.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <vector>

// List files: one line per grid row, header row first, the four cells
// separated by the delimiter. Cells that are numbers are written bare, all
// others between two quoting characters.
namespace listfile {

// The decimal separator of the user's number format, which decides what is
// a number.
QChar localeDecimalSeparator();

// The file for these rows (header row first, without the grid's trailing
// empty row): UTF-8 without a byte-order mark, every line ended by CR LF.
// Inside a quoted cell the quoting character is written doubled. A number is
// written bare only when it holds neither the delimiter nor the quoting
// character, so that it reads back as one field.
QByteArray write(const std::vector<GridRow>& rows, QChar delimiter, QChar quoting,
                 QChar decimalSeparator = localeDecimalSeparator());

// The rows of a file, one per line (see textfile::decode and
// textfile::lines for the encoding and the line ends). Fields beyond the
// fourth are dropped, missing ones are empty.
std::vector<GridRow> read(const QByteArray& bytes, QChar delimiter, QChar quoting);

// The four cells of one line.
GridRow splitLine(QStringView line, QChar delimiter, QChar quoting);

// Field n (from 0) of one line. The line's ends are trimmed of blanks and
// control characters; a quoting character switches between inside and
// outside quotes and belongs to no field, except that two of them inside
// quotes stand for one literal quoting character; a delimiter outside quotes
// ends a field. Quoting is tested first, so a character that is both acts
// as the quoting character. Empty when the line has fewer fields.
QString ExtractField(QStringView line, int n, QChar delimiter, QChar quoting);

} // namespace listfile
