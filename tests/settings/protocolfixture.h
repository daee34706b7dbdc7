// Test helper: a protocol with every setting changed, and protocols printed readably (as their file).
#pragma once
#include "settings/runprotocol.h"

#include <QTest>

inline char* toString(const RunProtocol& p)
{
    return QTest::toString(QString::fromUtf8(protocol::write(p)));
}

// A protocol with every setting away from its default.
inline RunProtocol everythingChanged()
{
    RunProtocol p;
    p.gap = protocol::Gap::Fixation;
    p.gapMinMs = 500;
    p.gapMaxMs = 1500;
    p.pictureMs = 600000;
    p.responseWindowMs = 2000;
    p.responses = protocol::AnyButton | protocol::Keys | protocol::Touch;
    p.keys = {QStringLiteral("F"), QStringLiteral("J"), QStringLiteral("Space"), QStringLiteral("F1"), QStringLiteral(",")};
    p.correct = {{QStringLiteral("cat"), QStringLiteral("F")}, {QStringLiteral("großer Hund"), QStringLiteral("left")}, {QStringLiteral("bird"), QStringLiteral("Return")}};
    p.instructions = QStringLiteral("Press F for a cat.\n\nC:\\pictures\\n is a folder ♪");
    p.screen = QStringLiteral("HDMI-1 (Dell U2415)");
    p.markerPort = QStringLiteral("/dev/ttyUSB0");
    p.markerBaud = 9600;
    p.markerCode = protocol::MarkerCode::Label;
    p.markerCodes = {{QStringLiteral("cat"), 1}, {QStringLiteral("dog"), 255}};
    p.markerResetMs = 10;
    p.markerResponseCode = 200;
    return p;
}
