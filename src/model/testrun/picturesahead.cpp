// Decoding pictures ahead of the run on background threads, checked by file stamp.
#include "testrun/picturesahead.h"

#include "common/tsanannotations.h"
#include "pictures/stepaside.h"
#include "pictures/pictureloader.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ahead {

namespace {
// The next record's picture goes before the pictures of a batch staged.
constexpr int kPreparePriority = 1;
constexpr int kAfterNextPriority = 0;
constexpr int kStagePriority = 0;
// The nice value of the threads that decode ahead.
constexpr int kBackgroundNice = 10;

void submit(QThreadPool* pool, const std::shared_ptr<DecodeJob>& job, const Decoder& decoder, int priority,
            bool yield)
{
    static char queued;
    FLICKMARROW_HANDOFF_SEND(&queued);
    pool->start(
        [job, decoder, yield] {
            FLICKMARROW_HANDOFF_RECEIVE(&queued);
            if (yield)
                yieldToThePresentation();
            const pictures::stepaside::BackgroundScope background;
            if (job->claim())
                job->run(decoder);
        },
        priority);
    FLICKMARROW_HANDOFF_SENT();
}

// Drops a job: one not started yet never starts; one running finishes for
// nobody, or stops at its next row when it has a gate.
void drop(const std::shared_ptr<DecodeJob>& job)
{
    if (!job)
        return;
    job->claim();
    if (pictures::DecodeGate* gate = job->gate())
        gate->cancel();
}
Decoded waitFor(const DecodeJob& job, std::atomic<int>& waiting)
{
    ++waiting;
    struct Done {
        std::atomic<int>& w;
        ~Done() { --w; }
    } done{waiting};
    return job.wait();
}

// A job's picture when it is taken: decoded here when no thread has begun it
// (the pool was busy), else waited for, a wait counted unless it had
// finished. `ready` says it had finished before it was asked for.
Decoded claimOrWait(DecodeJob& job, const Decoder& decoder, std::atomic<int>& waiting, AheadCounts& counts,
                    bool& ready)
{
    const bool claimed = job.claim();
    ready = !claimed && job.finished();
    if (claimed)
        job.run(decoder);
    else if (!ready)
        ++counts.waited;
    return waitFor(job, waiting);
}
} // namespace

void yieldToThePresentation()
{
    // Once per thread: a lower scheduling priority (a higher nice value)
    // than the GUI thread, so that a press finds a core even while batches
    // are staged or pictures refitted. The next record's picture, which a
    // press may wait for, is decoded at the usual priority
    // (nextPicturePool).
    thread_local const bool lowered = [] {
        return ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), kBackgroundNice) == 0;
    }();
    Q_UNUSED(lowered);
}

LoadedPicture decodeForScreen(const QString& fileName, const QSize& target)
{
    LoadedPicture picture = loadPicture(fileName, target);
    picture.image = screenReady(std::move(picture.image));
    return picture;
}

LoadedPicture decodeForBuffer(const QString& fileName, const QSize& target)
{
    try {
        return decodeForScreen(fileName, target);
    } catch (...) {
        // Out of memory in a worker: this picture fails like a bad file.
        return LoadedPicture{{}, QStringLiteral("Picture could not be decoded")};
    }
}

Decoded decodeStamped(const Decoder& decoder, const QString& fileName, const QSize& target)
{
    Decoded decoded;
    decoded.stamp = stampFile(fileName);
    decoded.picture = decoder(fileName, target);
    return decoded;
}

QThreadPool& nextPicturePool()
{
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(kNextPictureThreads);
        pool.setObjectName(QStringLiteral("next pictures"));
        return true;
    }();
    Q_UNUSED(once);
    return pool;
}

int bufferDecodeThreads(qsizetype decodedAhead)
{
    return decodedAhead >= kLeadForOneThread ? 1 : kNextPictureThreads;
}

QThreadPool& backgroundPool()
{
    // Waits for a decode still running when the program ends.
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        pool.setObjectName(QStringLiteral("decoding ahead"));
        return true;
    }();
    Q_UNUSED(once);
    return pool;
}

qint64 stagingBudget(qint64 physicalBytes, qint64 availableBytes)
{
    return std::max(kStagingBudgetBytes, std::min(physicalBytes / 4, availableBytes / 2));
}

qint64 machineStagingBudget()
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 physical = qint64(::sysconf(_SC_PHYS_PAGES)) * page;
    // What the kernel could hand out without swapping, cache included.
    qint64 available = 0;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[128];
        long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo))
            if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) {
                available = qint64(kib) * 1024;
                break;
            }
        std::fclose(meminfo);
    }
    return stagingBudget(std::max<qint64>(physical, 0), available);
}

