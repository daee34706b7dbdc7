// Takes the README's screenshots of the real windows: the main window with
// the demo list, and a test run showing the list's first picture.
//   flickmarrow_screenshots EXAMPLES_DIR OUT_DIR      (run under an X server)
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "common/workingdir.h"
#include "imagelist/listfile.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

// Answers nothing; a modal window is photographed and closed at once.
class CameraDialogs : public Dialogs {
public:
    QString runShot;
    bool confirm(QWidget*, const QString&) override { return false; }
    int exec(QDialog& dialog) override
    {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            std::fprintf(stderr, "the run window did not appear\n");
        QTest::qWait(300); // let the window manager settle the maximised frame
        dialog.grab().save(runShot);
        dialog.done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    bool openDocument(const QString&) override { return false; }
    QStringList openFiles(QWidget*, const FileRequest&) override { return {}; }
    QString saveFile(QWidget*, const FileRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: flickmarrow_screenshots EXAMPLES_DIR OUT_DIR\n");
        return 2;
    }
    const QString examples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(out);
    CameraDialogs dialogs;
    dialogs.runShot = out + QStringLiteral("/run.png");
    createWindows(dialogs, QDir::tempPath() + QStringLiteral("/"));

    const QString list = examples + QStringLiteral("/demo.csv");
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    std::vector<GridRow> rows = listfile::read(file.readAll(), QLatin1Char(';'), QLatin1Char('"'));
    rows.push_back({});
    rows[2][3] = QStringLiteral("0.734");
    rows[1][3] = QStringLiteral("1.52");
    MainForm->ImageList->setAllRows(std::move(rows));
    MainForm->ListFileName = list;
    MainForm->setStatus(QStringLiteral("List ") + list + QStringLiteral(" opened."));
    MainForm->resize(900, 560);
    MainForm->show();
    if (!QTest::qWaitForWindowExposed(MainForm))
        return 1;
    MainForm->ImageList->selectRow(3);
    QTest::qWait(200);
    MainForm->grab().save(out + QStringLiteral("/main.png"));

    workingdir::change(examples);
    MainForm->ImageList->selectRow(1);
    MainForm->RunTest();
    destroyWindows();
    return QFile::exists(dialogs.runShot) ? 0 : 1;
}
