// Saving and opening lists.
#include "app/mainform.h"
#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "common/textfile.h"
#include "common/workingdir.h"
#include "imagelist/listfile.h"
#include "imagelist/listrules.h"
#include "app/windows.h"
#include "results/logfill.h"
#include "testrun/runlog.h"
#include "settings/protocolfile.h"

#include <QDir>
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

// Relative picture names of the records, written for a list kept in
// `fromFolder`, rewritten for one kept in `toFolder`.
void rebasePictureNames(StringGrid& grid, const QString& fromFolder, const QString& toFolder)
{
    if (QDir::cleanPath(QDir(fromFolder).absolutePath()) == QDir::cleanPath(QDir(toFolder).absolutePath()))
        return;
    for (int r = 1; r <= grid.rowCount() - 2; ++r) {
        if (!IsNumber(grid.cell(0, r)))
            continue;
        const QString& name = grid.row(r)[2];
        const QString rebased = RebasedPictureName(name, fromFolder, toFolder);
        if (rebased != name)
            grid.setCell(2, r, rebased);
    }
}

} // namespace

bool TMainForm::SaveList(bool saveAs)
{
    try {
        // Where relative picture names point now: beside the list file, or
        // for a list never saved, in the working folder, as a run finds them.
        const QString pictureFolder = textfile::trimLowCodes(ListFileName).isEmpty()
                                          ? workingdir::current()
                                          : QFileInfo(ListFileName).absolutePath();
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
            rebasePictureNames(*ImageList, pictureFolder, QFileInfo(name).absolutePath());
        }
        enterFolderOf(ListFileName);
        // Relative names now resolve against the list's new folder.
        ImageList->recheckPictures();
        // The rows go from the grid straight into the file: rows 0 to
        // RowCount - 2, without the trailing empty row.
        const StringGrid& grid = *ImageList;
        const auto rowAt = [&grid](qsizetype r) -> const GridRow& { return grid.row(int(r)); };
        const QChar delimiter = options.Delimiter;
        const QChar quoting = options.Quoting;
        const bool written = atomicfile::write(ListFileName, [&](QIODevice& out) {
            return listfile::write(out, grid.rowCount() - 1, rowAt, delimiter, quoting);
        });
        if (!written)
            throw std::runtime_error("list not written");
        // The run settings travel with the list; the list stands saved even
        // when they could not be written beside it.
        const QString note = protocol::writeForList(ListFileName, runProtocol);
        setStatus(QStringLiteral("List saved to ") + ListFileName + QLatin1Char('.')
                  + (note.isEmpty() ? QString() : QLatin1Char(' ') + note));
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
        std::optional<std::vector<GridRow>> read = listfile::readFile(ListFileName, options.Delimiter, options.Quoting);
        if (!read)
            throw std::runtime_error("list not read");
        std::vector<GridRow> rows = std::move(*read);
        // An empty file leaves the new list's header; otherwise the lines
        // replace the grid and one empty row follows them.
        if (!rows.empty()) {
            rows.emplace_back();
            ImageList->setAllRows(std::move(rows));
        }
        // The list's own protocol file, or the user's last settings.
        protocol::ListSettings settings = protocol::readForList(ListFileName);
        runProtocol = std::move(settings.protocol);
        setStatus(QStringLiteral("List ") + ListFileName + QStringLiteral(" opened.")
                  + (settings.note.isEmpty() ? QString() : QLatin1Char(' ') + settings.note));
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kOpenError));
        return false;
    }
}

bool TMainForm::FillTimesFromLog()
{
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Fill Times from Run Log");
    request.filters = {QStringLiteral("Run logs (*.csv)"), QStringLiteral("All files (*)")};
    request.directory = ResultsLog ? ResultsLog->folder() : QString();
    const QStringList chosen = dialogs().openFiles(this, request);
    if (chosen.isEmpty())
        return false;
    setStatus(logfill::fill(document(), chosen.first()));
    return true;
}
