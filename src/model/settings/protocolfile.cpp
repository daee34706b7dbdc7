// The protocol file: reading and writing its [run] section.
#include "settings/runprotocol.h"

namespace protocol {

ReadResult parse(const QByteArray& text)
{
    Q_UNUSED(text)
    return {};
}

QByteArray write(const RunProtocol& protocol)
{
    Q_UNUSED(protocol)
    return {};
}

} // namespace protocol
