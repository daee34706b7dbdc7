// Starting a test run and presenting the current record.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "common/workingdir.h"
#include "imagelist/listrules.h"
#include "media/runmedia.h"
#include "pictures/pictureloader.h"
#include "testrun/records.h"
#include "testrun/runform.h"

#include <QFileInfo>

namespace {
const char* const kNotFound = "Image not found!";
const char* const kOpenError = "Error opening image!";
const char* const kCompleted = "Running test completed.";
const char* const kRunError = "Error running test!";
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
            // Step 2b, the image buffer, plugs in here: while the options'
            // bufferCheckBox is checked, FillImageBuffer presents the picture
            // in place of the loading below, and the picture counts as found.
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

void TMainForm::FillImageBuffer() {}
