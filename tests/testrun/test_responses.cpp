// Tests of what counts as a response in the real run window (buttons, keys, touch) and whether it was correct.
#include "presentation/pictureview.h"
#include "runfixture.h"
#include "settings/optionsform.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QPointingDevice>
#include <QWindow>

#include <map>

namespace {

// "left,keys" as protocol::Response bits.
unsigned responseBits(const QString& text)
{
    const std::map<QString, unsigned> bits{{"left", protocol::LeftButton},
                                           {"buttons", protocol::AnyButton},
                                           {"keys", protocol::Keys},
                                           {"touch", protocol::Touch}};
    unsigned result = 0;
    for (const QString& name : text.split(',', Qt::SkipEmptyParts))
        result |= bits.at(name);
    return result;
}

// The run's protocol as the settings source gives it: responses, keys
// ("F J") and correct responses ("a=F b=left").
RunProtocol protocolOf(const QString& responses, const QString& keys, const QString& correct)
{
    RunProtocol p;
    p.responses = responseBits(responses);
    p.keys = keys.split(' ', Qt::SkipEmptyParts);
    for (const QString& pair : correct.split(' ', Qt::SkipEmptyParts))
        p.correct << qMakePair(pair.section('=', 0, 0), pair.section('=', 1));
    return p;
}

// The run reads this protocol from its settings source, as it reads the
// options dialog's boxes.
void useProtocol(const RunFixture& run, const RunProtocol& protocol)
{
    run.form().session().setSettingsSource([protocol] {
        RunSettings settings = OptionsForm->runSettings();
        settings.protocol = protocol;
        return settings;
    });
}

// The lines of the run's one log, each cell by its column's name.
QList<LogRow> logLines(const RunFixture& run)
{
    return logRows(onlyLog(run.app.path(QStringLiteral("results"))));
}

// "response response_key correct" of each line, "-" for an empty cell.
QStringList responsesLogged(const RunFixture& run)
{
    const auto cell = [](const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    QStringList out;
    for (auto line : logLines(run))
        out << QStringLiteral("%1 %2 %3").arg(line["response"], cell(line["response_key"]), cell(line["correct"]));
    return out;
}

Qt::MouseButton buttonOf(const QString& name)
{
    const std::map<QString, Qt::MouseButton> buttons{
        {"left", Qt::LeftButton}, {"right", Qt::RightButton}, {"middle", Qt::MiddleButton}, {"button4", Qt::ExtraButton1}, {"button5", Qt::ExtraButton2}};
    return buttons.at(name);
}

// A key by QKeySequence's text ("F", "Space", "Ctrl+R"), or a modifier alone.
QKeyCombination keyOf(const QString& text)
{
    const std::map<QString, Qt::Key> alone{{"Shift", Qt::Key_Shift}, {"Ctrl", Qt::Key_Control}, {"Alt", Qt::Key_Alt}};
    if (alone.count(text))
        return QKeyCombination(alone.at(text));
    return QKeySequence::fromString(text, QKeySequence::PortableText)[0];
}

// A key event as the window system sends it to `target`.
void sendKey(QWidget* target, QEvent::Type type, const QString& text, bool autoRepeat, quint64 stamp = 0)
{
    const QKeyCombination key = keyOf(text);
    QKeyEvent event(type, key.key(), key.keyboardModifiers(), text.size() == 1 ? text.toLower() : QString(),
                    autoRepeat);
    event.setTimestamp(stamp);
    QApplication::sendEvent(target, &event);
}

QPointingDevice* touchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

} // namespace

// Responses in a whole run through the real window: the protocol from the
// run's settings source, mouse, key and touch events on the window, and
// the run log's response, response_key and correct.
class TestResponses : public QObject {
    Q_OBJECT
private slots:
    // Four records labelled a, b, c, d. Steps, each once the picture is on
    // screen:
    //   click B          button B goes down on the picture (and up)
    //   windowclick B    the same through the window, as the window system
    //                    delivers it (the pop-up menu's request follows)
    //   key K            key K (QKeySequence's text: "F", "Space", "Ctrl+R")
    //                    pressed and released, shortcuts first
    //   keyonpicture K   the same sent to the picture area, not the window
    //   down K / up K    key K goes down (or up) alone
    //   repeat K         an auto-repeated press of K
    //   touch            a finger on the picture and off it again
    //   systemtouch      the same from a system that makes a mouse press of
    //                    it too (the press from the touch screen)
    // A run still open after the steps is ended (Ctrl+E): the line "end".
    void responsesAndCorrectness_data()
    {
        QTest::addColumn<QString>("responses");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("logged"); // response, response_key, correct

        QTest::newRow("left, as always: other buttons and keys are nothing")
            << "left"
            << ""
            << "" << QStringList{"click right", "click middle", "key F", "key Space", "click left"}
            << QStringList{"press left -", "end - -"};
        QTest::newRow("buttons: each by its name, the right one a response through the window")
            << "buttons"
            << ""
            << "a=right b=right"
            << QStringList{"windowclick right", "click left", "click middle", "click button4"}
            << QStringList{"press right yes", "press left no", "press middle -", "press button4 -"};
        QTest::newRow("keys, any: named as QKeySequence names them; a mouse click is nothing")
            << "keys"
            << ""
            << "" << QStringList{"click left", "key F", "key Space", "key 1"}
            << QStringList{"press F -", "press Space -", "press 1 -", "end - -"};
        QTest::newRow("keys listed: the others are nothing, Shift is no part of the name")
            << "keys"
            << "F J"
            << "" << QStringList{"key K", "key Space", "key F", "key Shift+J", "key Left"}
            << QStringList{"press F -", "press J -", "end - -"};
        QTest::newRow("a modifier alone, or a key with Ctrl or Alt, is nothing")
            << "keys"
            << ""
            << ""
            << QStringList{"key Shift", "key Ctrl", "key Alt", "key Ctrl+J", "key Alt+J", "key J"}
            << QStringList{"press J -", "end - -"};
        QTest::newRow("the window's own keys keep their roles and never count")
            << "keys"
            << ""
            << ""
            << QStringList{"key Esc", "key Ctrl+F", "key Esc", "key Ctrl+F", "key Ctrl+F", "key Ctrl+R", "key F",
                           "key Ctrl+E"}
            << QStringList{"restart - -", "press F -", "end - -"};
        QTest::newRow("a key held down is one response, however long it repeats")
            << "keys"
            << ""
            << "" << QStringList{"down F", "repeat F", "repeat F", "up F", "key J"}
            << QStringList{"press F -", "press J -", "end - -"};
        QTest::newRow("a key pressed on the picture area reaches the window")
            << "keys"
            << "F"
            << "" << QStringList{"keyonpicture J", "keyonpicture F"}
            << QStringList{"press F -", "end - -"};
        QTest::newRow("touch: one touch, one response; a click is nothing")
            << "touch"
            << ""
            << "b=touch" << QStringList{"click left", "touch", "touch"}
            << QStringList{"press touch -", "press touch yes", "end - -"};
        QTest::newRow("touch and left: a touch is a touch, not a left press too")
            << "left,touch"
            << ""
            << "" << QStringList{"touch", "systemtouch", "click left"}
            << QStringList{"press touch -", "press touch -", "press left -", "end - -"};
        QTest::newRow("left without touch: a touch is the system's left press, as always")
            << "left"
            << ""
            << "" << QStringList{"touch"} << QStringList{"press left -", "end - -"};
        QTest::newRow("keys without touch: a touch is nothing")
            << "keys"
            << ""
            << "" << QStringList{"touch", "key F"} << QStringList{"press F -", "end - -"};
        QTest::newRow("correct: yes, no, case aside, none for the label")
            << "keys"
            << "F J"
            << "a=F b=J c=f" << QStringList{"key F", "key F", "key F", "key J"}
            << QStringList{"press F yes", "press F no", "press F yes", "press J -"};
        QTest::newRow("correct: empty when the visit ends otherwise")
            << "keys,left"
            << ""
            << "a=F b=left c=J" << QStringList{"key F", "click left", "key Ctrl+R"}
            << QStringList{"press F yes", "press left yes", "restart - -", "end - -"};
        QTest::newRow("correct: the arrow key Left is not the left button")
            << "keys,left"
            << ""
            << "a=left b=Left" << QStringList{"key Left", "click left"}
            << QStringList{"press Left no", "press left no", "end - -"};
    }
    void responsesAndCorrectness()
    {
        QFETCH(QString, responses);
        QFETCH(QString, keys);
        QFETCH(QString, correct);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, logged);

