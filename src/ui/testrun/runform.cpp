// The "Run Test" presentation window: pictures shown, presses timed, media and menus.
#include "testrun/runform.h"

#include "imagelist/listdocument.h"
#include "media/mediaplayer.h"
#include "media/runmedia.h"
#include "pictures/filestamp.h"
#include "pictures/stepaside.h"
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#include "presentation/presenters.h"
#include "testrun/builtinpicture.h"
#include "testrun/imagebuffer.h"
#include "presentation/pictureview.h"
#include "testrun/reactiontime.h"
#include "testrun/responses.h"
#include "testrun/runahead.h"
#include "testrun/runclock.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
const char* const kCreateError = "Internal error!";
const char* const kModeError = "Failed to change window mode!";
const char* const kResizeError = "Error resizing display!";
const char* const kNextError = "Error selecting new image!";
const char* const kRestartError = "Error restarting test!";
const char* const kStopMediaError = "Error stopping media!";
// How long the first picture waits for a resize that was not as asked to
// settle (a window manager's geometry of its own), and for the picture's
// refit to the final size.
constexpr int kGeometrySettleMs = 50;
constexpr int kRefitWaitMs = 500;
} // namespace

bool TRunForm::View::playMedia(int count, const RunSettings& settings)
{
    return form_.media().playAt(count, settings);
}

TRunForm::TRunForm(ListDocument& document, QWidget* parent)
    : QDialog(parent), session_(std::make_unique<RunSession>(document, std::make_unique<SteadyRunClock>()))
{
    session_->setView(&view_);
    connect(session_.get(), &RunSession::statusMessage, this, &TRunForm::statusMessage);
    setWindowTitle(QStringLiteral("Run Test"));
    // A normal top-level window, so that the window system lets it be
    // maximised and full screen like any other.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(640, 480);
    resize(640, 480);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QWidget(this);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    Image1 = new PictureView(area);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setPicture(builtInPicture());
    MediaPanel = new PressPanel(area);
    MediaPanel->setObjectName(QStringLiteral("MediaPanel"));
    MediaPanel->setAutoFillBackground(true);
    MediaPanel->setCursor(Qt::PointingHandCursor);
    MediaPanel->hide();
    stack->addWidget(Image1, 0, 0);
    stack->addWidget(MediaPanel, 0, 0);
    MediaPanel->raise();
    layout->addWidget(area);

    buildMenus();
    layout->setMenuBar(RunMainMenu);

    connect(Image1, &PictureView::pressed, this, &TRunForm::Image1Click);
    connect(Image1, &PictureView::painted, this, &TRunForm::pictureAreaPainted);
    // Queued: the press that led here has its picture's request sent first.
    connect(&ahead(), &RunAhead::nextPictureReady, this, &TRunForm::offerNextPicture, Qt::QueuedConnection);
    connect(Image1, &PictureView::resized, this, &TRunForm::pictureAreaResized);
    connect(Image1, &PictureView::touched, this, &TRunForm::Image1Touch);
    // Where any button is a response, the right one is no longer the pop-up
    // menu's (the menus and their shortcuts stay).
    connect(Image1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!(timing().protocol().responses & protocol::AnyButton))
            RunPopupMenu->popup(Image1->mapToGlobal(at));
    });
    connect(MediaPanel, &PressPanel::pressed, this, &TRunForm::MediaPanelClick);
    media_ = std::make_unique<RunMedia>(*MediaPanel);
    MediaPlayer1 = &media_->player();
    connect(media_.get(), &RunMedia::playerChanged, this, [this](MediaPlayer* player) { MediaPlayer1 = player; });
    connect(media_.get(), &RunMedia::statusMessage, this, &TRunForm::statusMessage);
    connect(media_.get(), &RunMedia::failedOnScreen, this, &TRunForm::StopMedia);

    timing().setCoveredQuery([this] { return !MediaPanel->isHidden(); });
    timing().setScreenSwitch([this](runtiming::Screen screen) { showScreen(screen); });
    connect(&timing(), &RunTiming::responded, this, &TRunForm::NextImage);
    connect(&timing(), &RunTiming::failed, this, &TRunForm::statusMessage);
    fallback_ = paintPresenter();
    setPresenter(presentation::createPresenter(Image1));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TRunForm::Timer1Timer);
    Timer1->start();

    firstWait_ = new QTimer(this);
    firstWait_->setSingleShot(true);
    connect(firstWait_, &QTimer::timeout, this, &TRunForm::firstWaitTimedOut);

    setWindowState(Qt::WindowMaximized);
    FormCreate();
}

