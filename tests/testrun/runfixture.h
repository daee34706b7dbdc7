// Test fixture for runs: the windows with a fake clock, pictures and presses.
#pragma once
#include "fakeclock.h"
#include "support/appfixture.h"
#include "testrun/runform.h"

#include <QColor>
#include <QEvent>
#include <QImage>

#include <QList>
#include <QString>

#include <functional>
#include <map>

// The program's windows with a fake clock in the presentation window, the
// image buffer off, and pictures made on the spot.
class RunFixture {
public:
    RunFixture();

    AppFixture app;
    FakeClock* clock = nullptr;
    TRunForm& form() const { return *RunForm; }
    StringGrid& grid() const { return app.grid(); }

    // Writes a picture of one colour into the program folder (or a sub-folder
    // of it) and returns its path; the format follows the extension.
    QString picture(const QString& name, QColor color, QSize size = {320, 240}) const;
    // Records 1..n with these file names.
    void records(const QStringList& files) const;

    // The next RunTest shows the window modally for real; `steps` act inside
    // its event loop once it is on screen. A window still open after the
    // steps is closed and noted in `leftOpen`, so a failed step fails the
    // test rather than hanging it. `beforeShow` sees the window with its
    // first picture loaded, before it opens.
    void onRun(std::function<void(TRunForm&)> steps, std::function<void(TRunForm&)> beforeShow = {});
    bool leftOpen = false;
    // How many times RunTest showed the window.
    int runs = 0;

    // The subject's response: the left button goes down on the picture,
    // stamped with the clock's moment now, as the X server stamps it.
    void press() const;
    // The same on another widget (the video panel); `type` and `button` for
    // releases, double clicks and other buttons.
    void pressOn(QWidget* widget, QEvent::Type type = QEvent::MouseButtonPress,
                 Qt::MouseButton button = Qt::LeftButton) const;
    // A press (and its release) queued as the window system delivers it,
    // with its time stamp; a double click's second press when `second`.
    // Handled once control returns to the event loop.
    void queuePress(quint64 timestamp, bool second = false) const;
    // The colour in the middle of what the window shows now.
    QColor shownColor() const;
};

// Colours compared loosely, since JPEG keeps them only roughly.
bool nearColor(QColor a, QColor b);

// A run log's lines, each cell by its column's name, read as the results
// window reads logs (quoted cells too); empty when the file cannot be read.
using LogRow = std::map<QString, QString>;
QList<LogRow> logRows(const QString& path);
// The path of the folder's one run log; empty unless there is exactly one.
QString onlyLog(const QString& folder);
