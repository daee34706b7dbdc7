// Tests of the list rules: which cells count as numbers and which as valid paths.
#include "imagelist/listrules.h"
#include "support/testmain.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

// Checks two text rules, IsNumber and IsValidPath, each against a table of inputs and expected
// answers. The number rows carry a locale, which is made the default for the length of one call,
// since the decimal separator depends on it. The path rows are built on a temporary folder that
// the test object owns and that initTestCase supplies with one plain file.
class TestListRules : public QObject {
    Q_OBJECT
private slots:
    void isNumber_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        const QString en = QStringLiteral("en_US");
        const QString de = QStringLiteral("de_DE");
        QTest::newRow("empty") << en << "" << false;
        QTest::newRow("header text") << en << "Image" << false;
        QTest::newRow("added mark") << en << "-1" << true;
        QTest::newRow("blanks around") << en << " 12 " << true;
        QTest::newRow("trailing blanks") << en << "7   " << true;
        QTest::newRow("exponent") << en << "1e5" << true;
        QTest::newRow("signed exponent") << en << "+2.5E-3" << true;
        QTest::newRow("two numbers") << en << "1 2" << false;
        QTest::newRow("digit then letter") << en << "3a" << false;
        QTest::newRow("exponent without digits") << en << "3e" << false;
        QTest::newRow("sign alone") << en << "-" << false;
        // No digit is required when a separator is there: "." passes, while "-" alone and "3e" do
        // not.
        QTest::newRow("lone separator") << en << "." << true;
        QTest::newRow("fraction only") << en << ".5" << true;
        QTest::newRow("tab is no blank") << en << "\t5" << false;
        QTest::newRow("full stop under full-stop locale") << en << "0.523" << true;
        // German writes the decimal separator as a comma, so the same text that passes under en_US
        // is refused here.
        QTest::newRow("full stop under comma locale") << de << "0.523" << false;
        QTest::newRow("comma under comma locale") << de << "0,523" << true;
        QTest::newRow("comma under full-stop locale") << en << "0,523" << false;
        QTest::newRow("beyond extended range") << en << "1e5000" << false;
        // The range is wider than that of a double, which ends near 1.8e308: 1e4000 is still a
        // number and 1e5000 no longer is.
        QTest::newRow("within extended range") << en << "1e4000" << true;
        // Too small a value is not an error, unlike one that is too large.
        QTest::newRow("tiny reads as zero") << en << "1e-5000" << true;
        QTest::newRow("non-ascii digits") << en << QString::fromUtf8("\u0661\u0662") << false;
    }
    void isNumber()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        const QLocale old;
        QLocale::setDefault(QLocale(locale));
        const bool result = IsNumber(text);
        // Restored before the comparison, because a failing QCOMPARE returns from the function and
        // would leave the changed locale to later rows.
        QLocale::setDefault(old);
        QCOMPARE(result, expected);
    }

    void isValidPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        const QString existing = dir_.path();
        QTest::newRow("bare file name") << "picture.jpg" << false;
        // Only the folder has to exist; the file itself may be missing.
        QTest::newRow("missing file in existing folder") << existing + "/nothing-here.jpg" << true;
        QTest::newRow("missing folder") << existing + "/no-such-folder/a.jpg" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks around") << "  " + existing + "/a.jpg  " << true;
        QTest::newRow("root folder") << "/a.jpg" << true;
        QTest::newRow("folder is a file") << existing + "/file.txt/a.jpg" << false;
    }
    void isValidPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(IsValidPath(path), expected);
    }

    // Qt Test runs this before the other slots wherever it is declared, so file.txt exists when
    // the "folder is a file" row is checked.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QFile f(dir_.filePath(QStringLiteral("file.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private:
    QTemporaryDir dir_;
};

FLICKMARROW_TEST(TestListRules)
#include "test_listrules.moc"
