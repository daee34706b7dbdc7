// The image buffer: a batch of records' pictures decoded ahead and shown one by one.
#include "testrun/imagebuffer.h"

#include "common/tsanannotations.h"
#include "pictures/filestamp.h"
#include "testrun/picturesahead.h"
#include "testrun/records.h"
#include "testrun/runahead.h"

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

QStringList batchFiles(const ListDocument& grid, int row, const std::function<int()>& size, const RunOrder& order)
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

int nextMissRow(const ListDocument& grid, int row, const std::function<bool(const QString&)>& buffered,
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

namespace {
const char* const kBufferError = "Error filling image buffer!";

// Pictures of the next batch staged beyond those the batch on screen has let
// go (the one on screen, still drawn, not counted): staging stays a step
// ahead, and the run holds about one batch and the picture on screen.
constexpr qsizetype kStagedAhead = 1;
} // namespace

ImageBuffer::ImageBuffer(RunAhead& ahead)
    : ahead_(ahead)
{
}

bool ImageBuffer::inBatch(const QString& file) const
{
    return imagebuffer::find(BufferedStamps, file) >= 0 || imagebuffer::find(restStamps_, file) >= 0;
}

QImage ImageBuffer::held(const QString& file) const
{
    return imagebuffer::heldCopy(BufferedStamps, BufferedPictures, imagebuffer::find(BufferedStamps, file));
}

qsizetype ImageBuffer::releaseShown(const ListDocument& document, int row)
{
    QList<QImage>& pictures = BufferedPictures;
    const qsizetype at = isRecordRow(document, row) ? imagebuffer::find(BufferedStamps, document.cell(2, row)) : -1;
    for (qsizetype i = 0; i <= at && i < pictures.size(); ++i)
        pictures[i] = QImage();
    const qsizetype released =
        std::count_if(pictures.cbegin(), pictures.cend(), [](const QImage& p) { return p.isNull(); });
    return std::max<qsizetype>(0, released - 1) + kStagedAhead;
}

void ImageBuffer::list()
{
    emit listed(imagebuffer::displayLines(BufferedFiles, BufferedPictures.size()).join(QLatin1Char('\n')));
}

bool ImageBuffer::fill(const ListDocument& document, int row, const RunOrder& order, const QSize& target,
                       const std::function<void(const QImage&, bool hit, bool ready)>& show)
{
    // A rest begun for a batch whose first picture then failed goes with it.
    bool restBegun = false;
    try {
        if (!isRecordRow(document, row))
            return false;
        QList<QImage>& pictures = BufferedPictures;
        QStringList& files = BufferedFiles;
        QList<FileStamp>& stamps = BufferedStamps;
        // Looked up by the file the name stands for now: the same relative
        // name in another list's folder is another picture.
        const QString file = document.cell(2, row);
        qsizetype hit = imagebuffer::find(stamps, file);
        // Held already: decoded before the record came.
        bool ready = true;
        if (hit < 0) {
            // Still on its way: taken now, with those before it in the
            // batch, which a run going down the list has taken already. The
            // press waits for this picture alone.
            if (const qsizetype pending = imagebuffer::find(restStamps_, file); pending >= 0) {
                const ahead::AheadCounts before = ahead_.stager().counts();
                fillRest(target, pending + 1);
                hit = imagebuffer::find(stamps, file);
                ready = ahead_.stager().counts().allReadySince(before);
            }
        }
        // Let go once shown (Restart, or a later run): read again. A file
        // gone since is a miss, as any missing file.
        if (hit >= 0 && pictures[hit].isNull() && !QFileInfo(file).isFile())
            hit = -1;
        if (hit >= 0) {
            // The same file loaded again later in the batch is the same
            // picture.
            QImage picture = imagebuffer::heldCopy(stamps, pictures, hit);
            if (picture.isNull()) {
                const LoadedPicture again = ahead::decodeForBuffer(file, target);
                if (!again.ok()) {
                    emit statusMessage(QString::fromLatin1(kBufferError));
                    return false;
                }
                picture = again.image;
                ready = false;
            }
            show(picture, true, ready);
            return true;
        }
        // A miss. What the rest of the batch has decoded by now comes in
        // first (a file that failed says so); the others are not needed.
        fillRest(target, 0);
        dropRest();
        // Freed once the new picture is on screen.
        ahead_.retire(std::exchange(pictures, {}));
        files.clear();
        stamps.clear();
        const QStringList batch = imagebuffer::batchFiles(document, row, size_, order);
        // The batch begins with the current record: shown unless its file
        // was missing and the batch is empty.
        if (batch.isEmpty()) {
            list();
            return false;
        }
        // The subject waits for the current record's picture only: it is
        // taken (staged while the batch before was presented, or decoded
        // now) and shown; the rest of the batch is decoded in order in the
        // background, begun while the first is decoded, and taken as it
        // comes (fillRest).
        ahead::BatchStager& stager = ahead_.stager();
        const ahead::AheadCounts before = stager.counts();
        const ahead::Decoded first = stager.takeFirst(batch, target, [&] {
            restBegun = true;
            rest_ = batch.mid(1);
            for (const QString& name : std::as_const(rest_))
                restStamps_ << FileStamp{resolvedPicturePath(name)};
            if (!rest_.isEmpty())
                stager.continueBatch(rest_, target);
        });
        if (!first.picture.ok()) {
            // The batch ends at its first file, as loading it whole would.
            dropRest();
            emit statusMessage(QString::fromLatin1(kBufferError));
            return false;
        }
        pictures << first.picture.image;
        files << batch[0];
        stamps << first.stamp;
        // Not a hit, but staged ahead while the batch before was presented.
        show(pictures[0], false, stager.counts().allReadySince(before));
        if (batch.size() == 1)
            list();
        return true;
    } catch (...) {
        if (restBegun)
            dropRest();
        emit statusMessage(QString::fromLatin1(kBufferError));
        return false;
    }
}

void ImageBuffer::fillRest(const QSize& target, qsizetype needed)
{
    if (rest_.isEmpty())
        return;
    try {
        ahead::BatchStager& stager = ahead_.stager();
        // In list order, so that a picture that fails ends the batch where
        // loading one by one would have, with the same message and the
        // buffer display as it was.
        while (!rest_.isEmpty()) {
            if (needed == 0 && !stager.restFrontDone())
                return;
            const ahead::Decoded next = stager.takeRest(rest_.front(), target);
            if (needed > 0)
                --needed;
            if (!next.picture.ok()) {
                dropRest();
                emit statusMessage(QString::fromLatin1(kBufferError));
                return;
            }
            BufferedPictures << next.picture.image;
            BufferedFiles << rest_.takeFirst();
            restStamps_.removeFirst();
            BufferedStamps << next.stamp;
        }
        list();
    } catch (...) {
        dropRest();
        emit statusMessage(QString::fromLatin1(kBufferError));
    }
}

void ImageBuffer::dropRest()
{
    rest_.clear();
    restStamps_.clear();
    ahead_.stager().dropRest();
}
