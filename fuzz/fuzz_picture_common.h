#pragma once
// Shared set-up of the picture fuzz targets: fonts need a GUI application,
// which runs without a display here.
#include "pictures/picturedecoders.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

inline void startPictureFuzzing(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
}

inline QByteArrayView fuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Small enough to keep each run fast, large enough to exercise scaling.
inline const QSize kFuzzTarget(96, 64);
