// Tests of the run order: seeded shuffles, random-order runs, participant codes.
#include "runfixture.h"
#include "settings/optionsform.h"
#include "support/scripteddialogs.h"
#include "support/testmain.h"
#include "support/usersettings.h"
#include "testrun/participant.h"
#include "testrun/participantform.h"
#include "testrun/reactiontime.h"
#include "testrun/runahead.h"
#include "testrun/runorder.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

namespace {

// FLICKMARROW_ORDER_SEED set while it lives.
class ScopedSeed {
public:
    explicit ScopedSeed(const QByteArray& seed) { qputenv(runorder::kSeedVariable, seed); }
    ~ScopedSeed() { qunsetenv(runorder::kSeedVariable); }
    ScopedSeed(const ScopedSeed&) = delete;
    ScopedSeed& operator=(const ScopedSeed&) = delete;
};

QStringList logFiles(const RunFixture& run)
{
    return QDir(run.app.path(QStringLiteral("results"))).entryList({QStringLiteral("*.csv")}, QDir::Files);
}

// Records 1..n, each with a picture of its own colour.
QList<QColor> colouredRecords(const RunFixture& run, int n)
{
    QList<QColor> colours;
    QStringList files;
    for (int i = 1; i <= n; ++i) {
        colours << QColor::fromHsv(i * 360 / (n + 1), 255, 255);
        files << run.picture(QStringLiteral("p%1.bmp").arg(i), colours.last());
    }
    run.records(files);
    return colours;
}

// Presses through a run until its window closes, noting the row on screen
// at each press; press k comes 1000 + 10k ms after the picture appeared.
QList<int> pressThrough(RunFixture& run, TRunForm& f, QTime& now, int limit = 100)
{
    QList<int> rows;
    while (f.isVisible() && rows.size() < limit) {
        if (!QTest::qWaitFor([&] { return !f.clockAwaitsPaint(); }))
            break;
        rows << run.grid().selection().top;
        now = now.addMSecs(1000 + 10 * (rows.size() - 1));
        run.clock->set({now});
        run.press();
    }
    return rows;
}

} // namespace

// The permutation rule, without a window.
class TestRunOrder : public QObject {
    Q_OBJECT
private slots:
    // The order a seed gives is fixed for good: a seed written into a log
    // must give its order again in any later build. The expected orders come
    // from an implementation of the same rule apart from this program (the
    // engine's published recurrence, its raw draws, rejection below 2^64 mod
    // bound, Fisher-Yates from the top).
    void seedGivesTheSameOrderEverywhere()
    {
        QCOMPARE(runorder::permutation(10, 42), (std::vector<int>{1, 7, 9, 0, 3, 8, 4, 2, 5, 6}));
        QCOMPARE(runorder::permutation(7, runorder::kMaxSeed), (std::vector<int>{6, 2, 5, 0, 3, 4, 1}));
        QCOMPARE(runorder::permutation(10, 42), runorder::permutation(10, 42));
        QVERIFY(runorder::permutation(10, 42) != runorder::permutation(10, 43));
        QCOMPARE(runorder::permutation(0, 42), std::vector<int>{});
        QCOMPARE(runorder::permutation(1, 42), std::vector<int>{0});
        QVERIFY(runorder::freshSeed() <= runorder::kMaxSeed);
    }

    // Every element lands in every place equally often, and every one of the
    // 120 orders of five comes up equally often, over 60,000 seeds (one
    // shuffle each, as runs use them). The limits are the chi-square values
    // that a fair shuffle exceeds once in a million (16 and 119 degrees of
    // freedom); a shuffle that draws from all places at every step, or any
    // modulo bias, goes far beyond them.
    void uniform()
    {
        constexpr int n = 5;
        constexpr int shuffles = 60'000;
        std::array<std::array<int, n>, n> placed{};
        std::map<std::vector<int>, int> orders;
        for (std::uint64_t seed = 0; seed < shuffles; ++seed) {
            const std::vector<int> order = runorder::permutation(n, seed);
            for (int place = 0; place < n; ++place)
                ++placed[std::size_t(order[std::size_t(place)])][std::size_t(place)];
            ++orders[order];
        }
        double placeChi = 0;
        const double perCell = double(shuffles) / n;
        for (const auto& row : placed)
            for (int count : row)
                placeChi += (count - perCell) * (count - perCell) / perCell;
        QVERIFY2(placeChi < 58.32, qPrintable(QString::number(placeChi)));

        QCOMPARE(int(orders.size()), 120);
        double orderChi = 0;
        const double perOrder = shuffles / 120.0;
        for (const auto& [order, count] : orders)
            orderChi += (count - perOrder) * (count - perOrder) / perOrder;
        QVERIFY2(orderChi < 207.2, qPrintable(QString::number(orderChi)));
    }

