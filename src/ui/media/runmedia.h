// A run's media file, played at every n-th record: a sound, or a video over the picture.
#pragma once
#include <QObject>
#include <QTimer>

#include "settings/runsettings.h"

#include <memory>

class MediaPlayer;
class QWidget;

// The media file of a test run, played at every n-th record: a sound while
// the picture shows, a video over the picture until the subject clicks it
// away. Belongs to the presentation window: `panel` (its MediaPanel) is the
// video's display.
//
// Opening is asynchronous: a file the player cannot open is found out after
// the record was presented. Then the run goes on as after a click on the
// video ("Error opening image!", the picture shows, the clock restarts), and
// a watchdog makes sure a video that never shows a picture does the same.
class RunMedia : public QObject {
    Q_OBJECT
public:
    explicit RunMedia(QWidget& panel);
    ~RunMedia() override;

    MediaPlayer& player() const { return *player_; }
    // Tests hand in their own player.
    void setPlayer(std::unique_ptr<MediaPlayer> player);

    // The media decision for the record at `count` (its row in table order,
    // its position in a random order: RunOrder::mediaCount), with the media
    // settings as the run reads them now. Starts the media file
    // when the count is due (every n-th); returns whether the picture and the
    // run's menus are to be enabled (false while a video covers the picture).
    // Throws when the named file is not there (or is no regular file) or
    // the player refuses it at once; an empty name plays nothing.
    bool playAt(int count, const RunSettings& settings);
    // Stops a video that is on screen; the window hides the panel.
    void stopVideo();
    // Matches the video to the whole panel if something left it otherwise.
    void fitDisplay();

    // How long a video may play without a picture before the watchdog acts.
    static constexpr int kWatchdogMs = 1500;
    void setWatchdogInterval(int ms) { watchdog_.setInterval(ms); }
    bool watching() const { return watchdog_.isActive(); }

signals:
    void statusMessage(const QString& text);
    // A file the player could not open after all, while its record is on
    // screen: the run goes on as after a click on the video.
    void failedOnScreen();
    void playerChanged(MediaPlayer* player);

private:
    void connectPlayer();
    void startPlayback();
    void watchdogTick();
    void openFailed();
    bool videoOnScreen() const;

    QWidget& panel_;
    std::unique_ptr<MediaPlayer> player_;
    QTimer watchdog_;
    // Counts the files opened, so that work queued for an earlier one is
    // dropped.
    int opened_ = 0;
    bool video_ = false;
    bool pictureSeen_ = false;
    bool nudged_ = false;
    // Set when the player reports a failure during open() itself.
    bool failedAtOnce_ = false;
    bool opening_ = false;
};
