// The list reader and ExtractField on arbitrary bytes. The first two bytes
// pick the delimiter and the quoting character, the rest is the file. The
// reader must agree with ExtractField line by line, and rows it read must
// come back unchanged through the writer whenever the format can hold them.
#include "common/textfile.h"
#include "imagelist/listfile.h"
#include "imagelist/listrules.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A number with blanks at its ends is written bare, and the blanks at the
// ends of a line are trimmed away when it is read.
bool survivesWriting(const GridRow& row)
{
    for (const QString& cell : row) {
        if (!cell.isEmpty() && IsNumber(cell, QLatin1Char('.'))
            && (cell.front().unicode() <= 32 || cell.back().unicode() <= 32))
            return false;
    }
    return true;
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
    const QString text = textfile::decode(bytes);
    const QList<QStringView> lines = textfile::lines(text);
    check(rows.size() == size_t(lines.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 4; ++c)
            check(listfile::ExtractField(lines[qsizetype(r)], c, delimiter, quoting) == rows[r][size_t(c)]);
    }

    const bool plainCharacters = delimiter.unicode() > 32 && quoting.unicode() > 32 && delimiter != quoting;
    if (!plainCharacters)
        return 0;
    std::vector<GridRow> writable;
    for (const GridRow& row : rows) {
        if (survivesWriting(row))
            writable.push_back(row);
    }
    const QByteArray written = listfile::write(writable, delimiter, quoting, QLatin1Char('.'));
    check(listfile::read(written, delimiter, quoting) == writable);
    return 0;
}
