// The program's start: command-line answers and batch commands, the windows and the event loop.
#include "app/commandline.h"
#include "app/mainform.h"
#include "app/windows.h"
#include "common/allocator.h"
#include "common/dialogs.h"
#include "media/mediaplayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

namespace {
// --help and --version answer on the terminal; true when one was asked.
bool answered(const CommandLine& line, const char* program)
{
    if (line.action == CommandLine::Action::Help)
        std::fputs(usageText(QFileInfo(QString::fromLocal8Bit(program)).fileName()).toLocal8Bit().constData(), stdout);
    else if (line.action == CommandLine::Action::Version)
        std::fputs(versionText().toLocal8Bit().constData(), stdout);
    else
        return false;
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    // Answered before any window system is needed, so they work on a plain
    // terminal too.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine first = parseCommandLine(arguments);
    if (answered(first, argv[0]))
        return 0;
    if (first.batch) {
        // A batch command needs no window system: a core application, made
        // before anything of the GUI, so it runs with no display at all.
        if (first.action == CommandLine::Action::Error) {
            std::fprintf(stderr, "flickmarrow: %s\nTry 'flickmarrow --help' for more information.\n",
                         first.message.toLocal8Bit().constData());
            return 2;
        }
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Flickmarrow"));
        QString out;
        QString err;
        const int status = runBatch(first, out, err);
        std::fputs(out.toLocal8Bit().constData(), stdout);
        if (!err.isEmpty())
            std::fprintf(stderr, "flickmarrow: %s", err.toLocal8Bit().constData());
        return status;
    }

    allocator::keepPicturesApart();
    selectMediaBackend();
    QApplication app(argc, argv);
    // The toolkit has taken its own options (-platform, ...) out by now.
    const CommandLine line = parseCommandLine(QApplication::arguments().mid(1));
    if (answered(line, argv[0]))
        return 0;
    if (line.action == CommandLine::Action::Error) {
        std::fprintf(stderr, "flickmarrow: %s\nTry 'flickmarrow --help' for more information.\n",
                     line.message.toLocal8Bit().constData());
        return 2;
    }
    // Start-up makes the program's folder current, so a relative list name
    // is taken from where the program was started first.
    const QString listFile = line.listFile.isEmpty() ? QString() : QFileInfo(line.listFile).absoluteFilePath();

    // The application title. No display name is set, so window captions stay
    // exactly as given instead of getting the title appended.
    QApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    QApplication::setDesktopFileName(QStringLiteral("org.flickmarrow.Flickmarrow"));
    Q_INIT_RESOURCE(resources);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/flickmarrow.svg")));
    QtDialogs dialogs;
    createMainWindow(dialogs);
    if (!listFile.isEmpty()) {
        createOtherWindows();
        MainForm->OpenListAtStart(listFile);
    } else {
        createOtherWindowsAfterFirstPaint();
    }
    MainForm->show();
    const int result = app.exec();
    destroyWindows();
    return result;
}
