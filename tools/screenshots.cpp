// Takes the README's screenshots of the real windows on the whole screen,
// window manager frames included: the main window maximised with the demo
// list, and a test run in full screen showing the list's first picture.
//   flickmarrow_screenshots EXAMPLES_DIR OUT_DIR      (run under an X server
//                                                      with a window manager)
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "testrun/runform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>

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

// Answers nothing; the run window is photographed and closed at once.
class CameraDialogs : public Dialogs {
public:
    QString runShot;
    bool shotTaken = false;
    bool confirm(QWidget*, const QString&) override { return false; }
    int exec(QDialog& dialog) override
    {
        dialog.show();
        shotTaken = shoot(dialog, runShot);
        dialog.done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    bool openDocument(const QString&) override { return false; }
    QStringList openFiles(QWidget*, const FileRequest&) override { return {}; }
    QString saveFile(QWidget*, const FileRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
};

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: flickmarrow_screenshots EXAMPLES_DIR OUT_DIR\n");
        return 2;
    }
    const QString examples = QDir::tempPath() + QStringLiteral("/Flickmarrow demo");
    if (!copyFolder(QDir(QString::fromLocal8Bit(argv[1])).absolutePath(), examples))
        return 1;
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);
    CameraDialogs dialogs;
    dialogs.runShot = out + QStringLiteral("/run.png");
    createWindows(dialogs, QDir::tempPath() + QStringLiteral("/"));

    // Opened as from the command line, with two records already timed.
    if (!MainForm->OpenListAtStart(examples + QStringLiteral("/demo.csv")))
        return 1;
    MainForm->ImageList->setCell(3, 1, QStringLiteral("1.52"));
    MainForm->ImageList->setCell(3, 2, QStringLiteral("0.734"));
    MainForm->ImageList->selectRow(3);
    MainForm->showMaximized();
    if (!shoot(*MainForm, out + QStringLiteral("/main.png")))
        return 1;

    MainForm->ImageList->selectRow(1);
    RunForm->ToggleFullscreen();
    MainForm->RunTest();
    destroyWindows();
    return dialogs.shotTaken ? 0 : 1;
}
