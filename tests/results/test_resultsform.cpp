// Tests of the results window: figures, plot, exports, and opening it from the menus.
#include "knownlog.h"
#include "runfixture.h"
#include "support/appfixture.h"
#include "support/scripteddialogs.h"
#include "support/testmain.h"
#include "common/atomicfile.h"
#include "results/logreader.h"
#include "results/resultscommands.h"
#include "results/resultsform.h"
#include "testrun/reactiontime.h"
#include "testrun/runlog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Returns a marker text when the file cannot be opened, so that a missing file does not compare
// equal to an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// QVERIFY returns from the function it stands in, so this helper must be void. On failure it
// leaves only the helper: the calling test is marked as failed but runs on. The file is flushed
// and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads the display text through the model, so it serves the statistics view and the runs table
// alike. A cell without data comes back as an empty string.
QStringList tableRow(const QTableView& table, int row)
{
    QStringList cells;
    const QAbstractItemModel& model = *table.model();
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.index(row, c).data().toString();
    return cells;
}

QString tableHeader(const QTableView& table, int column)
{
    return table.model()->headerData(column, Qt::Horizontal).toString();
}

// Finds the results windows that are direct children of the parent, whether visible or not. A
// window drops out of the list when it is destroyed, not when it is hidden, so tests that close
// one wait for the count to fall.
QList<TResultsForm*> windows(QWidget& parent)
{
    return parent.findChildren<TResultsForm*>(QString(), Qt::FindDirectChildrenOnly);
}

// The known log in a folder of its own, under a run log's name.
struct KnownLogFile {
    // Must be declared before path, which is computed from it during construction. The folder and
    // its files are removed when the struct goes out of scope.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("demo_2026-12-16_101502.csv"));
    KnownLogFile() { writeFile(path, knownlog::bytes()); }
    // Names a file beside the log; it does not create it.
    QString file(const QString& name) const { return dir.filePath(name); }
};

// The marks an SVG drawing holds: for each circle, the fill colour of the
// group it is in.
QStringList circleFills(const QByteArray& svg, QString* title, QString* error)
{
    // Collects one entry per circle in document order. title and error are written only if there
    // is something to report, so callers pass them in empty and compare error with an empty
    // string.
    QStringList fills;
    // A stack of fills, one entry for each open group. The empty entry at the bottom keeps last()
    // valid for marks and groups that are outside any other group.
    QStringList groupFills{QString()};
    QXmlStreamReader xml(svg);
    bool root = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Only the first start element is the root, so the flag is dropped right after this
            // check.
            if (root && xml.name() != QLatin1String("svg"))
                *error = QStringLiteral("root element %1").arg(xml.name());
            root = false;
            // A group without a fill of its own takes over that of the group around it, as SVG
            // inheritance does. Something is pushed in either case, so that the pop at the group's
            // end stays balanced.
            if (xml.name() == QLatin1String("g"))
                groupFills << (xml.attributes().hasAttribute(QStringLiteral("fill"))
                                   ? xml.attributes().value(QStringLiteral("fill")).toString()
                                   : groupFills.last());
            else if (xml.name() == QLatin1String("ellipse") || xml.name() == QLatin1String("circle"))
                fills << groupFills.last();
            else if (xml.name() == QLatin1String("title"))
                *title = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            groupFills.removeLast();
        }
    }
    // Malformed XML ends the loop as well, since atEnd() is true after an error; without this
    // check a broken drawing would look like one with fewer circles.
    if (xml.hasError())
        *error = xml.errorString();
    return fills;
}

} // namespace

