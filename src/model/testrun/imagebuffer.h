// The image buffer and its rules: which rows a batch takes, lookup, decoding and listing.
#pragma once
#include "pictures/pictureloader.h"

#include "pictures/filestamp.h"
#include "testrun/runorder.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <functional>

class ListDocument;
class RunAhead;

// The image buffer's rules: which rows a batch takes, how a file name is
// looked up, how the batch is decoded and how it is listed. The buffer
// itself is the class ImageBuffer below.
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
QStringList batchFiles(const ListDocument& grid, int row, const std::function<int()>& size,
                       const RunOrder& order = {});

// Decodes the files at `target` size in parallel on all cores, each in the
// pixel format the screen draws directly; returns when all are done, the
// results in the order of `files`.
QList<LoadedPicture> loadAll(const QStringList& files, const QSize& target);

// The row of the next miss when the run goes on from `row`: the first row
// after it in the run's order that is not a record or whose file `buffered`
// does not hold. The batch that miss loads is batchFiles() from there.
int nextMissRow(const ListDocument& grid, int row, const std::function<bool(const QString&)>& buffered,
                const RunOrder& order = {});

// The lines of the buffer display for this content.
QStringList displayLines(const QStringList& files, qsizetype pictures);

} // namespace imagebuffer

// The image buffer of a run: the pictures of the last batch, each at display
// size, as a run presents them one by one, and the rest of that batch still
// being decoded in the background (taken in order as it comes, or at once
// when a record needs it). Between batches the pictures already shown are
// let go so that the next batch can be staged in their place.
class ImageBuffer : public QObject {
    Q_OBJECT
public:
    // `ahead` decodes the batches (its stager) and takes the pictures let go.
    explicit ImageBuffer(RunAhead& ahead);

    // The pictures of the last batch and the file names they came from as
    // written in the list (same length and order).
    QList<QImage> BufferedPictures;
    QStringList BufferedFiles;
    // The stamp each buffered picture's file had when it was read: its path
    // (absolute, resolved then) is what a record's file name is looked up
    // by; brought to a new area size, a picture is read again only from an
    // unchanged file, so the buffer keeps showing what its batch loaded.
    QList<FileStamp> BufferedStamps;

    // What the run reads of the buffer's settings, each time it needs it.
    void setSize(std::function<int()> size) { size_ = std::move(size); }

    // The picture of `document`'s record `row` at `target` size, from the
    // buffer (a hit) or from a new batch that begins with it (a miss), handed
    // to `show` with whether it was a hit and whether it was ready before
    // the record came (held, or staged and decoded ahead; not when it was
    // decoded or waited for now); false when the record has no picture to
    // show (a message tells why, unless the file was missing).
    bool fill(const ListDocument& document, int row, const RunOrder& order, const QSize& target,
              const std::function<void(const QImage&, bool hit, bool ready)>& show);
    // Takes the rest of the batch fill() began into the buffer, in order, as
    // far as it is decoded, and at least its next `needed` pictures (all when
    // negative), decoding them now if need be. Lists the batch once all of
    // it is in.
    void fillRest(const QSize& target, qsizetype needed = -1);
    // Lets the rest of a batch go (a miss, or a picture of it that failed).
    void dropRest();
    // Whether `file` is in the batch on screen: buffered, or still decoding.
    bool inBatch(const QString& file) const;
    // The picture held for `file`, or a null picture.
    QImage held(const QString& file) const;
    // Lets go of the pictures up to record `row`'s, all shown by now, so
    // that staging the next batch takes their place; says how many pictures
    // of that batch may be staged. Entries stay listed: a return to one
    // reads its file again.
    qsizetype releaseShown(const ListDocument& document, int row);

signals:
    // A batch or its rest failed ("Error filling image buffer!").
    void statusMessage(const QString& text);
    // The buffer display's text for the batch now in the buffer.
    void listed(const QString& text);

private:
    void list();
    RunAhead& ahead_;
    std::function<int()> size_ = [] { return 0; };
    // The files of a batch still to be taken after its first picture, and
    // the files they name (for the lookup).
    QStringList rest_;
    QList<FileStamp> restStamps_;
};
