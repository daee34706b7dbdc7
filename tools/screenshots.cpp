// Takes the README's screenshots of the real windows on the whole screen,
// window manager frames included: the main window maximised with the demo
// list, a test run in full screen showing the list's first picture, and the
// fixation cross of the gap before it; and the results window of a demo run
// log and the Run Settings dialog with the guide's example settings, each
// framed, on its own. With --screens, on two screens: the main window on the
// first, the run on the second.
//   flickmarrow_screenshots [--screens] EXAMPLES_DIR OUT_DIR
//     (run under an X server with a window manager; --screens: with two
//     monitors, tests/support/monitors.sh)
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "presentation/pictureview.h"
#include "results/resultscommands.h"
#include "results/resultsform.h"
#include "settings/protocolfile.h"
#include "settings/runsettingsform.h"
#include "settings/optionsform.h"
#include "testrun/reactiontime.h"
#include "testrun/runform.h"
#include "testrun/runlog.h"
#include "testrun/runtiming.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <random>

namespace {

// The whole screen once `window` has been given its final place by the
// window manager: a maximised or full-screen window fills the screen's
// available area, and nothing moves for a moment.
bool shoot(QWidget& window, const QString& file)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QScreen* screen = window.screen();
    const QRect area = window.isFullScreen() ? screen->geometry() : screen->availableGeometry();
    if (!QTest::qWaitFor([&] { return window.frameGeometry().size() == area.size(); }, 5000))
        std::fprintf(stderr, "%s: the window is %dx%d, the screen area %dx%d\n", qPrintable(file),
                     window.frameGeometry().width(), window.frameGeometry().height(), area.width(), area.height());
    QTest::qWait(500); // frames and the table settle on the new size
    return screen->grabWindow(0).save(file);
}

// A window alone, its frame included, away from the screen's corner.
bool shootFramed(QWidget& window, const QString& file)
{
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.move(40, 40);
    QTest::qWait(500);
    const QRect frame = window.frameGeometry();
    return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file);
}