    void seedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seed"); // -1: no seed
        QTest::newRow("number") << "42" << qint64(42);
        QTest::newRow("spaces around") << " 7\t" << qint64(7);
        QTest::newRow("largest") << "9007199254740991" << qint64(9007199254740991);
        QTest::newRow("one too large") << "9007199254740992" << qint64(-1);
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << qint64(-1);
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("plus") << "+1" << qint64(-1);
        QTest::newRow("exponent") << "1e3" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("word") << "seed" << qint64(-1);
    }
    void seedText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seed);
        const std::optional<std::uint64_t> parsed = runorder::parseSeed(text);
        QCOMPARE(parsed.has_value(), seed >= 0);
        if (parsed)
            QCOMPARE(qint64(*parsed), seed);
    }

    // The variable as a shell leaves it: unset, cleared (`VAR=`) or blank
    // gives a fresh seed; a number is taken; anything else is no seed.
    void seedVariable_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: unset
        QTest::addColumn<qint64>("seed");      // -1: fresh, -2: no seed
        QTest::newRow("unset") << QByteArray() << qint64(-1);
        QTest::newRow("cleared") << QByteArray("") << qint64(-1);
        QTest::newRow("blank") << QByteArray(" \t") << qint64(-1);
        QTest::newRow("number") << QByteArray("42") << qint64(42);
        QTest::newRow("no number") << QByteArray("12ab") << qint64(-2);
    }
    void seedVariable()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, seed);
        qunsetenv(runorder::kSeedVariable);
        std::optional<ScopedSeed> set;
        if (!value.isNull())
            set.emplace(value);
        QCOMPARE(qEnvironmentVariableIsSet(runorder::kSeedVariable), !value.isNull());
        const std::optional<std::uint64_t> given = runorder::runSeed();
        QCOMPARE(given.has_value(), seed != -2);
        if (seed >= 0)
            QCOMPARE(qint64(*given), seed);
        if (seed == -1) // fresh: two runs get different orders
            QVERIFY(*given != *runorder::runSeed() || *given != *runorder::runSeed());
    }

    // A random order over rows 3..8: each row once, positions the inverse of
    // the walk, the media count the position; Restart keeps the order. Table
    // order from row 3 counts positions from there and starts again at row 1.
    void walksTheRows()
    {
        RunOrder order = RunOrder::shuffled(3, 8, 42);
        QVERIFY(order.isRandom());
        QCOMPARE(order.seed(), std::optional<std::uint64_t>(42));
        QList<int> walked;
        for (int row = order.firstRow(); row != -1 && walked.size() < 10; row = order.nextRow(row)) {
            walked << row;
            QCOMPARE(order.position(row), walked.size());
            QCOMPARE(order.mediaCount(row), walked.size());
        }
        QList<int> sorted = walked;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, (QList<int>{3, 4, 5, 6, 7, 8}));
        QVERIFY(walked != sorted);
        QCOMPARE(order.position(2), 0);
        QCOMPARE(order.position(9), 0);
        order.restart();
        QCOMPARE(order.firstRow(), walked.first());

        RunOrder table = RunOrder::tableOrder(3);
        QVERIFY(!table.isRandom());
        QCOMPARE(table.firstRow(), 3);
        QCOMPARE(table.nextRow(5), 6);
        QCOMPARE(table.position(5), 3);
        QCOMPARE(table.mediaCount(5), 5);
        table.restart();
        QCOMPARE(table.firstRow(), 1);
        QCOMPARE(table.position(5), 5);
    }
};

