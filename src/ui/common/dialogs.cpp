// The dialogs a person answers: questions, file choosers, the print dialog and viewers.
#include "common/dialogs.h"

#include <QDesktopServices>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "pictures/pictureloader.h"

bool QtDialogs::confirm(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}

bool QtDialogs::openDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtDialogs::viewDocument(const QString& path, const std::function<void()>& failed)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!openDocument(path))
            failed();
        return;
    }
    // The opener may run the viewer in the foreground, so it is watched
    // without waiting; it belongs to the application, not to a window.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            failed();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        failed();
    });
    process->start(opener, {path});
}

static void prepare(QFileDialog& dialog, const Dialogs::FileRequest& request)
{
    dialog.setWindowTitle(request.title);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty())
        dialog.selectNameFilter(request.filters.first());
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    dialog.setSizeGripEnabled(true);
}

// A pane beside the file list that shows the picture under the cursor, read
// the same way a test run reads it, so what the operator sees is what the
// subject will see. Needs Qt's own dialog: the desktop's cannot be extended.
static void addPicturePreview(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedSize(180, 180);
    preview->setFrameShape(QFrame::StyledPanel);
    preview->setAlignment(Qt::AlignCenter);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount());
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        preview->clear();
        if (!QFileInfo(path).isFile())
            return;
        const LoadedPicture picture = loadPicture(path, preview->contentsRect().size());
        if (picture.ok())
            preview->setPixmap(QPixmap::fromImage(picture.image));
        else
            preview->setText(QStringLiteral("(None)"));
    });
}

// A button that takes the folder the dialog shows instead of files in it.
// Needs Qt's own dialog, like the preview.
static void addWholeFolderButton(QFileDialog& dialog, QString& chosenFolder)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* button = new QPushButton(QStringLiteral("Whole &Folder"), &dialog);
    button->setObjectName(QStringLiteral("wholeFolder"));
    button->setToolTip(QStringLiteral("Take every file of the folder shown"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(button, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosenFolder] {
        chosenFolder = dialog.directory().absolutePath();
        dialog.QDialog::done(QDialog::Accepted);
    });
}

QStringList QtDialogs::openFiles(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent);
    QString chosenFolder;
    if (request.preview)
        addPicturePreview(dialog);
    if (request.multiple && request.orFolder)
        addWholeFolderButton(dialog, chosenFolder);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.folder      ? QFileDialog::Directory
                       : request.multiple  ? QFileDialog::ExistingFiles
                       : request.mustExist ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
    if (request.folder)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (!chosenFolder.isEmpty())
        return {chosenFolder};
    return dialog.selectedFiles();
}

QString QtDialogs::saveFile(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool QtDialogs::print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // Printing to a file is the one extra: no page range or selection, and
    // a user without a printer can still make a PDF.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    return dialog.exec() == QDialog::Accepted;
}