int stagingLimit(const QSize& target, qint64 budgetBytes)
{
    const qint64 perPicture = std::max<qint64>(1, qint64(std::max(0, target.width())) * std::max(0, target.height()) * 4);
    return int(std::clamp<qint64>(budgetBytes / perPicture, 1, 1 << 20));
}

void ReadyNotice::post()
{
    QMutexLocker lock(&mutex_);
    FLICKMARROW_HANDOFF_RECEIVE(this);
    if (post_)
        post_();
    FLICKMARROW_HANDOFF_RELEASE(this);
}

void ReadyNotice::cancel()
{
    QMutexLocker lock(&mutex_);
    FLICKMARROW_HANDOFF_RECEIVE(this);
    post_ = nullptr;
    FLICKMARROW_HANDOFF_RELEASE(this);
}

DecodeJob::DecodeJob(QString fileName, FileStamp stamp, QSize target, std::shared_ptr<ReadyNotice> notice,
                     std::shared_ptr<pictures::DecodeGate> gate)
    : fileName_(std::move(fileName)), requested_(std::move(stamp)), target_(target), notice_(std::move(notice)),
      gate_(std::move(gate))
{
}

bool DecodeJob::whenFinished(std::function<void()> done)
{
    QMutexLocker lock(&mutex_);
    FLICKMARROW_HANDOFF_RECEIVE(this);
    if (finished_ || !done)
        return false;
    onFinished_ = std::move(done);
    FLICKMARROW_HANDOFF_RELEASE(&onFinished_);
    return true;
}

void DecodeJob::run(const Decoder& decoder)
{
    Decoded result;
    std::exception_ptr error;
    try {
        const pictures::DecodeGate::Scope behind(gate_.get());
        result = decodeStamped(decoder, fileName_, target_);
    } catch (...) {
        error = std::current_exception();
    }
    std::function<void()> then;
    {
        QMutexLocker lock(&mutex_);
        result_ = std::move(result);
        error_ = error;
        finished_ = true;
        FLICKMARROW_HANDOFF_RELEASE(this);
        done_.wakeAll();
        FLICKMARROW_HANDOFF_RECEIVE(&onFinished_);
        then = std::exchange(onFinished_, {});
    }
    if (then)
        then();
    if (notice_)
        notice_->post();
}

QImage DecodeJob::readyPicture() const
{
    QMutexLocker lock(&mutex_);
    FLICKMARROW_HANDOFF_RECEIVE(this);
    if (!finished_ || error_ || !result_.picture.ok())
        return {};
    return result_.picture.image;
}

bool DecodeJob::finished() const
{
    QMutexLocker lock(&mutex_);
    FLICKMARROW_HANDOFF_RECEIVE(this);
    return finished_;
}

Decoded DecodeJob::wait() const
{
    // A press may be waiting for this one: nothing steps aside for it.
    if (!finished())
        pictures::stepaside::release();
    QMutexLocker lock(&mutex_);
    while (!finished_) {
        FLICKMARROW_WAIT_BEGIN(&mutex_);
        done_.wait(&mutex_);
        FLICKMARROW_WAIT_END(&mutex_);
    }
    FLICKMARROW_HANDOFF_RECEIVE(this);
    if (error_)
        std::rethrow_exception(error_);
    return result_;
}

// --- PicturePreparer ---

PicturePreparer::PicturePreparer(Decoder decoder, QThreadPool* pool)
    : decoder_(std::move(decoder)), pool_(pool ? pool : &nextPicturePool())
{
}

PicturePreparer::~PicturePreparer()
{
    // The decoder may refer to things that go with the owner: a decode
    // running now is stopped and waited for, one not started never starts.
    for (const std::shared_ptr<DecodeJob>& job : {job_, after_}) {
        if (!job)
            continue;
        const bool running = !job->claim();
        drop(job);
        if (running) {
            try {
                job->wait();
            } catch (...) {
            }
        }
    }
}

