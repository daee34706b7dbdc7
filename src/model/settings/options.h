// The program's seven stored options, with their defaults.
#pragma once
#include <QChar>
#include <QString>

// The program's seven stored options, with their defaults.
struct Options {
    QChar Delimiter = QLatin1Char(';');
    QChar Quoting = QLatin1Char('"');
    bool PlayMedia = false;
    qint32 MediaInterval = 10;
    QString MediaFile;
    bool UseBuffer = true;
    qint32 BufferSize = 10;

    bool operator==(const Options&) const = default;
};
