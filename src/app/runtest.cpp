// Starting a test run and presenting the current record.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "common/workingdir.h"
#include "imagelist/listrules.h"
#include "media/runmedia.h"
#include "pictures/pictureloader.h"
#include "settings/optionsform.h"
#include "testrun/imagebuffer.h"
#include "testrun/participant.h"
#include "testrun/records.h"
#include "testrun/runahead.h"
#include "testrun/runevents.h"
#include "testrun/runlog.h"
#include "testrun/runorder.h"
#include "testrun/runsummary.h"
#include "testrun/runform.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <algorithm>
#include <functional>

namespace {
const char* const kNotFound = "Image not found!";
const char* const kOpenError = "Error opening image!";
const char* const kCompleted = "Running test completed.";
const char* const kRunError = "Error running test!";
const char* const kBufferError = "Error filling image buffer!";
const char* const kSeedError = "Error: FLICKMARROW_ORDER_SEED must be a whole number from 0 to 9007199254740991!";

// The buffer path applies while the options dialog's box is checked; the
// run reads the box itself, not the stored option.
bool bufferOn()
{
    return OptionsForm && OptionsForm->bufferCheckBox->isChecked();
}

int bufferSize()
{
    return OptionsForm->bufferSize->value();
}

// Pictures of the next batch staged beyond those the batch on screen has let
// go (the one on screen, still drawn, not counted): staging stays a step
// ahead, and the run holds about one batch and the picture on screen.
constexpr qsizetype kStagedAhead = 1;

// Lets go of the buffered pictures up to `row`'s, all shown by now, so that
// staging the next batch takes their place; says how many pictures of that
// batch may be staged. Entries stay listed: a return to one reads its file
// again.
qsizetype releaseShown(const StringGrid& grid, int row)
{
    QList<QImage>& pictures = RunForm->BufferedPictures;
    const qsizetype at = isRecordRow(grid, row) ? imagebuffer::find(RunForm->BufferedStamps, grid.cell(2, row)) : -1;
    for (qsizetype i = 0; i <= at && i < pictures.size(); ++i)
        pictures[i] = QImage();
    const qsizetype released =
        std::count_if(pictures.cbegin(), pictures.cend(), [](const QImage& p) { return p.isNull(); });
    return std::max<qsizetype>(0, released - 1) + kStagedAhead;
}

// Once a record's turn is over on the GUI thread (presented or not), what
// comes next is decoded while the subject looks: the next record's picture,
// or the batch the next miss will load.
struct DecodeAheadAtExit {
    const StringGrid& grid;
    int row;
    std::function<bool(const QString&)> inBatch;
    ~DecodeAheadAtExit()
    {
        try {
            RunForm->ahead().presented(grid, row, bufferOn(), RunForm->displaySize(), bufferSize, inBatch,
                                       RunForm->order(), [this] { return releaseShown(grid, row); });
        } catch (...) {
            // Nothing is lost: the next record is then read when it comes.
        }
    }
};
} // namespace

