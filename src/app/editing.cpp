// Adding and removing images, labels, selection and clipboard.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "common/workingdir.h"
#include "imagelist/labelform.h"
#include "imagelist/listrules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <algorithm>
#include <stdexcept>

namespace {
// Column 0 of a row being added, until renumbering replaces it: it makes the
// row a record row so the label dialog accepts it.
const char* const kAddingMark = "-1";

Dialogs::FileRequest pictureRequest()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Add New Images");
    request.filters = {
        QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("Icons (*.ico)"),
        QStringLiteral("Enhanced Metafiles (*.emf)"),
        QStringLiteral("Metafiles (*.wmf)"),
    };
    request.multiple = true;
    request.preview = true;
    return request;
}
} // namespace

bool TMainForm::AddImages()
{
    const QStringList files = dialogs().openFiles(this, pictureRequest());
    if (files.isEmpty())
        return false;
    try {
        // Relative names typed later (media file, list file) resolve against
        // the pictures' folder.
        if (IsValidPath(files.first()))
            workingdir::change(workingdir::folderOf(files.first()));
        for (const QString& file : files) {
            const int r = ImageList->rowCount() - 1;
            ImageList->setCell(0, r, QString::fromLatin1(kAddingMark));
            ImageList->setCell(2, r, file);
            ImageList->selectRow(r);
            EditLabel(r);
            ImageList->setRowCount(ImageList->rowCount() + 1);
            repaint();
        }
        RenumberRecords();
        setStatus(QStringLiteral("New images inserted."));
        return true;
    } catch (...) {
        setStatus(QStringLiteral("Error adding new images!"));
        return false;
    }
}

bool TMainForm::RemoveImages()
{
    const GridRect selected = ImageList->selection();
    const int top = selected.top;
    // The trailing row is never removed, so a selection that starts there
    // holds no images even if its first cell were a number.
    if (!IsNumber(ImageList->cell(0, top)) || top > ImageList->rowCount() - 2) {
        setStatus(QStringLiteral("No images found!"));
        return false;
    }
    if (!dialogs().confirm(this, QStringLiteral("Do you really want to remove the selected images?")))
        return false;
    try {
        const int oldCount = ImageList->rowCount();
        const int bottom = std::min(selected.bottom, oldCount - 2);
        const int n = bottom - top + 1;
        for (int r = bottom + 1; r < oldCount; ++r)
            ImageList->setRow(r - n, ImageList->row(r));
        for (int r = oldCount - n - 1; r < oldCount; ++r)
            ImageList->setRow(r, GridRow{});
        ImageList->setRowCount(oldCount - n);
        RenumberRecords();
        setStatus(QStringLiteral("Selected images removed."));
        return true;
    } catch (...) {
        setStatus(QStringLiteral("Error removing selected images!"));
        return false;
    }
}

bool TMainForm::EditLabel(int row)
{
    try {
        if (IsNumber(ImageList->cell(0, row))) {
            if (!LabelForm)
                throw std::runtime_error("label dialog missing");
            LabelForm->LabelText->setText(ImageList->cell(1, row));
            if (dialogs().exec(*LabelForm) == QDialog::Accepted) {
                // Exactly as typed: blanks around the text belong to the label.
                ImageList->setCell(1, row, LabelForm->LabelText->text());
                setStatus(QStringLiteral("Label changed."));
                return true;
            }
        }
        // Both a row without a record and a cancelled dialog end here.
        setStatus(QStringLiteral("Cannot edit row!"));
        return false;
    } catch (...) {
        setStatus(QStringLiteral("Error adding label!"));
        return false;
    }
}

void TMainForm::SelectAllRecords()
{
    try {
        if (!IsNumber(ImageList->cell(0, 1))) {
            setStatus(QStringLiteral("No images to select!"));
            return;
        }
        // The trailing row is part of "all"; there is no message on success.
        ImageList->setSelection({1, 1, StringGrid::ColCount - 1, ImageList->rowCount() - 1});
        ImageList->viewport()->update();
    } catch (...) {
        setStatus(QStringLiteral("Could not select records!"));
    }
}

void TMainForm::CopyRecords()
{
    try {
        if (!IsNumber(ImageList->cell(0, 1))) {
            setStatus(QStringLiteral("No images to copy!"));
            return;
        }
        const GridRect selected = ImageList->selection();
        QStringList lines;
        lines.reserve(selected.bottom - selected.top + 1);
        for (int r = selected.top; r <= selected.bottom; ++r) {
            const GridRow& cells = ImageList->row(r);
            lines << QStringList(cells.begin(), cells.end()).join(QLatin1Char('\t'));
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            throw std::runtime_error("no clipboard");
        clipboard->setText(lines.join(QStringLiteral("\r\n")));
        setStatus(QStringLiteral("Selected rows copied to clipboard."));
    } catch (...) {
        setStatus(QStringLiteral("Failed to copy elements to clipboard!"));
    }
}
