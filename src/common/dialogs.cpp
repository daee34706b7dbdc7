/*
 * Puts questions, file choosers and the print dialog on screen through Qt and turns what the user
 * did into a plain value. Both file choosers are filled in by one shared helper before they set
 * their own modes. A cancelled chooser gives an empty result, so callers test for that instead of
 * a separate flag.
 */
#include "common/dialogs.h"

#include <QDesktopServices>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QUrl>

bool QtDialogs::confirm(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter answers Yes, while Escape or closing the box answers No, so a dismissed question
    // counts as a refusal.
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
    // fromLocalFile keeps a '#' or '%' in the path as part of the file's name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

static void prepare(QFileDialog& dialog, const Dialogs::FileRequest& request)
{
    dialog.setWindowTitle(request.title);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty())
        dialog.selectNameFilter(request.filters.first());
    // The folder is set before the name, so that a bare file name is looked up in that folder.
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    dialog.setSizeGripEnabled(true);
}

QStringList QtDialogs::openFiles(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent);
    prepare(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // `multiple` is tested first: with it set, the files must exist whatever `mustExist` says.
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                       : request.mustExist ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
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
    // An accepted dialog without a file counts as cancelled, which keeps first() off an empty
    // list.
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