void PicturePreparer::prepare(const QString& fileName, const QSize& target, const QString& afterNext)
{
    const FileStamp stamp = stampFile(fileName);
    if (!job_ || !job_->matches(stamp, target)) {
        drop(std::exchange(job_, {}));
        if (after_ && after_->matches(stamp, target)) {
            // Begun as the picture after next: it goes on to the end.
            job_ = std::exchange(after_, {});
            job_->gate()->open();
        } else if (stamp.exists && !target.isEmpty()) {
            job_ = std::make_shared<DecodeJob>(fileName, stamp, target, notice_,
                                               std::make_shared<pictures::DecodeGate>(1, 1, true));
            submit(pool_, job_, decoder_, kPreparePriority, false);
            ++counts_.started;
            // A decode waiting at its gate would keep the next one from the
            // thread: what comes after is begun again behind it.
            drop(std::exchange(after_, {}));
        }
    }
    const FileStamp afterStamp = afterNext.isEmpty() ? FileStamp{} : stampFile(afterNext);
    if (after_ && after_->matches(afterStamp, target))
        return;
    drop(std::exchange(after_, {}));
    // The same file as the next is read again when its turn comes.
    if (!afterStamp.exists || target.isEmpty() || afterStamp == stamp)
        return;
    after_ = std::make_shared<DecodeJob>(
        afterNext, afterStamp, target, notice_,
        std::make_shared<pictures::DecodeGate>(kAfterNextShareNum, kAfterNextShareDen));
    submit(pool_, after_, decoder_, kAfterNextPriority, false);
    ++counts_.started;
}

LoadedPicture PicturePreparer::take(const QString& fileName, const QSize& target)
{
    std::shared_ptr<DecodeJob> job = std::exchange(job_, {});
    const FileStamp now = stampFile(fileName);
    if ((!job || !job->matches(now, target)) && after_ && after_->matches(now, target)) {
        drop(job);
        job = std::exchange(after_, {});
    }
    if (job && job->matches(now, target)) {
        if (pictures::DecodeGate* gate = job->gate())
            gate->open();
        bool ready = false;
        const Decoded decoded = claimOrWait(*job, decoder_, waiting_, counts_, ready);
        // Read as it was when asked for, and so as it is now.
        if (decoded.stamp == now) {
            ++counts_.used;
            counts_.ready += ready ? 1 : 0;
            return decoded.picture;
        }
    } else {
        drop(job);
    }
    ++counts_.loadedNow;
    return decoder_(fileName, target);
}

void PicturePreparer::clear()
{
    drop(std::exchange(job_, {}));
    drop(std::exchange(after_, {}));
}

QImage PicturePreparer::readyPicture() const
{
    return job_ ? job_->readyPicture() : QImage();
}

QString PicturePreparer::preparedPath() const
{
    return job_ ? job_->requested().path : QString();
}

QString PicturePreparer::preparedFile() const
{
    return job_ ? job_->fileName() : QString();
}

QSize PicturePreparer::preparedSize() const
{
    return job_ ? job_->target() : QSize();
}

QString PicturePreparer::afterNextFile() const
{
    return after_ ? after_->fileName() : QString();
}

// --- BatchStager ---

BatchStager::BatchStager(Decoder decoder, QThreadPool* pool, qint64 budgetBytes, QThreadPool* restPool)
    : decoder_(std::move(decoder)), pool_(pool ? pool : &nextPicturePool()),
      restPool_(restPool ? restPool : &nextPicturePool()), budget_(budgetBytes)
{
}

BatchStager::~BatchStager()
{
    std::vector<std::shared_ptr<DecodeJob>> all = jobs_;
    all.insert(all.end(), rest_.begin(), rest_.end());
    for (const auto& job : all) {
        if (!job->claim()) {
            try {
                job->wait();
            } catch (...) {
            }
        }
    }
}

void BatchStager::stage(const QStringList& files, const QSize& target, qsizetype room)
{
    std::vector<std::shared_ptr<DecodeJob>> before = std::exchange(jobs_, {});
    qsizetype count = 0;
    if (!target.isEmpty() && !files.isEmpty() && room > 0) {
        if (budget_ <= 0 && (machineBudget_ <= 0 || machineBudgetFile_ != files.front())) {
            machineBudget_ = machineStagingBudget();
            machineBudgetFile_ = files.front();
        }
        const qint64 budget = budget_ > 0 ? budget_ : machineBudget_;
        count = std::min({files.size(), qsizetype(stagingLimit(target, budget)), room});
    }
    for (qsizetype i = 0; i < count; ++i) {
        const FileStamp stamp = stampFile(files[i]);
        if (!stamp.exists)
            break; // the batch would end here too
        auto kept = std::find_if(before.begin(), before.end(), [&](const std::shared_ptr<DecodeJob>& job) {
            return job && job->matches(stamp, target);
        });
        if (kept != before.end()) {
            jobs_.push_back(std::exchange(*kept, {}));
            continue;
        }
        auto job = std::make_shared<DecodeJob>(files[i], stamp, target, notice_);
        jobs_.push_back(job);
        // The next-picture threads keep the usual priority.
        submit(pool_, job, decoder_, kStagePriority, pool_ != &nextPicturePool());
        ++counts_.started;
    }
    for (const auto& job : before)
        drop(job);
}

