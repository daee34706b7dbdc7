// A test run apart from its window: presenting the current record, going
// on to the next, and what is decoded ahead.
#include "testrun/runsession.h"

#include "imagelist/listdocument.h"
#include "pictures/pictureloader.h"
#include "testrun/records.h"
#include "testrun/runclock.h"

#include <QFileInfo>

#include <functional>

namespace {
const char* const kNotFound = "Image not found!";
const char* const kOpenError = "Error opening image!";
} // namespace

QString RunSession::Cells::cell(int col, int row) const
{
    return document_.cell(col, row);
}

void RunSession::Cells::setTime(int row, const QString& text)
{
    document_.setCell(3, row, text);
}

RunSession::RunSession(ListDocument& document, std::unique_ptr<RunClock> clock)
    : document_(document), cells_(document), timing_(std::make_unique<RunTiming>(cells_, std::move(clock)))
{
    ahead_ = std::make_unique<RunAhead>();
    buffer_ = std::make_unique<ImageBuffer>(*ahead_);
    buffer_->setSize([this] { return settings().bufferSize; });
    ahead_->setHeldLookup([this](const QString& file) { return buffer_->held(file); });
    connect(buffer_.get(), &ImageBuffer::statusMessage, this, &RunSession::statusMessage);
    connect(buffer_.get(), &ImageBuffer::listed, this, &RunSession::bufferListed);
    // The rest of a batch comes into the buffer as it is decoded.
    connect(ahead_.get(), &RunAhead::restReady, this, [this] {
        fillRestOfImageBuffer(0);
        // The next record's picture may be among those just taken in.
        ahead_->heldArrived();
    });
}

RunSession::~RunSession() = default;

void RunSession::status(const char* text)
{
    emit statusMessage(QString::fromLatin1(text));
}

void RunSession::releaseAhead()
{
    ahead_.reset();
}

void RunSession::decodeAhead(int row)
{
    // Once a record's turn is over on the GUI thread (presented or not),
    // what comes next is decoded while the subject looks: the next record's
    // picture, or the batch the next miss will load.
    try {
        ahead_->presented(
            document_, row, settings().useBuffer, view_->displaySize(), [this] { return settings().bufferSize; },
            [this](const QString& file) { return buffer_->inBatch(file); }, timing_->order(),
            [this, row] { return buffer_->releaseShown(document_, row); });
    } catch (...) {
        // Nothing is lost: the next record is then read when it comes.
    }
}

bool RunSession::showCurrentImage()
{
    // Once the record's turn is over, presented or not, what comes next is
    // decoded while the subject looks.
    struct DecodeAheadAtExit {
        RunSession& session;
        int row;
        ~DecodeAheadAtExit() { session.decodeAhead(row); }
    };
    try {
        const int row = document_.currentRecord();
        const DecodeAheadAtExit decodeAhead{*this, row};
        timing_->beginVisit(row);
        bool found = false;
        bool shown = false;
        if (isRecordRow(document_, row)) {
            if (settings().useBuffer) {
                // The buffer shows the picture when it can; either way the
                // record counts as presented, but only a picture it showed
                // gets a time.
                shown = fillImageBuffer();
                found = true;
            } else {
                const QString fileName = document_.cell(2, row);
                if (QFileInfo(fileName).isFile()) {
                    // Decoded ahead while the record before was on screen
                    // when the file is still the same; read now otherwise.
                    ahead::PicturePreparer& preparer = ahead_->preparer();
                    const ahead::AheadCounts before = preparer.counts();
                    const LoadedPicture picture = preparer.take(fileName, view_->displaySize());
                    if (!picture.ok()) {
                        status(kOpenError);
                        timing_->pictureNotShown();
                        return false;
                    }
                    view_->showPicture(picture.image);
                    timing_->pictureLoaded(false, preparer.counts().allReadySince(before));
                    found = shown = true;
                }
            }
        }
        if (!found) {
            status(kNotFound);
            timing_->pictureNotShown();
            return false;
        }
        // A video covers the picture until the subject clicks it away.
        bool enable = true;
        try {
            enable = view_->playMedia(timing_->order().mediaCount(row), settings());
        } catch (...) {
            // The media file is not there or the player refused it: the
            // picture is on screen and is timed as any other; the log line
            // and, after the run, the status line say so.
            status(kOpenError);
            timing_->mediaNotPlayed();
        }
        view_->setControlsEnabled(enable);
        timing_->TimeSaved = false;
        if (shown)
            view_->present();
        else
            timing_->pictureNotShown();
        // With the picture on its way to the screen (or none), what of the
        // rest of a batch begun here was staged already; the others follow
        // as they are decoded.
        fillRestOfImageBuffer(0);
        return true;
    } catch (...) {
        status(kOpenError);
        timing_->pictureNotShown();
        return false;
    }
}

bool RunSession::fillImageBuffer()
{
    return buffer_->fill(document_, document_.currentRecord(), timing_->order(), view_->displaySize(),
                         [this](const QImage& picture, bool hit, bool ready) {
                             view_->showPicture(picture);
                             timing_->pictureLoaded(hit, ready);
                         });
}

void RunSession::fillRestOfImageBuffer(qsizetype needed)
{
    buffer_->fillRest(view_->displaySize(), needed);
}

void RunSession::nextImage()
{
    const int next = timing_->order().nextRow(document_.currentRecord());
    if (isRecordRow(document_, next)) {
        document_.setCurrentRecord(next);
        showCurrentImage();
    } else {
        view_->close();
    }
}

void RunSession::restartTest()
{
    timing_->restart();
    // Table order begins again at row 1, a random order at its first
    // position.
    RunOrder& order = timing_->order();
    order.restart();
    document_.setCurrentRecord(order.firstRow());
    showCurrentImage();
}

void RunSession::endRun()
{
    timing_->endRun();
    // A staged batch may hold hundreds of megabytes; a run closed mid-list
    // must not keep it, nor keep decoding for it.
    ahead_->clear();
}