// The tests open the window through resultscommands::show() with a plain widget as its parent.
// ScriptedDialogs stands in for the file and question dialogs: answers are queued beforehand and
// used up in order, and a file dialog with no answer queued counts as cancelled.
class TestResultsForm : public QObject {
    Q_OBJECT
private slots:
    void windowShowsTheRunAtAGlance()
    {
        KnownLogFile log;
        ScriptedDialogs dialogs;
        QWidget main;
        // An empty string means success; otherwise show() returns the message to display.
        QCOMPARE(resultscommands::show(&main, dialogs, log.path), QString());
        QCOMPARE(windows(main).size(), 1);
        TResultsForm& form = *windows(main).first();
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Results - demo_2026-12-16_101502.csv"));
        QCOMPARE(form.listValue->text(), QStringLiteral("demo"));
        QCOMPARE(form.participantValue->text(), QStringLiteral("(none)"));
        QCOMPARE(form.startValue->text(), QStringLiteral("2026-12-16 10:15:02"));
        QCOMPARE(form.shownValue->text(), QStringLiteral("6"));
        QCOMPARE(form.notShownValue->text(), QStringLiteral("1"));
        QCOMPARE(form.thresholdSpin->value(), 100);
        // At 100 ms the 95 ms press is the one that counts.
        QCOMPARE(form.anticipationsValue->text(), QStringLiteral("1 response"));
        // A single run has no runs to list or choose from.
        QVERIFY(!form.runsTable && !form.participantChoice);
        QVERIFY(!form.findChild<QComboBox*>());

        const QTableView& table = *form.statsTable;
        QCOMPARE(table.model()->rowCount(), 4);
        QCOMPARE(tableHeader(table, 7), QStringLiteral("Under 100 ms"));
        // The three presses are 250, 300 and 410 ms: their mean is 960 / 3 = 320. The deviation
        // divides by n - 1: 13400 / 2 = 6700, whose root is 81.9.
        QCOMPARE(tableRow(table, 0), QStringList({"cat", "3", "320.0", "300.0", "81.9", "250", "410", "0", "", "0"}));
        // One press has no deviation, since n - 1 is 0; the cell stays empty rather than showing
        // 0.
        QCOMPARE(tableRow(table, 1), QStringList({"dog", "1", "95.0", "95.0", "", "95", "95", "1", "", "0"}));
        QCOMPARE(tableRow(table, 2), QStringList({knownlog::kBird, "1", "1200.0", "1200.0", "", "1200", "1200", "0", "", "0"}));
        // Worked out from the five presses pooled, not from the label rows: 2255 / 5 = 451,
        // whereas the mean of the three label means would be 538.3.
        QCOMPARE(tableRow(table, 3), QStringList({"All labels", "5", "451.0", "300.0", "433.8", "95", "1200", "1", "", "0"}));

        // The threshold recounts and redraws; the times and the log stay.
        form.thresholdSpin->setValue(300);
        // The presses of 95 and 250 ms count. The one at exactly 300 does not, because the
        // comparison is strictly below the threshold.
        QCOMPARE(form.anticipationsValue->text(), QStringLiteral("2 responses"));
        QCOMPARE(tableHeader(table, 7), QStringLiteral("Under 300 ms"));
        QCOMPARE(tableRow(table, 0), QStringList({"cat", "3", "320.0", "300.0", "81.9", "250", "410", "1", "", "0"}));
        QCOMPARE(tableRow(table, 3), QStringList({"All labels", "5", "451.0", "300.0", "433.8", "95", "1200", "2", "", "0"}));
        QCOMPARE(form.results().thresholdMs, 300);
        // Opening the log and changing the threshold must leave the file byte for byte as it was.
        QCOMPARE(readAll(log.path), knownlog::bytes());

        // The same log again brings its window forward rather than a second.
        QCOMPARE(resultscommands::show(&main, dialogs, log.path), QString());
        // Still one window, so form above refers to the window that was brought forward.
        QCOMPARE(windows(main).size(), 1);
        form.closeButton->click();
        // The window is destroyed some time after the click, so the check has to let events run.
        // The reference form is not valid after this.
        QTRY_COMPARE(windows(main).size(), 0);
    }

