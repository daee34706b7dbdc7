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
#include "testrun/records.h"
#include "testrun/runahead.h"
#include "testrun/runevents.h"
#include "testrun/runsummary.h"
#include "testrun/runform.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace {
const char* const kNotFound = "Image not found!";
const char* const kOpenError = "Error opening image!";
const char* const kCompleted = "Running test completed.";
const char* const kRunError = "Error running test!";
const char* const kBufferError = "Error filling image buffer!";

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

// Once a record's turn is over on the GUI thread (presented or not), what
// comes next is decoded while the subject looks: the next record's picture,
// or the batch the next miss will load.
struct DecodeAheadAtExit {
    const StringGrid& grid;
    int row;
    ~DecodeAheadAtExit()
    {
        try {
            RunForm->ahead().presented(grid, row, bufferOn(), RunForm->displaySize(), bufferSize,
                                       [](const QString& file) {
                                           return imagebuffer::find(RunForm->BufferedStamps, file) >= 0;
                                       });
        } catch (...) {
            // Nothing is lost: the next record is then read when it comes.
        }
    }
};
} // namespace

void TMainForm::RunTest()
{
    try {
        if (!isRecordRow(*ImageList, ImageList->selection().top))
            return;
        // Relative picture and media names in the list resolve against the
        // list's folder, which stays current after the run.
        if (IsValidPath(ListFileName) && !workingdir::change(workingdir::folderOf(ListFileName))) {
            setStatus(QString::fromLatin1(kRunError));
            return;
        }
        // Each run starts with its clock stopped, so a time measured from a
        // picture of an earlier run never goes into this run's records.
        RunForm->StartTime.reset();
        RunForm->beginRun(ListFileName);
        ShowCurrentImage();
        dialogs().exec(*RunForm);
        RunForm->endRun();
        // The operator learns which records have no time and why.
        QStringList sentences{QString::fromLatin1(kCompleted)};
        const RunTiming& timing = RunForm->timing();
        sentences << runsummary::notShownText(timing.recordNumbers(timing.NotShownRecords));
        sentences << runsummary::mediaFailedText(timing.recordNumbers(timing.MediaFailedRecords));
        if (runevents::Listener* listener = RunForm->runListener())
            sentences << listener->summary();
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
        const DecodeAheadAtExit decodeAhead{*ImageList, row};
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
            enable = RunForm->media().playForRow(row);
        } catch (...) {
            // The player refused the file: the picture is on screen and is
            // timed as any other; the status line says so after the run.
            setStatus(QString::fromLatin1(kOpenError));
            RunForm->mediaNotPlayed();
        }
        RunForm->setRunControlsEnabled(enable);
        RunForm->TimeSaved = false;
        if (!shown) {
            RunForm->pictureNotShown();
            FillRestOfImageBuffer();
            return true;
        }
        RunForm->presentPicture();
        // With the picture on its way to the screen, the rest of a batch
        // begun at this record.
        FillRestOfImageBuffer();
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kOpenError));
        RunForm->pictureNotShown();
        return false;
    }
}

bool TMainForm::FillImageBuffer()
{
    try {
        // A batch left unfinished (the visit that began it was cut short)
        // is completed first, so the lookup sees all of it.
        FillRestOfImageBuffer();
        const int row = ImageList->selection().top;
        if (!isRecordRow(*ImageList, row))
            return false;
        QList<QImage>& pictures = RunForm->BufferedPictures;
        QStringList& files = RunForm->BufferedFiles;
        QList<FileStamp>& stamps = RunForm->BufferedStamps;
        // Looked up by the file the name stands for now: the same relative
        // name in another list's folder is another picture.
        const qsizetype hit = imagebuffer::find(stamps, ImageList->cell(2, row));
        if (hit >= 0) {
            RunForm->setPicture(pictures[hit]);
            RunForm->pictureLoaded(true);
            return true;
        }
        // Freed once the new picture is on screen.
        RunForm->ahead().retire(std::exchange(pictures, {}));
        files.clear();
        stamps.clear();
        const QStringList batch = imagebuffer::batchFiles(*ImageList, row, bufferSize);
        // The batch begins with the current record: shown unless its file
        // was missing and the batch is empty.
        if (batch.isEmpty()) {
            bufferDisplay->setPlainText(imagebuffer::displayLines(files, 0).join(QLatin1Char('\n')));
            return false;
        }
        // The subject waits for the current record's picture only: it is
        // taken (staged while the batch before was presented, or decoded
        // now) and shown; the rest of the batch is taken once it is on
        // screen (FillRestOfImageBuffer).
        const ahead::Decoded first = RunForm->ahead().stager().takeFirst(batch, RunForm->displaySize());
        if (!first.picture.ok()) {
            setStatus(QString::fromLatin1(kBufferError));
            return false;
        }
        pictures << first.picture.image;
        files << batch[0];
        stamps << first.stamp;
        bufferRest_ = batch.mid(1);
        RunForm->setPicture(pictures[0]);
        RunForm->pictureLoaded(false);
        if (bufferRest_.isEmpty())
            bufferDisplay->setPlainText(imagebuffer::displayLines(files, pictures.size()).join(QLatin1Char('\n')));
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kBufferError));
        return false;
    }
}

void TMainForm::FillRestOfImageBuffer()
{
    if (bufferRest_.isEmpty())
        return;
    const QStringList rest = std::exchange(bufferRest_, {});
    try {
        QList<QImage>& pictures = RunForm->BufferedPictures;
        QStringList& files = RunForm->BufferedFiles;
        QList<FileStamp>& stamps = RunForm->BufferedStamps;
        // Staged as far as the files are unchanged, the rest decoded now side
        // by side; then taken in list order, so that a picture that fails
        // ends the batch where loading one by one would have, with the same
        // message and the buffer display as it was.
        const QList<ahead::Decoded> loaded = RunForm->ahead().stager().take(rest, RunForm->displaySize());
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (!loaded[i].picture.ok()) {
                setStatus(QString::fromLatin1(kBufferError));
                return;
            }
            pictures << loaded[i].picture.image;
            files << rest[i];
            stamps << loaded[i].stamp;
        }
        bufferDisplay->setPlainText(imagebuffer::displayLines(files, pictures.size()).join(QLatin1Char('\n')));
    } catch (...) {
        setStatus(QString::fromLatin1(kBufferError));
    }
}
