// Tests of the video extension list and of telling a video file by its name.
#include "app/mainform.h"
#include "media/testmedia.h"
#include "media/videofiles.h"
#include "support/testmain.h"

#include <set>

// Checks the program's list of video extensions and the rule that decides from a name alone
// whether a file is a video. One test walks the list, holding its order, size and ends, and passes
// each entry back through TMainForm::IsVideoFile, so that the list and the rule can't drift apart.
// The other is data driven: isVideoFile_data() fills a table of names and expected answers, and Qt
// Test runs isVideoFile() once per row. The paths are plain strings, and no file is created for
// them.
class TestVideoFiles : public QObject {
    Q_OBJECT
private slots:
    // A skip in init() rather than initTestCase(): the latter would leave the
    // test classes after this one in the binary unrun.
    void init()
    {
        if (testmedia::screenChecksOnly())
            QSKIP("on-screen checks only");
    }

    void listIsSortedAndDistinct()
    {
        const auto list = videoExtensions();
        // The count is exact, so adding or dropping an extension means changing it here too, and
        // perhaps the first and last entries below.
        QCOMPARE(list.size(), size_t(379));
        // A strict comparison of neighbours rejects repeats as well as wrong order; the message
        // shows the later entry of the failing pair.
        for (size_t i = 1; i < list.size(); ++i)
            QVERIFY2(list[i - 1] < list[i], qPrintable(QString::fromLatin1(list[i].data(), qsizetype(list[i].size()))));
        QCOMPARE(std::set<std::string_view>(list.begin(), list.end()).size(), list.size());
        QCOMPARE(list.front(), std::string_view("264"));
        QCOMPARE(list.back(), std::string_view("zmv"));
        for (const auto ext : list) {
            // 13 is the length of imovieproject, which the table below uses as its longest entry.
            QVERIFY(ext.size() >= 2 && ext.size() <= 13);
            // Every entry is found through the program's own rule.
            QVERIFY(TMainForm::IsVideoFile(QStringLiteral("/media/clip.") + QString::fromLatin1(ext.data(), qsizetype(ext.size()))));
        }
    }

    void isVideoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::newRow("upper case") << "/home/op/run.AVI" << true;
        QTest::newRow("mixed case") << "/home/op/run.Mp4" << true;
        QTest::newRow("trailing blanks") << "/home/op/run.avi  " << true;
        QTest::newRow("trailing tab") << "run.webm\t" << true;
        QTest::newRow("no dot") << "/home/op/run" << false;
        QTest::newRow("dot in a directory") << "/home/op/my.videos/run" << false;
        QTest::newRow("dot in a backslash directory") << "C:\\my.videos\\run" << false;
        // The colon counts as a separator here, so the name is run and the dot before it must not
        // matter.
        QTest::newRow("drive colon after the dot") << "x.avi:run" << false;
        QTest::newRow("trailing dot") << "/home/op/run.avi." << false;
        QTest::newRow("only the extension") << ".avi" << true;
        QTest::newRow("dv-avi") << "a.dv-avi" << true;
        QTest::newRow("dvr-ms") << "a.DVR-MS" << true;
        QTest::newRow("dvr") << "a.dvr" << true;
        QTest::newRow("wav") << "/snd/a.wav" << false;
        QTest::newRow("mp3") << "/snd/a.mp3" << false;
        QTest::newRow("mid") << "/snd/a.mid" << false;
        QTest::newRow("wma") << "/snd/a.wma" << false;
        QTest::newRow("dat") << "a.dat" << true;
        QTest::newRow("srt") << "a.srt" << true;
        QTest::newRow("longest") << "a.imovieproject" << true;
        QTest::newRow("longer than any entry") << "a.imovieprojects" << false;
        QTest::newRow("prefix of an entry") << "a.m" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank inside") << "a.a vi" << false;
        // Only ASCII letters fold: a dotless capital I stays what it is.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("a.av\u0130") << false;
        QTest::newRow("non-ASCII name") << QString::fromUtf8("/home/op/fr\u00fchling.mkv") << true;
    }
    void isVideoFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(TMainForm::IsVideoFile(name), video);
    }
};

FLICKMARROW_TEST(TestVideoFiles)
#include "test_videofiles.moc"