QList<Decoded> BatchStager::take(const QStringList& files, const QSize& target)
{
    std::vector<std::shared_ptr<DecodeJob>> staged = std::exchange(jobs_, {});
    QList<Decoded> results(files.size());
    std::vector<std::shared_ptr<DecodeJob>> from(size_t(files.size()));
    QList<FileStamp> stamps(files.size());
    QList<qsizetype> now;
    for (qsizetype i = 0; i < files.size(); ++i) {
        stamps[i] = stampFile(files[i]);
        auto found = std::find_if(staged.begin(), staged.end(), [&](const std::shared_ptr<DecodeJob>& job) {
            return job && job->matches(stamps[i], target);
        });
        // A staged decode not started yet is decoded now with the rest,
        // side by side, rather than waited for.
        if (found != staged.end() && !(*found)->claim())
            from[size_t(i)] = *found;
        else
            now << i;
        if (found != staged.end())
            found->reset();
    }
    for (const auto& job : staged)
        drop(job);

    // The rest side by side on all cores, as the miss would load them.
    const Decoder decoder = decoder_;
    // The pool's threads decode and this one waits, as for the batch loaded
    // at the miss (imagebuffer::loadAll says why).
    if (!now.isEmpty()) {
        static char mapped;
        FLICKMARROW_HANDOFF_SEND(&mapped);
        QFuture<Decoded> running = QtConcurrent::mapped(now, [&files, &target, decoder](qsizetype i) {
            FLICKMARROW_HANDOFF_RECEIVE(&mapped);
            Decoded decoded = decodeStamped(decoder, files[i], target);
            FLICKMARROW_HANDOFF_RELEASE(&mapped);
            return decoded;
        });
        FLICKMARROW_HANDOFF_SENT();
        running.waitForFinished();
        FLICKMARROW_HANDOFF_RECEIVE(&mapped);
        const QList<Decoded> fresh = running.results();
        for (qsizetype k = 0; k < now.size(); ++k)
            results[now[k]] = fresh[k];
        counts_.loadedNow += int(now.size());
    }

    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& job = from[size_t(i)];
        if (!job)
            continue;
        const bool ready = job->finished();
        if (!ready)
            ++counts_.waited;
        Decoded decoded = waitFor(*job, waiting_);
        if (decoded.stamp == stamps[i]) {
            results[i] = std::move(decoded);
            ++counts_.used;
            counts_.ready += ready ? 1 : 0;
        } else {
            // Changed while it was read: read it again, as the miss would.
            results[i] = decodeStamped(decoder, files[i], target);
            ++counts_.loadedNow;
        }
    }
    return results;
}

Decoded BatchStager::takeFirst(const QStringList& files, const QSize& target, const std::function<void()>& meanwhile)
{
    if (files.isEmpty())
        return {};
    const FileStamp stamp = stampFile(files.front());
    std::shared_ptr<DecodeJob> job;
    auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const std::shared_ptr<DecodeJob>& job) {
        return job && job->matches(stamp, target);
    });
    if (found != jobs_.end()) {
        job = *found;
        jobs_.erase(found);
        // One not started yet is decoded here, at once, as take() would.
        if (job->claim())
            job.reset();
    }
    // Decoded here: the rest begun meanwhile takes the other core only, so
    // that the picture waited for has one to itself.
    const int restThreads = restPool_->maxThreadCount();
    if (!job)
        restPool_->setMaxThreadCount(1);
    const struct Restore {
        QThreadPool* pool;
        int threads;
        ~Restore() { pool->setMaxThreadCount(threads); }
    } restore{restPool_, restThreads};
    if (meanwhile)
        meanwhile();
    if (job) {
        const bool ready = job->finished();
        if (!ready)
            ++counts_.waited;
        Decoded decoded = waitFor(*job, waiting_);
        if (decoded.stamp == stamp) {
            ++counts_.used;
            counts_.ready += ready ? 1 : 0;
            return decoded;
        }
    }
    ++counts_.loadedNow;
    return decodeStamped(decoder_, files.front(), target);
}

