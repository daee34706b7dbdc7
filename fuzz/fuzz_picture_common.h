// Shared set-up of the picture fuzz targets: offscreen GUI application, leak rules.
#pragma once
// Shared set-up of the picture fuzz targets: fonts need a GUI application,
// which runs without a display here. Include once per target.
#include "pictures/picturedecoders.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

// Each target is one source file, so the set-up is defined here once.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never torn down: its font caches stay reachable until the process ends.
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

inline QByteArrayView fuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Fonts that a metafile names are loaded once and kept for the life of the
// process by fontconfig and Qt's font database: caches, not leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:QFontDatabasePrivate\n"
           "leak:QFontEngine\n"
           "leak:QFontCache\n";
}

// Small enough to keep each run fast, large enough to exercise scaling.
inline const QSize kFuzzTarget(96, 64);
