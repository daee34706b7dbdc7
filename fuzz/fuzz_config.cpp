// The configuration reader on arbitrary bytes: it must never crash, never
// leave a delimiter and quoting pair that cannot make a readable list, and
// what it reads in full must come back unchanged through the writer.
#include "settings/configfile.h"
#include "settings/csvcharacters.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const configfile::ReadResult read = configfile::read(bytes);
    if (read.failedLine != 0 && read.failedLine != 3 && read.failedLine != 5 && read.failedLine != 9
        && read.failedLine != 15)
        std::abort();
    if (!csvcharacters::usablePair(read.options.Delimiter, read.options.Quoting))
        std::abort();
    if (read.ok()) {
        const configfile::ReadResult again = configfile::read(configfile::write(read.options));
        if (!again.ok() || !(again.options == read.options))
            std::abort();
    }
    return 0;
}
