// Starting a test run and presenting the current record.
#include "app/mainform.h"
#include "app/versioninfo.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "common/workingdir.h"
#include "imagelist/listrules.h"
#include "presentation/subjectscreen.h"
#include "testrun/onsetmarkers.h"
#include "testrun/participant.h"
#include "testrun/participantform.h"
#include "testrun/records.h"
#include "testrun/runevents.h"
#include "testrun/runlog.h"
#include "testrun/runorder.h"
#include "testrun/runsession.h"
#include "testrun/runsidecar.h"
#include "testrun/runsummary.h"
#include "testrun/runform.h"

namespace {
const char* const kCompleted = "Running test completed.";
const char* const kRunError = "Error running test!";
const char* const kSeedError = "Error: FLICKMARROW_ORDER_SEED must be a whole number from 0 to 9007199254740991!";
// What the run log's sidecar takes from the program at a run's start.
runsidecar::Facts runFacts(const TRunForm& form, const RunOrder& order, const QString& listFileName)
{
    runsidecar::Facts facts;
    const VersionReader version;
    facts.program = version.getString(QStringLiteral("InternalName"));
    facts.version = version.getString(QStringLiteral("ProductVersion"));
    facts.protocolFile = runsidecar::protocolFileFor(listFileName);
    facts.settings = form.session().settings();
    facts.randomOrder = order.isRandom();
    facts.seed = form.timing().seed();
    facts.screen = form.screenFacts();
    return facts;
}

} // namespace

void TMainForm::RunTest()
{
    try {
        // The run begins at the selected record, as the table shows it.
        const int firstRow = ImageList->selection().top;
        document().setCurrentRecord(firstRow);
        if (!isRecordRow(document(), firstRow))
            return;
        RunOrder order = RunOrder::tableOrder(firstRow);
        if (RandomOrder1->isChecked()) {
            // The records from the selected one to the end of the list.
            int lastRow = firstRow;
            while (isRecordRow(document(), lastRow + 1))
                ++lastRow;
            const std::optional<std::uint64_t> seed = runorder::runSeed();
            if (!seed) {
                setStatus(QString::fromLatin1(kSeedError));
                return;
            }
            order = RunOrder::shuffled(firstRow, lastRow, *seed);
        }
        // The gaps are drawn from the run's seed: its order's, or one of
        // their own (fixed by the same variable).
        std::optional<std::uint64_t> seed = order.seed();
        if (!seed)
            seed = runorder::runSeed();
        const RunProtocol protocol = RunForm->session().settings().protocol;
        const bool drawsGaps = protocol.gap != protocol::Gap::None && protocol.gapMinMs != protocol.gapMaxMs;
        if (!seed && drawsGaps) {
            setStatus(QString::fromLatin1(kSeedError));
            return;
        }
        // The marker port is opened before anything is shown: a run whose
        // markers could not go out is not started.
        SerialMarkerPort markerPort;
        std::unique_ptr<OnsetMarkers> markers;
        if (!protocol.markerPort.isEmpty()) {
            const QString reason = markerPort.open(protocol.markerPort, protocol.markerBaud);
            if (!reason.isEmpty()) {
                setStatus(markers::openFailedText(protocol.markerPort, reason));
                return;
            }
            markers = std::make_unique<OnsetMarkers>(markerPort, protocol);
        }
        struct MarkersForRun {
            RunTiming& timing;
            MarkersForRun(RunTiming& t, OnsetMarkers* m) : timing(t) { timing.setMarkers(m); }
            ~MarkersForRun() { timing.setMarkers(nullptr); }
        } markersForRun{RunForm->timing(), markers.get()};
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
        // The subject's screen, before the first picture is loaded at its
        // size; the main window stays where it is.
        const subjectscreen::Choice place = subjectscreen::choose(protocol.screen, screen());
        RunForm->setRunScreen(place.screen);
        if (!place.message.isEmpty())
            setStatus(place.message);
        RunForm->timing().setSeed(seed.value_or(0));
        if (ResultsLog)
            ResultsLog->setRunFacts(runFacts(*RunForm, order, ListFileName));
        RunForm->beginRun(ListFileName, order);
        // The selection is the run's position: a random order begins
        // wherever its permutation does.
        if (order.isRandom())
            ImageList->setSelection({1, order.firstRow(), StringGrid::ColCount - 1, order.firstRow()});
        ShowCurrentImage();
        dialogs().exec(*RunForm);
        if (markers)
            markers->finish();
        // The batch on screen is completed (and listed, or its failing file
        // reported) before the run's own message.
        FillRestOfImageBuffer();
        if (ResultsLog)
            ResultsLog->setScreen(RunForm->screenFacts());
        RunForm->endRun();
        // The operator learns which records have no time and why.
        QStringList sentences{place.message, QString::fromLatin1(kCompleted)};
        const RunTiming& timing = RunForm->timing();
        sentences << runsummary::notShownText(timing.recordNumbers(timing.NotShownRecords));
        sentences << runsummary::mediaFailedText(timing.recordNumbers(timing.MediaFailedRecords));
        sentences << runsummary::timedOutText(timing.recordNumbers(timing.TimedOutRecords));
        if (runevents::Listener* listener = RunForm->runListener())
            sentences << listener->summary();
        if (markers)
            sentences << markers->summary();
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
    return RunForm->session().showCurrentImage();
}

bool TMainForm::FillImageBuffer()
{
    return RunForm->session().fillImageBuffer();
}

void TMainForm::FillRestOfImageBuffer(qsizetype needed)
{
    RunForm->session().fillRestOfImageBuffer(needed);
}
