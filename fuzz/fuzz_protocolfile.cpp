// The protocol file's reader on arbitrary bytes: it must never crash, and
// whatever it reads must come back unchanged, without a problem named,
// through the writer.
#include "settings/runprotocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const protocol::ReadResult read = protocol::parse(bytes);
    const protocol::ReadResult again = protocol::parse(protocol::write(read.protocol));
    if (!again.problems.isEmpty() || !(again.protocol == read.protocol))
        std::abort();
    return 0;
}
