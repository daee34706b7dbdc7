// What a run decodes while the subject looks at a picture, and when.
#include "testrun/runahead.h"

#include "common/tsanannotations.h"
#include "pictures/stepaside.h"
#include "testrun/imagebuffer.h"
#include "testrun/records.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Word from a decoding thread, queued to `owner`'s thread as `then`: a call
// for the owner goes when it goes, and the notice is cancelled before that.
std::shared_ptr<ahead::ReadyNotice> queuedNotice(QObject* owner, std::function<void()> then)
{
    static char queuedBack;
    return std::make_shared<ahead::ReadyNotice>([owner, then = std::move(then)] {
        FLICKMARROW_HANDOFF_SEND(&queuedBack);
        QMetaObject::invokeMethod(
            owner, [then] {
                FLICKMARROW_HANDOFF_RECEIVE(&queuedBack);
                then();
            },
            Qt::QueuedConnection);
        FLICKMARROW_HANDOFF_SENT();
    });
}

} // namespace

RunAhead::RunAhead(QObject* parent)
    : QObject(parent), notice_(queuedNotice(this, [this] { offerNext(); })),
      restNotice_(queuedNotice(this, [this] { emit restReady(); }))
{
    preparer_.setReadyNotice(notice_);
    stager_.setReadyNotice(notice_);
    stager_.setRestDone([notice = restNotice_] { notice->post(); });
}

RunAhead::~RunAhead()
{
    notice_->cancel();
    restNotice_->cancel();
    waitForRefits();
    ahead::nextPicturePool().setMaxThreadCount(ahead::kNextPictureThreads);
}

void RunAhead::presented(const ListDocument& grid, int row, bool bufferOn, const QSize& target,
                         const std::function<int()>& bufferSize,
                         const std::function<bool(const QString&)>& buffered, const RunOrder& order,
                         const std::function<qsizetype()>& makeRoom)
{
    retired_.clear();
    next_ = Next::Nothing;
    nextHeld_ = QImage();
    nextFile_.clear();
    const int next = order.nextRow(row);
    if (bufferOn) {
        preparer_.clear();
        const int miss = imagebuffer::nextMissRow(grid, row, buffered, order);
        const QStringList batch = imagebuffer::batchFiles(grid, miss, bufferSize, order);
        const qsizetype room = batch.isEmpty() || !makeRoom ? ahead::BatchStager::kNoLimit : makeRoom();
        stager_.stage(batch, target, room);
        if (miss == next) {
            next_ = Next::Staged;
        } else if (isRecordRow(grid, next) && held_) {
            nextFile_ = grid.cell(2, next);
            nextHeld_ = held_(nextFile_);
            next_ = nextHeld_.isNull() ? Next::Nothing : Next::Held;
        }
        // Records ahead whose pictures are decoded: held in the buffer up to
        // the miss (the next one's looked up above), then the staged batch's.
        qsizetype lead = 0;
        for (int r = next; lead < ahead::kLeadForOneThread && isRecordRow(grid, r); r = order.nextRow(r)) {
            if (r == miss) {
                lead += stager_.stagedDone();
                break;
            }
            if (r == next ? next_ != Next::Held : held_(grid.cell(2, r)).isNull())
                break;
            ++lead;
        }
        ahead::nextPicturePool().setMaxThreadCount(ahead::bufferDecodeThreads(lead));
    } else {
        stager_.clear();
        // The picture after next waits partway on one thread while the
        // next is decoded on the other.
        ahead::nextPicturePool().setMaxThreadCount(ahead::kNextPictureThreads);
        if (isRecordRow(grid, next)) {
            const int afterNext = order.nextRow(next);
            preparer_.prepare(grid.cell(2, next), target,
                              isRecordRow(grid, afterNext) ? grid.cell(2, afterNext) : QString());
            next_ = Next::Prepared;
        } else {
            preparer_.clear();
        }
    }
    offerNext();
}

QImage RunAhead::nextPicture() const
{
    switch (next_) {
    case Next::Prepared:
        return preparer_.readyPicture();
    case Next::Staged:
        return stager_.readyFirst();
    case Next::Held:
        return nextHeld_;
    case Next::Nothing:
        break;
    }
    return {};
}

void RunAhead::heldReplaced(qint64 oldKey, const QImage& picture)
{
    if (next_ != Next::Held || nextHeld_.cacheKey() != oldKey)
        return;
    nextHeld_ = picture;
    offerNext();
}

void RunAhead::heldArrived()
{
    // Still in the rest of the batch when the record before was presented.
    if (next_ != Next::Nothing || nextFile_.isEmpty() || !held_)
        return;
    nextHeld_ = held_(nextFile_);
    if (nextHeld_.isNull())
        return;
    next_ = Next::Held;
    offerNext();
}

void RunAhead::offerNext()
{
    const QImage picture = nextPicture();
    if (!picture.isNull())
        emit nextPictureReady(picture);
}

void RunAhead::retarget(const QSize& target)
{
    if (target.isEmpty())
        return;
    if (const QString file = preparer_.preparedFile(); !file.isEmpty() && preparer_.preparedSize() != target)
        preparer_.prepare(file, target, preparer_.afterNextFile());
    if (const QStringList files = stager_.stagedFiles(); !files.isEmpty() && stager_.stagedSize() != target)
        stager_.stage(files, target);
    stager_.retargetRest(target);
}

void RunAhead::refit(const QList<QImage>& pictures, const QList<FileStamp>& stamps, const QSize& target,
                     std::function<void(qsizetype, const QImage&)> done)
{
    // One task a picture, so that the next record's picture, asked for
    // later at a higher priority, need not wait for all of them.
    static char refitStarted;
    static char refitQueuedBack;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QImage held = pictures[i];
        const FileStamp stamp = i < stamps.size() ? stamps[i] : FileStamp{};
        FLICKMARROW_HANDOFF_SEND(&refitStarted);
        QFuture<void> running = QtConcurrent::run(&ahead::backgroundPool(), [this, i, held, stamp, target, done] {
            FLICKMARROW_HANDOFF_RECEIVE(&refitStarted);
            ahead::yieldToThePresentation();
            const pictures::stepaside::BackgroundScope background;
            const QImage fitted = ahead::refitPicture(held, stamp, target);
            // This object outlives the work (its destructor waits), and a
            // call queued for it goes when it goes.
            FLICKMARROW_HANDOFF_SEND(&refitQueuedBack);
            QMetaObject::invokeMethod(
                this, [done, i, fitted] {
                    FLICKMARROW_HANDOFF_RECEIVE(&refitQueuedBack);
                    done(i, fitted);
                },
                Qt::QueuedConnection);
            FLICKMARROW_HANDOFF_SENT();
            FLICKMARROW_HANDOFF_RELEASE(&refits_);
        });
        FLICKMARROW_HANDOFF_SENT();
        refits_.addFuture(running);
    }
}

void RunAhead::clear()
{
    next_ = Next::Nothing;
    nextHeld_ = QImage();
    nextFile_.clear();
    preparer_.clear();
    stager_.clear();
    stager_.dropRest();
    retired_.clear();
    ahead::nextPicturePool().setMaxThreadCount(ahead::kNextPictureThreads);
}

void RunAhead::waitForRefits()
{
    pictures::stepaside::release();
    refits_.waitForFinished();
    FLICKMARROW_HANDOFF_RECEIVE(&refits_);
    refits_.clearFutures();
}
