// The media player a test run uses, and the choice of media backend at start.
#pragma once
#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

// The presentation window's media player: exactly the operations a test run
// uses. Opening is asynchronous: open() returns at once and a file the player
// cannot open is reported later through openFailed().
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The file the next open() opens.
    virtual QString fileName() const = 0;
    virtual void setFileName(const QString& name) = 0;
    // Closes the file open so far (cutting off what it still plays) and
    // starts opening fileName(); a relative name is taken from the current
    // directory at this moment.
    virtual void open() = 0;
    // Where the next play() starts, in milliseconds.
    virtual void setPosition(qint64 ms) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops playback; the file stays open.
    virtual void stop() = 0;
    // How far playback has come, in milliseconds.
    virtual qint64 position() const = 0;

    // The widget a video is drawn on, and the area of it that the video
    // takes. The player keeps the area matched to the whole widget whenever
    // the widget's size changes.
    virtual void setDisplay(QWidget* panel) = 0;
    virtual QRect displayRect() const = 0;
    virtual void setDisplayRect(const QRect& rect) = 0;

signals:
    // The file given to the last open() cannot be played.
    void openFailed();
    // A picture of the video reached the display.
    void frameShown();
};

// Qt 6.4's FFmpeg media backend crashes on any file with a sound track when
// the machine has no sound device; GStreamer plays such files silently. Must
// run before the application object exists.
void selectMediaBackend();
