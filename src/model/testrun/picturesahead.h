// Pictures decoded before the run needs them: the next record's, or the next batch.
#pragma once
#include "pictures/decodegate.h"
#include "pictures/filestamp.h"
#include "pictures/pictureloader.h"

#include <QList>
#include <QMutex>
#include <QSize>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QThreadPool;

// Pictures decoded before the run needs them: the next record's picture
// while the current one is on screen (buffer off), the next batch while the
// current batch is presented (buffer on). What the run gets from here is
// exactly what reading the file at that moment would give; only the wait is
// gone.
namespace ahead {

// A picture as the run shows it, with the stamp its file had just before it
// was read.
struct Decoded {
    LoadedPicture picture;
    FileStamp stamp;
};

// How a file becomes a picture at a target size; tests hand in their own.
using Decoder = std::function<LoadedPicture(const QString& fileName, const QSize& target)>;

// The run's decoding: the picture loader, the result in the pixel format the
// screen draws directly.
LoadedPicture decodeForScreen(const QString& fileName, const QSize& target);
// The same for a buffer batch: a failure of any kind (even running out of
// memory in a worker) is a picture that failed, as when the batch is loaded
// at the miss.
LoadedPicture decodeForBuffer(const QString& fileName, const QSize& target);

// Stamps the file, then decodes it.
Decoded decodeStamped(const Decoder& decoder, const QString& fileName, const QSize& target);

// The threads that bring held pictures to a new size: all cores but one,
// which stays free for the presentation window.
QThreadPool& backgroundPool();
// The two threads that decode the next record's picture and the one after
// it (buffer off), or the buffer's pictures (buffer on), side by side at the
// usual priority: a press may wait for them. While one waits partway
// through the picture after next, the other is free for the next; a batch
// that fell behind the presses catches up at twice one core's pace.
QThreadPool& nextPicturePool();
constexpr int kNextPictureThreads = 2;
// With the buffer on, both of those threads decode only while the run is
// close to the pictures decoded for it: from kLeadForOneThread decoded
// pictures ahead of the record on screen, one core decodes, at about the
// pace of the presses, and the other stays free for them. Filling a large
// batch at the start of a run on both cores would otherwise slow the very
// presses it is meant to serve.
constexpr int kLeadForOneThread = 3;
int bufferDecodeThreads(qsizetype decodedAhead);
// Called on a thread that decodes ahead: it gives way to the GUI thread.
void yieldToThePresentation();

// Memory the staged pictures of the next batch may take, counting each as a
// picture that fills the whole target size at 4 bytes a pixel: a quarter of
// the machine's memory, and no more than half of what is available now, but
// never less than kStagingBudgetBytes.
constexpr qint64 kStagingBudgetBytes = 512ll * 1024 * 1024;
qint64 stagingBudget(qint64 physicalBytes, qint64 availableBytes);
// The same for this machine as it is now.
qint64 machineStagingBudget();
// How many pictures of `target` size fit the staging budget (at least one).
int stagingLimit(const QSize& target, qint64 budgetBytes);

// Word to the thread that owns the decoding ahead that a decode has
// finished, so that what is ready can be put to use (uploaded to the display
// ahead of the press). Posted on the decoding thread; the owner cancels it
// before it goes, and no post reaches it after that.
class ReadyNotice {
public:
    explicit ReadyNotice(std::function<void()> post) : post_(std::move(post)) {}
    void post();
    void cancel();

private:
    QMutex mutex_;
    std::function<void()> post_;
};

// One file to decode at one size, shared by the thread that decodes it and
// the one that wants it. Whoever claims it first decodes it; the other waits.
class DecodeJob {
public:
    // With a `gate`, the decode runs behind it (pictures::DecodeGate).
    DecodeJob(QString fileName, FileStamp stamp, QSize target, std::shared_ptr<ReadyNotice> notice = {},
              std::shared_ptr<pictures::DecodeGate> gate = {});

    const QString& fileName() const { return fileName_; }
    // The stamp when the job was asked for, and the size.
    const FileStamp& requested() const { return requested_; }
    QSize target() const { return target_; }
    // The same file, unchanged, at the same size.
    bool matches(const FileStamp& now, const QSize& target) const
    {
        return now.exists && requested_ == now && target_ == target;
    }