        RunFixture run;
        run.app.attachRunLog();
        const QString file = run.picture("a.bmp", Qt::red);
        run.app.setRecords({{"a", file}, {"b", file}, {"c", file}, {"d", file}});
        useProtocol(run, protocolOf(responses, keys, correct));
        run.grid().selectRow(1);
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            for (const QString& step : steps) {
                if (!f.isVisible())
                    break;
                QTRY_VERIFY(!f.clockAwaitsPaint());
                const QString what = step.section(' ', 0, 0);
                const QString arg = step.section(' ', 1);
                const QPoint centre = f.Image1->mapTo(&f, f.Image1->rect().center());
                if (what == "click") {
                    run.pressOn(f.Image1, QEvent::MouseButtonPress, buttonOf(arg));
                    run.pressOn(f.Image1, QEvent::MouseButtonRelease, buttonOf(arg));
                } else if (what == "windowclick") {
                    QTest::mouseClick(f.windowHandle(), buttonOf(arg), {}, centre);
                } else if (what == "key") {
                    QTest::keyClick(&f, keyOf(arg).key(), keyOf(arg).keyboardModifiers());
                } else if (what == "keyonpicture") {
                    QTest::keyClick(f.Image1, keyOf(arg).key(), keyOf(arg).keyboardModifiers());
                } else if (what == "down" || what == "up") {
                    sendKey(&f, what == "down" ? QEvent::KeyPress : QEvent::KeyRelease, arg, false);
                } else if (what == "repeat") {
                    sendKey(&f, QEvent::KeyPress, arg, true);
                } else if (what == "touch" || what == "systemtouch") {
                    QTest::touchEvent(f.windowHandle(), touchScreen()).press(0, centre, f.windowHandle());
                    if (what == "systemtouch") {
                        const QPointF local = f.Image1->rect().center();
                        QMouseEvent press(QEvent::MouseButtonPress, local, f.Image1->mapToGlobal(local),
                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, touchScreen());
                        QApplication::sendEvent(f.Image1, &press);
                    }
                    QTest::touchEvent(f.windowHandle(), touchScreen()).release(0, centre, f.windowHandle());
                } else {
                    QFAIL(qPrintable("unknown step " + step));
                }
                // Never the pop-up menu where the right button is a response.
                QVERIFY(!f.RunPopupMenu->isVisible());
            }
            if (f.isVisible()) {
                QTRY_VERIFY(!f.clockAwaitsPaint());
                QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
            }
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        QCOMPARE(responsesLogged(run), logged);
    }

