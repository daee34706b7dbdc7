// The list reader and ExtractField on arbitrary bytes. The first two bytes
// pick the delimiter and the quoting character, the rest is the file.
//
// Every row the reader makes must equal the row of a second reader kept
// here on purpose: plain and slow, written from the rules the user's guide
// and listfile.h give, sharing no code with the reader but the decoding of
// the bytes to text. The reader must also split each of its rows as
// ExtractField does, and with a pair of characters the options can hold,
// every row it read must come back unchanged through the writer, read by
// both readers.
#include "common/textfile.h"
#include "imagelist/listfile.h"
#include "settings/csvcharacters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool lowCode(QChar c)
{
    return c.unicode() <= 32;
}

// The text without blanks and control characters at either end.
QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && lowCode(text[begin]))
        ++begin;
    while (end > begin && lowCode(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A row's text split into fields. A quoting character switches between
// inside and outside quotes and belongs to no field, except that two of them
// inside quotes stand for one; a delimiter outside quotes ends a field; the
// quoting test comes first. `open` tells whether the text ends inside a cell
// whose quoting character was the first character of its field.
struct Split {
    QStringList fields;
    bool open = false;
};

Split split(const QString& row, QChar delimiter, QChar quoting)
{
    Split result;
    QString field;
    bool inside = false;
    bool quotedFromFieldStart = false;
    bool fieldStart = true; // nothing of the field seen yet, quoting characters included
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        if (c == quoting) {
            if (inside && i + 1 < row.size() && row[i + 1] == quoting) {
                field += quoting;
                ++i;
            } else if (inside) {
                inside = false;
            } else {
                inside = true;
                quotedFromFieldStart = fieldStart;
            }
            fieldStart = false;
        } else if (!inside && c == delimiter) {
            result.fields << field;
            field.clear();
            fieldStart = true;
        } else {
            field += c;
            fieldStart = false;
        }
    }
    result.fields << field;
    result.open = inside && quotedFromFieldStart;
    return result;
}

// The rows of a file, by the rules alone.
std::vector<GridRow> plainRead(const QByteArray& bytes, QChar delimiter, QChar quoting)
{
    const QString text = textfile::decode(bytes);

    // Lines end at LF, with or without a CR before it; the line end is kept
    // with each line, as a cell spanning lines holds it. A last line
    // without a line end counts; after a final line end there is none.
    QStringList lines;
    QStringList ends;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0) {
            lines << text.mid(start);
            ends << QString();
            break;
        }
        const bool crlf = lf > start && text[lf - 1] == QLatin1Char('\r');
        lines << text.mid(start, lf - start - (crlf ? 1 : 0));
        ends << (crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        start = lf + 1;
    }

    // A row goes on with the next line while it ends inside a cell quoted
    // from the start of its field, looking at the row trimmed; a quoting
    // character that trimming could take away never spans lines.
    std::vector<GridRow> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString row = lines[i];
        while (!lowCode(quoting) && i + 1 < lines.size() && split(trimmed(row), delimiter, quoting).open) {
            row += ends[i] + lines[i + 1];
            ++i;
        }
        const QStringList fields = split(trimmed(row), delimiter, quoting).fields;
        GridRow cells;
        for (size_t c = 0; c < cells.size(); ++c)
            cells[c] = fields.value(qsizetype(c));
        rows.push_back(cells);
    }
    return rows;
}

void checkSame(const std::vector<GridRow>& got, const std::vector<GridRow>& expected)
{
    if (got == expected)
        return;
    std::fprintf(stderr, "reader: %zu rows, plain reader: %zu rows\n", got.size(), expected.size());
    for (size_t r = 0; r < std::max(got.size(), expected.size()); ++r) {
        for (size_t c = 0; c < 4; ++c) {
            const QString a = r < got.size() ? got[r][c] : QStringLiteral("(none)");
            const QString b = r < expected.size() ? expected[r][c] : QStringLiteral("(none)");
            if (a != b)
                std::fprintf(stderr, "row %zu cell %zu: reader \"%s\", plain reader \"%s\"\n", r, c,
                             a.toUtf8().constData(), b.toUtf8().constData());
        }
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QChar delimiter = QChar(char16_t(data[0]));
    const QChar quoting = QChar(char16_t(data[1]));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const std::vector<GridRow> rows = listfile::read(bytes, delimiter, quoting);
    checkSame(rows, plainRead(bytes, delimiter, quoting));

    size_t r = 0;
    listfile::forEachRecord(bytes, delimiter, quoting, [&](QStringView record) {
        check(r < rows.size());
        for (int c = 0; c < 4; ++c)
            check(listfile::ExtractField(record, c, delimiter, quoting) == rows[r][size_t(c)]);
        ++r;
    });
    check(r == rows.size());

    if (!csvcharacters::usablePair(delimiter, quoting))
        return 0;
    for (const QChar decimal : {QLatin1Char('.'), QLatin1Char(',')}) {
        const QByteArray written = listfile::write(rows, delimiter, quoting, decimal);
        check(listfile::read(written, delimiter, quoting) == rows);
        checkSame(plainRead(written, delimiter, quoting), rows);
    }
    return 0;
}
