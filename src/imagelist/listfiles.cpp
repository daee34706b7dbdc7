// Saving and opening lists.
#include "app/mainform.h"
#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "common/textfile.h"
#include "common/workingdir.h"
#include "imagelist/listfile.h"
#include "imagelist/listrules.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

const char* const kSaveError = "Error saving list!";
const char* const kOpenError = "Error opening list!";

QStringList listFilters()
{
    return {QStringLiteral("Structured text (CSV) (*.csv)"), QStringLiteral("Plain text (*.txt)"),
            QStringLiteral("All (*.csv, *.txt) (*.csv *.txt)")};
}

// The save dialog: no default extension, and it asks nothing about existing
// files; SaveList asks.
Dialogs::FileRequest SaveListDialog()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Save List As");
    request.filters = listFilters();
    return request;
}

// The open dialog accepts a typed name that does not exist; opening it then
// fails with the usual message.
Dialogs::FileRequest OpenListDialog()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open List");
    request.filters = listFilters();
    request.mustExist = false;
    return request;
}

// Relative picture and media names in the list resolve against its folder.
void enterFolderOf(const QString& listFile)
{
    if (IsValidPath(listFile) && !workingdir::change(workingdir::folderOf(listFile.trimmed())))
        throw std::runtime_error("cannot enter the list's folder");
}

} // namespace

bool TMainForm::SaveList(bool saveAs)
{
    try {
        if (saveAs || textfile::trimLowCodes(ListFileName).isEmpty()) {
            const QString name = dialogs().saveFile(this, SaveListDialog());
            if (name.isEmpty())
                return false;
            if (QFileInfo::exists(name)
                && !dialogs().confirm(this, QStringLiteral("The file ") + name
                                                + QStringLiteral(" already exists. Do you want to overwrite it?")))
                return false;
            if (!EditOptions())
                return false;
            // The old file stays until the new one is complete.
            ListFileName = name;
        }
        enterFolderOf(ListFileName);
        std::vector<GridRow> rows;
        rows.reserve(size_t(ImageList->rowCount() - 1));
        for (int r = 0; r <= ImageList->rowCount() - 2; ++r)
            rows.push_back(ImageList->row(r));
        if (!atomicfile::write(ListFileName, listfile::write(rows, options.Delimiter, options.Quoting)))
            throw std::runtime_error("list not written");
        setStatus(QStringLiteral("List saved to ") + ListFileName + QLatin1Char('.'));
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kSaveError));
        return false;
    }
}

bool TMainForm::OpenList(const QString& path)
{
    try {
        // A path from the caller (the command line) opens with the stored
        // options, without the file dialog, the options dialog or the question.
        const QStringList chosen = path.isEmpty() ? dialogs().openFiles(this, OpenListDialog()) : QStringList{path};
        if (chosen.isEmpty() || chosen.first().isEmpty())
            return false;
        if (path.isEmpty() && !EditOptions())
            return false;
        if (!NewList(path.isEmpty()))
            return false;
        ListFileName = chosen.first();
        enterFolderOf(ListFileName);
        const std::optional<QByteArray> bytes = textfile::readBytes(ListFileName);
        if (!bytes)
            throw std::runtime_error("list not read");
        std::vector<GridRow> rows = listfile::read(*bytes, options.Delimiter, options.Quoting);
        // An empty file leaves the new list's header; otherwise the lines
        // replace the grid and one empty row follows them.
        if (!rows.empty()) {
            rows.emplace_back();
            ImageList->setAllRows(std::move(rows));
        }
        setStatus(QStringLiteral("List ") + ListFileName + QStringLiteral(" opened."));
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kOpenError));
        return false;
    }
}