    // True for the first caller only: it is the one to run the decode.
    bool claim() { return !claimed_.exchange(true); }
    pictures::DecodeGate* gate() const { return gate_.get(); }
    void run(const Decoder& decoder);
    bool finished() const;
    // `done` is called on the decoding thread once the decode has finished;
    // false (and never called) when it has finished already.
    bool whenFinished(std::function<void()> done);
    // Blocks until the decode has finished; passes on what it threw.
    Decoded wait() const;
    // The picture, once decoded without failure; a null picture until then
    // (never waits).
    QImage readyPicture() const;

private:
    const QString fileName_;
    const FileStamp requested_;
    const QSize target_;
    const std::shared_ptr<ReadyNotice> notice_;
    const std::shared_ptr<pictures::DecodeGate> gate_;
    std::atomic<bool> claimed_{false};
    mutable QMutex mutex_;
    mutable QWaitCondition done_;
    bool finished_ = false;
    Decoded result_;
    std::exception_ptr error_;
    std::function<void()> onFinished_;
};

// Counts of what happened to pictures asked for ahead.
struct AheadCounts {
    int started = 0;   // decodes handed to the background
    int used = 0;      // pictures taken from the background's work
    int waited = 0;    // of these, taken while still decoding (the caller waited)
    int loadedNow = 0; // pictures decoded when asked for, on the asking thread or side by side
    int ready = 0;     // of the used, decoded before they were asked for (nothing waited for them)

    // Whether every picture taken since the counts were `before` was ready
    // when asked for: none waited for, none decoded then.
    bool allReadySince(const AheadCounts& before) const
    {
        return ready - before.ready == (used - before.used) + (loadedNow - before.loadedNow);
    }
};

// Buffer off: the next record's picture, and the one after it partway.
class PicturePreparer {
public:
    explicit PicturePreparer(Decoder decoder = decodeForScreen, QThreadPool* pool = nullptr);
    ~PicturePreparer();
    PicturePreparer(const PicturePreparer&) = delete;
    PicturePreparer& operator=(const PicturePreparer&) = delete;

    // Starts decoding `fileName` at `target` in the background, in place of
    // what was prepared before. Nothing happens when that very file is
    // prepared at that size already, or when there is no such file. The
    // file after it, `afterNext`, is decoded next, but only up to
    // kAfterNextShare of its rows: the rest once a later prepare() asks for
    // it as the next, so that a slow decode has had a head start and the
    // run holds no more than part of a third picture. Whatever was
    // prepared as the file after next and is no longer is stopped.
    void prepare(const QString& fileName, const QSize& target, const QString& afterNext = {});
    // The picture of `fileName` at `target`: the prepared one when it is of
    // the same file unchanged (path, size, time of last write) at the same
    // size, waiting for its decode if it is still running; otherwise read
    // now. A prepared failure comes back as that failure. Whatever was
    // prepared is spent.
    LoadedPicture take(const QString& fileName, const QSize& target);
    // Drops what is prepared (a decode running stops at its next row).
    void clear();
    // The prepared picture once its decode has finished without failure,
    // else a null picture; what is prepared stays prepared.
    QImage readyPicture() const;
    // Posted whenever a decode started from now on finishes.
    void setReadyNotice(std::shared_ptr<ReadyNotice> notice) { notice_ = std::move(notice); }

    // The file prepared, resolved, or empty; as it was named.
    QString preparedPath() const;
    QString preparedFile() const;
    QSize preparedSize() const;
    // The file prepared as the one after next, or empty.
    QString afterNextFile() const;
    // Its decode has done its share and waits to be wanted.
    bool afterNextWaiting() const { return after_ && after_->gate()->waiting(); }
    const AheadCounts& counts() const { return counts_; }
    // A take is waiting for a background decode right now (any thread may ask).
    bool waiting() const { return waiting_.load() > 0; }

private:
    Decoder decoder_;
    QThreadPool* pool_;
    std::shared_ptr<ReadyNotice> notice_;
    std::shared_ptr<DecodeJob> job_;
    std::shared_ptr<DecodeJob> after_;
    AheadCounts counts_;
    std::atomic<int> waiting_{0};
};

// How much of the picture after next is decoded before it is the next.
constexpr int kAfterNextShareNum = 1;
constexpr int kAfterNextShareDen = 2;

// Buffer on: the files of the next batch, decoded while the current batch is
// presented.
class BatchStager {
public:
    // A budget of 0 follows the machine's memory (machineStagingBudget).
    // `pool` stages and `restPool` decodes the rest of a batch begun; both
    // are the next-picture threads unless given, so that the buffer's
    // pictures are decoded two at a time, in order (the rest first), and a
    // run holds about one batch and the pictures being decoded.
    explicit BatchStager(Decoder decoder = decodeForBuffer, QThreadPool* pool = nullptr, qint64 budgetBytes = 0,
                         QThreadPool* restPool = nullptr);
    ~BatchStager();
    BatchStager(const BatchStager&) = delete;
    BatchStager& operator=(const BatchStager&) = delete;

