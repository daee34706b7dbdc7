// The media player on Qt Multimedia: sound to the default output, video over the panel.
#pragma once
#include "media/mediaplayer.h"

#include <QPointer>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QVideoWidget;

// The media player on Qt Multimedia: sound through the default audio output,
// video into a QVideoWidget laid over the whole display panel. The Qt objects
// are made on the first open, so a program that plays nothing never starts
// the media system.
class QtMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit QtMediaPlayer(QObject* parent = nullptr);
    ~QtMediaPlayer() override;

    QString fileName() const override { return fileName_; }
    void setFileName(const QString& name) override { fileName_ = name; }
    void open() override;
    void setPosition(qint64 ms) override;
    void play() override;
    void pause() override;
    void stop() override;
    qint64 position() const override;

    void setDisplay(QWidget* panel) override;
    QRect displayRect() const override;
    void setDisplayRect(const QRect& rect) override;

    // The sink that receives the video's frames, and the Qt player itself
    // (both null before the first open): for checks and measurements.
    QVideoSink* videoSink() const;
    QMediaPlayer* backend() const { return player_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create();
    void attachVideo();

    QString fileName_;
    QPointer<QWidget> panel_;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QPointer<QVideoWidget> video_;
    bool failureReported_ = false;
};
