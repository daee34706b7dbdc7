// Tests of the list file format: quoting, round trips, line reading, refused files.
#include "imagelist/listfile.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Checks the list file format from both sides: the exact bytes written, and the rows read back
// from tidy, damaged and randomly made files. Writing takes a delimiter, a quoting character and a
// decimal sign, while reading needs only the first two because cells stay text. The byte reader is
// compared with a plainer path, forEachRecord followed by splitLine, which serves as the
// reference. The last test covers paths that must be refused before any parsing.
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

// The header is an ordinary row to the reader and the writer; its cells are quoted because they
// are not numbers.
const GridRow kHeader{"Image", "Label", "Filename", "Reaction time"};

} // namespace

// Makes the row list usable as a test data column. It has to stand at namespace scope, ahead of
// the functions that fetch it.
Q_DECLARE_METATYPE(std::vector<GridRow>)

class TestListFile : public QObject {
    Q_OBJECT
private slots:
    void exampleFileExactly()
    {
        const std::vector<GridRow> rows{kHeader,
                                        {"1", "", "C:\\pics\\a.jpg", "0.523"},
                                        {"2", "cat", "C:\\pics\\b.jpg", ""}};
        // Numbers go bare and other text is quoted. An empty cell is written as a pair of quoting
        // characters, and the last row ends in CR LF too.
        const QByteArray file("\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n"
                              "1;\"\";\"C:\\pics\\a.jpg\";0.523\r\n"
                              "2;\"cat\";\"C:\\pics\\b.jpg\";\"\"\r\n");
        QCOMPARE(writeDefault(rows), file);
        QCOMPARE(readDefault(file), rows);
    }

    // Whatever the three characters are, rows written and read with the same delimiter and quoting
    // must come back character for character.
    void roundTrip_data()
    {
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QChar>("quoting");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<std::vector<GridRow>>("rows");
        // The long fraction in row 1 would be rounded if it passed through a double, so it also
        // shows that numbers are carried as text.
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

        // Every cell a user can make: line breaks of each kind (in the first
        // and last column too), tabs, quoting characters and delimiters,
        // blanks at both ends, lone separators and numbers with blanks.
        const auto tricky = [](QChar decimal) {
            // The decimal sign is built into the cells, so the same rows probe numbers and
            // near-numbers such as a lone sign or "-" before it, for a point and for a comma.
            const QString d(decimal);
            return std::vector<GridRow>{
                kHeader,
                {"1", "cat\n", "/p/new\nline.jpg", "0" + d + "5"},
                {"2", "a\r\nb\r\n", "/p/a\rb.jpg", "\r\n"},
                {"3\n", "\ttab\t", "\"\"\n\"", "\n"},
                {"4", " ; , | ' \" ", "  both ends  ", " 7 "},
                {d, " " + d + " ", "-" + d, d + "e5"},
                {"5", "1" + d + "5e3", "-" + d + "5", "1:0" + d + "999"},
                {"\r\n\r\n", "", "\n\n", "\t"},
            };
        };
        QTest::newRow("line breaks and more, semicolon") << kSemicolon << kDoubleQuote << kPoint << tricky(kPoint);
        QTest::newRow("line breaks and more, comma, apostrophe")
            << QChar(',') << QChar('\'') << kPoint << tricky(kPoint);
        QTest::newRow("line breaks and more, decimal comma") << kSemicolon << kDoubleQuote << QChar(',')
                                                             << tricky(QChar(','));
        QTest::newRow("line breaks and more, decimal comma, comma delimiter")
            << QChar(',') << kDoubleQuote << QChar(',') << tricky(QChar(','));

        // A quoting character that a number can hold: a number holding it is
        // quoted, or it would not read back ("00003" written bare reads as "03").
        const std::vector<GridRow> numbers{
            kHeader, {"00003", "1", "", ""}, {"10", "1e5", "-0.5", "+2.50"}, {"0", "e", "-", "."}};
        // Each of these characters can occur in a number, so each in turn must force quotes on the
        // cells that hold it.
        for (const char quoting : {'0', '5', 'e', '-', '+', '.'})
            QTest::addRow("quoting %c, numbers holding it", quoting)
                << kSemicolon << QChar(quoting) << kPoint << numbers;
        QTest::newRow("quoting 0, decimal comma")
            << kSemicolon << QChar('0') << QChar(',')
            << std::vector<GridRow>{kHeader, {"100", "0,05", "", "1:0,0"}};
    }
    void roundTrip()
    {
        QFETCH(QChar, delimiter);
        QFETCH(QChar, quoting);
        QFETCH(QChar, decimal);
        QFETCH(std::vector<GridRow>, rows);
        // The decimal sign goes to the writer alone, where it decides what counts as a number and
        // may go without quotes.
        const QByteArray bytes = listfile::write(rows, delimiter, quoting, decimal);
        QCOMPARE(listfile::read(bytes, delimiter, quoting), rows);
    }

