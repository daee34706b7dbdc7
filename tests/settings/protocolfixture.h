// Test helper: prints a run protocol readably (as its file) when a comparison fails.
#pragma once
#include "settings/runprotocol.h"

#include <QTest>

inline char* toString(const RunProtocol& p)
{
    return QTest::toString(QString::fromUtf8(protocol::write(p)));
}
