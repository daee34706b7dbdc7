#include "imagelist/listfile.h"

#include "common/textfile.h"
#include "imagelist/listrules.h"

#include <QBuffer>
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

// A number that reads back as the same text: with a digit before any
// exponent (a lone separator is no number here), and nothing the reader
// would trim, split or unquote.
bool writtenBare(const QString& cell, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    bool mantissaDigit = false;
    bool exponent = false;
    for (const QChar c : cell) {
        if (c.unicode() <= 32 || c == delimiter || c == quoting)
            return false;
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            exponent = true;
        else if (!exponent && c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            mantissaDigit = true;
    }
    return mantissaDigit && IsNumber(cell, decimalSeparator);
}

void appendCell(QString& line, const QString& cell, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    if (writtenBare(cell, delimiter, quoting, decimalSeparator)) {
        line += cell;
        return;
    }
    line += quoting;
    if (cell.contains(quoting)) {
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

// How the quoting characters of some text leave the reader at its end, as
// scanFields goes through them.
struct QuoteScan {
    bool inside = false;
    bool fieldStart = true;
    bool openedAtFieldStart = false;

    void run(QStringView text, QChar delimiter, QChar quoting)
    {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = text[i];
            if (c == quoting) {
                if (inside && i + 1 < size && text[i + 1] == quoting) {
                    ++i;
                } else {
                    if (!inside)
                        openedAtFieldStart = fieldStart;
                    inside = !inside;
                }
                fieldStart = false;
            } else {
                fieldStart = !inside && c == delimiter;
            }
        }
    }

    // A row goes on past a line end only inside a cell quoted from its start,
    // as the writer quotes; a stray quoting character in the middle of a
    // field, as older files have them, ends with its line as it always did.
    bool continues() const { return inside && openedAtFieldStart; }
};

} // namespace

QChar localeDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

bool write(QIODevice& out, qsizetype count, const RowAt& rowAt, QChar delimiter, QChar quoting,
           QChar decimalSeparator)
{
    // Lines are encoded straight onto the end of a buffer that goes out in
    // pieces of about a megabyte, so the whole file is never held at once.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    qsizetype used = 0;
    QString line;
    for (qsizetype r = 0; r < count; ++r) {
        const GridRow& row = rowAt(r);
        line.resize(0);
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += delimiter;
            appendCell(line, row[c], delimiter, quoting, decimalSeparator);
        }
        line += QLatin1String("\r\n");
        const qsizetype room = used + line.size() * 3; // UTF-8 takes at most 3 bytes a unit
        if (room > bytes.size())
            bytes.resize(std::max(room, std::min(bytes.size() * 2, 2 * kPiece)));
        used = utf8.appendToBuffer(bytes.data() + used, line) - bytes.data();
        if (used >= kPiece) {
            if (out.write(bytes.constData(), used) != used)
                return false;
            used = 0;
        }
    }
    return used == 0 || out.write(bytes.constData(), used) == used;
}

QByteArray write(const std::vector<GridRow>& rows, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer, qsizetype(rows.size()), [&rows](qsizetype r) -> const GridRow& { return rows[size_t(r)]; },
          delimiter, quoting, decimalSeparator);
    return bytes;
}

GridRow splitLine(QStringView line, QChar delimiter, QChar quoting)
{
    GridRow row;
    scanFields(line, delimiter, quoting, int(row.size()) - 1,
               [&row](int index, QString&& field) { row[size_t(index)] = std::move(field); });
    return row;
}

void forEachRecord(const QByteArray& bytes, QChar delimiter, QChar quoting,
                   const std::function<void(QStringView)>& each)
{
    // A quoting character that trimming could take from a line's end never
    // spans lines.
    const bool spansLines = quoting.unicode() > 32;
    QString pending; // a row that has taken more than one line so far
    bool continuing = false;
    QuoteScan scan;
    textfile::forEachLineWithEnd(bytes, [&](QStringView line, QStringView end) {
        if (!continuing) {
            if (spansLines) {
                scan = QuoteScan();
                scan.run(textfile::trimLowCodes(line), delimiter, quoting);
            }
            if (!spansLines || !scan.continues()) {
                each(line);
                return;
            }
            pending = line.toString();
            pending += end;
            continuing = true;
            return;
        }
        scan.run(line, delimiter, quoting);
        pending += line;
        if (scan.continues()) {
            pending += end;
            return;
        }
        continuing = false;
        each(pending);
    });
    // A cell still open at the end of the file ends there.
    if (continuing)
        each(pending);
}

std::vector<GridRow> read(const QByteArray& bytes, QChar delimiter, QChar quoting)
{
    std::vector<GridRow> rows;
    rows.reserve(size_t(bytes.count('\n')) + 1);
    forEachRecord(bytes, delimiter, quoting,
                  [&](QStringView line) { rows.push_back(splitLine(line, delimiter, quoting)); });
    return rows;
}

std::optional<std::vector<GridRow>> readFile(const QString& path, QChar delimiter, QChar quoting)
{
    const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxFileSize);
    if (!bytes)
        return std::nullopt;
    return read(*bytes, delimiter, quoting);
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