void TMainForm::RunTest()
{
    try {
        const int firstRow = ImageList->selection().top;
        if (!isRecordRow(*ImageList, firstRow))
            return;
        RunOrder order = RunOrder::tableOrder(firstRow);
        if (RandomOrder1->isChecked()) {
            // The records from the selected one to the end of the list.
            int lastRow = firstRow;
            while (isRecordRow(*ImageList, lastRow + 1))
                ++lastRow;
            const std::optional<std::uint64_t> seed = runorder::runSeed();
            if (!seed) {
                setStatus(QString::fromLatin1(kSeedError));
                return;
            }
            order = RunOrder::shuffled(firstRow, lastRow, *seed);
        }
        QString code;
        if (AskParticipant1->isChecked()) {
            const std::optional<QString> asked = askParticipantCode(dialogs(), this, participant::storedLast());
            if (!asked)
                return;
            code = *asked;
            participant::storeLast(code);
        }
        if (ResultsLog)
            ResultsLog->setParticipant(code);
        // Relative picture and media names in the list resolve against the
        // list's folder, which stays current after the run.
        if (IsValidPath(ListFileName) && !workingdir::change(workingdir::folderOf(ListFileName))) {
            setStatus(QString::fromLatin1(kRunError));
            return;
        }
        // Each run starts with its clock stopped, so a time measured from a
        // picture of an earlier run never goes into this run's records.
        RunForm->StartTime.reset();
        // The table follows the run behind its window once each picture is
        // on its way, not before.
        struct ScrollAfterEvent {
            StringGrid& grid;
            explicit ScrollAfterEvent(StringGrid& g) : grid(g) { grid.setScrollAfterEvent(true); }
            ~ScrollAfterEvent() { grid.setScrollAfterEvent(false); }
        } follow{*ImageList};
        RunForm->beginRun(ListFileName, order);
        // The selection is the run's position: a random order begins
        // wherever its permutation does.
        if (order.isRandom())
            ImageList->setSelection({1, order.firstRow(), StringGrid::ColCount - 1, order.firstRow()});
        ShowCurrentImage();
        dialogs().exec(*RunForm);
        // The batch on screen is completed (and listed, or its failing file
        // reported) before the run's own message.
        FillRestOfImageBuffer();
        RunForm->endRun();
        // The operator learns which records have no time and why.
        QStringList sentences{QString::fromLatin1(kCompleted)};
        const RunTiming& timing = RunForm->timing();
        sentences << runsummary::notShownText(timing.recordNumbers(timing.NotShownRecords));
        sentences << runsummary::mediaFailedText(timing.recordNumbers(timing.MediaFailedRecords));
        if (runevents::Listener* listener = RunForm->runListener())
            sentences << listener->summary();
        if (order.seed())
            sentences << QStringLiteral("Order seed %1.").arg(*order.seed());
        sentences.removeAll(QString());
        setStatus(sentences.join(QLatin1Char(' ')));
        ImageList->recheckPictures();
        repaint();
    } catch (...) {
        setStatus(QString::fromLatin1(kRunError));
    }
}

bool TMainForm::ShowCurrentImage()
{
    try {
        const int row = ImageList->selection().top;
        // The batch on screen: what is buffered and the rest still decoding.
        const DecodeAheadAtExit decodeAhead{*ImageList, row, [this](const QString& file) {
                                                return imagebuffer::find(RunForm->BufferedStamps, file) >= 0
                                                    || imagebuffer::find(bufferRestStamps_, file) >= 0;
                                            }};
        RunForm->beginVisit(row);
        bool found = false;
        bool shown = false;
        if (isRecordRow(*ImageList, row)) {
            if (bufferOn()) {
                // The buffer shows the picture when it can; either way the
                // record counts as presented, but only a picture it showed
                // gets a time.
                shown = FillImageBuffer();
                found = true;
            } else {
                const QString fileName = ImageList->cell(2, row);
                if (QFileInfo(fileName).isFile()) {
                    // Decoded ahead while the record before was on screen
                    // when the file is still the same; read now otherwise.
                    const LoadedPicture picture = RunForm->ahead().preparer().take(fileName, RunForm->displaySize());
                    if (!picture.ok()) {
                        setStatus(QString::fromLatin1(kOpenError));
                        RunForm->pictureNotShown();
                        return false;
                    }
                    RunForm->setPicture(picture.image);
                    RunForm->pictureLoaded(false);
                    found = shown = true;
                }
            }
        }
        if (!found) {
            setStatus(QString::fromLatin1(kNotFound));
            RunForm->pictureNotShown();
            return false;
        }
        // A video covers the picture until the subject clicks it away.
        bool enable = true;
        try {
            enable = RunForm->media().playAt(RunForm->order().mediaCount(row));
        } catch (...) {
            // The player refused the file: the picture is on screen and is
            // timed as any other; the status line says so after the run.
            setStatus(QString::fromLatin1(kOpenError));
            RunForm->mediaNotPlayed();
        }
        RunForm->setRunControlsEnabled(enable);
        RunForm->TimeSaved = false;
        if (shown)
            RunForm->presentPicture();
        else
            RunForm->pictureNotShown();
        // With the picture on its way to the screen (or none), what of the
        // rest of a batch begun here was staged already; the others follow
        // as they are decoded.
        FillRestOfImageBuffer(0);
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kOpenError));
        RunForm->pictureNotShown();
        return false;
    }
}