    // A cell goes bare if it is a number in the given decimal sign and holds neither the delimiter
    // nor the quoting character.
    void numbersBareUnlessTheyHoldSeparators()
    {
        const std::vector<GridRow> rows{{"1", "42", "x", "0,523"}};
        // The comma in 0,523 is also the delimiter here. Written bare it would read back as two
        // fields, 0 and 523, so it is quoted.
        QCOMPARE(listfile::write(rows, QChar(','), kDoubleQuote, QChar(',')),
                 QByteArray("1,42,\"x\",\"0,523\"\r\n"));
        // With a semicolon as delimiter the same number is unambiguous and goes bare.
        QCOMPARE(listfile::write(rows, kSemicolon, kDoubleQuote, QChar(',')), QByteArray("1;42;\"x\";0,523\r\n"));
        // A quoting character inside a cell is doubled: a"b becomes "a""b".
        QCOMPARE(listfile::write({{"1", "a\"b", "", "2"}}, kSemicolon, kDoubleQuote, kPoint),
                 QByteArray("1;\"a\"\"b\";\"\";2\r\n"));
        QCOMPARE(listfile::write({{"1", "ü", "", ""}}, kSemicolon, kDoubleQuote, kPoint),
                 QByteArray("1;\"\xC3\xBC\";\"\";\"\"\r\n"));
        // Only numbers that read back as the same text go bare.
        QCOMPARE(writeDefault({{".", "-.", ".e5", " 5"}}), QByteArray("\".\";\"-.\";\".e5\";\" 5\"\r\n"));
        // A sign, an exponent and a point at either end are allowed as long as there is a digit:
        // "-.5" and "5." go bare, while "-." above is quoted.
        QCOMPARE(writeDefault({{"1e5", "-.5", "5.", "+2"}}), QByteArray("1e5;-.5;5.;+2\r\n"));
        // A line break always goes between quoting characters, as it stands.
        QCOMPARE(writeDefault({{"1", "a\r\nb", "c\nd", "\r"}}),
                 QByteArray("1;\"a\r\nb\";\"c\nd\";\"\r\"\r\n"));
    }

