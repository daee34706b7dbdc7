// The next record's picture handed to the presenter ahead of the press, so
// that a method that uploads pictures to the display server has it there
// before the subject presses.
#include "presentation/paintpresenter.h"
#include "presentation/presenter.h"
#include "pictures/pictureloader.h"
#include "presentation/x11presenter.h"
#include "runfixture.h"
#include "settings/optionsform.h"
#include "support/testmain.h"
#include "presentation/pictureview.h"
#include "testrun/runahead.h"
#include "testrun/runclock.h"
#include "testrun/runevents.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>

#include <memory>

using presentation::Method;
using presentation::Onset;

namespace {

// Notes what the presenter is asked: each presentation with the picture the
// area holds then, and each picture prepared with whether the current
// picture's onset was still outstanding. Reports come when the test says.
class AheadPresenter : public presentation::Presenter {
public:
    Method method() const override { return Method::Present; }
    void present(quint64 id) override
    {
        ids << id;
        presentedKeys << RunForm->Image1->picture().cacheKey();
    }
    void prepare(const QImage& picture) override
    {
        prepared << picture.cacheKey();
        preparedEarly = preparedEarly || RunForm->clockAwaitsPaint();
    }
    void report(qint64 monoUs)
    {
        Onset onset;
        onset.method = Method::Present;
        onset.monoUs = monoUs;
        emit presented(ids.last(), onset);
    }
    QList<quint64> ids;
    QList<qint64> presentedKeys;
    QList<qint64> prepared;
    bool preparedEarly = false;
};

// X11 Present, with the pictures it is given to upload ahead replaced as a
// script says: a wrong guess stands for any picture prepared that is not
// the one presented next. Each report is seen by `onReport` before the run
// hears of it (and moves on).
class GuessingPresenter : public presentation::Presenter {
public:
    GuessingPresenter(std::unique_ptr<presentation::X11Presenter> real, std::function<bool(int)> wrongGuess,
                      std::function<void(quint64, const Onset&)> onReport)
        : real_(std::move(real)), wrongGuess_(std::move(wrongGuess))
    {
        connect(real_.get(), &Presenter::presented, this, [this, onReport](quint64 id, const Onset& onset) {
            onReport(id, onset);
            emit presented(id, onset);
        });
        connect(real_.get(), &Presenter::notPresented, this, &Presenter::notPresented);
    }
    Method method() const override { return real_->method(); }
    void present(quint64 id) override
    {
        (real_->preparedKey() == RunForm->Image1->picture().cacheKey() ? usedAhead : composedAtPress)++;
        real_->present(id);
    }
    void prepare(const QImage& picture) override
    {
        // The same picture offered again has been dealt with.
        if (picture.cacheKey() == lastOffer_)
            return;
        lastOffer_ = picture.cacheKey();
        QImage given = picture;
        if (wrongGuess_(uploadedAhead + 1)) {
            // Another picture of the same size: uploaded, never presented.
            given = QImage(picture.size(), picture.format());
            given.fill(Qt::magenta);
        }
        real_->prepare(given);
        // A picture not fitted to the area yet (decoded before the window
        // had its size) is not uploaded.
        if (real_->preparedKey() == given.cacheKey())
            ++uploadedAhead;
    }
    int usedAhead = 0;
    int composedAtPress = 0;
    int uploadedAhead = 0;

private:
    std::unique_ptr<presentation::X11Presenter> real_;
    std::function<bool(int)> wrongGuess_;
    qint64 lastOffer_ = 0;
};

// The next record's picture is ready, fitted to the picture area.
bool nextFits(const TRunForm& f)
{
    const QImage next = f.ahead().nextPicture();
    return !next.isNull() && fitRect(next.size(), f.Image1->size()).size() == next.size();
}

class OnsetRecorder : public runevents::Listener {
public:
    void runStarted(const QDateTime&, const QString&) override {}
    void visitEnded(const runevents::Visit& v) override { visits << v; }
    void runEnded() override {}
    QList<runevents::Visit> visits;
};

} // namespace

