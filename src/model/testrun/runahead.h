// What a run decodes while the subject looks at a picture: the next record's, or a batch.
#pragma once
#include "testrun/picturesahead.h"
#include "testrun/runorder.h"

#include <QFutureSynchronizer>
#include <QImage>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class ListDocument;

// What a run decodes while the subject looks at a picture, and when: after
// a record is presented, the next record's picture (buffer off) or the
// batch the next miss will load (buffer on); when the picture area changes
// size, all of it again at the new size. The run window owns one.
class RunAhead : public QObject {
    Q_OBJECT
public:
    explicit RunAhead(QObject* parent = nullptr);
    ~RunAhead() override;

    ahead::PicturePreparer& preparer() { return preparer_; }
    ahead::BatchStager& stager() { return stager_; }

    // Record `row` has been presented with pictures of `target` size; the
    // records that follow come in `order`. With the buffer on, `bufferSize`
    // and `buffered` are the buffer's size and lookup, as the next miss will
    // use them; when a next batch follows, `makeRoom` lets the buffer go of
    // what it no longer needs and says how many of that batch's pictures may
    // be staged now (no limit without it).
    void presented(const ListDocument& grid, int row, bool bufferOn, const QSize& target,
                   const std::function<int()>& bufferSize, const std::function<bool(const QString&)>& buffered,
                   const RunOrder& order = {}, const std::function<qsizetype()>& makeRoom = {});
    // The image buffer's picture of a file, a null picture for none: the
    // next record's picture when it is held there.
    void setHeldLookup(std::function<QImage(const QString&)> held) { held_ = std::move(held); }
    // The picture the next record will most likely show, if it is ready
    // (decoded, or held in the buffer); else a null picture.
    QImage nextPicture() const;
    // A held picture was brought to another size: if it was the next
    // record's, the new one is.
    void heldReplaced(qint64 oldKey, const QImage& picture);
    // A picture of the rest of the batch has come into the buffer: if it is
    // the next record's, it is offered now.
    void heldArrived();
    // Pictures no longer held (the batch before a miss, the picture last on
    // screen): kept until the next presented(), so that freeing them does
    // not delay the picture.
    void retire(QList<QImage> pictures) { retired_ << std::move(pictures); }

    // The picture area has a new size: what is prepared or staged is decoded
    // again at it.
    void retarget(const QSize& target);
    // Brings `pictures` to `target` in the background, one decode each
    // (ahead::refitPicture, with the stamps of the files they were read
    // from where known, else invalid stamps); `done` gets each result, with
    // its index, on this object's thread.
    void refit(const QList<QImage>& pictures, const QList<FileStamp>& stamps, const QSize& target,
               std::function<void(qsizetype, const QImage&)> done);
    // Waits for every refit running.
    void waitForRefits();
    // The run is over: nothing more is decoded ahead for it, and what was
    // prepared or staged is let go.
    void clear();

signals:
    // The next record's picture is ready (see nextPicture()); emitted on
    // this object's thread, possibly more than once for the same picture.
    void nextPictureReady(const QImage& picture);
    // A picture of the rest of the batch begun is decoded (ahead::BatchStager::continueBatch).
    void restReady();

private:
    // Where the next record's picture will come from.
    enum class Next { Nothing,
                      Prepared,
                      Staged,
                      Held };
    void offerNext();

    Next next_ = Next::Nothing;
    QImage nextHeld_;
    QString nextFile_;
    std::function<QImage(const QString&)> held_;
    // Posts offerNext() to this object's thread when a decode finishes.
    std::shared_ptr<ahead::ReadyNotice> notice_;
    // Posts restReady() to this object's thread when a picture of the rest
    // of a batch is decoded.
    std::shared_ptr<ahead::ReadyNotice> restNotice_;
    ahead::PicturePreparer preparer_;
    ahead::BatchStager stager_;
    QFutureSynchronizer<void> refits_;
    QList<QImage> retired_;
};