    // A log with the judged responses and timeouts: accuracy and timeouts
    // per label beside the times; a label judged nothing has no accuracy.
    void accuracyAndTimeoutsBesideTheTimes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faces_2026-12-16_101502.csv"));
        const QByteArray start = "2026-12-16T10:15:02.120+01:00";
        const QStringList columns = {"run_start", "record", "label", "shown", "response", "reaction_ms", "correct"};
        // A heading of seven columns is enough: the window reads a log that lacks the others.
        QByteArray bytes = runlog::row(columns);
        for (const QStringList& cells : QList<QStringList>{{"1", "happy", "yes", "press", "300", "yes"},
                                                           {"2", "happy", "yes", "press", "320", "yes"},
                                                           {"3", "happy", "yes", "press", "340", "yes"},
                                                           {"4", "happy", "yes", "press", "500", "no"},
                                                           {"5", "happy", "yes", "timeout", "", ""},
                                                           {"6", "sad", "yes", "press", "450", ""}})
            bytes += runlog::row(QStringList{QString::fromLatin1(start)} + cells);
        writeFile(path, bytes);
        ScriptedDialogs dialogs;
        QWidget main;
        QCOMPARE(resultscommands::show(&main, dialogs, path), QString());
        const QTableView& table = *windows(main).first()->statsTable;
        QCOMPARE(tableHeader(table, 8), QStringLiteral("Accuracy"));
        QCOMPARE(tableHeader(table, 9), QStringLiteral("Timeouts"));
        // The wrong press counts in the times, so n is 4 and the mean is 1460 / 4 = 365. Accuracy
        // is 3 right out of 4 judged; the timeout enters neither n nor accuracy and shows in its
        // own column.
        QCOMPARE(tableRow(table, 0), QStringList({"happy", "4", "365.0", "330.0", "91.5", "300", "500", "0", "75.0%", "1"}));
        // The press was not judged, so accuracy is empty instead of 0%.
        QCOMPARE(tableRow(table, 1), QStringList({"sad", "1", "450.0", "450.0", "", "450", "450", "0", "", "0"}));
        // Accuracy divides by the judged presses, 3 / 4 = 75%, and not by the five timed ones,
        // which would give 60%.
        QCOMPARE(tableRow(table, 2), QStringList({"All labels", "5", "382.0", "340.0", "87.9", "300", "500", "0", "75.0%", "1"}));
    }

    void plotIsDrawnWithItsMarks()
    {
        KnownLogFile log;
        ScriptedDialogs dialogs;
        QWidget main;
        resultscommands::show(&main, dialogs, log.path);
        TResultsForm& form = *windows(main).first();
        // On screen: something is drawn in the anticipation red.
        const QImage shown = form.plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!shown.isNull());
        // The colour looked for is #c81e1e, the same red as in the SVG below. Antialiasing blends
        // the edges of a mark, so the test asks for at least one pixel of the exact colour and not
        // for a number of them.
        int red = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                red += shown.pixel(x, y) == qRgb(200, 30, 30);
        QVERIFY(red > 0);

        // In the SVG, one circle per press: red under the threshold.
        form.thresholdSpin->setValue(300);
        // The name is given without a suffix; the save adds .svg.
        dialogs.saveAnswers << log.file(QStringLiteral("plot"));
        QVERIFY(form.savePlotSvg());
        QCOMPARE(form.statusText->text(), QStringLiteral("Plot saved to plot.svg."));
        QString title;
        QString error;
        QStringList fills = circleFills(readAll(log.file(QStringLiteral("plot.svg"))), &title, &error);
        // Checked first, because the fills mean little if the XML could not be read to its end.
        QCOMPARE(error, QString());
        QCOMPARE(title, QStringLiteral("Flickmarrow results: demo_2026-12-16_101502.csv"));
        // Sorted so that the order in which the marks are drawn does not matter.
        fills.sort();
        // At 300 ms the presses of 250 and 95 are red; those of 300, 410 and 1200 are blue.
        QCOMPARE(fills, QStringList({"#1f5ca0", "#1f5ca0", "#1f5ca0", "#c81e1e", "#c81e1e"}));
    }

    // A merged table shows the runs it holds, and its figures are those of
    // every run or of one participant's, as chosen.
    void mergedTableShowsItsRunsAndEachParticipant()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("merged_results.csv"));
        writeFile(path, knownlog::mergedThreeRuns());
        ScriptedDialogs dialogs;
        QWidget main;
        QCOMPARE(resultscommands::show(&main, dialogs, path), QString());
        TResultsForm& form = *windows(main).first();
        const QString odd = QString::fromUtf8(knownlog::kOddCode);
        // Two of the three runs share the list "demo", which is named once.
        QCOMPARE(form.listValue->text(), QStringLiteral("demo, study"));
        QCOMPARE(form.participantValue->text(), QStringLiteral("P07, %1, (none)").arg(odd));
        QCOMPARE(form.startValue->text(), QStringLiteral("2026-12-16 10:15:02 (first of 3 runs)"));

        // The later lines dereference both pointers, which are null in the window of a single run.
        QVERIFY(form.runsTable && form.participantChoice);
        QCOMPARE(tableRow(*form.runsTable, 0), QStringList({"1", "2026-12-16 10:15:02", "demo", "P07", "lab-pc", "2", "2"}));
        QCOMPARE(tableRow(*form.runsTable, 1), QStringList({"2", "2026-12-17 09:00:00", "study", odd, "lab-pc", "2", "2"}));
        QCOMPARE(tableRow(*form.runsTable, 2), QStringList({"3", "2026-12-18 14:30:00", "demo", "(none)", "lab-pc2", "1", "1"}));
        QStringList choices;
        for (int i = 0; i < form.participantChoice->count(); ++i)
            choices << form.participantChoice->itemText(i);
        // The positions matter: the setCurrentIndex() calls below pick 1 for P07, 2 for the odd
        // code and 3 for the runs without a participant.
        QCOMPARE(choices, QStringList({"All participants (3 runs)", "P07 (1 run)", odd + " (1 run)", "(none) (1 run)"}));

        // All runs: every press under its label.
        const QTableView& table = *form.statsTable;
        // The rows are cat, dog and the line for all labels.
        QCOMPARE(table.model()->rowCount(), 3);
        QCOMPARE(tableRow(table, 0).mid(0, 4), QStringList({"cat", "3", "320.0", "300.0"}));
        // The two presses are 95 and 88 ms, from different participants: 183 / 2 = 91.5. Both are
        // under the threshold of 100 and make up the 2 responses below.
        QCOMPARE(tableRow(table, 1).mid(0, 4), QStringList({"dog", "2", "91.5", "91.5"}));
        QCOMPARE(form.shownValue->text(), QStringLiteral("5"));
        QCOMPARE(form.notShownValue->text(), QStringLiteral("1"));
        QCOMPARE(form.anticipationsValue->text(), QStringLiteral("2 responses"));

        // One participant: the table, the counts and the plot are theirs; the
        // threshold still recounts them.
        form.participantChoice->setCurrentIndex(2);
        // The table reference taken earlier still serves: changing the choice refills the same
        // view.
        QCOMPARE(tableRow(table, 0), QStringList({"cat", "1", "410.0", "410.0", "", "410", "410", "0", "", "0"}));
        // The presses are 410 and 88: the mean is 498 / 2 = 249, and just the 88 is under 100.
        QCOMPARE(tableRow(table, 2), QStringList({"All labels", "2", "249.0", "249.0", "227.7", "88", "410", "1", "", "0"}));
        QCOMPARE(form.shownValue->text(), QStringLiteral("2"));
        QCOMPARE(form.notShownValue->text(), QStringLiteral("1"));
        // Three points against two shown pictures: the points are not a count of presses.
        QCOMPARE(form.results().points.size(), 3);
        form.thresholdSpin->setValue(500);
        // At 500 ms both 410 and 88 are under the threshold.
        QCOMPARE(tableRow(table, 2).at(7), QStringLiteral("2"));
        form.participantChoice->setCurrentIndex(3);
        QCOMPARE(table.model()->rowCount(), 2);
        // The one press of 250 ms counts as an anticipation because the threshold of 500 outlasts
        // the change of participant.
        QCOMPARE(tableRow(table, 1), QStringList({"All labels", "1", "250.0", "250.0", "", "250", "250", "1", "", "0"}));
        QCOMPARE(form.results().thresholdMs, 500);

        // Saved under the participant's name; the plot holds their presses only.
        form.participantChoice->setCurrentIndex(1);
        // The dialog suggests a name built from the log and the participant, but the answer
        // decides where the plot goes, here p07.svg.
        dialogs.saveAnswers << dir.filePath(QStringLiteral("p07"));
        QVERIFY(form.savePlotSvg());
        QCOMPARE(dialogs.saveRequests.last().fileName, QStringLiteral("merged_results_P07_plot.svg"));
        QString title;
        QString error;
        QStringList fills = circleFills(readAll(dir.filePath(QStringLiteral("p07.svg"))), &title, &error);
        QCOMPARE(error, QString());
        QCOMPARE(title, QStringLiteral("Flickmarrow results: merged_results.csv, participant P07"));
        fills.sort();
        // P07's presses are 300 and 95 ms, both under the threshold still set to 500, so both are
        // red.
        QCOMPARE(fills, QStringList({"#c81e1e", "#c81e1e"}));
        QCOMPARE(readAll(path), knownlog::mergedThreeRuns());
    }

    void exportsWriteFilesThatReadBack()
    {
        KnownLogFile log;
        ScriptedDialogs dialogs;
        QWidget main;
        resultscommands::show(&main, dialogs, log.path);
        TResultsForm& form = *windows(main).first();

        // A suffix in capitals is recognised: the file keeps this name and gets no second .png.
        dialogs.saveAnswers << log.file(QStringLiteral("times.PNG"));
        QVERIFY(form.savePlotPng());
        QCOMPARE(dialogs.saveRequests.last().fileName, QStringLiteral("demo_2026-12-16_101502_plot.png"));
        QCOMPARE(form.statusText->text(), QStringLiteral("Plot saved to times.PNG."));
        // Naming the format makes the load depend on the bytes being PNG, not on the suffix.
        const QImage png(log.file(QStringLiteral("times.PNG")), "PNG");
        // Larger than the 800x600 test screen, so the exported size does not follow the plot on
        // screen.
        QCOMPARE(png.size(), QSize(1920, 840));

        dialogs.saveAnswers << log.file(QStringLiteral("summary"));
        QVERIFY(form.saveTableCsv());
        QCOMPARE(form.statusText->text(), QStringLiteral("Table saved to summary.csv."));
        // The same reader that opens run logs parses the summary, which checks the quoting and
        // separators along with the values.
        const logreader::Parsed csv = logreader::parse(readAll(log.file(QStringLiteral("summary.csv"))));
        QVERIFY2(csv.ok(), qPrintable(csv.error));
        QCOMPARE(csv.table.columns, QStringList({"label", "n", "mean_ms", "median_ms", "sd_ms", "min_ms", "max_ms",
                                                 "anticipations", "threshold_ms", "correct", "incorrect", "accuracy",
                                                 "timeouts"}));
        // The file carries up to three decimals where the window shows one, 81.854 against 81.9,
        // and drops trailing zeros. The threshold stands in a column of its own instead of in a
        // heading, and the last row is named "(all)".
        QCOMPARE(csv.table.rows, QList<QStringList>({{"cat", "3", "320", "300", "81.854", "250", "410", "0", "100", "0", "0", "", "0"},
                                                     {"dog", "1", "95", "95", "", "95", "95", "1", "100", "0", "0", "", "0"},
                                                     {knownlog::kBird, "1", "1200", "1200", "", "1200", "1200", "0", "100", "0", "0", "", "0"},
                                                     {"(all)", "5", "451", "300", "433.768", "95", "1200", "1", "100", "0", "0", "", "0"}}));
        // Neither file existed before, so there was nothing to ask.
        QVERIFY(dialogs.questions.isEmpty());
    }

    void exportsBidsEventsIntoTheFoldersChosen()
    {
        KnownLogFile log;
        ScriptedDialogs dialogs;
        QWidget main;
        resultscommands::show(&main, dialogs, log.path);
        TResultsForm& form = *windows(main).first();
        // The ampersand marks the shortcut letter and is part of the text.
        QCOMPARE(form.bidsButton->text(), QStringLiteral("Export &BIDS Events..."));

        // Cancelled at either folder: nothing is written.
        const QString out = log.file(QStringLiteral("bids"));
        QVERIFY(QDir().mkpath(out));
        // No answer is queued, so the first folder dialog is cancelled.
        QVERIFY(!form.exportBidsEvents());
        // One answer serves the output folder and leaves none for the stimuli folder, so the
        // second dialog is cancelled.
        dialogs.openAnswers << QStringList{out};
        QVERIFY(!form.exportBidsEvents());
        QVERIFY(QDir(out).isEmpty());

        // The order of the answers is that of the dialogs: first the folder to write to, then the
        // folder with the stimuli.
        dialogs.openAnswers << QStringList{out} << QStringList{log.dir.path()};
        form.bidsButton->click();
        QCOMPARE(dialogs.openRequests.last().title, QStringLiteral("Export BIDS Events: Stimuli Folder"));
        QVERIFY(dialogs.openRequests.last().folder);
        const QString tsv = out + QStringLiteral("/demo_2026-12-16_101502_events.tsv");
        // The known log (onset_ms alone, as logs had before onset_us): 11 visits, record 3's two not shown.
        QCOMPARE(form.statusText->text(),
                 QStringLiteral("9 events of demo_2026-12-16_101502.csv written to %1. 2 visits not shown left out.").arg(tsv));
        // The columns are checked by the start of the heading only, so further ones may follow.
        QVERIFY(readAll(tsv).startsWith("onset\tduration\ttrial_type\tresponse_time\tstim_file\t"));
        QVERIFY(QFile::exists(out + QStringLiteral("/demo_2026-12-16_101502_events.json")));

        // The files there are replaced only after Yes.
        dialogs.openAnswers << QStringList{out} << QStringList{log.dir.path()};
        dialogs.answers << false;
        // A refusal returns false, just as a cancelled dialog does.
        QVERIFY(!form.exportBidsEvents());
        QCOMPARE(dialogs.questions.value(0), QStringLiteral("The file %1 already exists. Do you want to overwrite it?").arg(tsv));
    }

    void savesNeverReplaceTheLogOrAFileUnasked()
    {
        KnownLogFile log;
        ScriptedDialogs dialogs;
        QWidget main;
        resultscommands::show(&main, dialogs, log.path);
        TResultsForm& form = *windows(main).first();

        // The log itself is refused without a question.
        dialogs.saveAnswers << log.path;
        // The suffix and the path are both acceptable here; the save is refused because the target
        // is the log being shown.
        QVERIFY(!form.saveTableCsv());
        QCOMPARE(form.statusText->text(), QStringLiteral("demo_2026-12-16_101502.csv is the run log itself: choose another file."));
        QVERIFY(dialogs.questions.isEmpty());
        QCOMPARE(readAll(log.path), knownlog::bytes());

        // Another file is replaced only after Yes.
        const QString other = log.file(QStringLiteral("old.csv"));
        writeFile(other, "old");
        // Two saves to the same file: the first is answered No and must leave "old" in place, the
        // second Yes and must replace it.
        dialogs.saveAnswers << other << other;
        dialogs.answers << false << true;
        QVERIFY(!form.saveTableCsv());
        QCOMPARE(readAll(other), QByteArray("old"));
        QVERIFY(form.saveTableCsv());
        QVERIFY(readAll(other).startsWith("label,n,"));
        // value(0) gives an empty string if no question was asked, so the test then fails at the
        // comparison instead of reading past the list.
        QCOMPARE(dialogs.questions.value(0),
                 QStringLiteral("The file %1 already exists. Do you want to overwrite it?").arg(other));

        // A failed write says so and leaves what was there.
        const atomicfile::ScopedFailure failure;
        // The forced failure lasts as long as the object above, that is to the end of this test,
        // so a save meant to succeed has to come before it.
        dialogs.saveAnswers << log.file(QStringLiteral("new.svg"));
        QVERIFY(!form.savePlotSvg());
        // The error names the full path, while the messages of success give the file name alone.
        QCOMPARE(form.statusText->text(), QStringLiteral("Error saving plot to %1!").arg(log.file(QStringLiteral("new.svg"))));
        QVERIFY(!QFile::exists(log.file(QStringLiteral("new.svg"))));

        // Cancelled: nothing happens.
        QVERIFY(!form.savePlotPng());
        QCOMPARE(readAll(log.path), knownlog::bytes());
    }
};
FLICKMARROW_TEST(TestResultsForm)