void BatchStager::clear()
{
    for (const auto& job : std::exchange(jobs_, {}))
        drop(job);
    machineBudget_ = 0;
}

QImage BatchStager::readyFirst() const
{
    return jobs_.empty() ? QImage() : jobs_.front()->readyPicture();
}

void BatchStager::submitRest(const std::shared_ptr<DecodeJob>& job)
{
    // The rest goes before anything staged for the batch after it: each of
    // its pictures is the one a coming press shows.
    job->whenFinished(restDone_);
    submit(restPool_, job, decoder_, kPreparePriority, false);
    ++counts_.started;
}

void BatchStager::continueBatch(const QStringList& rest, const QSize& target)
{
    dropRest();
    // A staged picture taken over may be done already: no decode of it will
    // tell, so the rest's owner is told once here.
    bool doneAlready = false;
    for (const QString& file : rest) {
        const FileStamp stamp = stampFile(file);
        auto staged = std::find_if(jobs_.begin(), jobs_.end(), [&](const std::shared_ptr<DecodeJob>& job) {
            return job->matches(stamp, target);
        });
        if (staged != jobs_.end()) {
            const std::shared_ptr<DecodeJob> job = *staged;
            jobs_.erase(staged);
            // Running or done: taken over as it is, the rest told when it
            // is done. Not started yet: the rest's thread decodes it, in
            // its turn, instead of the staging thread.
            if (!job->claim()) {
                rest_.push_back(job);
                if (!job->whenFinished(restDone_))
                    doneAlready = true;
                continue;
            }
        }
        rest_.push_back(std::make_shared<DecodeJob>(file, stamp, target));
        if (stamp.exists && !target.isEmpty())
            submitRest(rest_.back());
    }
    if (doneAlready && restDone_)
        restDone_();
}

Decoded BatchStager::takeRest(const QString& fileName, const QSize& target)
{
    std::shared_ptr<DecodeJob> job;
    if (!rest_.empty()) {
        job = std::move(rest_.front());
        rest_.pop_front();
    }
    const FileStamp stamp = stampFile(fileName);
    if (job && job->fileName() == fileName && job->matches(stamp, target)) {
        // Not started yet: decoded here, at once, rather than waited for
        // behind others.
        bool ready = false;
        Decoded decoded = claimOrWait(*job, decoder_, waiting_, counts_, ready);
        if (decoded.stamp == stamp) {
            ++counts_.used;
            counts_.ready += ready ? 1 : 0;
            return decoded;
        }
    } else {
        drop(job);
    }
    ++counts_.loadedNow;
    return decodeStamped(decoder_, fileName, target);
}

bool BatchStager::restFrontDone() const
{
    return rest_.empty() || rest_.front()->finished();
}

QStringList BatchStager::restFiles() const
{
    QStringList files;
    for (const auto& job : rest_)
        files << job->fileName();
    return files;
}

void BatchStager::dropRest()
{
    for (const auto& job : std::exchange(rest_, {}))
        drop(job);
}

void BatchStager::retargetRest(const QSize& target)
{
    if (target.isEmpty())
        return;
    for (auto& job : rest_) {
        if (job->target() == target)
            continue;
        // Decoded, or being decoded, at the old size: decoded again here in
        // the background rather than on the run's thread when it is taken;
        // one running finishes for nobody.
        drop(job);
        job = std::make_shared<DecodeJob>(job->fileName(), job->requested(), target);
        submitRest(job);
    }
}

QStringList BatchStager::stagedFiles() const
{
    QStringList files;
    for (const auto& job : jobs_)
        files << job->fileName();
    return files;
}

qsizetype BatchStager::stagedDone() const
{
    return std::count_if(jobs_.begin(), jobs_.end(), [](const std::shared_ptr<DecodeJob>& job) { return job->finished(); });
}

QSize BatchStager::stagedSize() const
{
    return jobs_.empty() ? QSize() : jobs_.front()->target();
}

QImage refitPicture(const QImage& held, const FileStamp& readFrom, const QSize& target, const Decoder& decoder)
{
    if (held.isNull() || target.isEmpty())
        return held;
    const QRect fit = fitRect(held.size(), target);
    if (fit.size() == held.size())
        return held;
    if (readFrom.exists && stampFile(readFrom.path) == readFrom) {
        try {
            LoadedPicture again = decoder(readFrom.path, target);
            if (again.ok())
                return screenReady(std::move(again.image));
        } catch (...) {
        }
    }
    if (fit.isEmpty())
        return held;
    return screenReady(held.scaled(fit.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace ahead