    // Lines are split the same way whether they follow the format or come from files with
    // unescaped quotes.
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
        // Trimming applies to the line as a whole, not to its fields: the blank and tab before 1
        // go, the blank after it stays.
        QTest::newRow("blanks next to delimiters kept, ends trimmed")
            << " \t1 ; a ;\"b \" \r" << s << q << QStringList{"1 ", " a ", "b "};
        QTest::newRow("trailing delimiter") << "1;2;" << s << q << QStringList{"1", "2"};
        QTest::newRow("only delimiters") << ";;;" << s << q << QStringList{"", "", ""};
        QTest::newRow("more than four fields") << "a;b;c;d;e;f" << s << q
                                               << QStringList{"a", "b", "c", "d", "e", "f"};
        // When both characters are the same there is no way to part fields. The semicolons vanish
        // and the rest joins into one field, with the double quotes as plain text.
        QTest::newRow("quoting equals delimiter: one field")
            << "1;\"a\";b;c" << s << s << QStringList{"1\"a\"bc"};
        // Within quotes a pair stands for one character, so four in a row are an opening, a pair
        // and a closing: a cell holding one quote.
        QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\";\"\"\"\"" << s << q
                                                     << QStringList{"a\"b", "\""};
        // Each stray quote merely switches quoting off or on. "say " is quoted, hi is not and "
        // now" is again, and the pieces join.
        QTest::newRow("old file: unescaped quotes") << "1;\"say \"hi\" now\";\"x\"" << s << q
                                                    << QStringList{"1", "say hi now", "x"};
        // The quote before b closes the cell, so the semicolon after b is a real delimiter. One
        // intended cell becomes "a b" and "c d", and the later fields move up by one.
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
        // Runs one past the last field; value() gives an empty string there, which is what
        // ExtractField must return too.
        for (int n = 0; n <= fields.size(); ++n)
            QCOMPARE(listfile::ExtractField(line, n, delimiter, quoting), fields.value(n));
        // The whole-line splitter agrees with the field-by-field one.
        const GridRow row = listfile::splitLine(line, delimiter, quoting);
        // A row has four cells, so in the case with six fields the fifth and sixth are dropped by
        // splitLine while ExtractField still reaches them.
        for (int c = 0; c < 4; ++c)
            QCOMPARE(row[size_t(c)], fields.value(c));
        // A negative index gives an empty string, like one past the end.
        QCOMPARE(listfile::ExtractField(line, -1, delimiter, quoting), QString());
    }

    void readLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<GridRow>>("rows");
        QTest::newRow("empty file") << QByteArray() << std::vector<GridRow>{};
        QTest::newRow("one line, no line end") << QByteArray("\"a\";\"b\";\"c\";\"d\"")
                                               << std::vector<GridRow>{{"a", "b", "c", "d"}};
        // A blank line is kept as an empty row, so the rows after it keep their positions.
        QTest::newRow("blank line mid-file, LF only")
            << QByteArray("\"h\"\n\n1;\"x\"\n") << std::vector<GridRow>{{"h", "", "", ""}, {}, {"1", "x", "", ""}};
        // The mark is dropped at the very start of the file only; further on it is an ordinary
        // character of the cell. The literal is split because a 1 straight after \xBF would be
        // read as part of the hex escape.
        QTest::newRow("byte-order mark, and one starting a later line")
            << QByteArray("\xEF\xBB\xBF\"Bild\";\"\xC3\xA4\"\r\n\xEF\xBB\xBF"
                          "1")
            << std::vector<GridRow>{{"Bild", "ä", "", ""}, {QChar(0xFEFF) + QStringLiteral("1"), "", "", ""}};
        // The bytes E9 and C4 do not form valid UTF-8 here, so the file is read as Windows-1252.
        QTest::newRow("Windows-1252") << QByteArray("1;\"Caf\xE9\";\"C:\\Bilder\\\xC4pfel.jpg\";0.5\r\n")
                                      << std::vector<GridRow>{{"1", "Café", "C:\\Bilder\\Äpfel.jpg", "0.5"}};
        QTest::newRow("quoted cell across lines, line ends kept as they stand")
            << QByteArray("1;\"a\r\nb\nc\";\"x\"\r\n2;\"y\"\n")
            << std::vector<GridRow>{{"1", "a\r\nb\nc", "x", ""}, {"2", "y", "", ""}};
        QTest::newRow("two cells across lines in one row")
            << QByteArray("1;\"a\n\";\"\nb\";3\r\n") << std::vector<GridRow>{{"1", "a\n", "\nb", "3"}};
        // A row goes on to the next line only if the open quote began its field. In the first line
        // the quote after s opens in mid-field, so the semicolon is swallowed, giving "its;x", but
        // the row still ends with the line.
        QTest::newRow("old file: a stray quote inside a field ends with its line")
            << QByteArray("1;\"it\"s\";\"x\"\r\n2;O\"Brien;\"y\"\r\n3\r\n")
            << std::vector<GridRow>{{"1", "its;x", "", ""}, {"2", "OBrien;y", "", ""}, {"3", "", "", ""}};
        // An unclosed cell takes in all the remaining lines, except for the last line end of the
        // file.
        QTest::newRow("quoted cell open at the end of the file")
            << QByteArray("1;\"a\r\n2;b\r\n") << std::vector<GridRow>{{"1", "a\r\n2;b", "", ""}};
        // The line is trimmed before its quoting decides whether the row
        // goes on: a quoted first cell after a blank still spans lines.
        QTest::newRow("quoted first cell across lines after leading blanks")
            << QByteArray("\t\"a\r\nb\";2\r\n \"c\nd\"\r\n3\r\n")
            << std::vector<GridRow>{{"a\r\nb", "2", "", ""}, {"c\nd", "", "", ""}, {"3", "", "", ""}};
        // With a blank as quoting character the double quote is plain text, and each line is a row
        // by itself.
        QTest::newRow("blank quoting never spans lines")
            << QByteArray("1;\"a\n2") << std::vector<GridRow>{{"1", "\"a", "", ""}, {"2", "", "", ""}};
    }
    void readLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<GridRow>, rows);
        // The quoting character is chosen by the start of the row's name, so renaming that data
        // row would change what it tests.
        const bool blankQuoting = QByteArray(QTest::currentDataTag()).startsWith("blank quoting");
        QCOMPARE(listfile::read(bytes, kSemicolon, blankQuoting ? QChar(' ') : kDoubleQuote), rows);
    }

    // The reader works on the file's bytes; the text path (each row's text,
    // split by splitLine) states the rules. Both must agree on every file
    // made of the pieces the rules turn on, in UTF-8 and in Windows-1252.
    void readAgreesWithTheTextRules_data()
    {
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QChar>("quoting");
        // Besides the usual pair, these are combinations where the roles collide: a delimiter or
        // quoting character that is also trimmed at the ends of a line, one character for both
        // roles, and a delimiter that also occurs in line ends.
        QTest::newRow("semicolon, double quote") << kSemicolon << kDoubleQuote;
        QTest::newRow("tab, apostrophe") << QChar('\t') << QChar('\'');
        QTest::newRow("blank quoting") << kSemicolon << QChar(' ');
        QTest::newRow("one character for both") << kDoubleQuote << kDoubleQuote;
        QTest::newRow("line end as delimiter") << QChar('\r') << kDoubleQuote;
    }
    void readAgreesWithTheTextRules()
    {
        QFETCH(QChar, delimiter);
        QFETCH(QChar, quoting);
        // Separators, quotes, blanks and each kind of line end, mixed with characters of two and
        // three UTF-8 bytes, a byte-order mark and a control character. The last piece, 9D, is
        // never valid UTF-8 on its own.
        const QList<QByteArray> pieces{";", "\"", "\"\"", "\t", "'", " ", "\r\n", "\n", "\r", "a", "42",
                                       "\xC3\xA4", "\xE2\x82\xAC", "\xEF\xBB\xBF", "\x01", "\x9D"};
        // A fixed seed gives the same files on each run, so a reported file number can be found
        // again.
        quint32 seed = 24;
        const auto next = [&seed](quint32 below) {
            // Unsigned arithmetic wraps, as this generator needs. The low bits of such a sequence
            // repeat quickly, so the lowest eight are shifted out before the remainder is taken.
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % below;
        };
        for (int file = 0; file < 3000; ++file) {
            QByteArray bytes;
            // Between 0 and 39 pieces, so empty files come up as well.
            const quint32 count = next(40);
            for (quint32 i = 0; i < count; ++i) {
                const QByteArray& piece = pieces[qsizetype(next(quint32(pieces.size())))];
                // Most files are UTF-8 throughout; a few get a stray byte.
                if (piece == "\x9D" && file % 4 != 0)
                    continue;
                bytes += piece;
            }
            std::vector<GridRow> expected;
            // The reference path: each record's text is split inside the callback, and the rows
            // are collected in file order.
            listfile::forEachRecord(bytes, delimiter, quoting, [&](QStringView record) {
                expected.push_back(listfile::splitLine(record, delimiter, quoting));
            });
            const std::vector<GridRow> rows = listfile::read(bytes, delimiter, quoting);
            // The bytes are reported in hex, since line ends, marks and control characters would
            // not show in the message.
            if (rows != expected)
                QFAIL(qPrintable(QStringLiteral("file %1: %2").arg(file).arg(QString::fromLatin1(bytes.toHex(' ')))));
        }
    }

    // Three cases: plain UTF-8, a late byte that changes how the whole file is decoded, and a
    // quoting character under which no cell can span lines.
    void largeFileReadInHalvesAsAWhole_data()
    {
        QTest::addColumn<QChar>("quoting");
        QTest::addColumn<bool>("strayByte");
        QTest::newRow("UTF-8") << kDoubleQuote << false;
        QTest::newRow("a byte not UTF-8 late in the file") << kDoubleQuote << true;
        QTest::newRow("blank quoting: a row is a line") << QChar(' ') << false;
    }
    void largeFileReadInHalvesAsAWhole()
    {
        // A file large enough to be read in two halves, with a cell of many
        // lines across its middle: the rows are those of the file read as a
        // whole, by the text rules.
        QFETCH(QChar, quoting);
        QFETCH(bool, strayByte);
        QByteArray bytes("\"Image\";\"Label\";\"Filename\";\"Reaction time\"\r\n");
        // Appends the records from the first number up to, but not including, the last. The
        // label's literal is split after \xA4 because the b that follows is a hex digit and would
        // join the escape.
        const auto records = [&bytes](int from, int to) {
            for (int n = from; n < to; ++n)
                bytes += QByteArray::number(n) + ";\"l\xC3\xA4"
                                                 "bel\";\"/pics/p"
                         + QByteArray::number(n) + ".jpg\";0.5\r\n";
        };
        // With the header at index 0 and records 1 to 59999 after it, a record's number is also
        // its row index.
        records(1, 60000);
        bytes += "60000;\"a label";
        // Puts 60000 line breaks and many doubled quotes into a single cell. Seen from the middle
        // of the file, neither a line end nor a quote shows by itself whether a row starts there.
        for (int line = 0; line < 60000; ++line)
            bytes += "\r\nof many \"\"lines\"\"";
        bytes += "\";\"/pics/long.jpg\";\r\n";
        records(60001, 120000);
        // Added at the very end, so rows from the start of the file show whether the change of
        // encoding reached them too.
        if (strayByte)
            bytes += "120000;\"\x9D\";\"/pics/x.jpg\";\r\n";
        // Guards the test itself: a shorter file might not be read in halves, and the comparison
        // would then prove less.
        QVERIFY(bytes.size() > 4 * 1024 * 1024);
        std::vector<GridRow> expected;
        listfile::forEachRecord(bytes, kSemicolon, quoting, [&](QStringView record) {
            expected.push_back(listfile::splitLine(record, kSemicolon, quoting));
        });
        const std::vector<GridRow> rows = listfile::read(bytes, kSemicolon, quoting);
        // Sizes are compared first, which gives a readable message and makes sure that the index
        // used below exists.
        QCOMPARE(rows.size(), expected.size());
        QVERIFY(rows == expected);
        // Holds only with the double quote. With blank quoting the long cell falls apart into one
        // row per line.
        if (quoting == kDoubleQuote)
            QCOMPARE(rows[60000][1].count(QLatin1Char('\n')), 60000);
        // Read as Windows-1252 throughout when one byte is not UTF-8.
        QString label = strayByte ? QString::fromUtf8("l\xC3\x83\xC2\xA4"
                                                      "bel")
                                  : QString::fromUtf8("l\xC3\xA4"
                                                      "bel");
        // Blank quoting leaves the double quotes in the file as part of the label.
        if (quoting != kDoubleQuote)
            label = QLatin1Char('"') + label + QLatin1Char('"');
        // The first record, far from the stray byte. In Windows-1252 the two bytes of its "ä"
        // become two characters, "Ã" and "¤".
        QCOMPARE(rows[1][1], label);
    }

    // A refusal is an empty optional, which differs from the empty list of rows that an empty file
    // gives.
    void readFileRefusesWhatIsNoList()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("list.csv"));
        {
            // The block closes the file, and so flushes it, before it is read.
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\"Image\"\r\n1;\"a\"\r\n");
        }
        const auto rowsOf = [](const QString& path) { return listfile::readFile(path, kSemicolon, kDoubleQuote); };
        // value_or turns a refusal into an empty list, so the comparison fails instead of reading
        // an optional without a value. Cells missing from a line come back empty.
        QCOMPARE(rowsOf(list).value_or(std::vector<GridRow>{}), (std::vector<GridRow>{{"Image"}, {"1", "a"}}));
        QVERIFY(!rowsOf(dir.filePath(QStringLiteral("missing.csv"))));
        QVERIFY(!rowsOf(dir.path())); // a folder
        // This device never reaches an end, so reading it until one came would not finish.
        QVERIFY(!rowsOf(QStringLiteral("/dev/zero")));
        // A pipe nobody writes to is refused at once, without waiting.
        const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
        // Opening a pipe for reading normally blocks until a writer turns up, so a reader that
        // simply opened the path would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!rowsOf(fifo));
        // A link to a list is a list.
        const QString link = dir.filePath(QStringLiteral("link.csv"));
        // The link itself is no regular file, so the check has to look at what it points to.
        QVERIFY(QFile::link(list, link));
        QVERIFY(rowsOf(link));
        // A byte beyond the limit is refused before anything is read (a
        // sparse file: no disk space taken). The limit itself is tried on
        // the reader of regular files with a small one.
        const QString big = dir.filePath(QStringLiteral("big.csv"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Growing the file by resize sets its length without writing data, so one byte over
            // the limit costs next to nothing.
            QVERIFY(file.resize(listfile::kMaxFileSize + 1));
        }
        QVERIFY(!rowsOf(big));
    }
};
FLICKMARROW_TEST(TestListFile)

#include "test_listfile.moc"
