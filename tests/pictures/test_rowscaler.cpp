// Tests of the row scaler that shrinks JPEG rows as they are decoded, on a thread.
#include "pictures/rowscaler.h"
#include "picturefixtures.h"
#include "support/testmain.h"

#include <QPainter>

#include <cstring>
#include <utility>

namespace {

// `source` scaled to `size` row by row, as the JPEG decoder feeds it.
QImage scaledByRows(const QImage& source, QSize size)
{
    QImage target(size, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    pictures::RowScaler scaler(source.size(), target);
    for (int y = 0; y < source.height(); ++y)
        scaler.addRow(source.constScanLine(y));
    return scaler.finished() ? target : QImage();
}

int channelDiff(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

} // namespace

class TestRowScaler : public QObject {
    Q_OBJECT
private slots:
    // A whole-number reduction is the plain mean of each block.
    void wholeNumberReductionIsTheBlockMean_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("by 1 (copy)") << 1;
        QTest::newRow("by 2") << 2;
        QTest::newRow("by 3") << 3;
        QTest::newRow("by 8") << 8;
    }
    void wholeNumberReductionIsTheBlockMean()
    {
        QFETCH(int, factor);
        const QImage source = fixtures::noisy(24 * factor, 16 * factor, factor);
        const QImage got = scaledByRows(source, QSize(24, 16));
        QVERIFY(!got.isNull());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                int r = 0, g = 0, b = 0;
                for (int v = 0; v < factor; ++v)
                    for (int u = 0; u < factor; ++u) {
                        const QRgb p = source.pixel(x * factor + u, y * factor + v);
                        r += qRed(p), g += qGreen(p), b += qBlue(p);
                    }
                const int n = factor * factor;
                const QRgb mean = qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
                QVERIFY2(channelDiff(got.pixel(x, y), mean) <= 1,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                QCOMPARE(qAlpha(got.pixel(x, y)), 255);
            }
    }

    // An edge that falls inside a target pixel colours it by the share of
    // the pixel on each side: across and down, so a shifted or skipped row
    // or column shows.
    void edgesAreWeightedByTheirShare()
    {
        // 300 x 300 to 200 x 200: the edge at source 100 falls at 66.67.
        QImage source(300, 300, QImage::Format_RGB32);
        source.fill(Qt::black);
        QPainter(&source).fillRect(0, 0, 100, 300, Qt::white);
        const QImage across = scaledByRows(source, QSize(200, 200));
        QCOMPARE(qRed(across.pixel(65, 100)), 255);
        QVERIFY(qAbs(qRed(across.pixel(66, 100)) - 170) <= 1); // two thirds white
        QCOMPARE(qRed(across.pixel(67, 100)), 0);
        const QImage down = scaledByRows(source.transformed(QTransform().rotate(90)), QSize(200, 200));
        QCOMPARE(qRed(down.pixel(100, 65)), 255);
        QVERIFY(qAbs(qRed(down.pixel(100, 66)) - 170) <= 1);
        QCOMPARE(qRed(down.pixel(100, 67)), 0);
        QCOMPARE(qRed(down.pixel(100, 199)), 0);
    }

    // Close to Qt's own smooth scale at the reductions the decoder leaves
    // (a little), and at larger and one-sided ones.
    void closeToQtsSmoothScale_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("12 MP at 3/8 to full HD") << QSize(750, 563) << QSize(707, 530);
        QTest::newRow("by 5.3") << QSize(800, 600) << QSize(150, 113);
        QTest::newRow("across only") << QSize(400, 300) << QSize(250, 300);
        QTest::newRow("down only") << QSize(400, 300) << QSize(400, 97);
        QTest::newRow("to one pixel") << QSize(40, 30) << QSize(1, 1);
    }
    void closeToQtsSmoothScale()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QImage source(from, QImage::Format_RGB32);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x)
                source.setPixel(x, y, qRgb(x * 255 / from.width(), y * 255 / from.height(), (x / 7 + y / 5) % 2 ? 230 : 20));
        const QImage got = scaledByRows(source, to);
        QVERIFY(!got.isNull());
        const QImage qt = source.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double mean = fixtures::meanDifference(got, qt);
        QVERIFY2(mean < 2, qPrintable(QString::number(mean)));
    }

    // Scaled on a thread of its own, the rows make the same picture as
    // scaled one by one, through many turns of the ring between the two.
    void onAThreadAsInTurn()
    {
        const QImage source = fixtures::noisy(700, 1000, 3);
        QImage inTurn(QSize(333, 476), QImage::Format_RGB32);
        QImage onThread(inTurn.size(), QImage::Format_RGB32);
        for (auto [target, threaded] : {std::pair{&inTurn, false}, std::pair{&onThread, true}}) {
            pictures::RowFeed feed(source.size(), *target, threaded);
            for (int y = 0; y < source.height(); ++y) {
                std::memcpy(feed.row(), source.constScanLine(y), size_t(source.width()) * 4);
                feed.add();
            }
            QVERIFY(feed.finish());
        }
        QCOMPARE(onThread, inTurn);
    }

    // A decode that fails halfway drops the feed: the thread stops without
    // the missing rows, and the target is not complete.
    void aFeedLeftHalfwayStops()
    {
        const QImage source = fixtures::noisy(400, 600, 4);
        QImage target(QSize(200, 300), QImage::Format_RGB32);
        {
            pictures::RowFeed feed(source.size(), target, true);
            for (int y = 0; y < 250; ++y) {
                std::memcpy(feed.row(), source.constScanLine(y), size_t(source.width()) * 4);
                feed.add();
            }
            QVERIFY(!feed.finish());
        }
        pictures::RowFeed unfinished(source.size(), target, true);
    }

    // Rows past the picture's height are ignored; the target is complete
    // only once every row came.
    void finishedOnlyWithTheLastRow()
    {
        const QImage source = fixtures::noisy(30, 20);
        QImage target(10, 7, QImage::Format_RGB32);
        pictures::RowScaler scaler(source.size(), target);
        for (int y = 0; y < 19; ++y)
            scaler.addRow(source.constScanLine(y));
        QVERIFY(!scaler.finished());
        scaler.addRow(source.constScanLine(19));
        QVERIFY(scaler.finished());
        const QImage done = target.copy();
        scaler.addRow(source.constScanLine(0));
        QCOMPARE(target, done);
    }
};

FLICKMARROW_TEST(TestRowScaler)
#include "test_rowscaler.moc"
