// Tests of filling a list's times from a run log: records matched by number and resolved picture, the last time wins.
#include "support/testmain.h"
#include "common/workingdir.h"
#include "imagelist/listdocument.h"
#include "results/logfill.h"
#include "testrun/runlog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using runevents::Response;
using runevents::Visit;

namespace {

// Builds one visit with its label fixed to "cat", so a row with another label that still gets its
// time, as row 2 does below, shows that the label plays no part in matching. An empty time marks
// the visit as not shown; a timeout, which is shown but has no time, has to set shown itself
// afterwards.
Visit visit(const QString& record, const QString& file, const QString& time, Response response = Response::Press)
{
    Visit v;
    v.record = record;
    v.label = QStringLiteral("cat");
    v.file = file;
    v.shown = !time.isEmpty();
    v.response = response;
    v.reactionText = time;
    return v;
}

// The visits share one time stamp, so their order in the bytes is what makes one later than
// another.
QByteArray logOf(const QList<Visit>& visits)
{
    QByteArray bytes = runlog::header();
    for (const Visit& v : visits)
        bytes += runlog::line(QStringLiteral("2026-12-16T10:15:02.120+01:00"), v);
    return bytes;
}

// Puts a heading row before the given rows and an empty row after them. The first given row is
// therefore table row 1, which is how rows are numbered in the fills and in list.cell(column,
// row).
void setRows(ListDocument& list, const QList<GridRow>& rows)
{
    std::vector<GridRow> all{{"Image", "Label", "File", "Time"}};
    for (const GridRow& r : rows)
        all.push_back(r);
    all.push_back({});
    list.setAllRows(std::move(all));
}

} // namespace

// Qt Test runs the private slots as separate tests. Each one builds its own list and temporary
// folder, so none depends on what another left behind.
class TestLogFill : public QObject {
    Q_OBJECT
private slots:
    void matchesByNumberAndResolvedPicture()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        ListDocument list;
        list.ListFileName = folder + "list.csv";
        setRows(list, {
                          {"1", "cat", "pics/../pics/a.jpg", ""}, // relative to the list's folder, unclean
                          {"2", "dog", "/abs/b.jpg", "old"},      // absolute
                          {"3", "cat", "c.jpg", ""},              // the log's 3 is another picture
                          {"note", "", "a.jpg", ""},              // no record
                          {"4", "cat", "d.jpg", "kept"},          // not in the log
                          {" 5 ", "cat", "e.jpg", ""},            // blanks around the number
                      });
        const QByteArray log = logOf({
            visit("1", folder + "pics/a.jpg", "0.250"),
            visit("2", "/abs/b.jpg", "0.500"),
            visit("1", folder + "pics/a.jpg", "", Response::Restart), // no time: the 0.250 stays until...
            visit("1", folder + "pics/a.jpg", "0.300"),               // ... the later time wins
            visit("3", "/other/c.jpg", "0.700"),
            visit("9", folder + "x.jpg", "0.800"),
            visit("9", folder + "x.jpg", "0.810"),
            visit("5", folder + "e.jpg", "1:02.125"),
            visit("6", folder + "f.jpg", ""), // never timed: nothing to fill, nothing to name
        });
        const logfill::Matched m = logfill::match(list, log, logfill::pictureFolder(list.ListFileName));
        QVERIFY2(m.ok(), qPrintable(m.error));
        QStringList fills;
        for (const logfill::Fill& f : m.fills)
            fills << QStringLiteral("%1=%2").arg(f.row).arg(f.time);
        // The number before the equals sign is the table row, not the record: record 5 stands in
        // row 6 because the note takes up row 4. Record 1 gives a single fill with its last time,
        // and record 4, absent from the log, gives none.
        QCOMPARE(fills, (QStringList{"1=0.300", "2=0.500", "6=1:02.125"}));
        // Record 9 has two timed visits but is named once. Record 3 is named because its row
        // resolves to c.jpg in the list's own folder, not in /other.
        QCOMPARE(m.notMatched, (QStringList{"3", "9"}));

