#include "imagelist/listfile.h"

#include "common/textfile.h"
#include "imagelist/listrules.h"

#include <QLocale>
#include <QStringEncoder>

#include <algorithm>

namespace listfile {

namespace {

// Goes through the fields of a line up to field `last`, handing each to
// take(index, text) in order. A field at the very end of the line counts
// only when it is not empty, which makes no difference to its text.
template <typename Take>
void scanFields(QStringView line, QChar delimiter, QChar quoting, int last, Take take)
{
    line = textfile::trimLowCodes(line);
    int counter = -1;
    bool inside = false;
    QString current;
    qsizetype runStart = 0; // start of the plain characters not yet in `current`
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = line[i];
        if (c == quoting) {
            current += line.sliced(runStart, i - runStart);
            if (inside && i + 1 < size && line[i + 1] == quoting) {
                current += quoting; // a doubled quoting character is a literal one
                ++i;
            } else {
                inside = !inside;
            }
            runStart = i + 1;
        } else if (!inside && c == delimiter) {
            current += line.sliced(runStart, i - runStart);
            runStart = i + 1;
            ++counter;
            take(counter, std::move(current));
            if (counter == last)
                return;
            current = QString();
        }
    }
    current += line.sliced(runStart, size - runStart);
    if (!current.isEmpty())
        take(counter + 1, std::move(current));
}

void appendCell(QString& line, const QString& cell, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    const bool holdsQuoting = cell.contains(quoting);
    if (!holdsQuoting && !cell.contains(delimiter) && IsNumber(cell, decimalSeparator)) {
        line += cell;
        return;
    }
    line += quoting;
    if (holdsQuoting) {
        for (const QChar c : cell) {
            if (c == quoting)
                line += quoting;
            line += c;
        }
    } else {
        line += cell;
    }
    line += quoting;
}

} // namespace

QChar localeDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QByteArray write(const std::vector<GridRow>& rows, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    // Each line is encoded straight onto the end of the file's bytes, so the
    // whole text is never held twice.
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    qsizetype used = 0;
    QString line;
    for (const GridRow& row : rows) {
        line.clear();
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += delimiter;
            appendCell(line, row[c], delimiter, quoting, decimalSeparator);
        }
        line += QLatin1String("\r\n");
        const qsizetype room = used + line.size() * 3; // UTF-8 takes at most 3 bytes a unit
        if (room > bytes.size())
            bytes.resize(std::max(room, bytes.size() * 2));
        used = utf8.appendToBuffer(bytes.data() + used, line) - bytes.data();
    }
    bytes.truncate(used);
    return bytes;
}

GridRow splitLine(QStringView line, QChar delimiter, QChar quoting)
{
    GridRow row;
    scanFields(line, delimiter, quoting, int(row.size()) - 1,
               [&row](int index, QString&& field) { row[size_t(index)] = std::move(field); });
    return row;
}

std::vector<GridRow> read(const QByteArray& bytes, QChar delimiter, QChar quoting)
{
    std::vector<GridRow> rows;
    rows.reserve(size_t(bytes.count('\n')) + 1);
    textfile::forEachLine(bytes, [&](QStringView line) { rows.push_back(splitLine(line, delimiter, quoting)); });
    return rows;
}

QString ExtractField(QStringView line, int n, QChar delimiter, QChar quoting)
{
    QString result;
    if (n < 0)
        return result;
    scanFields(line, delimiter, quoting, n, [&result, n](int index, QString&& field) {
        if (index == n)
            result = std::move(field);
    });
    return result;
}

} // namespace listfile