bool TMainForm::FillImageBuffer()
{
    // A rest begun for a batch whose first picture then failed goes with it.
    bool restBegun = false;
    try {
        const int row = ImageList->selection().top;
        if (!isRecordRow(*ImageList, row))
            return false;
        QList<QImage>& pictures = RunForm->BufferedPictures;
        QStringList& files = RunForm->BufferedFiles;
        QList<FileStamp>& stamps = RunForm->BufferedStamps;
        // Looked up by the file the name stands for now: the same relative
        // name in another list's folder is another picture.
        const QString file = ImageList->cell(2, row);
        qsizetype hit = imagebuffer::find(stamps, file);
        if (hit < 0) {
            // Still on its way: taken now, with those before it in the
            // batch, which a run going down the list has taken already. The
            // press waits for this picture alone.
            if (const qsizetype pending = imagebuffer::find(bufferRestStamps_, file); pending >= 0) {
                FillRestOfImageBuffer(pending + 1);
                hit = imagebuffer::find(stamps, file);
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
                const LoadedPicture again = ahead::decodeForBuffer(file, RunForm->displaySize());
                if (!again.ok()) {
                    setStatus(QString::fromLatin1(kBufferError));
                    return false;
                }
                picture = again.image;
            }
            RunForm->setPicture(picture);
            RunForm->pictureLoaded(true);
            return true;
        }
        // A miss. What the rest of the batch has decoded by now comes in
        // first (a file that failed says so); the others are not needed.
        FillRestOfImageBuffer(0);
        dropBufferRest();
        // Freed once the new picture is on screen.
        RunForm->ahead().retire(std::exchange(pictures, {}));
        files.clear();
        stamps.clear();
        const QStringList batch = imagebuffer::batchFiles(*ImageList, row, bufferSize, RunForm->order());
        // The batch begins with the current record: shown unless its file
        // was missing and the batch is empty.
        if (batch.isEmpty()) {
            bufferDisplay->setPlainText(imagebuffer::displayLines(files, 0).join(QLatin1Char('\n')));
            return false;
        }
        // The subject waits for the current record's picture only: it is
        // taken (staged while the batch before was presented, or decoded
        // now) and shown; the rest of the batch is decoded in order in the
        // background, begun while the first is decoded, and taken as it
        // comes (FillRestOfImageBuffer).
        ahead::BatchStager& stager = RunForm->ahead().stager();
        const ahead::Decoded first = stager.takeFirst(batch, RunForm->displaySize(), [&] {
            restBegun = true;
            bufferRest_ = batch.mid(1);
            for (const QString& name : std::as_const(bufferRest_))
                bufferRestStamps_ << FileStamp{resolvedPicturePath(name)};
            if (!bufferRest_.isEmpty())
                stager.continueBatch(bufferRest_, RunForm->displaySize());
        });
        if (!first.picture.ok()) {
            // The batch ends at its first file, as loading it whole would.
            dropBufferRest();
            setStatus(QString::fromLatin1(kBufferError));
            return false;
        }
        pictures << first.picture.image;
        files << batch[0];
        stamps << first.stamp;
        RunForm->setPicture(pictures[0]);
        RunForm->pictureLoaded(false);
        if (batch.size() == 1)
            bufferDisplay->setPlainText(imagebuffer::displayLines(files, pictures.size()).join(QLatin1Char('\n')));
        return true;
    } catch (...) {
        if (restBegun)
            dropBufferRest();
        setStatus(QString::fromLatin1(kBufferError));
        return false;
    }
}

void TMainForm::FillRestOfImageBuffer(qsizetype needed)
{
    if (bufferRest_.isEmpty())
        return;
    try {
        QList<QImage>& pictures = RunForm->BufferedPictures;
        QStringList& files = RunForm->BufferedFiles;
        QList<FileStamp>& stamps = RunForm->BufferedStamps;
        ahead::BatchStager& stager = RunForm->ahead().stager();
        // In list order, so that a picture that fails ends the batch where
        // loading one by one would have, with the same message and the
        // buffer display as it was.
        while (!bufferRest_.isEmpty()) {
            if (needed == 0 && !stager.restFrontDone())
                return;
            const ahead::Decoded next = stager.takeRest(bufferRest_.front(), RunForm->displaySize());
            if (needed > 0)
                --needed;
            if (!next.picture.ok()) {
                dropBufferRest();
                setStatus(QString::fromLatin1(kBufferError));
                return;
            }
            pictures << next.picture.image;
            files << bufferRest_.takeFirst();
            bufferRestStamps_.removeFirst();
            stamps << next.stamp;
        }
        bufferDisplay->setPlainText(imagebuffer::displayLines(files, pictures.size()).join(QLatin1Char('\n')));
    } catch (...) {
        dropBufferRest();
        setStatus(QString::fromLatin1(kBufferError));
    }
}

void TMainForm::dropBufferRest()
{
    bufferRest_.clear();
    bufferRestStamps_.clear();
    RunForm->ahead().stager().dropRest();
}
