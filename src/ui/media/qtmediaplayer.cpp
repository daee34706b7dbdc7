// The media player on Qt Multimedia: sound to the default output, video over the panel.
#include "media/qtmediaplayer.h"

#include <QAudioOutput>
#include <QEvent>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

void selectMediaBackend()
{
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

QtMediaPlayer::QtMediaPlayer(QObject* parent)
    : MediaPlayer(parent)
{
}

QtMediaPlayer::~QtMediaPlayer()
{
    // The video widget belongs to the panel; it must not outlive the player
    // that draws into it.
    if (player_)
        player_->setVideoOutput(nullptr);
    delete video_;
}

void QtMediaPlayer::create()
{
    if (player_)
        return;
    player_ = new QMediaPlayer(this);
    if (!audio_)
        audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] {
        // Only a file that never got going counts as not opened; a fault later
        // in playback is the media system's own affair.
        const auto status = player_->mediaStatus();
        if (failureReported_ || (status != QMediaPlayer::InvalidMedia && status != QMediaPlayer::LoadingMedia))
            return;
        failureReported_ = true;
        emit openFailed();
    });
    if (video_)
        player_->setVideoOutput(video_.data());
    else
        attachVideo();
}

void QtMediaPlayer::attachVideo()
{
    if (!player_ || !panel_ || video_)
        return;
    video_ = new QVideoWidget(panel_);
    video_->setGeometry(panel_->rect());
    video_->setAspectRatioMode(Qt::KeepAspectRatio);
    video_->show();
    player_->setVideoOutput(video_.data());
    connect(video_->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (frame.isValid())
            emit frameShown();
    });
}

void QtMediaPlayer::open()
{
    // Each file gets a fresh player: an error that the media system still
    // reports late for the previous file can then never be taken for a
    // failure of this one. Opening the same file again is a real reopen too.
    if (player_) {
        disconnect(player_, nullptr, this, nullptr);
        player_->stop();
        player_->setVideoOutput(static_cast<QObject*>(nullptr));
        player_->setAudioOutput(nullptr);
        player_->deleteLater();
        player_ = nullptr;
    }
    create();
    failureReported_ = false;
    player_->setSource(QUrl::fromLocalFile(QFileInfo(fileName_).absoluteFilePath()));
}

void QtMediaPlayer::setPosition(qint64 ms)
{
    if (player_)
        player_->setPosition(ms);
}

void QtMediaPlayer::play()
{
    if (player_)
        player_->play();
}

void QtMediaPlayer::pause()
{
    if (player_)
        player_->pause();
}

void QtMediaPlayer::stop()
{
    if (player_)
        player_->stop();
}

qint64 QtMediaPlayer::position() const
{
    return player_ ? player_->position() : 0;
}

void QtMediaPlayer::setDisplay(QWidget* panel)
{
    if (panel_)
        panel_->removeEventFilter(this);
    panel_ = panel;
    if (panel_)
        panel_->installEventFilter(this);
    attachVideo();
}

QRect QtMediaPlayer::displayRect() const
{
    return video_ ? video_->geometry() : QRect();
}

void QtMediaPlayer::setDisplayRect(const QRect& rect)
{
    if (video_)
        video_->setGeometry(rect);
}

QVideoSink* QtMediaPlayer::videoSink() const
{
    return video_ ? video_->videoSink() : nullptr;
}

bool QtMediaPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // The video fills the panel at once, not only at the next timer check.
    if (watched == panel_ && event->type() == QEvent::Resize && video_)
        video_->setGeometry(panel_->rect());
    return MediaPlayer::eventFilter(watched, event);
}