TRunForm::~TRunForm()
{
    // First: what is decoded ahead waits for work that refers to this window.
    session_->releaseAhead();
}

void TRunForm::buildMenus()
{
    auto item = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key,
                       void (TRunForm::*handler)()) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        // Known to the window itself too, so that the shortcuts keep working
        // while full-screen mode hides the menu bar.
        if (!key.isEmpty())
            addAction(action);
        return action;
    };
    RunMainMenu = new QMenuBar(this);
    RunMainMenu->setObjectName(QStringLiteral("RunMainMenu"));
    Navigation1 = RunMainMenu->addMenu(QStringLiteral("Navigation"));
    Navigation1->setObjectName(QStringLiteral("Navigation1"));
    Restart2 = item(Navigation1, "Restart2", "Restart", QKeySequence(Qt::CTRL | Qt::Key_R), &TRunForm::Restart2Click);
    End2 = item(Navigation1, "End2", "End", QKeySequence(Qt::CTRL | Qt::Key_E), &TRunForm::End2Click);
    Display1 = RunMainMenu->addMenu(QStringLiteral("Display"));
    Display1->setObjectName(QStringLiteral("Display1"));
    Fullscreen2 = item(Display1, "Fullscreen2", "Fullscreen", QKeySequence(Qt::CTRL | Qt::Key_F), &TRunForm::Fullscreen2Click);
    Fullscreen2->setCheckable(true);

    RunPopupMenu = new QMenu(this);
    RunPopupMenu->setObjectName(QStringLiteral("RunPopupMenu"));
    Fullscreen1 = item(RunPopupMenu, "Fullscreen1", "Fullscreen", {}, &TRunForm::Fullscreen1Click);
    Fullscreen1->setCheckable(true);
    N1 = RunPopupMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Restart1 = item(RunPopupMenu, "Restart1", "Restart", {}, &TRunForm::Restart1Click);
    End1 = item(RunPopupMenu, "End1", "End", {}, &TRunForm::End1Click);
}

void TRunForm::FormCreate()
{
    try {
        NormalCursor = Image1->cursor();
        BlankCursor = QCursor(Qt::BlankCursor);
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kCreateError));
    }
}

void TRunForm::setClock(std::unique_ptr<RunClock> clock)
{
    timing().setClock(std::move(clock));
}

std::unique_ptr<presentation::Presenter> TRunForm::paintPresenter()
{
    return std::make_unique<presentation::PaintPresenter>(Image1, [this] { return clock().monotonicUs(); });
}

void TRunForm::setPresenter(std::unique_ptr<presentation::Presenter> presenter)
{
    // Paint onsets are read on the run's own clock, the one presses are
    // placed on (the same CLOCK_MONOTONIC outside tests).
    if (qobject_cast<presentation::PaintPresenter*>(presenter.get()))
        presenter = paintPresenter();
    // The old one goes only once the timing no longer listens to it.
    const std::unique_ptr<presentation::Presenter> old = std::exchange(presenter_, std::move(presenter));
    timing().setPresenters(presenter_.get(), fallback_.get());
    // Once a picture's presentation is reported, the next one may go ahead.
    connect(presenter_.get(), &presentation::Presenter::presented, this, &TRunForm::preparePending,
            Qt::QueuedConnection);
    connect(presenter_.get(), &presentation::Presenter::notPresented, this, &TRunForm::preparePending,
            Qt::QueuedConnection);
}

void TRunForm::offerNextPicture(const QImage& picture)
{
    pendingPrepare_ = picture;
    preparePending();
}

void TRunForm::preparePending()
{
    if (pendingPrepare_.isNull() || !isVisible() || timing().awaitsOnset())
        return;
    // Behind a video the current picture is the one presented next.
    if (!MediaPanel->isHidden()) {
        presenter_->prepare(Image1->picture());
        return;
    }
    presenter_->prepare(std::exchange(pendingPrepare_, {}));
}

