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
    const QString name = info.completeBaseName() + QStringLiteral(".run");
    // Beside the list, named as the list is (a bare name stays bare).
    const QString path = listFileName.contains(QLatin1Char('/')) ? info.path() + QLatin1Char('/') + name : name;
    // A list saved as "demo.run" has no protocol file: the settings never
    // take the list's place.
    return QFileInfo(path) == info ? QString() : path;
}

} // namespace protocol