        // A list never saved resolves against the current folder, as a run does.
        QCOMPARE(logfill::pictureFolder(QString()), workingdir::current());
        // The folder keeps its closing slash.
        QCOMPARE(logfill::pictureFolder(folder + "list.csv"), folder);
    }

    // A timeout emptied the record's cell in the table: a time from before
    // it, in the log or left in the list by an earlier run, must not be
    // filled back.
    void aTimeoutLeavesTheRecordEmpty()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        ListDocument list;
        list.ListFileName = folder + "demo.csv";
        setRows(list, {{"1", "cat", "a.jpg", ""}, {"2", "cat", "b.jpg", "0.999"}, {"3", "cat", "c.jpg", ""}});
        Visit timedOut1 = visit("1", folder + "a.jpg", "", Response::Timeout);
        // visit() took the empty time to mean a picture not shown, but a timeout happens with the
        // picture on screen.
        timedOut1.shown = true;
        Visit timedOut2 = visit("2", folder + "b.jpg", "", Response::Timeout);
        timedOut2.shown = true;
        const QString path = folder + "demo_2026-12-16_101502.csv";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The restart alone would leave record 1's 0.250 standing, as the test above shows; the
        // timeout after it is what clears the time.
        f.write(logOf({visit("1", folder + "a.jpg", "0.250"), visit("1", folder + "a.jpg", "", Response::Restart),
                       timedOut1, timedOut2, visit("3", folder + "c.jpg", "0.300")}));
        // fill() reads the file by its path, so the buffered bytes must have reached it first.
        f.close();
        // Emptied cells are not counted as filled: of the three records, just record 3 brings a
        // time.
        QCOMPARE(logfill::fill(list, path), QStringLiteral("1 time filled from demo_2026-12-16_101502.csv."));
        QCOMPARE(list.cell(3, 1), QString());
        QCOMPARE(list.cell(3, 2), QString());
        QCOMPARE(list.cell(3, 3), QStringLiteral("0.300"));
    }

    void fillWritesTheTimesAndSaysSo()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        ListDocument list;
        list.ListFileName = folder + "demo.csv";
        setRows(list, {{"1", "cat", "a.jpg", ""}, {"2", "cat", "b.jpg", "old"}, {"3", "cat", "c.jpg", "kept"}});
        const QString path = folder + "demo_2026-12-16_101502.csv";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(logOf({visit("1", folder + "a.jpg", "0.250"), visit("2", folder + "b.jpg", "0.400"),
                       visit("7", folder + "g.jpg", "0.900")}));
        f.close();
        // Row 3 has no visit in this log and goes unmentioned, while record 7 has a time but no
        // row and is named.
        QCOMPARE(logfill::fill(list, path), QStringLiteral("2 times filled from demo_2026-12-16_101502.csv. Not matched: record 7."));
        QCOMPARE(list.cell(3, 1), QStringLiteral("0.250"));
        QCOMPARE(list.cell(3, 2), QStringLiteral("0.400"));
        QCOMPARE(list.cell(3, 3), QStringLiteral("kept"));

        const QString one = folder + "one.csv";
        QFile g(one);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // This log holds record 3 alone. Its time replaces "kept", and the message changes to the
        // singular and drops the part about unmatched records.
        g.write(logOf({visit("3", folder + "c.jpg", "0.125")}));
        g.close();
        QCOMPARE(logfill::fill(list, one), QStringLiteral("1 time filled from one.csv."));
        QCOMPARE(list.cell(3, 3), QStringLiteral("0.125"));

        const QString notes = folder + "notes.csv";
        QFile h(notes);
        QVERIFY(h.open(QIODevice::WriteOnly));
        // A readable CSV with a record and a file column is still refused, and the error names the
        // column it lacks.
        h.write("record,file\n1,a.jpg\n");
        h.close();
        QCOMPARE(logfill::fill(list, notes),
                 "Error filling times: " + notes + " is not a run log: it has no column \"reaction_text\"!");
        QCOMPARE(logfill::fill(list, folder + "missing.csv"), "Error reading " + folder + "missing.csv!");
        // Neither failed call changed the time that the first log filled in.
        QCOMPARE(list.cell(3, 1), QStringLiteral("0.250"));
    }
};

FLICKMARROW_TEST(TestLogFill)

#include "test_logfill.moc"