void TRunForm::showScreen(runtiming::Screen screen)
{
    using Area = PictureView::Screen;
    switch (screen) {
    case runtiming::Screen::Picture:
        Image1->setScreen(Area::Picture);
        return;
    case runtiming::Screen::Blank:
        Image1->setScreen(Area::Blank);
        break;
    case runtiming::Screen::Fixation:
        Image1->setScreen(Area::Fixation);
        break;
    case runtiming::Screen::Instructions:
        Image1->setScreen(Area::Text, timing().protocol().instructions);
        return;
    }
    // The gap's screen is presented; the picture after it is uploaded now,
    // while the subject looks at the gap.
    if (timing().inGap() && presenter_)
        presenter_->prepare(Image1->picture());
}

runsidecar::Screen TRunForm::screenFacts() const
{
    runsidecar::Screen facts;
    if (const QScreen* s = screen()) {
        facts.name = s->name();
        facts.devicePixelRatio = s->devicePixelRatio();
        facts.sizePx = (QSizeF(s->geometry().size()) * s->devicePixelRatio()).toSize();
    }
    facts.fullScreen = fullscreen_;
    if (presenter_)
        facts.onsetMethod = presentation::methodName(presenter_->method());
    return facts;
}

void TRunForm::beginRun(const QString& listFileName, RunOrder order)
{
    closing_ = runevents::Response::Close;
    // The run keeps the protocol it began with.
    timing().setProtocol(session_->settings().protocol);
    Image1->setTouchResponses(timing().protocol().responses & protocol::Touch);
    timing().beginRun(listFileName, std::move(order));
}

void TRunForm::endRun()
{
    session_->endRun();
    pendingPrepare_ = QImage();
}

void TRunForm::beginVisit(int row)
{
    timing().beginVisit(row);
}

void TRunForm::pictureLoaded(bool bufferHit, bool readyAhead)
{
    timing().pictureLoaded(bufferHit, readyAhead);
}

void TRunForm::pictureNotShown(runevents::Response response)
{
    timing().pictureNotShown(response);
}

void TRunForm::Image1Click(quint64 timestamp, Qt::MouseButton button)
{
    const QString name = responses::buttonName(button);
    if (responses::counts(timing().protocol(), responses::Kind::Button, name))
        respond(timestamp, name);
}

void TRunForm::Image1Touch(quint64 timestamp)
{
    if (responses::counts(timing().protocol(), responses::Kind::Touch, responses::touchName()))
        respond(timestamp, responses::touchName());
}

bool TRunForm::keyResponse(const QKeyEvent& event)
{
    // Held down, a key repeats: only its first press is a response. Behind
    // a video (the picture and the menus off) no key is one.
    if (event.isAutoRepeat() || !Image1->isEnabled())
        return false;
    const QString name = responses::keyName(event.key(), event.modifiers());
    if (!responses::counts(timing().protocol(), responses::Kind::Key, name))
        return false;
    respond(event.timestamp(), name);
    return true;
}

void TRunForm::respond(quint64 timestamp, const QString& name)
{
    // Decoding for later pictures steps aside until this response's picture
    // is on screen (should the response throw, the pause runs out by itself).
    const unsigned long long ticket = pictures::stepaside::begin();
    timing().press(timestamp, name);
    QTimer::singleShot(pictures::stepaside::kAfterPictureMs, [ticket] { pictures::stepaside::end(ticket); });
}

void TRunForm::NextImage()
{
    try {
        session_->nextImage();
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kNextError));
    }
}

void TRunForm::RestartTest()
{
    try {
        session_->restartTest();
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kRestartError));
        close();
    }
}

QString TRunForm::SaveReactionTime()
{
    return timing().SaveReactionTime(clock().monotonicMs());
}

void TRunForm::ToggleFullscreen()
{
    try {
        // Choosing a checkable item has already flipped its own check mark,
        // so the marks are set from the mode rather than inverted.
        if (!Fullscreen1->isEnabled() || !Fullscreen2->isEnabled()) {
            Fullscreen1->setChecked(fullscreen_);
            Fullscreen2->setChecked(fullscreen_);
            return;
        }
        const bool full = !fullscreen_;
        fullscreen_ = full;
        Fullscreen1->setChecked(full);
        Fullscreen2->setChecked(full);
        Navigation1->menuAction()->setVisible(!full);
        Display1->menuAction()->setVisible(!full);
        RunMainMenu->setVisible(!full);
        // The window system's own full-screen state: a frameless maximised
        // window would leave the desktop's panels over the picture.
        setWindowState(full ? Qt::WindowMaximized | Qt::WindowFullScreen : Qt::WindowMaximized);
        const QCursor& cursor = full ? BlankCursor : NormalCursor;
        Image1->setCursor(cursor);
        MediaPanel->setCursor(cursor);
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kModeError));
    }
}

