// Checking delimiter and quoting characters, and the message when they cannot serve.
#include "settings/csvcharacters.h"

namespace csvcharacters {

namespace {

QString problemOf(const QString& text, const char* name)
{
    if (text.isEmpty())
        return {};
    const QChar c = text.front();
    if (c.isSurrogate())
        return QString::fromLatin1(name) + QStringLiteral(" cannot be a character beyond U+FFFF, such as an emoji!");
    if (!usable(c))
        return QString::fromLatin1(name) + QStringLiteral(" cannot be a blank or a control character!");
    return {};
}

} // namespace

bool usable(QChar c)
{
    // Format characters are invisible too; a byte-order mark starting the
    // file would be taken for the file's signature.
    return c.unicode() > 32 && !c.isSurrogate() && !c.isSpace() && c.category() != QChar::Other_Control
           && c.category() != QChar::Other_Format;
}

bool usablePair(QChar delimiter, QChar quoting)
{
    return usable(delimiter) && usable(quoting) && delimiter != quoting;
}

QString problem(const QString& delimiter, const QString& quoting)
{
    QString found = problemOf(delimiter, "Delimiter");
    if (found.isEmpty())
        found = problemOf(quoting, "Text quoting");
    if (found.isEmpty() && !delimiter.isEmpty() && !quoting.isEmpty() && delimiter.front() == quoting.front())
        found = QStringLiteral("Delimiter and text quoting must be different characters!");
    return found;
}

} // namespace csvcharacters
