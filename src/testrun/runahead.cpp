/*
 * Prepares upcoming pictures while the current one is on screen. presented() starts the work: a
 * whole batch through the stager when buffering is on, otherwise just the next record's picture
 * through the preparer. retarget() redoes prepared work for a new display size, and refit()
 * rescales pictures already held on the background pool. Results return to this object's thread as
 * queued calls, which is why destruction has to follow a set order.
 */
#include "testrun/runahead.h"

#include "common/tsanannotations.h"
#include "testrun/imagebuffer.h"
#include "testrun/records.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

// Shared between RunAhead and the stager's callback, so it stays valid if the callback outlives
// RunAhead. The mutex keeps forget() from returning while restReady() is still using target.
struct RunAhead::Notifier {
    QMutex mutex;
    RunAhead* target = nullptr;
    void restReady()
    {
        static char queued;
        QMutexLocker lock(&mutex);
        FLICKMARROW_HANDOFF_RECEIVE(this);
        if (target) {
            FLICKMARROW_HANDOFF_SEND(&queued);
            // Queued, so the signal is emitted in the target's thread and not under the mutex; Qt
            // drops the call if the target is destroyed first.
            QMetaObject::invokeMethod(target, [t = target] {
                FLICKMARROW_HANDOFF_RECEIVE(&queued);
                emit t->restReady();
            }, Qt::QueuedConnection);
            FLICKMARROW_HANDOFF_SENT();
        }
        FLICKMARROW_HANDOFF_RELEASE(this);
    }
    void forget()
    {
        QMutexLocker lock(&mutex);
        FLICKMARROW_HANDOFF_RECEIVE(this);
        target = nullptr;
        FLICKMARROW_HANDOFF_RELEASE(this);
    }
};

RunAhead::RunAhead(QObject* parent)
    : QObject(parent), notifier_(std::make_shared<Notifier>())
{
    notifier_->target = this;
    // The callback captures the shared notifier and not this, so a late call finds a null target
    // instead of a destroyed object.
    stager_.setRestDone([notifier = notifier_] { notifier->restReady(); });
}

RunAhead::~RunAhead()
{
    // Cut off notifications first, then wait: refit tasks use this and refits_, so the members
    // must outlive them.
    notifier_->forget();
    waitForRefits();
}

void RunAhead::presented(const StringGrid& grid, int row, bool bufferOn, const QSize& target,
                         const std::function<int()>& bufferSize,
                         const std::function<bool(const QString&)>& buffered,
                         const std::function<qsizetype()>& makeRoom)
{
    retired_.clear();
    if (bufferOn) {
        preparer_.clear();
        const int miss = imagebuffer::nextMissRow(grid, row, buffered);
        const QStringList next = imagebuffer::batchFiles(grid, miss, bufferSize);
        // makeRoom is called only when there is something to stage; without it the batch has no
        // limit.
        const qsizetype room = next.isEmpty() || !makeRoom ? ahead::BatchStager::kNoLimit : makeRoom();
        stager_.stage(next, target, room);
        return;
    }
    stager_.clear();
    const int next = row + 1;
    // After the last record there is nothing to prepare, so the earlier preparation is dropped.
    if (isRecordRow(grid, next))
        preparer_.prepare(grid.cell(2, next), target);
    else
        preparer_.clear();
}

void RunAhead::retarget(const QSize& target)
{
    if (target.isEmpty())
        return;
    // Work already prepared at this size is kept; only a different size starts it again.
    if (const QString file = preparer_.preparedFile(); !file.isEmpty() && preparer_.preparedSize() != target)
        preparer_.prepare(file, target);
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
        // A missing stamp is replaced by a default one, so stamps may be shorter than pictures.
        const FileStamp stamp = i < stamps.size() ? stamps[i] : FileStamp{};
        FLICKMARROW_HANDOFF_SEND(&refitStarted);
        QFuture<void> running = QtConcurrent::run(&ahead::backgroundPool(), [this, i, held, stamp, target, done] {
            FLICKMARROW_HANDOFF_RECEIVE(&refitStarted);
            ahead::yieldToThePresentation();
            const QImage fitted = ahead::refitPicture(held, stamp, target);
            // This object outlives the work (its destructor waits), and a
            // call queued for it goes when it goes.
            FLICKMARROW_HANDOFF_SEND(&refitQueuedBack);
            // Tasks can finish in any order, so done gets the index: three pictures may come back
            // as 2, 0, 1.
            QMetaObject::invokeMethod(this, [done, i, fitted] {
                FLICKMARROW_HANDOFF_RECEIVE(&refitQueuedBack);
                done(i, fitted);
            }, Qt::QueuedConnection);
            FLICKMARROW_HANDOFF_SENT();
            FLICKMARROW_HANDOFF_RELEASE(&refits_);
        });
        FLICKMARROW_HANDOFF_SENT();
        // Recorded so that waitForRefits() can find the task.
        refits_.addFuture(running);
    }
}

// Refits already started are not cancelled, so their done calls can still arrive after this.
void RunAhead::clear()
{
    preparer_.clear();
    stager_.clear();
    stager_.dropRest();
    retired_.clear();
}

// Returns when the tasks have ended, though their queued done calls may still be waiting for the
// event loop.
void RunAhead::waitForRefits()
{
    refits_.waitForFinished();
    FLICKMARROW_HANDOFF_RECEIVE(&refits_);
    refits_.clearFutures();
}
