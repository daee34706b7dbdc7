#include "imagelist/listfile.h"
#include "support/testmain.h"

namespace {

const QChar kSemicolon = QLatin1Char(';');
const QChar kDoubleQuote = QLatin1Char('"');
const QChar kPoint = QLatin1Char('.');

std::vector<GridRow> readDefault(const QByteArray& bytes)
{
    return listfile::read(bytes, kSemicolon, kDoubleQuote);
}

QByteArray writeDefault(const std::vector<GridRow>& rows)
{
    return listfile::write(rows, kSemicolon, kDoubleQuote, kPoint);
}

const GridRow kHeader{"Image", "Label", "Filename", "Reaction time"};

} // namespace

Q_DECLARE_METATYPE(std::vector<GridRow>)

class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void exampleFileExactly()
    {
        const std::vector<GridRow> rows{kHeader,
                                        {"1", "", "C:\\pics\\a.jpg", "0.523"},
                                        {"2", "cat", "C:\\pics\\b.jpg", ""}};
        const QByteArray file("\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n"
                              "1;\"\";\"C:\\pics\\a.jpg\";0.523\r\n"
                              "2;\"cat\";\"C:\\pics\\b.jpg\";\"\"\r\n");
        QCOMPARE(writeDefault(rows), file);
        QCOMPARE(readDefault(file), rows);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QChar>("quoting");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<std::vector<GridRow>>("rows");
        const std::vector<GridRow> common{
            kHeader,
            {"1", "42", "/home/zoë/Bilder/Straße 1.jpg", "0.52300000000000001"},
            {"2", "a \"quoted\" word; and more", "/p/b.jpg", "1:0.999"},
            {"3", "'single' | pipe , comma", "/p/c.jpg", "1:2:3.45"},
            {"4", "  blanks kept  ", "", ""},
            {"5", "\"\"", "/p/\"q\".jpg", "12"},
        };
        QTest::newRow("semicolon, double quote") << kSemicolon << kDoubleQuote << kPoint << common;
        QTest::newRow("comma, apostrophe") << QChar(',') << QChar('\'') << kPoint << common;
        QTest::newRow("pipe, double quote") << QChar('|') << kDoubleQuote << kPoint << common;
        // With a decimal comma, 0,523 is a number that holds the delimiter.
        QTest::newRow("comma delimiter, decimal comma")
            << QChar(',') << kDoubleQuote << QChar(',')
            << std::vector<GridRow>{kHeader, {"1", "x", "/p/a.jpg", "0,523"}, {"2", "3,5", "/p/b.jpg", "1:0,5"}};
    }
    void roundTrip()
    {
        QFETCH(QChar, delimiter);
        QFETCH(QChar, quoting);
        QFETCH(QChar, decimal);
        QFETCH(std::vector<GridRow>, rows);
        const QByteArray bytes = listfile::write(rows, delimiter, quoting, decimal);
        QCOMPARE(listfile::read(bytes, delimiter, quoting), rows);
    }

    void numbersBareUnlessTheyHoldSeparators()
    {
        const std::vector<GridRow> rows{{"1", "42", "x", "0,523"}};
        QCOMPARE(listfile::write(rows, QChar(','), kDoubleQuote, QChar(',')),
                 QByteArray("1,42,\"x\",\"0,523\"\r\n"));
        QCOMPARE(listfile::write(rows, kSemicolon, kDoubleQuote, QChar(',')), QByteArray("1;42;\"x\";0,523\r\n"));
        QCOMPARE(listfile::write({{"1", "a\"b", "", "2"}}, kSemicolon, kDoubleQuote, kPoint),
                 QByteArray("1;\"a\"\"b\";\"\";2\r\n"));
        QCOMPARE(listfile::write({{"1", "ü", "", ""}}, kSemicolon, kDoubleQuote, kPoint),
                 QByteArray("1;\"\xC3\xBC\";\"\";\"\"\r\n"));
    }

    void extractField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QChar>("quoting");
        QTest::addColumn<QStringList>("fields"); // fields 0.. ; one more is checked to be empty
        const QChar s = kSemicolon, q = kDoubleQuote;
        QTest::newRow("example 1") << "1;\"a;b\";C:\\x.jpg;0.523" << s << q
                                   << QStringList{"1", "a;b", "C:\\x.jpg", "0.523"};
        QTest::newRow("example 2") << "1;;\"x\"" << s << q << QStringList{"1", "", "x"};
        QTest::newRow("blanks next to delimiters kept, ends trimmed")
            << " \t1 ; a ;\"b \" \r" << s << q << QStringList{"1 ", " a ", "b "};
        QTest::newRow("trailing delimiter") << "1;2;" << s << q << QStringList{"1", "2"};
        QTest::newRow("only delimiters") << ";;;" << s << q << QStringList{"", "", ""};
        QTest::newRow("more than four fields") << "a;b;c;d;e;f" << s << q
                                               << QStringList{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("quoting equals delimiter: one field")
            << "1;\"a\";b;c" << s << s << QStringList{"1\"a\"bc"};
        QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\";\"\"\"\"" << s << q
                                                     << QStringList{"a\"b", "\""};
        QTest::newRow("old file: unescaped quotes") << "1;\"say \"hi\" now\";\"x\"" << s << q
                                                    << QStringList{"1", "say hi now", "x"};
        QTest::newRow("old file: quotes around a delimiter shift fields")
            << "1;\"a \"b;c\" d\";\"x\";2" << s << q << QStringList{"1", "a b", "c d", "x", "2"};
        QTest::newRow("unclosed quote runs to the end") << "1;\"a;b" << s << q << QStringList{"1", "a;b"};
        QTest::newRow("empty line") << "" << s << q << QStringList{};
        QTest::newRow("other characters") << "1|'a|b'|c" << QChar('|') << QChar('\'')
                                          << QStringList{"1", "a|b", "c"};
    }
    void extractField()
    {
        QFETCH(QString, line);
        QFETCH(QChar, delimiter);
        QFETCH(QChar, quoting);
        QFETCH(QStringList, fields);
        for (int n = 0; n <= fields.size(); ++n)
            QCOMPARE(listfile::ExtractField(line, n, delimiter, quoting), fields.value(n));
        // The whole-line splitter agrees with the field-by-field one.
        const GridRow row = listfile::splitLine(line, delimiter, quoting);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(row[size_t(c)], fields.value(c));
        QCOMPARE(listfile::ExtractField(line, -1, delimiter, quoting), QString());
    }

    void readLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<GridRow>>("rows");
        QTest::newRow("empty file") << QByteArray() << std::vector<GridRow>{};
        QTest::newRow("one line, no line end") << QByteArray("\"a\";\"b\";\"c\";\"d\"")
                                               << std::vector<GridRow>{{"a", "b", "c", "d"}};
        QTest::newRow("blank line mid-file, LF only")
            << QByteArray("\"h\"\n\n1;\"x\"\n") << std::vector<GridRow>{{"h", "", "", ""}, {}, {"1", "x", "", ""}};
        QTest::newRow("byte-order mark, and one starting a later line")
            << QByteArray("\xEF\xBB\xBF\"Bild\";\"\xC3\xA4\"\r\n\xEF\xBB\xBF" "1")
            << std::vector<GridRow>{{"Bild", "ä", "", ""}, {QChar(0xFEFF) + QStringLiteral("1"), "", "", ""}};
        QTest::newRow("Windows-1252") << QByteArray("1;\"Caf\xE9\";\"C:\\Bilder\\\xC4pfel.jpg\";0.5\r\n")
                                      << std::vector<GridRow>{{"1", "Café", "C:\\Bilder\\Äpfel.jpg", "0.5"}};
    }
    void readLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<GridRow>, rows);
        QCOMPARE(readDefault(bytes), rows);
    }
};
FLICKMARROW_TEST(TestListFile)

#include "test_listfile.moc"
