// Playing a run's media file at every n-th record, with a watchdog for files that fail.
#include "media/runmedia.h"

#include "media/qtmediaplayer.h"
#include "media/videofiles.h"

#include <QFileInfo>
#include <QLayout>
#include <QWidget>

#include <stdexcept>

namespace {
const char* const kPlaying = "Playing media file...";
const char* const kOpenError = "Error opening image!";
} // namespace

RunMedia::RunMedia(QWidget& panel)
    : panel_(panel)
{
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, &RunMedia::watchdogTick);
    setPlayer(std::make_unique<QtMediaPlayer>());
}

RunMedia::~RunMedia() = default;

void RunMedia::setPlayer(std::unique_ptr<MediaPlayer> player)
{
    player_ = std::move(player);
    player_->setDisplay(&panel_);
    connectPlayer();
    emit playerChanged(player_.get());
}

void RunMedia::connectPlayer()
{
    connect(player_.get(), &MediaPlayer::openFailed, this, &RunMedia::openFailed);
    connect(player_.get(), &MediaPlayer::frameShown, this, [this] {
        pictureSeen_ = true;
        watchdog_.stop();
    });
}

bool RunMedia::playAt(int count, const RunSettings& settings)
{
    if (!settings.playMedia)
        return true;
    const int n = settings.mediaInterval;
    if (n <= 0 || count <= 0 || count % n != 0)
        return true;
    const QString& name = settings.mediaFile;
    if (player_->fileName() != name)
        player_->setFileName(name);
    // No file chosen is nothing to play; a chosen one that is gone (or is a
    // folder) is a media file not played, as one the player refuses.
    if (name.isEmpty())
        return true;
    if (!QFileInfo(name).isFile())
        throw std::runtime_error("media file not found");

    const bool video = isVideoFile(name);
    watchdog_.stop();
    ++opened_;
    video_ = video;
    pictureSeen_ = false;
    nudged_ = false;
    if (video) {
        // The panel is on screen and laid out before playback begins: a
        // video started in the same turn as its panel appears sometimes
        // never shows a picture.
        QWidget* panel = &panel_;
        panel->show();
        if (QWidget* area = panel->parentWidget(); area && area->layout())
            area->layout()->activate();
        player_->setDisplayRect(QRect(0, 0, panel->width(), panel->height()));
    }
    failedAtOnce_ = false;
    opening_ = true;
    player_->open();
    opening_ = false;
    if (failedAtOnce_) {
        if (video)
            panel_.hide();
        throw std::runtime_error("media file not opened");
    }
    player_->setPosition(0);
    if (video) {
        QMetaObject::invokeMethod(
            this, [this, ticket = opened_] {
                if (ticket == opened_ && videoOnScreen())
                    startPlayback();
            },
            Qt::QueuedConnection);
    } else {
        player_->play();
    }
    emit statusMessage(QString::fromLatin1(kPlaying));
    return !video;
}

void RunMedia::startPlayback()
{
    player_->play();
    watchdog_.start();
}

bool RunMedia::videoOnScreen() const
{
    return video_ && !panel_.isHidden();
}

void RunMedia::stopVideo()
{
    watchdog_.stop();
    if (!panel_.isHidden())
        player_->stop();
}

void RunMedia::fitDisplay()
{
    const QRect whole(0, 0, panel_.width(), panel_.height());
    if (player_->displayRect() != whole)
        player_->setDisplayRect(whole);
}

void RunMedia::watchdogTick()
{
    if (!videoOnScreen() || pictureSeen_)
        return;
    if (!nudged_) {
        // Pausing and playing again gets a stuck start to its first picture.
        nudged_ = true;
        player_->pause();
        player_->play();
        watchdog_.start();
        return;
    }
    // A file that plays but holds no pictures keeps its panel until the
    // subject clicks; one that never got going is a file not opened.
    if (player_->position() <= 0)
        openFailed();
}

void RunMedia::openFailed()
{
    if (opening_) {
        failedAtOnce_ = true;
        return;
    }
    watchdog_.stop();
    // Once the run is over, a late report concerns nobody.
    if (!panel_.window()->isVisible())
        return;
    // As if the subject had clicked the video away: picture and menus come
    // back and the clock counts from the picture.
    emit failedOnScreen();
    emit statusMessage(QString::fromLatin1(kOpenError));
}
