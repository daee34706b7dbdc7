#include "results/resultsplot.h"
#include "support/testmain.h"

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
