// The real picture dialog, with its preview pane, driven as a person would.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/workingdir.h"
#include "imagelist/labelform.h"
#include "modal.h"
#include "support/scripteddialogs.h"
#include "support/testmain.h"

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {
// Real file dialogs; everything else answered by script.
class RealFileDialogs : public ScriptedDialogs {
public:
    // Keeps the request, as the scripted class would, then passes it on to the real dialogs. Label
    // dialogs still go through the inherited scripts.
    QStringList openFiles(QWidget* parent, const FileRequest& request) override
    {
        openRequests << request;
        return real.openFiles(parent, request);
    }
    QtDialogs real;
};

// Gives the full path, or an empty string if the image could not be saved, so the caller can check
// both files at once.
QString makeBitmap(const QDir& dir, const QString& name, const QSize& size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.filePath(name);
    return image.save(path, "BMP") ? path : QString();
}
} // namespace

// Adds two pictures in one run, from the file dialog through the label dialogs to the grid.
// Callbacks act on the modal windows while AddImages blocks. Their findings are kept and checked
// once the windows are destroyed and the working folder is restored.
class TestPictureDialog : public QObject {
    Q_OBJECT
private slots:
    void addThroughRealDialogs()
    {
        QTemporaryDir programDir;
        QTemporaryDir picturesDir;
        const QDir pictures(picturesDir.path());
        const QString red = makeBitmap(pictures, "red.bmp", {64, 32}, Qt::red);
        const QString blue = makeBitmap(pictures, "blue.bmp", {20, 40}, Qt::blue);
        QVERIFY(!red.isEmpty() && !blue.isEmpty());
        // Named like a picture but holding plain text, so the preview finds the file and fails to
        // decode it.
        QFile broken(pictures.filePath("broken.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();

        // Adding pictures changes the working folder of the whole process, so it is put back
        // before the first check that could leave the function early.
        const QString oldCwd = QDir::currentPath();
        RealFileDialogs dialogs;
        createWindows(dialogs, programDir.path() + '/');
        MainForm->show();

        struct {
            QString title;
            QStringList filters;
            QFileDialog::FileMode mode = QFileDialog::AnyFile;
            bool previewShown = false;
            QSize redPreview;
            QColor redPixel;
            QString brokenText;
            // Starts as the wrong answer, so a callback that never ran cannot pass.
            bool brokenHasPicture = true;
            bool folderCleared = false;
            bool stuck = false;
        } saw;
        whenModal<QFileDialog>([&](QFileDialog& dialog) {
            saw.title = dialog.windowTitle();
            saw.filters = dialog.nameFilters();
            saw.mode = dialog.fileMode();
            // Looked up by object name. The file name box belongs to Qt's own file dialog; a
            // native one would have no such child, and the callback then rejects the dialog.
            auto* preview = dialog.findChild<QLabel*>(QStringLiteral("preview"));
            auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!preview || !fileName)
                return dialog.reject();
            saw.previewShown = preview->isVisible();
            // The bare file names typed further down resolve against this folder.
            dialog.setDirectory(pictures);
            // The cursor moving over the files, as the dialog reports it.
            emit dialog.currentChanged(red);
            const QImage shown = preview->pixmap().toImage();
            saw.redPreview = shown.size();
            // A null image has no centre pixel to read, so an invalid colour stands in and fails
            // the comparison.
            saw.redPixel = shown.isNull() ? QColor() : shown.pixelColor(shown.rect().center());
            emit dialog.currentChanged(pictures.filePath("broken.jpg"));
            saw.brokenText = preview->text();
            saw.brokenHasPicture = !preview->pixmap().isNull();
            // Moving onto a folder must clear both the picture and the "(None)" text left by the
            // broken file.
            emit dialog.currentChanged(pictures.path());
            saw.folderCleared = preview->pixmap().isNull() && preview->text().isEmpty();
            // Several files are entered as quoted names with a blank between them.
            fileName->setText(QStringLiteral("\"red.bmp\" \"blue.bmp\""));
            QTest::keyClick(fileName, Qt::Key_Return);
        },
                               &saw.stuck);

        // The first label is typed into the real label dialog; the second is cancelled.
        bool labelStuck = false;
        dialogs.dialogScripts << [&labelStuck](QDialog& dialog) {
            whenModal<TLabelForm>([](TLabelForm& form) {
                QTest::keyClicks(form.LabelText, QStringLiteral("red one"));
                QTest::keyClick(form.LabelText, Qt::Key_Enter);
            },
                                  &labelStuck);
            return dialog.exec();
        };
        // Scripts are used in the order queued, so this one answers for blue.bmp.
        dialogs.dialogScripts << [](QDialog&) { return int(QDialog::Rejected); };

        const bool added = MainForm->AddImages();
        // Everything needed is copied out now, since destroyWindows() takes the grid with it.
        const int rows = MainForm->ImageList->rowCount();
        const GridRow first = MainForm->ImageList->row(1);
        const GridRow second = MainForm->ImageList->row(2);
        const QString status = MainForm->statusText();
        const QString cwd = workingdir::current();
        destroyWindows();
        QDir::setCurrent(oldCwd);

        QVERIFY(!saw.stuck);
        QVERIFY(!labelStuck);
        QCOMPARE(saw.title, QStringLiteral("Add New Images"));
        QCOMPARE(saw.filters.size(), 7);
        QCOMPARE(saw.mode, QFileDialog::ExistingFiles);
        QVERIFY(saw.previewShown);
        // Fitted into the pane with its aspect kept.
        QVERIFY(saw.redPreview.width() > 64);
        // The source is 64 by 32, so a picture enlarged without distortion stays twice as wide as
        // high.
        QCOMPARE(saw.redPreview.width(), 2 * saw.redPreview.height());
        QCOMPARE(saw.redPixel, QColor(Qt::red));
        QCOMPARE(saw.brokenText, QStringLiteral("(None)"));
        QVERIFY(!saw.brokenHasPicture);
        QVERIFY(saw.folderCleared);

        QVERIFY(added);
        // Header, two pictures and the empty last row.
        QCOMPARE(rows, 4);
        QCOMPARE(first, (GridRow{"1", "red one", red, ""}));
        // Cancelling the label does not drop the picture; it is added with an empty label.
        QCOMPARE(second, (GridRow{"2", "", blue, ""}));
        QCOMPARE(status, QStringLiteral("New images inserted."));
        // Compared as folders rather than strings, so a difference such as a closing slash does
        // not matter.
        QCOMPARE(QDir(cwd), pictures);
        QVERIFY(dialogs.unexpected.isEmpty());
    }
};

FLICKMARROW_TEST(TestPictureDialog)
#include "test_picturedialog.moc"