    // A key and a button count from when they were made, by their events'
    // own stamps, not from when they were handled.
    void timedByTheirStamps()
    {
        RunFixture run;
        run.app.attachRunLog();
        const QString file = run.picture("a.bmp", Qt::red);
        run.records({file, file, file});
        useProtocol(run, protocolOf("buttons,keys", "", ""));
        run.grid().selectRow(1);
        run.clock->set({QTime(12, 0)});
        run.onRun([&](TRunForm& f) {
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 1)});
            sendKey(&f, QEvent::KeyPress, "F", false, run.clock->stampAt(QTime(12, 0, 0, 700)));
            QTRY_VERIFY(!f.clockAwaitsPaint());
            run.clock->set({QTime(12, 0, 3)});
            const QPointF local = f.Image1->rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, local, f.Image1->mapToGlobal(local), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            press.setTimestamp(run.clock->stampAt(QTime(12, 0, 1, 250)));
            QApplication::sendEvent(f.Image1, &press);
            QTRY_VERIFY(!f.clockAwaitsPaint());
            QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
        });
        run.app.main().RunTest();
        QVERIFY(!run.leftOpen);
        const QList<LogRow> lines = logLines(run);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].at("response_key"), QStringLiteral("F"));
        QCOMPARE(lines[0].at("reaction_ms"), QStringLiteral("700"));
        QCOMPARE(lines[1].at("response_key"), QStringLiteral("right"));
        QCOMPARE(lines[1].at("reaction_ms"), QStringLiteral("250"));
        QCOMPARE(run.grid().cell(3, 1), QStringLiteral("0.700"));
        QCOMPARE(run.grid().cell(3, 2), QStringLiteral("0.250"));
    }
};
FLICKMARROW_TEST(TestResponses)

#include "test_responses.moc"
