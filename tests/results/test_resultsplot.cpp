// Tests of the results plot: its bins and what it draws.
#include "results/resultsplot.h"
#include "support/paintrecorder.h"
#include "support/testmain.h"

#include <QPainter>

namespace {

const QColor kRed(200, 30, 30);
const QColor kBar(120, 160, 205);

// A run log whose records were all shown and pressed with these times, the
// runs given by `starts` (one for each time; all the same start when empty).
runresults::Results resultsOf(const QList<qint64>& times, int thresholdMs, const QStringList& starts = {})
{
    QByteArray log = "run_start,record,label,shown,response,reaction_ms\r\n";
    for (qsizetype i = 0; i < times.size(); ++i)
        log += (starts.isEmpty() ? QByteArray("2026-12-16T10:15:02.120+01:00") : starts[i].toUtf8()) + ","
               + QByteArray::number(i + 1) + ",a,yes,press," + QByteArray::number(times[i]) + "\r\n";
    const runresults::Read read = runresults::parseLog(log, QStringLiteral("demo_2026-12-16_101502.csv"));
    Q_ASSERT(read.ok());
    return runresults::summarize(read.log, thresholdMs);
}

// The plot drawn as a saved plot is.
void draw(PaintRecorder& recorder, const runresults::Results& results)
{
    QPainter painter(&recorder);
    resultsplot::paint(painter, QRectF(QPointF(0, 0), QSizeF(resultsplot::kExportSize)), results);
}

} // namespace