// Every screen side by side as the virtual desktop places them, once
// `window` fills its screen's available area, at half size.
bool shootScreens(QWidget& window, const QString& file)
{
    if (!QTest::qWaitForWindowExposed(&window)
        || !QTest::qWaitFor([&] { return window.frameGeometry() == window.screen()->availableGeometry(); }, 5000))
        return false;
    QTest::qWait(500);
    const QRect desktop = window.screen()->virtualGeometry();
    QImage shot(desktop.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    for (QScreen* screen : window.screen()->virtualSiblings())
        painter.drawPixmap(screen->geometry().topLeft() - desktop.topLeft(), screen->grabWindow(0));
    painter.end();
    return shot.scaled(shot.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(file);
}

// The run window in full screen while the gap before its picture shows the
// fixation cross: the cross is on screen before and after the grab.
bool shootFixation(QWidget& window, const QString& file)
{
    const auto crossShown = [] {
        return RunForm->timing().inGap() && RunForm->Image1->showing() == PictureView::Screen::Fixation;
    };
    if (!QTest::qWaitFor(crossShown, 5000)) {
        std::fprintf(stderr, "%s: the gap's fixation cross did not come\n", qPrintable(file));
        return false;
    }
    if (!shoot(window, file))
        return false;
    if (!crossShown()) {
        std::fprintf(stderr, "%s: the gap was over before the screen was taken\n", qPrintable(file));
        return false;
    }
    return true;
}

// Answers nothing; the run window and the Run Settings dialog are
// photographed and closed at once.
class CameraDialogs : public Dialogs {
public:
    QString runShot;
    QString settingsShot;
    QString fixationShot;
    bool screens = false;
    // The next run is photographed in its gap.
    bool inGap = false;
    bool shotTaken = false;
    bool settingsTaken = false;
    bool fixationTaken = false;
    bool confirm(QWidget*, const QString&) override { return false; }
    int exec(QDialog& dialog) override
    {
        dialog.show();
        if (qobject_cast<TRunSettingsForm*>(&dialog)) {
            settingsTaken = shootFramed(dialog, settingsShot);
            dialog.done(QDialog::Rejected);
            return QDialog::Rejected;
        }
        if (inGap) {
            fixationTaken = shootFixation(dialog, fixationShot);
            dialog.done(QDialog::Rejected);
            return QDialog::Rejected;
        }
        shotTaken = screens ? shootScreens(dialog, runShot) : shoot(dialog, runShot);
        dialog.done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    bool openDocument(const QString&) override { return false; }
    QStringList openFiles(QWidget*, const FileRequest&) override { return {}; }
    QString saveFile(QWidget*, const FileRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
};

// A run log of a made-up session, written by the program's own log: 36
// records of three labels, one picture missing, two responses too fast to be
// real. Returns the log's path.
QString writeDemoLog(const QString& folder)
{
    QDir(folder).removeRecursively();
    RunLog log(folder);
    log.runStarted(QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 120)), QStringLiteral("faces.csv"));
    std::mt19937 random(20261216);
    std::normal_distribution<double> face(430, 70);
    std::normal_distribution<double> other(520, 90);
    const QStringList labels = {QStringLiteral("face"), QStringLiteral("house"), QStringLiteral("object")};
    qint64 now = 0;
    for (int record = 1; record <= 36; ++record) {
        runevents::Visit visit;
        visit.record = QString::number(record);
        visit.label = labels[record % 3];
        visit.file = QStringLiteral("/home/lab/faces/%1.jpg").arg(record, 2, 10, QLatin1Char('0'));
        visit.shown = record != 23;
        if (visit.shown) {
            const double drawn = visit.label == labels[0] ? face(random) : other(random);
            const qint64 ms = record == 9 ? 74 : record == 30 ? 88
                                                              : std::max<qint64>(150, qint64(drawn));
            visit.response = runevents::Response::Press;
            visit.reactionText = reactiontime::spanText(reactiontime::dayFraction(now), reactiontime::dayFraction(now + ms));
            visit.onsetMs = now;
            visit.responseMs = now + ms;
            now += ms + 20;
        }
        log.visitEnded(visit);
    }
    log.runEnded();
    return log.failed() ? QString() : log.filePath();
}

// The results window with the demo log, its frame included.
bool shootResults(QWidget& parent, Dialogs& dialogs, const QString& folder, const QString& file)
{
    const QString log = writeDemoLog(folder);
    if (log.isEmpty() || !resultscommands::show(&parent, dialogs, log).isEmpty())
        return false;
    TResultsForm* form = resultscommands::openWindow(&parent, log);
    if (!form)
        return false;
    const bool saved = shootFramed(*form, file);
    form->close();
    return saved;
}

// A copy of the demo in a neutral place, so the status line shows no
// developer's folder.
bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target)
                          : (!QFile::remove(target) && QFile::exists(target)) || !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    const bool screens = argc == 4 && qstrcmp(argv[1], "--screens") == 0;
    if (argc != 3 && !screens) {
        std::fprintf(stderr, "usage: flickmarrow_screenshots [--screens] EXAMPLES_DIR OUT_DIR\n");
        return 2;
    }
    const QString examples = QDir::tempPath() + QStringLiteral("/Flickmarrow demo");
    if (!copyFolder(QDir(QString::fromLocal8Bit(argv[argc - 2])).absolutePath(), examples))
        return 1;
    const QString out = QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath();
    QDir().mkpath(out);
    CameraDialogs dialogs;
    dialogs.runShot = out + (screens ? QStringLiteral("/screens.png") : QStringLiteral("/run.png"));
    dialogs.settingsShot = out + QStringLiteral("/runsettings.png");
    dialogs.fixationShot = out + QStringLiteral("/fixation.png");
    dialogs.screens = screens;
    createWindows(dialogs, QDir::tempPath() + QStringLiteral("/"));

    if (screens) {
        // The main window maximised on its screen, the run on the other, as
        // the protocol names it.
        if (!MainForm->OpenListAtStart(examples + QStringLiteral("/demo.csv")))
            return 1;
        MainForm->showMaximized();
        if (!QTest::qWaitForWindowExposed(MainForm)
            || !QTest::qWaitFor([] { return MainForm->frameGeometry() == MainForm->screen()->availableGeometry(); },
                                5000))
            return 1;
        QString subject;
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen != MainForm->screen())
                subject = screen->name();
        if (subject.isEmpty()) {
            std::fprintf(stderr, "--screens needs two screens\n");
            return 1;
        }
        RunForm->session().setSettingsSource([subject] {
            RunSettings settings = OptionsForm->runSettings();
            settings.protocol.screen = subject;
            return settings;
        });
        MainForm->ImageList->selectRow(1);
        MainForm->RunTest();
        destroyWindows();
        return dialogs.shotTaken ? 0 : 1;
    }

    // Opened as from the command line, with two records already timed.
    if (!MainForm->OpenListAtStart(examples + QStringLiteral("/demo.csv")))
        return 1;
    MainForm->ImageList->setCell(3, 1, QStringLiteral("1.52"));
    MainForm->ImageList->setCell(3, 2, QStringLiteral("0.734"));
    MainForm->ImageList->selectRow(3);
    MainForm->showMaximized();
    if (!shoot(*MainForm, out + QStringLiteral("/main.png")))
        return 1;

    // The guide's example protocol file in the dialog; the demo runs with its own.
    const RunProtocol demoProtocol = MainForm->runProtocol;
    MainForm->runProtocol = protocol::parse("[run]\n"
                                            "gap=fixation\ngap_min_ms=500\ngap_max_ms=1500\n"
                                            "picture_ms=2000\nresponse_window_ms=3000\n"
                                            "responses=keys\nkeys=F J\ncorrect=cat=F;dog=J\n"
                                            "instructions=Press F for a cat and J for a dog.\\nPress any key to begin.\n"
                                            "marker_port=/dev/ttyUSB0\nmarker_code=label\nmarker_codes=cat=1;dog=2\n"
                                            "marker_reset_ms=10\nmarker_response_code=255\n")
                                .protocol;
    MainForm->EditRunSettings();
    MainForm->runProtocol = demoProtocol;

    MainForm->ImageList->selectRow(1);
    RunForm->ToggleFullscreen();
    MainForm->RunTest();

    // The same run with a fixation gap before each picture, taken while the
    // first gap is on screen: a gap long enough to outlast the settling.
    MainForm->runProtocol = protocol::parse("[run]\ngap=fixation\ngap_min_ms=60000\ngap_max_ms=60000\n").protocol;
    dialogs.inGap = true;
    MainForm->ImageList->selectRow(1);
    MainForm->RunTest();
    dialogs.inGap = false;
    MainForm->runProtocol = demoProtocol;

    const bool resultsTaken = shootResults(*MainForm, dialogs, QDir::tempPath() + QStringLiteral("/Flickmarrow results"),
                                           out + QStringLiteral("/results.png"));
    destroyWindows();
    return dialogs.shotTaken && resultsTaken && dialogs.settingsTaken && dialogs.fixationTaken ? 0 : 1;
}
