#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Flickmarrow"));
    QtDialogs dialogs;
    createWindows(dialogs);
    MainForm->show();
    const int result = app.exec();
    destroyWindows();
    return result;
}
