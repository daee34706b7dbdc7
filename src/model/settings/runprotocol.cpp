// The protocol's names, the protocol file beside a list and the gaps drawn from a run's seed.
#include "settings/runprotocol.h"

#include <QFileInfo>

namespace protocol {

QString gapName(Gap gap)
{
    switch (gap) {
    case Gap::Blank:
        return QStringLiteral("blank");
    case Gap::Fixation:
        return QStringLiteral("fixation");
    case Gap::None:
        break;
    }
    return QStringLiteral("none");
}

QString responsesText(unsigned responses)
{
    QStringList names;
    if (responses & LeftButton)
        names << QStringLiteral("left");
    if (responses & AnyButton)
        names << QStringLiteral("buttons");
    if (responses & Keys)
        names << QStringLiteral("keys");
    if (responses & Touch)
        names << QStringLiteral("touch");
    return names.join(QLatin1Char(','));
}

QString markerCodeName(MarkerCode code)
{
    switch (code) {
    case MarkerCode::Position:
        return QStringLiteral("position");
    case MarkerCode::Label:
        return QStringLiteral("label");
    case MarkerCode::Record:
        break;
    }
    return QStringLiteral("record");
}

QString correctFor(const RunProtocol& protocol, const QString& label)
{
    for (const auto& [name, response] : protocol.correct)
        if (name == label)
            return response;
    return {};
}

QString pathForList(const QString& listFileName)
{
    if (listFileName.isEmpty())
        return {};
    const QFileInfo info(listFileName);
    const QString base = info.completeBaseName();
    const QString folder = info.path();
    return (folder == QLatin1String(".") && !listFileName.startsWith(QLatin1String("./")) ? QString() : folder + QLatin1Char('/')) + base + QStringLiteral(".run");
}

} // namespace protocol
