// The presentation window "Run Test", which shows a run's pictures to the subject.
#pragma once
#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "pictures/filestamp.h"
#include "testrun/runevents.h"
#include "testrun/runsession.h"
#include "testrun/runsidecar.h"
#include "testrun/runtiming.h"

#include <memory>
#include <optional>

class MediaPlayer;
class PictureView;
class PressPanel;
class QAction;
class QMenu;
class QMenuBar;
class QScreen;
class QTimer;
class ListDocument;
class RunAhead;
class RunClock;
class RunMedia;
namespace presentation {
class Presenter;
}

// The presentation window "Run Test": shows the run's pictures to the
// subject, windowed or full screen. Created once at start, shown modally by
// TMainForm::RunTest, hidden between runs; it keeps the run's clock, the
// window mode and (later) the picture buffer from one run to the next.
class TRunForm : public QDialog {
    Q_OBJECT
    // What the session asks of this window.
    class View : public RunView {
    public:
        explicit View(TRunForm& form) : form_(form) {}
        void showPicture(const QImage& picture) override { form_.setPicture(picture); }
        QSize displaySize() const override { return form_.displaySize(); }
        bool playMedia(int count, const RunSettings& settings) override;
        void setControlsEnabled(bool enabled) override { form_.setRunControlsEnabled(enabled); }
        void present() override { form_.presentPicture(); }
        void close() override { form_.close(); }

    private:
        TRunForm& form_;
    };
    // First, so that the state below refers to it; what it decodes ahead
    // goes first all the same (the destructor lets it go).
    std::unique_ptr<RunSession> session_;
    View view_{*this};

public:
    // The run walks `document`'s records; its times go into it.
    explicit TRunForm(ListDocument& document, QWidget* parent = nullptr);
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

    // The run apart from this window: the records, the timing, the order,
    // the buffer and what is decoded ahead.
    RunSession& session() const { return *session_; }
    // The run's timing: the visits, the onset and which press counts.
    RunTiming& timing() const { return session_->timing(); }
    // When the current picture appeared (a clock reading, reactiontime.h);
    // empty until its onset is known, and then no time is written.
    std::optional<double>& StartTime = session_->timing().StartTime;
    // The current record's time has been written already.
    bool& TimeSaved = session_->timing().TimeSaved;
    // The rows of this run's records whose picture the subject never saw
    // (not found, not readable, or still behind a video when the window
    // closed), in the order they came up. They get no time.
    QList<int>& NotShownRecords = session_->timing().NotShownRecords;

    // The image buffer (testrun/imagebuffer.h): the pictures of the last
    // batch, each at display size, the file names they came from as written
    // in the list, and the stamps of those files when they were read.
    QList<QImage>& BufferedPictures = session_->buffer().BufferedPictures;
    QStringList& BufferedFiles = session_->buffer().BufferedFiles;
    QList<FileStamp>& BufferedStamps = session_->buffer().BufferedStamps;

    // What the run decodes while a picture is on screen: the next record's
    // picture or the next batch (testrun/runahead.h).
    RunAhead& ahead() const { return session_->ahead(); }

    // The media file played at every n-th record (media/runmedia.h).
    RunMedia& media() const { return *media_; }

    // The clock; tests hand in their own.
    RunClock& clock() const { return session_->timing().clock(); }
    void setClock(std::unique_ptr<RunClock> clock);

    // What puts the picture area on screen and reports its onset (chosen at
    // run time, presentation::createPresenter); tests hand in their own.
    presentation::Presenter& presenter() const { return *presenter_; }
    void setPresenter(std::unique_ptr<presentation::Presenter> presenter);

    // The screen the window is on, its mode and its presenter's onset
    // method, for the run log's sidecar.
    runsidecar::Screen screenFacts() const;

    // Who keeps a record of the run (not owned; may be null).
    void setRunListener(runevents::Listener* listener) { timing().setListener(listener); }
    runevents::Listener* runListener() const { return timing().listener(); }

    // A run begins: no record has been presented in it yet. `order` says
    // which record follows which (by default the table's, from row 1).
    void beginRun(const QString& listFileName, RunOrder order = {});
    // The order of the run going on, or of the last one.
    const RunOrder& order() const { return timing().order(); }
    // The run's window has closed.
    void endRun();
    // The presentation of grid row `row` begins (a record or not): nothing
    // of it is on screen yet.
    void beginVisit(int row);
    // The current record's picture is in Image1 (from the buffer as a hit,
    // or not); it is on screen once no video covers it.
    void pictureLoaded(bool bufferHit, bool readyAhead);
    // The current record's picture could not be presented: its time cell
    // is emptied, it is noted in NotShownRecords, and no press or closing
    // gives it a time.
    void pictureNotShown(runevents::Response response = runevents::Response::None);
    // The media file could not be played at the current record; its
    // picture shows and is timed.
    void mediaNotPlayed() { timing().mediaNotPlayed(); }
    // The current record's picture is what the subject sees.
    bool pictureOnScreen() const { return timing().pictureOnScreen(); }

