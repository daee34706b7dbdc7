// Test media files (WAV, WebM, junk) written by gst-launch-1.0 at test time.
#include "media/testmedia.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace testmedia {
namespace {
// Makes small media files, some by running gst-launch-1.0 on a pipeline text and others by writing
// bytes directly. The pipelines go through one helper that waits for the process and turns a
// failed start, a timeout or a bad exit into an error text. Errors travel as strings, empty for
// success, so one function can hand another's result straight on.
QString launch(const QString& pipeline)
{
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    if (!gst.waitForFinished(30000))
        return QStringLiteral("gst-launch-1.0 did not run: ") + gst.errorString();
    if (gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
        return QStringLiteral("gst-launch-1.0 failed: ") + QString::fromLocal8Bit(gst.readAllStandardError());
    return {};
}

// The quotes make splitCommand() keep a path with blanks as one argument; no shell is involved.
QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QStringLiteral("cannot write ") + path;
    return {};
}

// The division drops the remainder: 25 ms gives 2 buffers, or 20 ms. Below 10 ms one buffer is
// still written.
QString writeWav(const QString& path, int ms)
{
    // 441 samples per buffer: one buffer is 10 ms.
    return launch(QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=441 ! audio/x-raw,rate=44100,channels=1 "
                                 "! wavenc ! filesink location=%2")
                      .arg(qMax(1, ms / 10))
                      .arg(quoted(path)));
}

// 1764 samples at 44100 Hz last 40 ms, exactly one picture at 25 per second, so the same buffer
// count gives both tracks equal length.
QString writeWebm(const QString& path, int frames, const QColor& colour)
{
    // videotestsrc's solid-colour pattern takes the colour as 0xAARRGGBB.
    return launch(QStringLiteral("webmmux name=mux ! filesink location=%1 "
                                 "videotestsrc num-buffers=%2 pattern=solid-color foreground-color=%3 "
                                 "! video/x-raw,width=160,height=120,framerate=25/1 ! vp8enc deadline=1 ! mux. "
                                 "audiotestsrc num-buffers=%4 samplesperbuffer=1764 ! audio/x-raw,rate=44100,channels=1 "
                                 "! audioconvert ! vorbisenc ! mux.")
                      .arg(quoted(path))
                      .arg(frames)
                      .arg(0xff000000u | colour.rgb())
                      .arg(frames));
}

QString writeHeaderOnlyWebm(const QString& path)
{
    const QString full = path + QStringLiteral(".full");
    if (QString error = writeWebm(full, 5); !error.isEmpty())
        return error;
    QFile f(full);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + full;
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(full);
    // Everything up to the first cluster (Matroska element 1F 43 B6 75).
    const qsizetype cluster = bytes.indexOf(QByteArray::fromHex("1F43B675"));
    // -1 means no cluster was found, and 0 would leave no header bytes to write.
    if (cluster <= 0)
        return QStringLiteral("no cluster in the generated WebM");
    return writeBytes(path, bytes.left(cluster));
}

QString writeJunk(const QString& path)
{
    // The fixed start value gives the same 4096 bytes in every run. The top byte is used because
    // the low bits of such a sequence repeat after few steps.
    QByteArray bytes;
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        bytes.append(char(x >> 24));
    }
    return writeBytes(path, bytes);
}
} // namespace testmedia
