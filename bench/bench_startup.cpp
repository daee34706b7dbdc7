// Start-up: from starting the process until its main window is first drawn,
// the program against its floor, a plain Qt main window with a menu bar, a
// table and a status bar. Each start is a process of its own; the parent
// times it from the start until the child says its window was painted, and
// prints the medians side by side. Run under a display (xvfb-run) for a
// window that is mapped; offscreen otherwise.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/allocator.h"
#include "common/dialogs.h"
#include "imagelist/stringgrid.h"
#include "media/mediaplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Says "painted" once `widget` has been drawn, and ends the process.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::puts("painted");
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The program's own start, as main() makes it.
int program(int argc, char** argv)
{
    allocator::keepPicturesApart();
    selectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    QtDialogs dialogs;
    createMainWindow(dialogs);
    createOtherWindowsAfterFirstPaint();
    FirstPaint painted;
    MainForm->ImageList->viewport()->installEventFilter(&painted);
    MainForm->show();
    return app.exec();
}

int floor(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"&File", "&Edit", "&Test", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("Item %1").arg(i));
    }
    auto* table = new QTableWidget(2, 4, &window);
    table->setHorizontalHeaderLabels({"Image", "Label", "Filename", "Reaction time"});
    window.setCentralWidget(table);
    window.statusBar()->showMessage(QStringLiteral("Program started"));
    window.resize(640, 480);
    FirstPaint painted;
    table->viewport()->installEventFilter(&painted);
    window.show();
    return app.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from the start of a child until it says it painted.
double timeStart(const QString& self, const QString& which)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(self, {QStringLiteral("--child"), which});
    while (child.state() != QProcess::NotRunning || child.bytesAvailable()) {
        if (child.canReadLine() && child.readLine().startsWith("painted")) {
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            child.waitForFinished();
            return ms;
        }
        child.waitForReadyRead(5000);
        if (timer.elapsed() > 30000)
            break;
    }
    child.kill();
    child.waitForFinished();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child")
        return std::string(argv[2]) == "floor" ? floor(argc, argv) : program(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> ours, theirs;
    // Taken in turns, so that a change of load on the machine meets both.
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timeStart(self, QStringLiteral("program")));
        theirs.push_back(timeStart(self, QStringLiteral("floor")));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("start to first paint, median of %d: program %.1f ms, floor %.1f ms, ratio %.2fx\n", runs, a, b,
                b > 0 ? a / b : 0.0);
    return 0;
}