    // Starts decoding `files` at `target`, in order, as many as the budget
    // allows, and no more than `room`; what was staged before for the same
    // files unchanged at the same size is kept, the rest is dropped.
    void stage(const QStringList& files, const QSize& target, qsizetype room = kNoLimit);
    // The batch `files` at `target`, exactly as loading it now gives it
    // (imagebuffer::loadAll): staged pictures whose files are unchanged, the
    // rest decoded now side by side. The staging is emptied.
    QList<Decoded> take(const QStringList& files, const QSize& target);
    // The first of `files` alone, as take() gives it, waiting for nothing
    // else; what is staged for the others stays staged for the take() of
    // the rest. `meanwhile` is called (unless there are no files) once the
    // first is set apart from the staging and before it is waited for or
    // decoded, so that the rest of the batch can begin (continueBatch)
    // while it is; the rest then decodes on one thread for as long as the
    // first is decoded on this one.
    Decoded takeFirst(const QStringList& files, const QSize& target, const std::function<void()>& meanwhile = {});
    // Drops what is staged (not the rest of a batch begun).
    void clear();
    // The first staged picture once its decode has finished without
    // failure, else a null picture; the staging stays as it is.
    QImage readyFirst() const;
    // Posted whenever a decode started from now on finishes.
    void setReadyNotice(std::shared_ptr<ReadyNotice> notice) { notice_ = std::move(notice); }

    // The rest of a batch whose first picture was just taken: decoded in
    // order on the rest pool while the batch is presented, so that no press
    // waits for more than its own picture. What is staged for the same files
    // unchanged at the same size is taken over.
    void continueBatch(const QStringList& rest, const QSize& target);
    // The front of that rest, which must be `fileName`: its decode when it
    // is of that file unchanged at `target` (decoded here and now when not
    // started yet, waited for when running), otherwise read now.
    Decoded takeRest(const QString& fileName, const QSize& target);
    // The front of the rest is decoded (or there is none).
    bool restFrontDone() const;
    QStringList restFiles() const;
    void dropRest();
    // The rest is decoded at `target` instead, in the background (what was
    // decoded at another size and not taken yet too).
    void retargetRest(const QSize& target);
    // Called on a decoding thread each time a picture of the rest is done.
    void setRestDone(std::function<void()> done) { restDone_ = std::move(done); }

    static constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

    // The files staged, as given to stage(), and their size.
    QStringList stagedFiles() const;
    QSize stagedSize() const;
    // How many of them are decoded already.
    qsizetype stagedDone() const;
    const AheadCounts& counts() const { return counts_; }
    // A take is waiting for a background decode right now (any thread may ask).
    bool waiting() const { return waiting_.load() > 0; }

private:
    void submitRest(const std::shared_ptr<DecodeJob>& job);

    Decoder decoder_;
    QThreadPool* pool_;
    QThreadPool* restPool_;
    qint64 budget_;
    // The machine's budget as read for the batch staged (by its first file):
    // a run stages the same batch again after every press, and reading the
    // machine's memory each time would cost every press.
    qint64 machineBudget_ = 0;
    QString machineBudgetFile_;
    std::shared_ptr<ReadyNotice> notice_;
    std::vector<std::shared_ptr<DecodeJob>> jobs_;
    std::deque<std::shared_ptr<DecodeJob>> rest_;
    std::function<void()> restDone_;
    AheadCounts counts_;
    std::atomic<int> waiting_{0};
};

// A picture held at one size, brought to `target`: decoded again from its
// file when the file is still the one it was read from (sharper than
// scaling), otherwise the held picture scaled. The held picture stands when
// it fits already or nothing better can be made.
QImage refitPicture(const QImage& held, const FileStamp& readFrom, const QSize& target,
                    const Decoder& decoder = decodeForScreen);

} // namespace ahead