void TRunForm::StopMedia()
{
    try {
        const bool video = !MediaPanel->isHidden();
        hideVideo();
        // The picture comes on screen now: the record's time counts from its onset.
        if (video)
            presentPicture();
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kStopMediaError));
    }
}

void TRunForm::hideVideo()
{
    setRunControlsEnabled(true);
    if (!MediaPanel->isHidden()) {
        media_->stopVideo();
        MediaPanel->hide();
    }
}

void TRunForm::setPicture(const QImage& picture)
{
    // The picture replaced goes once the new one is presented: giving its
    // megabytes back to the system takes a while, and not on the press's way.
    ahead().retire({Image1->picture()});
    Image1->setPicture(picture);
}

void TRunForm::setRunScreen(QScreen* screen)
{
    runScreen_ = screen;
    if (!screen || isVisible() || this->screen() == screen)
        return;
    // Its normal place centred on that screen: maximised or full screen, the
    // window system gives it that screen's area once it maps.
    const bool filling = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    QRect place(QPoint(), filling ? normalGeometry().size() : size());
    if (place.isEmpty())
        place.setSize(minimumSize());
    place.moveCenter(screen->availableGeometry().center());
    setScreen(screen);
    setGeometry(place);
}

QScreen* TRunForm::runScreen() const
{
    return runScreen_ ? runScreen_.data() : screen();
}

bool TRunForm::areaFitsScreen(const QScreen& screen) const
{
    return shownOnce_ && screen.geometry().size() == areaScreenSize_
           && screen.availableGeometry().size() == areaScreenAvailable_;
}

QSize TRunForm::displaySize() const
{
    // Once shown, the picture area keeps its size while hidden, and the next
    // run opens in the same mode: on a screen of the same sizes, at the same
    // size.
    const QScreen* s = runScreen();
    if (isVisible() || !s || areaFitsScreen(*s))
        return Image1->size();
    return fullscreen_ ? s->geometry().size() : s->availableGeometry().size();
}

void TRunForm::setRunControlsEnabled(bool enabled)
{
    Image1->setEnabled(enabled);
    Navigation1->setEnabled(enabled);
    Display1->setEnabled(enabled);
    Fullscreen1->setEnabled(enabled);
    Fullscreen2->setEnabled(enabled);
}

void TRunForm::presentPicture()
{
    timing().present(isVisible());
    // The first picture of a run is loaded before the window opens; nothing
    // of it shows until it is presented.
    Image1->withholdPicture(timing().awaitsWindow() && !isVisible());
}

void TRunForm::pictureAreaPainted()
{
    // Presented after this paint, not within it.
    if (timing().awaitsWindow())
        QMetaObject::invokeMethod(this, &TRunForm::presentFirstWhenReady, Qt::QueuedConnection);
}

bool TRunForm::hasAskedGeometry() const
{
    const QScreen* s = runScreen();
    if (!s)
        return true;
    if (screen() != s)
        return false;
    if (windowState() & Qt::WindowFullScreen)
        return geometry().size() == s->geometry().size();
    return frameGeometry().size() == s->availableGeometry().size();
}

void TRunForm::firstGeometryChanged()
{
    if (geometryFinal_ || !isVisible() || size() == shownSize_)
        return;
    shownSize_ = size();
    if (hasAskedGeometry()) {
        geometryFinal_ = true;
        firstWait_->start(kRefitWaitMs);
    } else {
        // A window manager's geometry of its own: final once it stays.
        firstWait_->start(kGeometrySettleMs);
    }
}

void TRunForm::firstWaitTimedOut()
{
    if (!geometryFinal_) {
        geometryFinal_ = true;
        firstWait_->start(kRefitWaitMs);
    } else {
        firstWaitOver_ = true;
    }
    presentFirstWhenReady();
}

void TRunForm::presentFirstWhenReady()
{
    if (!timing().awaitsWindow() || !isVisible() || !geometryFinal_)
        return;
    if (!Image1->pictureFitted() && !firstWaitOver_)
        return;
    // From now on (a picture whose presentations all failed) the next paint
    // presents it afresh.
    firstWait_->stop();
    firstWaitOver_ = true;
    Image1->withholdPicture(false);
    timing().windowShown();
}


