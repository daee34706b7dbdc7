#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "media/mediaplayer.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    selectMediaBackend();
    QApplication app(argc, argv);
    // The application title. No display name is set, so window captions stay
    // exactly as given instead of getting the title appended.
    QApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    QApplication::setDesktopFileName(QStringLiteral("org.flickmarrow.Flickmarrow"));
    Q_INIT_RESOURCE(resources);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/flickmarrow.svg")));
    QtDialogs dialogs;
    createWindows(dialogs);
    MainForm->show();
    const int result = app.exec();
    destroyWindows();
    return result;
}