// Runs in random order and with a participant code, through the real windows.
class TestRandomOrderRun : public QObject {
    Q_OBJECT
private slots:
    // A run from record 2 to the end with a fixed seed: each record once, in
    // an order other than the table's; each time in the row whose picture
    // was on screen; the log tells position and seed; the same seed gives
    // the same order again.
    void everyRecordOnceTimesInTheirRows()
    {
        const ScopedSeed seed("2026");
        RunFixture run;
        run.app.attachRunLog();
        const QList<QColor> colours = colouredRecords(run, 7);
        run.app.main().ListFileName = run.app.path(QStringLiteral("demo.csv"));
        run.app.main().RandomOrder1->setChecked(true);

        QList<QList<int>> orders;
        for (int pass = 0; pass < 2; ++pass) {
            run.grid().selectRow(2);
            QTime now(12, 0);
            run.clock->set({now});
            QList<int> rows;
            QList<bool> rightPicture;
            run.onRun([&](TRunForm& f) {
                while (f.isVisible() && rows.size() < 10) {
                    QTRY_VERIFY(!f.clockAwaitsPaint());
                    rightPicture << nearColor(run.shownColor(), colours[run.grid().selection().top - 1]);
                    rows << run.grid().selection().top;
                    now = now.addMSecs(1000 + 10 * (rows.size() - 1));
                    run.clock->set({now});
                    run.press();
                }
            });
            run.app.main().RunTest();
            QVERIFY(!run.leftOpen);
            QVERIFY(!rightPicture.contains(false));
            QList<int> sorted = rows;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, (QList<int>{2, 3, 4, 5, 6, 7}));
            QVERIFY(rows != sorted);
            // Each row holds the time of its own picture (the published text
            // may read a millisecond short).
            for (qsizetype k = 0; k < rows.size(); ++k) {
                const qint64 ms = reactiontime::textToMs(run.grid().cell(3, rows[k])).value_or(-1);
                QVERIFY2(std::abs(ms - (1000 + 10 * k)) <= 1, qPrintable(QString::number(ms)));
            }
            QCOMPARE(run.grid().cell(3, 1), QString());
            QVERIFY(run.app.main().statusText().endsWith(QStringLiteral(" Order seed 2026.")));
            orders << rows;

            const QStringList files = logFiles(run);
            QCOMPARE(files.size(), pass + 1);
            const QList<LogRow> lines = logRows(run.app.path("results/" + files.last()));
            QCOMPARE(lines.size(), rows.size());
            for (qsizetype k = 0; k < lines.size(); ++k) {
                auto line = lines[k];
                QCOMPARE(line["record"], QString::number(rows[k]));
                QCOMPARE(line["position"], QString::number(k + 1));
                QCOMPARE(line["order_seed"], QStringLiteral("2026"));
                QCOMPARE(line["reaction_text"], run.grid().cell(3, rows[k]));
                QCOMPARE(line["participant"], QString());
            }
        }
        QCOMPARE(orders[1], orders[0]);
    }

    // Restart goes back to the first position of the same order; the visit
    // it cut short gets no time and the run goes on through every record.
    void restartBeginsTheOrderAgain()
    {
        const ScopedSeed seed("11");
        RunFixture run;
        run.app.attachRunLog();
        colouredRecords(run, 5);
        run.app.main().RandomOrder1->setChecked(true);
        run.grid().selectRow(1);
        QTime now(12, 0);
        run.clock->set({now});
        QList<int> before;
        QList<int> after;
        run.onRun([&](TRunForm& f) {
            before = pressThrough(run, f, now, 2);
            QTRY_VERIFY(!f.clockAwaitsPaint());
            before << run.grid().selection().top;
            QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
            after = pressThrough(run, f, now);
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(after.size(), 5);
        QCOMPARE(before, after.mid(0, 3));
        const QList<LogRow> lines = logRows(run.app.path("results/" + logFiles(run).value(0)));
        QStringList positions;
        QStringList responses;
        for (auto line : lines) {
            positions << line["position"];
            responses << line["response"];
        }
        QCOMPARE(positions.join(' '), QStringLiteral("1 2 3 1 2 3 4 5"));
        QCOMPARE(responses.join(' '), QStringLiteral("press press restart press press press press press"));
        QCOMPARE(lines[2].at(QStringLiteral("reaction_ms")), QString());
        for (int row = 1; row <= 5; ++row)
            QVERIFY(!run.grid().cell(3, row).isEmpty());
    }

    // What is decoded ahead is the next picture in the run's order, and a
    // buffer batch holds the next pictures in that order.
    void decodesAheadInTheRunsOrder_data()
    {
        QTest::addColumn<bool>("buffer");
        QTest::newRow("next picture") << false;
        QTest::newRow("buffer batches of 2") << true;
    }
    void decodesAheadInTheRunsOrder()
    {
        QFETCH(bool, buffer);
        const ScopedSeed seed("5");
        RunFixture run;
        colouredRecords(run, 6);
        OptionsForm->bufferCheckBox->setChecked(buffer);
        OptionsForm->bufferSize->setValue(2);
        run.app.main().RandomOrder1->setChecked(true);
        run.grid().selectRow(1);
        QTime now(12, 0);
        run.clock->set({now});
        QList<QStringList> prepared; // per position: prepared file, or buffered files
        QList<QStringList> staged;   // per position: staged files (buffer on)
        run.onRun([&](TRunForm& f) {
            while (f.isVisible() && prepared.size() < 10) {
                QTRY_VERIFY(!f.clockAwaitsPaint());
                if (buffer) {
                    // The batch on screen is listed once its rest is in.
                    QTRY_VERIFY(f.ahead().stager().restFiles().isEmpty());
                    staged << f.ahead().stager().stagedFiles();
                }
                prepared << (buffer ? f.BufferedFiles : QStringList{f.ahead().preparer().preparedFile()});
                now = now.addMSecs(500);
                run.clock->set({now});
                run.press();
            }
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        const RunOrder& order = run.form().order();
        QStringList files; // in the run's order
        for (int row = order.firstRow(); row != -1; row = order.nextRow(row))
            files << run.grid().cell(2, row);
        QCOMPARE(files.size(), 6);
        QCOMPARE(prepared.size(), 6);
        for (qsizetype k = 0; k < prepared.size(); ++k) {
            if (!buffer) {
                QCOMPARE(prepared[k], QStringList{files.value(k + 1)});
                continue;
            }
            // The batch on screen, and the next one staged in its order as
            // far as the pictures let go leave room for it.
            const qsizetype batch = k / 2 * 2;
            QCOMPARE(prepared[k], files.mid(batch, 2));
            QCOMPARE(staged[k].isEmpty(), batch + 2 >= files.size());
            QCOMPARE(staged[k], files.mid(batch + 2, staged[k].size()));
        }
    }

    // A seed that is no number starts nothing and says why.
    void badSeedStartsNothing()
    {
        const ScopedSeed seed("12ab");
        RunFixture run;
        run.app.attachRunLog();
        colouredRecords(run, 2);
        run.app.main().RandomOrder1->setChecked(true);
        run.grid().selectRow(1);
        run.app.main().RunTest();
        QCOMPARE(run.runs, 0);
        QCOMPARE(run.app.main().statusText(),
                 QStringLiteral("Error: FLICKMARROW_ORDER_SEED must be a whole number from 0 to 9007199254740991!"));
        QVERIFY(logFiles(run).isEmpty());
    }

    // "Ask for a participant code before each run": Cancel starts nothing;
    // OK waits for a code that is not blank; the code goes into the log's
    // lines as typed (quoted by the log's rule) and into its name with the
    // characters a file name cannot hold replaced; the next run offers it.
    void participantCode()
    {
        ScopedUserSettings settings;
        RunFixture run;
        run.app.attachRunLog();
        colouredRecords(run, 1);
        run.app.main().ListFileName = run.app.path(QStringLiteral("demo.csv"));
        QVERIFY(run.app.main().Run1->actions().contains(run.app.main().AskParticipant1));
        run.app.main().AskParticipant1->trigger();
        QVERIFY(participant::storedAsk());

        run.grid().selectRow(1);
        run.app.dialogs.dialogScripts << [](QDialog&) { return int(QDialog::Rejected); };
        const QString before = run.app.main().statusText();
        run.app.main().RunTest();
        QCOMPARE(run.runs, 0);
        QCOMPARE(run.app.dialogs.shown, QStringList{QStringLiteral("Participant Code")});
        QVERIFY(logFiles(run).isEmpty());
        QCOMPARE(run.app.main().statusText(), before);

        const QString code = QStringLiteral("P/1:\"x\", y*");
        bool blankRefused = false;
        run.app.dialogs.dialogScripts << [&](QDialog& dialog) {
            auto& form = static_cast<TParticipantForm&>(dialog);
            QPushButton* ok = form.buttons->button(QDialogButtonBox::Ok);
            form.codeEdit->setText(QStringLiteral("  "));
            blankRefused = !ok->isEnabled();
            form.codeEdit->setText(QStringLiteral(" ") + code);
            ok->click();
            return form.result();
        };
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 1)});
            run.press();
        });
        run.app.main().RunTest();
        QVERIFY(blankRefused);
        QCOMPARE(run.runs, 1);
        QCOMPARE(logFiles(run), QStringList{QStringLiteral("demo_P_1__x_, y__2026-12-16_090000.csv")});
        QFile log(run.app.path("results/" + logFiles(run).value(0)));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QVERIFY(lines.value(1).endsWith(",1,,\"P/1:\"\"x\"\", y*\",no,no,,0,left,,,\r"));

        QString offered;
        run.app.dialogs.dialogScripts << [&](QDialog& dialog) {
            offered = static_cast<TParticipantForm&>(dialog).codeEdit->text();
            return int(QDialog::Rejected);
        };
        run.app.main().RunTest();
        QCOMPARE(offered, code);
        QCOMPARE(run.runs, 1);
    }

    // A code pasted into the box: line breaks, tabs and other control
    // characters become one space each run of them, so the box shows what
    // the log gets; a code over the limit is kept whole, the hint says how
    // long it is and OK waits until it fits.
    void pastedParticipantCodes_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a spreadsheet cell") << QStringLiteral("P07\r\n") << QStringLiteral("P07 ") << QStringLiteral("P07") << true;
        QTest::newRow("two lines") << QStringLiteral("P07\r\nday 2") << QStringLiteral("P07 day 2") << QStringLiteral("P07 day 2") << true;
        QTest::newRow("tab and unicode line break") << QStringLiteral("P07\t\u2028x\u0001y")
                                                    << QStringLiteral("P07 x y") << QStringLiteral("P07 x y") << true;
        QTest::newRow("the longest") << QString(participant::kMaxLength, QLatin1Char('p'))
                                     << QString(participant::kMaxLength, QLatin1Char('p'))
                                     << QString(participant::kMaxLength, QLatin1Char('p')) << true;
        QTest::newRow("200 characters") << QString(200, QLatin1Char('p')) << QString(200, QLatin1Char('p'))
                                        << QString(200, QLatin1Char('p')) << false;
        QTest::newRow("long only before trimming")
            << QStringLiteral("\n") + QString(participant::kMaxLength, QLatin1Char('p')) + QStringLiteral("\n")
            << QStringLiteral(" ") + QString(participant::kMaxLength, QLatin1Char('p')) + QStringLiteral(" ")
            << QString(participant::kMaxLength, QLatin1Char('p')) << true;
    }
    void pastedParticipantCodes()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, code);
        QFETCH(bool, taken);
        TParticipantForm form;
        form.setCode(QStringLiteral("P06"));
        QGuiApplication::clipboard()->setText(pasted);
        form.codeEdit->paste();
        QCOMPARE(form.codeEdit->text(), shown);
        QCOMPARE(form.codeEdit->cursorPosition(), shown.size());
        QCOMPARE(form.code(), code);
        QCOMPARE(form.buttons->button(QDialogButtonBox::Ok)->isEnabled(), taken);
        QVERIFY(form.codeHint->text().contains(QString::number(participant::kMaxLength)));
        QCOMPARE(form.codeHint->text().contains(QStringLiteral("has %1 characters").arg(code.size())), !taken);

        // What the dialog gives is what a run gets.
        ScriptedDialogs dialogs;
        dialogs.dialogScripts << [&](QDialog& dialog) {
            auto& asked = static_cast<TParticipantForm&>(dialog);
            QGuiApplication::clipboard()->setText(pasted);
            asked.codeEdit->selectAll();
            asked.codeEdit->paste();
            asked.accept();
            return int(QDialog::Accepted);
        };
        QCOMPARE(askParticipantCode(dialogs, nullptr, QString()), taken ? std::optional(code) : std::nullopt);
    }
};

FLICKMARROW_TEST(TestRunOrder)
FLICKMARROW_TEST(TestRandomOrderRun)
#include "test_runorder.moc"