class TestResultsCommands : public QObject {
    Q_OBJECT
private slots:
    // Goes through the main window's menu action, so it also covers the choice of file and the
    // status line, which the tests above bypass.
    void openResultsFromTheFileMenu()
    {
        AppFixture app;
        app.create();
        TMainForm& main = app.main();
        QVERIFY(main.File1->actions().contains(main.OpenResults1));
        KnownLogFile log;

        // A list file is not a log: its name on the status line, no window.
        const QString list = log.file(QStringLiteral("list.csv"));
        // The heading line of a list: a proper CSV line, but with other column names than a run
        // log has.
        writeFile(list, "\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n");
        app.dialogs.openAnswers << QStringList{list};
        main.OpenResults1->trigger();
        QCOMPARE(main.statusText(), QStringLiteral("list.csv is not a run log: its first line does not name a run log's columns."));
        QCOMPARE(windows(main).size(), 0);
        // The dialog starts in the results folder of the application's own directory.
        QCOMPARE(app.dialogs.openRequests.last().directory, app.path(QStringLiteral("results")));

        const QString before = main.statusText();
        app.dialogs.openAnswers << QStringList{log.path};
        main.OpenResults1->trigger();
        QCOMPARE(windows(main).size(), 1);
        QCOMPARE(windows(main).first()->shownValue->text(), QStringLiteral("6"));
        // A successful opening does not touch the status line; the message about list.csv is still
        // there.
        QCOMPARE(main.statusText(), before);
        QVERIFY(!windows(main).first()->findChild<QLabel*>(QStringLiteral("skippedText")));

        // A copy cut off inside its last line: the whole lines, and the
        // window says which line it passed over.
        const QString cut = log.file(QStringLiteral("cut.csv"));
        // Taking 20 bytes off the end damages the last line and leaves the earlier ones whole, so
        // one shown picture fewer is counted, 5 instead of 6.
        writeFile(cut, knownlog::bytes().chopped(20));
        app.dialogs.openAnswers << QStringList{cut};
        main.OpenResults1->trigger();
        QCOMPARE(windows(main).size(), 2);
        QCOMPARE(windows(main).last()->shownValue->text(), QStringLiteral("5"));
        const QLabel* skipped = windows(main).last()->findChild<QLabel*>(QStringLiteral("skippedText"));
        QVERIFY(skipped);
        QCOMPARE(skipped->text(), QStringLiteral("1 line skipped: line 13 is cut off where the file ends."));
        // Deleted directly, so the count is back at 1 at once and the check after the cancelled
        // dialog has a fixed number to compare with.
        delete windows(main).last();

        // Cancelled: nothing changes.
        main.OpenResults1->trigger();
        QCOMPARE(windows(main).size(), 1);
    }

