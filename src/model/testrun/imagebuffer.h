#pragma once
#include "pictures/pictureloader.h"

#include "pictures/filestamp.h"
#include "testrun/runorder.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>

class StringGrid;

// The image buffer's rules: which rows a batch takes, how a file name is
// looked up, how the batch is decoded and how it is listed. The buffer
// itself (BufferedPictures, BufferedFiles) belongs to the run window.
namespace imagebuffer {

// The buffered entry whose file `fileName` names now (resolved against the
// current folder, the list's folder during a run), compared with the path
// each picture was read from as the file system compares names: letter
// case counts. The first if several are, or -1.
qsizetype find(const QList<FileStamp>& buffered, const QString& fileName);

// The picture held for the entry at `at`: its own, or, once that copy was
// let go after it was shown, the batch's next copy of the same file (a file
// repeated down the list is loaded once a record); null when there is none.
QImage heldCopy(const QList<FileStamp>& buffered, const QList<QImage>& pictures, qsizetype at);

// The file names of the batch that starts at `row`: the row and those after
// it in the run's order, as long as each is a record whose file exists and
// fewer than `size()` rows are taken (the size is asked before each row).
// The first row that fails ends the batch.
QStringList batchFiles(const StringGrid& grid, int row, const std::function<int()>& size,
                       const RunOrder& order = {});

// Decodes the files at `target` size in parallel on all cores, each in the
// pixel format the screen draws directly; returns when all are done, the
// results in the order of `files`.
QList<LoadedPicture> loadAll(const QStringList& files, const QSize& target);

// The row of the next miss when the run goes on from `row`: the first row
// after it in the run's order that is not a record or whose file `buffered`
// does not hold. The batch that miss loads is batchFiles() from there.
int nextMissRow(const StringGrid& grid, int row, const std::function<bool(const QString&)>& buffered,
                const RunOrder& order = {});

// The lines of the buffer display for this content.
QStringList displayLines(const QStringList& files, qsizetype pictures);

} // namespace imagebuffer
