#include "testrun/imagebuffer.h"

#include "common/tsanannotations.h"
#include "pictures/filestamp.h"
#include "testrun/picturesahead.h"
#include "testrun/records.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace imagebuffer {

qsizetype find(const QList<FileStamp>& buffered, const QString& fileName)
{
    const QString path = resolvedPicturePath(fileName);
    if (path.isEmpty())
        return -1;
    for (qsizetype i = 0; i < buffered.size(); ++i)
        if (buffered[i].path == path)
            return i;
    return -1;
}

QImage heldCopy(const QList<FileStamp>& buffered, const QList<QImage>& pictures, qsizetype at)
{
    const qsizetype count = std::min(buffered.size(), pictures.size());
    for (qsizetype i = at; i >= 0 && i < count; ++i)
        if (buffered[i].path == buffered[at].path && !pictures[i].isNull())
            return pictures[i];
    return {};
}

QStringList batchFiles(const StringGrid& grid, int row, const std::function<int()>& size, const RunOrder& order)
{
    QStringList files;
    for (int k = 0, r = row; k < size(); ++k, r = order.nextRow(r)) {
        if (!isRecordRow(grid, r))
            break;
        const QString file = grid.cell(2, r);
        if (!QFileInfo(file).isFile())
            break;
        files << file;
    }
    return files;
}

QList<LoadedPicture> loadAll(const QStringList& files, const QSize& target)
{
    // The pool's threads decode; this thread only waits. Qt scales and
    // converts a picture on several threads itself unless it runs inside the
    // pool, so decoding here too would leave it waiting for threads that are
    // busy with the batch.
    static char mapped;
    FLICKMARROW_HANDOFF_SEND(&mapped);
    QFuture<LoadedPicture> batch = QtConcurrent::mapped(files, [target](const QString& file) {
        FLICKMARROW_HANDOFF_RECEIVE(&mapped);
        LoadedPicture picture = ahead::decodeForBuffer(file, target);
        FLICKMARROW_HANDOFF_RELEASE(&mapped);
        return picture;
    });
    FLICKMARROW_HANDOFF_SENT();
    batch.waitForFinished();
    FLICKMARROW_HANDOFF_RECEIVE(&mapped);
    return batch.results();
}

int nextMissRow(const StringGrid& grid, int row, const std::function<bool(const QString&)>& buffered,
                const RunOrder& order)
{
    int r = order.nextRow(row);
    while (isRecordRow(grid, r) && buffered(grid.cell(2, r)))
        r = order.nextRow(r);
    return r;
}

QStringList displayLines(const QStringList& files, qsizetype pictures)
{
    QStringList lines;
    lines.reserve(files.size() + 3);
    lines << QStringLiteral("BUFFER CONTENT") << QStringLiteral("Buffered filenames (%1):").arg(files.size());
    lines << files;
    lines << QStringLiteral("Number of buffered images: %1").arg(pictures);
    return lines;
}

} // namespace imagebuffer
