// Tests of finding the subject's screen by its name.
#include "presentation/subjectscreen.h"
#include "support/testmain.h"

#include <QGuiApplication>
#include <QScreen>

class TestSubjectScreen : public QObject {
    Q_OBJECT
private slots:
    // No name, or one no attached screen has, leaves the run on the main
    // window's screen, the latter with the sentence the status line shows.
    // (An attached screen found by its name: test_testrun_screens, on two
    // monitors; the offscreen one has no name.)
    void choose_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("none named") << QString() << QString();
        QTest::newRow("not attached")
            << QStringLiteral("HDMI-2")
            << QStringLiteral("Screen \"HDMI-2\" is not attached; the run is shown on the main window's screen.");
    }
    void choose()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QScreen* main = QGuiApplication::primaryScreen();
        const subjectscreen::Choice choice = subjectscreen::choose(name, main);
        QCOMPARE(choice.screen, main);
        QCOMPARE(choice.message, message);
    }
};
FLICKMARROW_TEST(TestSubjectScreen)

#include "test_subjectscreen.moc"