class TestUploadAhead : public QObject {
    Q_OBJECT
private slots:
    // Buffer off, the next record's picture comes from the decode ahead;
    // buffer on (two a batch), record 2 is held in the buffer and record 3
    // is the first of the batch staged for the miss. Either way the picture
    // prepared is the very picture presented at the next press, and it is
    // handed over only once the current picture's onset has been reported.
    void nextPicturePreparedAfterTheOnset_data()
    {
        QTest::addColumn<bool>("buffer");
        QTest::newRow("decoded ahead") << false;
        QTest::newRow("buffer hit, then staged miss") << true;
    }
    void nextPicturePreparedAfterTheOnset()
    {
        QFETCH(bool, buffer);
        RunFixture run;
        run.records({run.picture("a.bmp", Qt::red), run.picture("b.bmp", Qt::green), run.picture("c.bmp", Qt::blue)});
        OptionsForm->bufferCheckBox->setChecked(buffer);
        OptionsForm->bufferSize->setValue(2);
        auto owned = std::make_unique<AheadPresenter>();
        AheadPresenter* presenter = owned.get();
        run.form().setPresenter(std::move(owned));
        run.onRun([&](TRunForm& f) {
            for (int record = 1; record <= 3; ++record) {
                QTRY_COMPARE(presenter->ids.size(), record);
                if (record > 1)
                    QCOMPARE(presenter->presentedKeys.last(), presenter->prepared.last());
                // The next picture is ready at the area's size, but its turn
                // comes after this onset.
                if (record < 3)
                    QTRY_VERIFY(nextFits(f));
                QCoreApplication::processEvents();
                const qsizetype before = presenter->prepared.size();
                presenter->report(run.clock->monotonicMs() * 1000);
                if (record < 3)
                    QTRY_COMPARE(presenter->prepared.value(before), f.ahead().nextPicture().cacheKey());
                run.press();
            }
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QVERIFY(!presenter->preparedEarly);
        QVERIFY(presenter->presentedKeys[0] != presenter->presentedKeys[1]);
    }
};
FLICKMARROW_TEST(TestUploadAhead)

// The same on a real X server through X11 Present: whatever was uploaded
// ahead, the picture on screen when each onset is reported is the current
// record's, and each visit's onset is the one the server reported.
class TestUploadAheadOnX11 : public QObject {
    Q_OBJECT
private slots:
    void rightPictureWhateverWasPrepared()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X server");
        // The window's own presenter paints, so that the one set below is
        // the only one driving the picture area.
        qputenv("FLICKMARROW_ONSET", "paint");
        RunFixture run;
        qunsetenv("FLICKMARROW_ONSET");
        run.form().setClock(std::make_unique<SteadyRunClock>());
        run.clock = nullptr;
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::darkGreen};
        QStringList files;
        for (int i = 0; i < colours.size(); ++i)
            files << run.picture(QStringLiteral("p%1.bmp").arg(i + 1), colours[i], {640, 480});
        run.records(files);

        QList<Onset> reported;
        QList<QColor> onScreen;
        QList<QColor> expected;
        // Every third picture offered is guessed wrong.
        const auto wrong = [](int offer) { return offer % 3 == 2; };
        const auto check = [&](quint64, const Onset& onset) {
            reported << onset;
            PictureView* view = RunForm->Image1;
            const QPoint centre = view->rect().center();
            const QImage shot = view->screen()->grabWindow(view->winId(), centre.x(), centre.y(), 1, 1).toImage();
            onScreen << (shot.isNull() ? QColor() : shot.pixelColor(0, 0));
            expected << colours.value(run.grid().selection().top - 1);
        };
        auto x11 = presentation::X11Presenter::create(RunForm->Image1);
        QVERIFY(x11);
        auto owned = std::make_unique<GuessingPresenter>(std::move(x11), wrong, check);
        GuessingPresenter* presenter = owned.get();
        run.form().setPresenter(std::move(owned));
        OnsetRecorder recorder;
        run.form().setRunListener(&recorder);

        const auto pressNow = [&] {
            run.queuePress(quint64(presentation::monotonicUs() / 1000));
            QCoreApplication::sendPostedEvents();
        };
        run.onRun([&](TRunForm& f) {
            // Records 1 to 4; Restart with record 5 uploaded ahead; then all six.
            for (int n = 1; n <= 4; ++n) {
                QTRY_COMPARE_WITH_TIMEOUT(reported.size(), n, 3000);
                QTRY_COMPARE(presenter->uploadedAhead, n);
                if (n < 4)
                    pressNow();
            }
            f.RestartTest();
            for (int n = 5; n <= 10; ++n) {
                QTRY_COMPARE_WITH_TIMEOUT(reported.size(), n, 3000);
                if (n < 10)
                    QTRY_COMPARE(presenter->uploadedAhead, n);
                pressNow();
            }
            QTRY_VERIFY(!f.isVisible());
        });
        run.app.main().RunTest();
        run.form().setRunListener(nullptr);
        QVERIFY(!run.leftOpen);

        QCOMPARE(reported.size(), 10);
        for (qsizetype i = 0; i < onScreen.size(); ++i)
            QVERIFY2(onScreen[i] == expected[i],
                     qPrintable(QStringLiteral("report %1: %2 on screen, %3 expected")
                                    .arg(i + 1)
                                    .arg(onScreen[i].name(), expected[i].name())));
        // Uploaded ahead where the guess was right; composed at the press
        // after a wrong guess, after Restart and for the first picture.
        QVERIFY2(presenter->usedAhead >= 5, qPrintable(QString::number(presenter->usedAhead)));
        QVERIFY2(presenter->composedAtPress >= 3, qPrintable(QString::number(presenter->composedAtPress)));
        QCOMPARE(presenter->usedAhead + presenter->composedAtPress, 10);

        // Records 1-4 (4 ended by Restart), then 1-6: each onset as reported.
        QCOMPARE(recorder.visits.size(), 10);
        for (qsizetype i = 0; i < recorder.visits.size(); ++i) {
            const runevents::Visit& v = recorder.visits[i];
            QCOMPARE(v.record, QString::number(i < 4 ? i + 1 : i - 3));
            QVERIFY(v.shown);
            QVERIFY(v.onset);
            QCOMPARE(v.onset->method, Method::Present);
            QCOMPARE(v.onset->monoUs, reported[i].monoUs);
            if (i > 0)
                QCOMPARE(*v.onsetUs - *recorder.visits[0].onsetUs, reported[i].monoUs - reported[0].monoUs);
        }
    }
};
FLICKMARROW_TEST(TestUploadAheadOnX11)

#include "test_uploadahead.moc"