class TestResultsPlot : public QObject {
    Q_OBJECT
private slots:
    void histogramHoldsEveryTime_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("one time") << QList<qint64>{437} << qint64(437) << qint64(1) << QList<int>{1};
        QTest::newRow("known log") << QList<qint64>{300, 95, 410, 1200, 250} << qint64(0) << qint64(500)
                                   << QList<int>{4, 0, 1};
        QTest::newRow("edge of a bin") << QList<qint64>{200, 299, 300, 400, 1000} << qint64(200) << qint64(200)
                                       << QList<int>{3, 1, 0, 0, 1};
        QTest::newRow("a slow outlier") << QList<qint64>{310, 320, 330, 340, 60000} << qint64(0) << qint64(20000)
                                        << QList<int>{4, 0, 0, 1};
    }
    void histogramHoldsEveryTime()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(qint64, start);
        QFETCH(qint64, width);
        QFETCH(QList<int>, counts);
        const resultsplot::Histogram h = resultsplot::histogram(times);
        QCOMPARE(h.start, start);
        QCOMPARE(h.width, width);
        QCOMPARE(h.counts, counts);
    }

    // Every response under the threshold is in a red bar and every other in a
    // blue one: bar heights stand for counts, and the red bars lie left of
    // the dashed threshold line, the blue ones right of it.
    void histogramBarsMarkEveryAnticipation_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("under");
        // Bins 200 ms wide: 100 and 300 fall inside one, 400 on an edge.
        const QList<qint64> run = {28, 34, 49, 250, 286, 310, 330, 345, 360, 400, 420, 450, 480, 520, 600, 650, 700, 1400};
        QTest::newRow("three fast ones in a bin from 0") << run << 100 << 3;
        QTest::newRow("286 ms under 300") << run << 300 << 5;
        QTest::newRow("threshold on a bin's edge") << run << 400 << 9;
        QTest::newRow("under every response") << run << 10 << 0;
        QTest::newRow("over every response") << run << 2000 << int(run.size());
    }
    void histogramBarsMarkEveryAnticipation()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(int, threshold);
        QFETCH(int, under);
        const runresults::Results results = resultsOf(times, threshold);
        QCOMPARE(results.anticipations, under);
        PaintRecorder recorder(resultsplot::kExportSize);
        draw(recorder, results);
        // The histogram's bars stand above the legend, left of the other chart.
        const PaintRecorder::Text* legend = recorder.text(QStringLiteral("press"));
        QVERIFY(legend);
        const auto bars = [&](const QColor& color) {
            QList<QRectF> found;
            for (const QRectF& r : recorder.fillsOf(color))
                if (r.bottom() < legend->at.y() - 12 && r.right() < resultsplot::kExportSize.width() * 0.4)
                    found << r;
            return found;
        };
        const QList<QRectF> red = bars(kRed);
        const QList<QRectF> blue = bars(kBar);
        double redHeight = 0;
        double allHeight = 0;
        for (const QRectF& r : red)
            redHeight += r.height();
        allHeight = redHeight;
        for (const QRectF& r : blue)
            allHeight += r.height();
        QVERIFY(allHeight > 0);
        QVERIFY2(qAbs(redHeight / allHeight - double(under) / double(times.size())) < 1e-9,
                 qPrintable(QStringLiteral("red %1 of %2").arg(redHeight).arg(allHeight)));
        // Where the threshold line is drawn, it parts the colours.
        for (const PaintRecorder::Line& line : recorder.lines) {
            if (line.color != kRed || line.style != Qt::DashLine || line.line.dx() != 0
                || line.line.x1() > resultsplot::kExportSize.width() * 0.4)
                continue;
            for (const QRectF& r : red)
                QVERIFY(r.left() < line.line.x1());
            for (const QRectF& r : blue)
                QVERIFY2(r.left() >= line.line.x1() - 3.5, qPrintable(QString::number(r.left())));
        }
    }

    // Numbers of any size fit the room the axes give them, no text covers
    // another, and both value axes say what they count.
    void axisTextsFitAndAreNamed_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QList<qint64> many(50'000, 420);
        many << 380 << 95;
        QTest::newRow("50000 in one bin") << many;
        QTest::newRow("a day-long press") << QList<qint64>{300, 95, 410, 86'400'000};
        QTest::newRow("the known log") << QList<qint64>{300, 95, 410, 1200, 250};
    }
    void axisTextsFitAndAreNamed()
    {
        QFETCH(QList<qint64>, times);
        PaintRecorder recorder(resultsplot::kExportSize);
        draw(recorder, resultsOf(times, 100));
        const QRectF whole(QPointF(0, 0), QSizeF(resultsplot::kExportSize));
        for (qsizetype i = 0; i < recorder.texts.size(); ++i) {
            const PaintRecorder::Text& t = recorder.texts[i];
            QVERIFY2(!t.clipped, qPrintable(t.text));
            QVERIFY2(whole.contains(t.box), qPrintable(t.text));
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY2(!t.box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(recorder.texts[j].box),
                         qPrintable(t.text + QStringLiteral(" on ") + recorder.texts[j].text));
        }
        for (const QString& name : {QStringLiteral("responses"), QStringLiteral("reaction time (ms)")}) {
            const PaintRecorder::Text* axis = recorder.text(name);
            QVERIFY2(axis && axis->rotated, qPrintable(name));
        }
        // The largest count stands on the count axis, whole.
        const QList<int> counts = resultsplot::histogram(times).counts;
        const qint64 most = *std::max_element(counts.begin(), counts.end());
        bool found = false;
        for (const PaintRecorder::Text& t : std::as_const(recorder.texts))
            found = found || (t.text.toLongLong() >= most && t.at.x() < resultsplot::kExportSize.width() * 0.4);
        QVERIFY(found);
    }

    // A merged table's runs are drawn one after another, each marked; a
    // single run's plot has no such marks.
    void responsesArePlottedByRun()
    {
        PaintRecorder single(resultsplot::kExportSize);
        draw(single, resultsOf({300, 95, 410}, 100));
        QVERIFY(!single.text(QStringLiteral("run 1")));
        QVERIFY(single.text(QStringLiteral("presentation order")));

        PaintRecorder merged(resultsplot::kExportSize);
        const QString a = QStringLiteral("2026-12-16T10:15:02.120+01:00");
        const QString b = QStringLiteral("2026-12-17T09:00:00.000+01:00");
        const QString c = QStringLiteral("2026-12-18T09:00:00.000+01:00");
        draw(merged, resultsOf({300, 95, 410, 350, 320, 500, 510}, 100, {a, a, a, b, b, c, c}));
        QVERIFY(merged.text(QStringLiteral("presentation order, run by run")));
        QList<double> names;
        for (const QString& run : {QStringLiteral("run 1"), QStringLiteral("run 2"), QStringLiteral("run 3")}) {
            const PaintRecorder::Text* t = merged.text(run);
            QVERIFY2(t, qPrintable(run));
            names << t->at.x();
        }
        QVERIFY(std::is_sorted(names.begin(), names.end()));
        QList<double> parts;
        for (const PaintRecorder::Line& line : std::as_const(merged.lines))
            if (line.style == Qt::DotLine && line.line.dx() == 0)
                parts << line.line.x1();
        std::sort(parts.begin(), parts.end());
        QCOMPARE(parts.size(), 2);
        QVERIFY(names[0] < parts[0] && parts[0] < names[1] && names[1] < parts[1] && parts[1] < names[2]);
    }

    void niceSteps()
    {
        QCOMPARE(resultsplot::niceStep(0.3), qint64(1));
        QCOMPARE(resultsplot::niceStep(1.5), qint64(2));
        QCOMPARE(resultsplot::niceStep(3), qint64(5));
        QCOMPARE(resultsplot::niceStep(5), qint64(5));
        QCOMPARE(resultsplot::niceStep(5.01), qint64(10));
        QCOMPARE(resultsplot::niceStep(180), qint64(200));
    }
};
FLICKMARROW_TEST(TestResultsPlot)

#include "test_resultsplot.moc"