    // The subject responded to the current record (its time is written):
    // move to the next record, or close after the last.
    void NextImage();
    // Back to the first record without writing the current one's time.
    void RestartTest();
    void ToggleFullscreen();
    // Writes the time since the current picture's onset into the current
    // record (the run's timing does it at each press that counts).
    QString SaveReactionTime();
    // Ends a video on screen (the media playback plugs in here) and enables
    // the picture and the menus; the picture is presented, and its onset
    // starts the record's clock.
    void StopMedia();

    // Replaces the picture of Image1.
    void setPicture(const QImage& picture);
    // The size a picture is loaded at: the picture area's, or while the
    // window is hidden the largest it can become on its screen.
    QSize displaySize() const;
    // The screen the window opens on, the subject's (RunTest sets it before
    // each run): moved there while hidden, the window keeps its mode and is
    // maximised or full screen on that screen. Null: the window's own.
    void setRunScreen(QScreen* screen);
    QScreen* runScreen() const;
    // Enabled state of the picture and of the menu items a video disables.
    void setRunControlsEnabled(bool enabled);
    // Puts the current picture on screen; the clock starts at its onset.
    // While the window is still hidden it is presented once the window is
    // on screen; with a video over it, once the video goes.
    void presentPicture();
    // The clock waits for the current picture's onset.
    bool clockAwaitsPaint() const { return timing().awaitsOnset(); }
    // The window is in full-screen mode.
    bool isFullscreenMode() const { return fullscreen_; }
    // How long a run's first picture waits for the window to get the
    // geometry it asked for (tests lengthen it).
    void setGeometryWait(int ms) { geometryWaitMs_ = ms; }

    // Handlers.
    // A press on the picture, with the window system's time stamp: a
    // response when the run's protocol takes that button.
    void Image1Click(quint64 timestamp, Qt::MouseButton button = Qt::LeftButton);
    // A touch on the picture: a response when the protocol takes touches.
    void Image1Touch(quint64 timestamp);
    // A press on the video, with its time stamp.
    void MediaPanelClick(quint64 timestamp);
    void Restart1Click();
    void Restart2Click();
    void End1Click();
    void End2Click();
    void Fullscreen1Click();
    void Fullscreen2Click();
    void Timer1Timer();
    void FormKeyDown(int key);
    void FormClose();

signals:
    // A text for the main window's status line.
    void statusMessage(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here: End, the end of the list, the close
    // box, Alt+F4.
    void done(int result) override;

private:
    void FormCreate();
    // A response the protocol takes, with its event's stamp and its name.
    void respond(quint64 timestamp, const QString& name);
    // A key that is a response under the protocol: taken, true.
    bool keyResponse(const QKeyEvent& event);
    void buildMenus();
    // What the picture area shows: the picture, a gap's screen, the
    // instructions.
    void showScreen(runtiming::Screen screen);
    void pictureAreaPainted();
    // The window has the size it was asked for on the run's screen: the
    // screen's available area maximised, the whole screen in full-screen mode.
    bool hasAskedGeometry() const;
    // The window's first geometry since it was shown: final at once when
    // it is as asked or no window manager runs, else once a window
    // manager's resize has settled or the wait for one has run out.
    void firstGeometryChanged();
    void firstWaitTimedOut();
    // The run's first picture goes on screen once the window's geometry is
    // final and the picture is at the area's size (or the wait for its
    // refit has run out): its onset frame shows it as the subject sees it.
    void presentFirstWhenReady();
    // The picture area has its size (shown, resized, full screen on or
    // off): what is decoded ahead and the pictures held follow it.
    void pictureAreaResized();
    // Stops a video on screen and enables the controls, presenting nothing.
    void hideVideo();
    // The next record's picture is ready: the presenter gets it ahead of the
    // press (uploaded where its method needs that), once the current
    // picture's presentation has been reported.
    void offerNextPicture(const QImage& picture);
    void preparePending();
    // Paint and flush, with onsets read on the run's clock.
    std::unique_ptr<presentation::Presenter> paintPresenter();
    // How the window is being closed, for the run's record.
    runevents::Response closing_ = runevents::Response::Close;

    std::unique_ptr<presentation::Presenter> presenter_;
    std::unique_ptr<presentation::Presenter> fallback_;
    // A member, so that the player goes before the panel it draws on.
    std::unique_ptr<RunMedia> media_;
    // The area size that pictures held and decoded ahead were last brought to.
    QSize aheadSize_;
    // The next record's picture, waiting for the current one's onset.
    QImage pendingPrepare_;
    bool fullscreen_ = false;
    bool shownOnce_ = false;
    QPointer<QScreen> runScreen_;
    // The sizes (whole, available) of the screen the picture area last
    // took its size on: on a screen of other sizes it takes a new one.
    QSize areaScreenSize_;
    QSize areaScreenAvailable_;
    bool areaFitsScreen(const QScreen& screen) const;
    // The first picture's wait: for the window's final geometry, then for
    // the picture refitted to the area.
    QTimer* firstWait_ = nullptr;
    // No window manager may run, or one may give a size of its own: the
    // first picture waits this long for the geometry asked for.
    int geometryWaitMs_ = 300;
    QSize shownSize_;
    bool geometryFinal_ = false;
    bool firstWaitOver_ = false;
};