    // Follows the button beside the status line through its states: hidden before any run, shown
    // after a run whose log was written, and hidden again after one whose log failed.
    void lastRunsResultsFromTheRunMenuAndTheStatusLine()
    {
        RunFixture run;
        run.app.attachRunLog();
        TMainForm& main = run.app.main();
        QVERIFY(main.Run1->actions().contains(main.ShowResults1));
        // isHidden() looks at the button's own state, so the answer does not depend on whether the
        // main window is on screen.
        QVERIFY(main.ShowResultsButton->isHidden());
        main.ShowResults1->trigger();
        QCOMPARE(main.statusText(), QStringLiteral("No run has saved results yet."));
        QCOMPARE(windows(main).size(), 0);

        // A run: 250 ms, a missing picture, 80 ms.
        run.records({run.picture("a.bmp", Qt::red), run.app.path("gone.bmp"), run.picture("c.bmp", Qt::blue)});
        // Gives record 3 a label of its own, so that its short time gets a separate row in the
        // statistics.
        run.grid().setCell(1, 3, QStringLiteral("fast"));
        // The results window takes the list name "faces" from this file name.
        main.ListFileName = run.app.path("faces.csv");
        run.clock->set({QTime(12, 0)});
        // The steps are handed over before the run starts, because RunTest1Click() below comes
        // back only when the run is over.
        run.onRun([&](TRunForm& f) {
            // The clock may move on only once the form no longer waits for its paint; the first
            // time is then 12:00:00.000 to .250, or 250 ms.
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 0, 250)});
            run.press();
            run.clock->set({QTime(12, 0, 0, 330)});
            run.press(); // past the missing picture
            // The third picture follows the press at .330, so a press at .410 makes about 80 ms.
            run.clock->set({QTime(12, 0, 0, 410)});
            run.press();
        });
        main.RunTest1Click();
        QVERIFY(!run.leftOpen);
        // Offered, never opened by itself.
        QVERIFY(!main.ShowResultsButton->isHidden());
        QCOMPARE(main.ShowResultsButton->text(), QStringLiteral("Show Results"));
        QCOMPARE(windows(main).size(), 0);

        main.ShowResultsButton->click();
        QCOMPARE(windows(main).size(), 1);
        TResultsForm& form = *windows(main).first();
        // The button opens the log that the run has just written, not one chosen by the user.
        QCOMPARE(form.logPath(), ResultsLog->filePath());
        QCOMPARE(form.listValue->text(), QStringLiteral("faces"));
        QCOMPARE(form.shownValue->text(), QStringLiteral("2"));
        QCOMPARE(form.notShownValue->text(), QStringLiteral("1"));
        QCOMPARE(tableRow(*form.statsTable, 0), QStringList({"label", "1", "250.0", "250.0", "", "250", "250", "0", "", "0"}));
        // The table's own time of record 3 (about 80 ms; the run's clock decides).
        const std::optional<qint64> fast = reactiontime::textToMs(run.grid().cell(3, 3));
        // Tests that the text could be read as a time before the value is used below.
        QVERIFY(fast && *fast < 100);
        const QString ms = QString::number(*fast);
        // With one press the mean, median, minimum and maximum are the same number. It is under
        // the default threshold of 100, hence the 1.
        QCOMPARE(tableRow(*form.statsTable, 1), QStringList({"fast", "1", ms + ".0", ms + ".0", "", ms, ms, "1", "", "0"}));
        QCOMPARE(form.anticipationsValue->text(), QStringLiteral("1 response"));

        // A run whose log could not be written offers nothing.
        run.app.writeFile(QStringLiteral("plain"), "x");
        // "plain" is a file, so no folder can be made beneath it and the log cannot be written.
        ResultsLog->setFolder(run.app.path("plain/results"));
        run.grid().selectRow(1);
        // The form is closed straight away: the outcome of the run does not matter, only that its
        // log fails.
        run.onRun([&](TRunForm& f) { f.close(); });
        main.RunTest1Click();
        QVERIFY(ResultsLog->failed());
        // The offer left over from the earlier run has to go too, or the button would show results
        // that are not those of the last run.
        QVERIFY(main.ShowResultsButton->isHidden());
    }

    // The window opens inside the screen's free area, with room left for its
    // frame, on a screen smaller than the window would be (the test screen
    // is 800x600); Esc closes it wherever its focus is.
    void windowFitsTheScreenAndEscClosesIt()
    {
        KnownLogFile log;
        ScriptedDialogs dialogs;
        QWidget main;
        // The main window is shown first, so the results window opens over a visible parent on a
        // known screen.
        main.show();
        QCOMPARE(resultscommands::show(&main, dialogs, log.path), QString());
        TResultsForm& form = *windows(main).first();
        const QRect area = main.screen()->availableGeometry();
        // frameGeometry() includes the title bar and borders, which geometry() leaves out; a
        // window could otherwise pass with its title bar off the screen.
        const QRect frame = form.frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())
                                                      .arg(area.width())
                                                      .arg(area.height())));
        form.activateWindow();
        // A widget has the keyboard focus only in the active window, so activation must be
        // complete before the focus is set and checked.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.thresholdSpin->setFocus();
        QTRY_VERIFY(form.thresholdSpin->hasFocus());
        // The key goes to the spin box and not to the window, to show that a focused child does
        // not swallow it.
        QTest::keyClick(form.thresholdSpin, Qt::Key_Escape);
        QTRY_COMPARE(windows(main).size(), 0);
    }
};
// Both test classes carry Q_OBJECT in this .cpp file, so the moc output included below serves the
// two of them and has to come after their definitions.
FLICKMARROW_TEST(TestResultsCommands)

#include "test_resultsform.moc"
