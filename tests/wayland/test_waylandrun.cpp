// A whole run in the program's own windows on a headless weston: the run
// window's pictures presented through Wayland presentation time, the
// subject's presses given to the picture area as the compositor would give
// them (headless weston has no seat to press with), and the run log read
// back from disk.
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "testrun/pictureview.h"
#include "testrun/runclock.h"
#include "testrun/runfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// weston's own presentation times (each repaint's "vblank_monotonic" in the
// timeline of its log), µs of CLOCK_MONOTONIC.
std::vector<qint64> westonRepaintsUs()
{
    QFile log(qEnvironmentVariable("FLICKMARROW_WESTON_LOG"));
    std::vector<qint64> times;
    if (!log.open(QIODevice::ReadOnly))
        return times;
    static const QRegularExpression repaint(
        QStringLiteral(R"("N":"core_repaint_finished".*"vblank_monotonic":\[(\d+), *(\d+)\])"));
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QRegularExpressionMatch m = repaint.match(QString::fromUtf8(line));
        if (m.hasMatch())
            times.push_back(m.captured(1).toLongLong() * 1'000'000 + m.captured(2).toLongLong() / 1000);
    }
    return times;
}

// The run log's lines after the header, each as column name → cell (no
// cell of this run holds a comma or a quote).
QList<std::map<QString, QString>> readLog(const QString& path)
{
    QFile file(path);
    QList<std::map<QString, QString>> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return rows;
    const QStringList names = lines.first().split(u',');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u',');
        std::map<QString, QString> row;
        for (qsizetype c = 0; c < names.size(); ++c)
            row[names[c]] = cells.value(c);
        rows << row;
    }
    return rows;
}

qint64 number(const std::map<QString, QString>& row, const char* column)
{
    return row.at(QString::fromLatin1(column)).toLongLong();
}

} // namespace

class TestWaylandRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("FLICKMARROW_NO_WESTON"))
            QSKIP("weston is not installed");
#ifndef FLICKMARROW_WAYLAND
        QSKIP("built without the Wayland development files");
#endif
        QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
                 qPrintable(QGuiApplication::platformName()));
    }

    // Eight records answered one after another: every onset in the log is
    // the compositor's (a repaint in weston's own timeline, within 1 ms),
    // and every reaction time runs from it to the press.
    void onsetsAreTheCompositorsRepaints()
    {
        RunFixture run;
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        OptionsForm->bufferCheckBox->setChecked(false);
        QStringList files;
        for (int i = 0; i < 8; ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i + 1), QColor::fromHsv(i * 45, 200, 220));
        run.records(files);
        run.app.attachRunLog();
        QCOMPARE(run.form().presenter().method(), presentation::Method::Wayland);

        // The run's start lies between these two moments.
        qint64 startedAfterUs = 0;
        qint64 startedBeforeUs = 0;
        run.onRun([&](TRunForm& f) {
            startedBeforeUs = presentation::monotonicUs();
            for (int record = 1; record <= files.size(); ++record) {
                QTRY_VERIFY_WITH_TIMEOUT(
                    run.grid().selection().top == record && !f.clockAwaitsPaint() && f.StartTime, 5000);
                // The subject answers once the picture is on screen, as the
                // compositor would deliver the press: stamped when made.
                run.queuePress(quint64(presentation::monotonicUs() / 1000));
                QCoreApplication::sendPostedEvents();
            }
            QTRY_VERIFY(!f.isVisible());
        });
        startedAfterUs = presentation::monotonicUs();
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);

        const QStringList logs = QDir(run.app.path(QStringLiteral("results"))).entryList({QStringLiteral("*.csv")});
        QCOMPARE(logs.size(), 1);
        const auto rows = readLog(run.app.path(QStringLiteral("results/") + logs.first()));
        QCOMPARE(rows.size(), files.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            QCOMPARE(r.at("record"), QString::number(i + 1));
            QCOMPARE(r.at("shown"), QStringLiteral("yes"));
            QCOMPARE(r.at("response"), QStringLiteral("press"));
            QCOMPARE(r.at("onset_mode"), QStringLiteral("wayland"));
            const double spanMs = double(number(r, "response_us") - number(r, "onset_us")) / 1000.0;
            QVERIFY2(qAbs(spanMs - double(number(r, "reaction_ms"))) <= 1.0,
                     qPrintable(QStringLiteral("%1 against %2").arg(spanMs).arg(r.at("reaction_ms"))));
            const qint64 whole = number(r, "response_ms") - number(r, "onset_ms") - number(r, "reaction_ms");
            QVERIFY(whole == 0 || whole == 1);
        }

        // The log's onsets count from the run's start; weston's repaints are
        // CLOCK_MONOTONIC. Some start within the bounds must put every onset
        // within 1 ms of a repaint of weston's.
        const std::vector<qint64> repaints = westonRepaintsUs();
        QVERIFY(!repaints.empty());
        const auto nearRepaint = [&](qint64 us) {
            return std::any_of(repaints.begin(), repaints.end(), [&](qint64 t) { return qAbs(t - us) <= 1000; });
        };
        const qint64 firstOnsetUs = number(rows.first(), "onset_us");
        bool matched = false;
        for (qint64 repaint : repaints) {
            const qint64 start = repaint - firstOnsetUs;
            if (start < startedAfterUs - 1000 || start > startedBeforeUs + 1000)
                continue;
            matched = std::all_of(rows.begin(), rows.end(),
                                  [&](const auto& r) { return nearRepaint(start + number(r, "onset_us")); });
            if (matched)
                break;
        }
        QVERIFY2(matched, "the onsets in the log are not weston's repaints");
    }
};
FLICKMARROW_TEST(TestWaylandRun)

#include "test_waylandrun.moc"
