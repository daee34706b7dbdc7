#pragma once
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class MediaPlayer;
class PictureView;
class PressPanel;
class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class RunClock;
class RunMedia;

// The presentation window "Run Test": shows the run's pictures to the
// subject, windowed or full screen. Created once at start, shown modally by
// TMainForm::RunTest, hidden between runs; it keeps the run's clock, the
// window mode and (later) the picture buffer from one run to the next.
class TRunForm : public QDialog {
    Q_OBJECT
public:
    explicit TRunForm(QWidget* parent = nullptr);
    ~TRunForm() override;

    // Components.
    PictureView* Image1 = nullptr;
    // The video surface: hidden, over Image1 while a video is on screen.
    PressPanel* MediaPanel = nullptr;
    QMenuBar* RunMainMenu = nullptr;
    QMenu* Navigation1 = nullptr;
    QAction* Restart2 = nullptr;
    QAction* End2 = nullptr;
    QMenu* Display1 = nullptr;
    QAction* Fullscreen2 = nullptr;
    QMenu* RunPopupMenu = nullptr;
    QAction* Fullscreen1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Restart1 = nullptr;
    QAction* End1 = nullptr;
    QTimer* Timer1 = nullptr;
    // The media player; its display is MediaPanel.
    MediaPlayer* MediaPlayer1 = nullptr;

    QCursor NormalCursor;
    QCursor BlankCursor;

    // When the current picture appeared (a clock reading, reactiontime.h);
    // empty while the clock has not been started in this run, and then no
    // time is written.
    std::optional<double> StartTime;
    // The current record's time has been written already.
    bool TimeSaved = false;

    // The image buffer: the pictures of the last batch, each at display
    // size, and the file names they came from as written in the list (same
    // length and order). Changed only by TMainForm::FillImageBuffer.
    QList<QImage> BufferedPictures;
    QStringList BufferedFiles;

    // The media file played at every n-th record (media/runmedia.h).
    RunMedia& media() const { return *media_; }

    // The clock; tests hand in their own.
    RunClock& clock() const { return *clock_; }
    void setClock(std::unique_ptr<RunClock> clock);

    // StartTime := now.
    void StartClock();
    // Writes the time since StartTime into column 3 of the current record.
    void SaveReactionTime();
    // The subject responded: write the time and move to the next record.
    void NextImage();
    // Back to the first record without writing the current one's time.
    void RestartTest();
    void ToggleFullscreen();
    // Ends a video on screen (the media playback plugs in here) and enables
    // the picture and the menus.
    void StopMedia();

    // Replaces the picture of Image1.
    void setPicture(const QImage& picture);
    // The size a picture is loaded at: the picture area's, or while the
    // window is hidden the largest it can become on its screen.
    QSize displaySize() const;
    // Enabled state of the picture and of the menu items a video disables.
    void setRunControlsEnabled(bool enabled);
    // Puts the current picture on screen now, before the clock starts; while
    // the window is still hidden the clock restarts at its first paint.
    void presentPicture();
    // The clock waits for the window's first paint.
    bool clockAwaitsPaint() const { return clockAwaitsPaint_; }
    // The window is in full-screen mode.
    bool isFullscreenMode() const { return fullscreen_; }

    // Handlers.
    void Image1Click();
    void MediaPanelClick();
    void Restart1Click();
    void Restart2Click();
    void End1Click();
    void End2Click();
    void Fullscreen1Click();
    void Fullscreen2Click();
    void Timer1Timer();
    void FormKeyDown(int key);
    void FormClose();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here: End, the end of the list, the close
    // box, Alt+F4.
    void done(int result) override;

private:
    void FormCreate();
    void buildMenus();
    void pictureAreaPainted();

    std::unique_ptr<RunClock> clock_;
    // A member, so that the player goes before the panel it draws on.
    std::unique_ptr<RunMedia> media_;
    bool clockAwaitsPaint_ = false;
    bool fullscreen_ = false;
    bool shownOnce_ = false;
};
