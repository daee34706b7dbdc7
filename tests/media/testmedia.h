// Test media files (WAV, WebM, junk) written by gst-launch-1.0 at test time.
#pragma once
#include <QColor>
#include <QString>

// Media files for the tests, written by gst-launch-1.0 at test time. Each
// returns an empty string on success, else what went wrong.
namespace testmedia {
// A sine tone of about `ms` milliseconds, 44.1 kHz mono WAV.
QString writeWav(const QString& path, int ms);
// A WebM of `frames` frames at 25 per second, 160 x 120, one plain colour,
// with a Vorbis sound track of the same length.
QString writeWebm(const QString& path, int frames, const QColor& colour = Qt::red);
// The WebM headers without any frame: the player loads it and never plays.
QString writeHeaderOnlyWebm(const QString& path);
// The run under Xvfb (test_media_screen) does the on-screen checks only.
inline bool screenChecksOnly()
{
    return qEnvironmentVariableIsSet("FLICKMARROW_SCREEN_ONLY");
}
// Bytes that no player recognises.
QString writeJunk(const QString& path);
// Any bytes.
QString writeBytes(const QString& path, const QByteArray& bytes);
} // namespace testmedia