void TRunForm::MediaPanelClick(quint64 timestamp)
{
    // A press made before the video appeared (a bounce or second click on
    // the previous picture, queued while this record set up its video) does
    // not stop it.
    if (timing().videoPressCounts(timestamp))
        StopMedia();
}
void TRunForm::Restart1Click() { RestartTest(); }
void TRunForm::End1Click()
{
    closing_ = runevents::Response::End;
    close();
}
void TRunForm::Fullscreen1Click() { ToggleFullscreen(); }

// A shortcut acts only while its menu is enabled too (a video disables the menus).
void TRunForm::Restart2Click()
{
    if (Navigation1->isEnabled())
        RestartTest();
}

void TRunForm::End2Click()
{
    if (Navigation1->isEnabled()) {
        closing_ = runevents::Response::End;
        close();
    }
}

void TRunForm::Fullscreen2Click()
{
    if (Display1->isEnabled())
        ToggleFullscreen();
    else
        Fullscreen2->setChecked(fullscreen_);
}

void TRunForm::Timer1Timer()
{
    try {
        if (MediaPanel->isHidden())
            return;
        media_->fitDisplay();
    } catch (...) {
        emit statusMessage(QString::fromLatin1(kResizeError));
    }
}

void TRunForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape && fullscreen_)
        ToggleFullscreen();
}

void TRunForm::FormClose()
{
    const runevents::Response how = closing_;
    closing_ = runevents::Response::Close;
    // A picture still behind its video was never seen: it gets no time, and
    // is not presented as the video goes.
    timing().close(how);
    hideVideo();
}

void TRunForm::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key());
    // Esc never closes the window (the dialog's own reaction); a key the
    // protocol takes is the subject's response (keys pressed anywhere in the
    // window come here unless a part of it used them); other keys go the
    // usual way.
    if (event->key() == Qt::Key_Escape || keyResponse(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TRunForm::showEvent(QShowEvent* event)
{
    // On a screen of other sizes the run's pictures were loaded at that
    // screen's: all are refitted to the area it gives.
    if (const QScreen* s = runScreen(); s && !areaFitsScreen(*s)) {
        aheadSize_ = QSize();
        areaScreenSize_ = s->geometry().size();
        areaScreenAvailable_ = s->availableGeometry().size();
    }
    shownOnce_ = true;
    QDialog::showEvent(event);
    shownSize_ = size();
    // Without a window manager the first size is final.
    geometryFinal_ = hasAskedGeometry() || presentation::windowManagerRunning() == false;
    firstWaitOver_ = false;
    firstWait_->start(geometryFinal_ ? kRefitWaitMs : geometryWaitMs_);
    pictureAreaResized();
}

void TRunForm::pictureAreaResized()
{
    // Before the window is first shown the area has no final size yet.
    if (!shownOnce_ && !isVisible())
        return;
    firstGeometryChanged();
    const QSize area = Image1->size();
    if (area.isEmpty() || area == aheadSize_)
        return;
    aheadSize_ = area;
    ahead().retarget(area);
    // The buffer's pictures and the one on screen, unless it is one of them.
    QList<QImage> held = BufferedPictures;
    QList<FileStamp> stamps = BufferedStamps;
    const QImage current = Image1->picture();
    if (std::none_of(held.cbegin(), held.cend(), [&](const QImage& p) { return p.cacheKey() == current.cacheKey(); }))
        held << current;
    QList<qint64> keys;
    for (const QImage& picture : held)
        keys << picture.cacheKey();
    ahead().refit(held, stamps, area, [this, keys, area](qsizetype i, const QImage& fitted) {
        // Swapped in only where the same picture is still held at this size.
        if (Image1->size() != area || fitted.isNull())
            return;
        const qint64 key = keys[i];
        for (QImage& picture : BufferedPictures)
            if (picture.cacheKey() == key)
                picture = fitted;
        if (Image1->picture().cacheKey() == key)
            Image1->setPicture(fitted);
        ahead().heldReplaced(key, fitted);
    });
}

void TRunForm::done(int result)
{
    if (isVisible())
        FormClose();
    QDialog::done(result);
}
