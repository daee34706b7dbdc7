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
        ShowCurrentImage();
        dialogs().exec(*RunForm);
        setStatus(QString::fromLatin1(kCompleted));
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
        bool found = false;
        if (isRecordRow(*ImageList, row)) {
            if (bufferOn()) {
                // The buffer shows the picture when it can; either way the
                // record counts as presented.
                FillImageBuffer();
                found = true;
            } else {
                const QString fileName = ImageList->cell(2, row);
                if (QFileInfo(fileName).isFile()) {
                    const LoadedPicture picture = loadPicture(fileName, RunForm->displaySize());
                    if (!picture.ok()) {
                        setStatus(QString::fromLatin1(kOpenError));
                        return false;
                    }
                    RunForm->setPicture(picture.image);
                    found = true;
                }
            }
        }
        if (!found) {
            setStatus(QString::fromLatin1(kNotFound));
            return false;
        }
        // A video covers the picture until the subject clicks it away.
        const bool enable = RunForm->media().playForRow(row);
        RunForm->setRunControlsEnabled(enable);
        RunForm->presentPicture();
        RunForm->TimeSaved = false;
        RunForm->StartClock();
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kOpenError));
        return false;
    }
}

void TMainForm::FillImageBuffer()
{
    try {
        const int row = ImageList->selection().top;
        if (!isRecordRow(*ImageList, row))
            return;
        QList<QImage>& pictures = RunForm->BufferedPictures;
        QStringList& files = RunForm->BufferedFiles;
        const qsizetype hit = imagebuffer::find(files, ImageList->cell(2, row));
        if (hit >= 0) {
            RunForm->setPicture(pictures[hit]);
            return;
        }
        pictures.clear();
        files.clear();
        const QStringList batch = imagebuffer::batchFiles(*ImageList, row, [] { return OptionsForm->bufferSize->value(); });
        // Decoded side by side, then taken in list order, so that a picture
        // that fails ends the batch where loading one by one would have.
        const QList<LoadedPicture> loaded = imagebuffer::loadAll(batch, RunForm->displaySize());
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!loaded[i].ok()) {
                setStatus(QString::fromLatin1(kBufferError));
                return;
            }
            pictures << loaded[i].image;
            files << batch[i];
        }
        bufferDisplay->setPlainText(imagebuffer::displayLines(files, pictures.size()).join(QLatin1Char('\n')));
        const int current = ImageList->selection().top;
        if (isRecordRow(*ImageList, current)) {
            const qsizetype i = imagebuffer::find(files, ImageList->cell(2, current));
            if (i >= 0)
                RunForm->setPicture(pictures[i]);
        }
    } catch (...) {
        setStatus(QString::fromLatin1(kBufferError));
    }
}
