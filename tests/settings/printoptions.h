// Test helper: prints options readably when a comparison fails.
#pragma once
#include "settings/options.h"

#include <QTest>

// Readable options in failed comparisons.
inline char* toString(const Options& o)
{
    return QTest::toString(QStringLiteral("{'%1' '%2' play=%3 every=%4 file='%5' buffer=%6 size=%7}")
                               .arg(o.Delimiter)
                               .arg(o.Quoting)
                               .arg(o.PlayMedia)
                               .arg(o.MediaInterval)
                               .arg(o.MediaFile)
                               .arg(o.UseBuffer)
                               .arg(o.BufferSize));
}
