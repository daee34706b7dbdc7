// The list reader and ExtractField on arbitrary bytes. The first two bytes
// pick the delimiter and the quoting character, the rest is the file. The
// reader must split each of its rows as ExtractField does, and with a pair
// of characters the options can hold, every row it read must come back
// unchanged through the writer.
#include "imagelist/listfile.h"
#include "settings/csvcharacters.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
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
    }
    return 0;
}
