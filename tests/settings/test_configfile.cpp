// Tests of the configuration file, text file reading and replacing files whole.
#include "common/atomicfile.h"
#include "common/textfile.h"
#include "settings/configfile.h"
#include "support/testmain.h"
#include "printoptions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A configuration file from its lines, each ended by `eol`.
QByteArray fileOf(const QList<QByteArray>& lines, const QByteArray& eol = "\r\n")
{
    QByteArray bytes;
    // The last line gets an end too, so a test that wants a file without one has to cut it off
    // itself.
    for (const QByteArray& line : lines)
        bytes += line + eol;
    return bytes;
}

// The fifteen lines with these values on the value lines.
QList<QByteArray> linesWith(const QByteArray& delimiter, const QByteArray& quoting, const QByteArray& play,
                            const QByteArray& interval, const QByteArray& media, const QByteArray& buffer,
                            const QByteArray& size)
{
    return {"FLICKMARROW CONFIGURATION FILE", "Delimiter:", delimiter, "Quoting:", quoting,
            "Play media file:", play, "Media interval:", interval, "Media file:", media,
            "Use image buffer:", buffer, "Buffer size:", size};
}

// The file's bytes; a marker that no file holds when it is missing.
QByteArray readAll(const QString& path)
{
    return textfile::readBytes(path).value_or(QByteArray("<missing>"));
}

} // namespace

// Checks the bytes that configfile::write produces, what configfile::read makes of good and
// damaged files, and which folder configfile::locations picks. Qt Test runs roundTrip and read
// once per row of the matching _data method. A failedLine of 0 means that every value line was
// accepted; otherwise it is the line at which reading stopped, with the values before it normally
// kept.
class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    void defaultsWrittenExactly()
    {
        // Compared as literal bytes, so a change to a label, the order or the CR LF ends shows up
        // here even if reading still copes with it. The empty media file gives the two line ends
        // in a row.
        QCOMPARE(configfile::write(Options{}),
                 QByteArray("FLICKMARROW CONFIGURATION FILE\r\nDelimiter:\r\n;\r\nQuoting:\r\n\"\r\n"
                            "Play media file:\r\nNO\r\nMedia interval:\r\n10\r\nMedia file:\r\n\r\n"
                            "Use image buffer:\r\nYES\r\nBuffer size:\r\n10\r\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Options>("options");
        QTest::newRow("defaults") << Options{};
        // The path ends in blanks and holds characters from outside Latin-1, so trimming it or
        // writing it in a narrower encoding would fail this row.
        QTest::newRow("everything changed")
            << Options{QLatin1Char(','), QLatin1Char('\''), true, 3,
                       QStringLiteral("/home/zoë/Klänge/gong ♪.wav   "), false, 255};
        // The section sign takes two bytes in UTF-8 but must come back as one delimiter character.
        // The negative interval and the zero size show that neither number is forced into a range.
        QTest::newRow("unusual characters and numbers")
            << Options{QChar(0x00A7), QLatin1Char('#'), false, -5, QStringLiteral("  lead.wav"), true, 0};
    }
    void roundTrip()
    {
        QFETCH(Options, options);
        const configfile::ReadResult read = configfile::read(configfile::write(options));
        // Checked before the options: a line that fails leaves its starting value in place, and in
        // the defaults row that would still compare equal.
        QCOMPARE(read.failedLine, 0);
        QCOMPARE(read.options, options);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Options>("expected");
        QTest::addColumn<int>("failedLine");
        const Options d;
        // Builds an expected result from the defaults and the few fields a row changes, because
        // read starts from the defaults when it is given no options.
        auto with = [](auto change) {
            Options o;
            change(o);
            return o;
        };
        const QList<QByteArray> full = linesWith(",", "'", "YES", "3", "/m/a.wav", "NO", "7");
        const Options fullOptions{QLatin1Char(','), QLatin1Char('\''), true, 3, QStringLiteral("/m/a.wav"), false, 7};

        QTest::newRow("CR LF") << fileOf(full) << fullOptions << 0;
        QTest::newRow("LF only") << fileOf(full, "\n") << fullOptions << 0;
        QTest::newRow("last line without end") << fileOf(full).chopped(2) << fullOptions << 0;
        QTest::newRow("changed title and labels, extra lines")
            << fileOf(QList<QByteArray>{"whatever", "x", ",", "y", "'", "", "YES", "", "3", "", "/m/a.wav", "",
                                        "NO", "", "7", "sixteenth", "99"})
            << fullOptions << 0;
        QTest::newRow("ten lines") << fileOf(full.mid(0, 10))
                                   << with([](Options& o) {
                                          o.Delimiter = QLatin1Char(',');
                                          o.Quoting = QLatin1Char('\'');
                                          o.PlayMedia = true;
                                          o.MediaInterval = 3;
                                          o.UseBuffer = false; // line 13 reads as empty
                                      })
                                   << 15;
        QTest::newRow("empty file") << QByteArray() << d << 3;
        // Just the first character of the line counts; the rest is dropped without a failure.
        QTest::newRow("comma and more")
            << fileOf(linesWith(", x", "\"", "NO", "10", "", "YES", "10"))
            << with([](Options& o) { o.Delimiter = QLatin1Char(','); }) << 0;
        // Characters that cannot make a readable list fail their line as an
        // empty one does.
        QTest::newRow("blank then semicolon") << fileOf(linesWith(" ;", "\"", "NO", "10", "", "YES", "10")) << d << 3;
        QTest::newRow("tab delimiter") << fileOf(linesWith("\t", "\"", "NO", "10", "", "YES", "10")) << d << 3;
        // These four bytes are one character beyond U+FFFF, which takes two UTF-16 units and so
        // does not fit the single QChar of a delimiter.
        QTest::newRow("emoji delimiter")
            << fileOf(linesWith("\xF0\x9F\x98\x80", "\"", "NO", "10", "", "YES", "10")) << d << 3;
        QTest::newRow("empty quoting line")
            << fileOf(linesWith("|", "", "YES", "10", "", "YES", "10"))
            << with([](Options& o) { o.Delimiter = QLatin1Char('|'); }) << 5;
        QTest::newRow("blank quoting")
            << fileOf(linesWith("|", " ", "YES", "10", "", "YES", "10"))
            << with([](Options& o) { o.Delimiter = QLatin1Char('|'); }) << 5;
        // The two bytes are U+00A0 in UTF-8, which counts as a blank here just as an ordinary
        // space does.
        QTest::newRow("no-break space quoting")
            << fileOf(linesWith("|", "\xC2\xA0", "YES", "10", "", "YES", "10"))
            << with([](Options& o) { o.Delimiter = QLatin1Char('|'); }) << 5;
        // A list could not be split if one character both separated and quoted its fields, so the
        // second of the two is refused.
        QTest::newRow("quoting equal to delimiter")
            << fileOf(linesWith("|", "|", "YES", "10", "", "YES", "10"))
            << with([](Options& o) { o.Delimiter = QLatin1Char('|'); }) << 5;
        // The delimiter read would equal the default quoting kept: it goes too.
        QTest::newRow("quote as delimiter, quoting line fails")
            << fileOf(linesWith("\"", "\t", "YES", "10", "", "YES", "10")) << d << 5;
        QTest::newRow("small yes with blanks")
            << fileOf(linesWith(";", "\"", " yes \t", "10", "", "yEs", "10"))
            << with([](Options& o) { o.PlayMedia = true; }) << 0;
        // Any other word means no and is not an error, so failedLine stays 0.
        QTest::newRow("Y and TRUE are not yes")
            << fileOf(linesWith(";", "\"", "Y", "10", "", "TRUE", "10"))
            << with([](Options& o) { o.UseBuffer = false; }) << 0;
        QTest::newRow("interval 0, size 300 kept")
            << fileOf(linesWith(";", "\"", "NO", "0", "", "YES", "300"))
            << with([](Options& o) {
                   o.MediaInterval = 0;
                   o.BufferSize = 300;
               })
            << 0;
        QTest::newRow("signs and blanks")
            << fileOf(linesWith(";", "\"", "NO", " -5 ", "", "YES", "\t+12"))
            << with([](Options& o) {
                   o.MediaInterval = -5;
                   o.BufferSize = 12;
               })
            << 0;
        QTest::newRow("interval not a number")
            << fileOf(linesWith(",", "\"", "YES", "1 0", "/m/a.wav", "NO", "7"))
            << with([](Options& o) {
                   o.Delimiter = QLatin1Char(',');
                   o.PlayMedia = true;
               })
            << 9;
        QTest::newRow("size beyond 32 bits")
            << fileOf(linesWith(";", "\"", "NO", "2147483647", "", "YES", "2147483648"))
            << with([](Options& o) { o.MediaInterval = 2147483647; }) << 15;
        // Unlike the yes/no and number lines, the path is not trimmed, since blanks can be part of
        // a file name.
        QTest::newRow("media path keeps its blanks")
            << fileOf(linesWith(";", "\"", "NO", "10", "  /m/a b.wav  ", "YES", "10"))
            << with([](Options& o) { o.MediaFile = QStringLiteral("  /m/a b.wav  "); }) << 0;
        // Neither E9 nor 80 is valid UTF-8 where it stands, so the text is taken as Windows-1252,
        // where they are é and €.
        QTest::newRow("Windows-1252 media path")
            << fileOf(linesWith(";", "\"", "NO", "10", "C:\\Musik\\Caf\xE9\\gong \x80.wav", "YES", "10"))
            << with([](Options& o) { o.MediaFile = QStringLiteral("C:\\Musik\\Café\\gong €.wav"); }) << 0;
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Options, expected);
        QFETCH(int, failedLine);
        const configfile::ReadResult read = configfile::read(bytes);
        QCOMPARE(read.failedLine, failedLine);
        QCOMPARE(read.options, expected);
    }

    void readKeepsWhatItStartsFrom()
    {
        // Values after the failing line stay as they came in, not the defaults.
        Options start;
        start.BufferSize = 42;
        start.MediaFile = QStringLiteral("kept.wav");
        const auto read = configfile::read(fileOf(linesWith(";", "\"", "NO", "x", "", "NO", "1")), start);
        QCOMPARE(read.failedLine, 9);
        QCOMPARE(read.options, start);
    }

    void locations()
    {
        QTemporaryDir appDir;
        QTemporaryDir userConfig;
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        // QStandardPaths looks this variable up on Linux, so the user's folder becomes a temporary
        // one and the real configuration stays out of the test.
        qputenv("XDG_CONFIG_HOME", userConfig.path().toLocal8Bit());
        const QString name = QStringLiteral("FlickmarrowConfig.cfg");
        // In each case here the file is read from and written to the same place, so one path
        // stands for both.
        auto both = [](const QString& path) { return std::pair{path, path}; };
        auto at = [&name](const QString& folder) {
            const configfile::Locations found = configfile::locations(folder, name);
            return std::pair{found.read, found.write};
        };
        // A writable program folder holds the file.
        QCOMPARE(at(appDir.path() + '/'), both(appDir.filePath(name)));
        // A folder that cannot be written sends it to the user's folder.
        const QString missing = appDir.filePath(QStringLiteral("gone/"));
        const QString user = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        // Makes sure the redirection took effect before the paths below rely on it.
        QVERIFY(user.startsWith(userConfig.path()));
        const QString userFile = QDir(user).filePath(name);
        QCOMPARE(at(missing), both(userFile));
        // An installed program's folder, writable or not, leaves it to the
        // user's folder, unless a file is already there.
        QVERIFY(QDir(appDir.path()).mkpath(QStringLiteral("bin")));
        // A bin folder beside share/flickmarrow is the layout of an installed program. The test
        // can write to bin, so it is this layout, not a lack of permission, that sends the file to
        // the user's folder.
        QVERIFY(QDir(appDir.path()).mkpath(QStringLiteral("share/flickmarrow")));
        const QString bin = appDir.filePath(QStringLiteral("bin/"));
        QCOMPARE(at(bin), both(userFile));
        // An empty file is enough, as the choice depends on its presence and not on its content.
        QFile present(bin + name);
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        QCOMPARE(at(bin), both(bin + name));
        qputenv("XDG_CONFIG_HOME", oldXdg);
        // (A program folder that holds the file but cannot be written is
        // tried as a real unprivileged user in TestOptionsForm.)
    }
};
FLICKMARROW_TEST(TestConfigFile)

class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void readRegularFileUpToItsLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ten"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        file.close();
        // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9, not
        // cut short. A folder and a device are refused whatever their size, even /dev/null, which
        // would give no bytes.
        QCOMPARE(textfile::readRegularFile(path, 10).value_or("<refused>"), QByteArray("0123456789"));
        QVERIFY(!textfile::readRegularFile(path, 9));
        QVERIFY(!textfile::readRegularFile(dir.path(), 10));
        QVERIFY(!textfile::readRegularFile(QStringLiteral("/dev/null"), 10));
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC") << QStringLiteral("Café €");
        // A mark is dropped at the very start only; a later one is text and stays as U+FEFF.
        QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBFx\xEF\xBB\xBF") << QStringLiteral("x\uFEFF");
        QTest::newRow("only the first mark skipped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx");
        // The byte 81 has no character in Windows-1252 and becomes the control character of the
        // same number, so no byte is lost.
        QTest::newRow("Windows-1252") << QByteArray("Caf\xE9 \x80\x9F\x81") << QStringLiteral("Café €Ÿ\u0081");
        // A leading mark does not settle the encoding: the bytes after it are still tested, and a
        // lone E9 is not UTF-8.
        QTest::newRow("mark, then Windows-1252") << QByteArray("\xEF\xBB\xBF\xE9") << QStringLiteral("é");
        // C3 announces a second byte that never comes, so the whole text falls back to
        // Windows-1252, where C3 is Ã.
        QTest::newRow("cut UTF-8 sequence") << QByteArray("a\xC3") << QStringLiteral("aÃ");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(textfile::decode(bytes), text);
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("CR LF and LF") << QStringLiteral("a\r\nb\nc") << QStringList{"a", "b", "c"};
        QTest::newRow("final line end") << QStringLiteral("a\r\n") << QStringList{"a"};
        // A line end closes a line and does not open another: the last one here closes the fourth,
        // empty line, and there is no fifth.
        QTest::newRow("blank lines") << QStringLiteral("\r\n\nx\n\n") << QStringList{"", "", "x", ""};
        // Just the one CR directly before the LF belongs to the line end; the others remain in the
        // text.
        QTest::newRow("lone CR stays") << QStringLiteral("a\rb\r\r\n") << QStringList{"a\rb\r"};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QStringList found;
        for (QStringView line : textfile::lines(text))
            found << line.toString();
        QCOMPARE(found, lines);
    }
};
FLICKMARROW_TEST(TestTextFiles)

class TestAtomicFile : public QObject {
    Q_OBJECT
private slots:
    void replacesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(atomicfile::write(path, "old"));
        QVERIFY(atomicfile::write(path, "new and longer"));
        QCOMPARE(readAll(path), QByteArray("new and longer"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"});
    }

    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(atomicfile::write(path, "old"));
        {
            // The block limits the lifetime of this object, so the forced failure is over before
            // the checks below.
            atomicfile::ScopedFailure failure;
            QVERIFY(!atomicfile::write(path, "new"));
        }
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"});
        // A missing folder makes the write fail; it is not created on the way.
        QVERIFY(!atomicfile::write(dir.filePath(QStringLiteral("no/such/folder.txt")), "x"));
    }

    void fullDiskKeepsOldFile_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("limits");
        // A small file fails at every byte; Qt holds all of it in its buffer
        // until the file closes.
        QList<int> everyByte;
        // Limit 300 is included on purpose: it equals the file's size and is the one limit at
        // which the write must succeed.
        for (int limit = 0; limit <= 300; ++limit)
            everyByte << limit;
        QTest::newRow("small, one write") << QByteArray("once") << 300 << everyByte;
        QTest::newRow("small, a line at a time") << QByteArray("lines") << 300 << everyByte;
        // A large one written a line at a time fails in its last buffered
        // piece (up to 16 KiB), and at a few places before it.
        const int large = (1 << 20) + 777;
        QList<int> lastPiece = {0, 1, large / 2};
        // Starts 20,000 bytes before the end, which is more than the 16 KiB piece, so the steps
        // fall on both sides of where that piece begins. The last step is 40 bytes short of the
        // full size.
        for (int limit = large - 20'000; limit < large; limit += 499)
            lastPiece << limit;
        // The limits also serve as file names, so they must not repeat; these three lie beyond the
        // last step of the loop.
        lastPiece << large - 2 << large - 1 << large;
        QTest::newRow("large, a line at a time") << QByteArray("lines") << large << lastPiece;
        QTest::newRow("large, one write") << QByteArray("once") << large << lastPiece;
    }

    void fullDiskKeepsOldFile()
    {
#ifdef FLICKMARROW_TSAN
        QSKIP("starts a child process, which this ThreadSanitizer build cannot");
#endif
        QFETCH(QByteArray, mode);
        QFETCH(int, size);
        QFETCH(QList<int>, limits);
        // The new file: numbered lines as a list or a table has them.
        QByteArray bytes;
        // Adds whole records until there are enough bytes, then cuts to exactly `size`, because
        // the limits are compared with it to the byte. The last record may therefore lack its end.
        for (int n = 1; bytes.size() < size; ++n)
            bytes += "record " + QByteArray::number(n) + ",label,pictures/p" + QByteArray::number(n) + ".jpg,\r\n";
        bytes.truncate(size);
        const QByteArray old = "record 1,old label,old.jpg,312\r\n";
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("new.bin"));
        // The source lies outside the "files" folder, so the listing at the end holds nothing but
        // the target files.
        QVERIFY(atomicfile::write(source, bytes));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("files")));
        const QDir folder(dir.filePath(QStringLiteral("files")));
        QStringList names;
        for (int limit : limits) {
            // The same decimal text is the child's argument, the name of the file it replaces and
            // the first word of its output line.
            names << QString::number(limit);
            QVERIFY(atomicfile::write(folder.filePath(names.last()), old));
        }

        QProcess child;
        // The size limit applies to a whole process, so it is set in a child, and this test can
        // still write its own files freely.
        child.start(QStringLiteral(FLICKMARROW_ATOMICWRITER),
                    QStringList{source, QString::fromLatin1(mode), folder.path()} + names);
        QVERIFY(child.waitForFinished(120'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The child ends with 2 if its arguments or the source are unusable and with 3 if a limit
        // cannot be set; a failed write is reported in its output and still ends with 0.
        QCOMPARE(child.exitCode(), 0);
        // Trimmed first, since the final line end would otherwise add an empty entry and upset the
        // count.
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(out.size(), limits.size());
        for (qsizetype i = 0; i < limits.size(); ++i) {
            const int limit = limits[i];
            // A file exactly as large as the limit still fits: with 300 bytes, limit 299 fails and
            // 300 is saved.
            const bool fits = limit >= size;
            QCOMPARE(out[i], QByteArray::number(limit) + (fits ? " saved" : " failed"));
            // Byte for byte, the old file or the whole new one.
            const QByteArray found = readAll(folder.filePath(names[i]));
            QVERIFY2(found == (fits ? bytes : old),
                     qPrintable(QStringLiteral("limit %1: %2 bytes").arg(limit).arg(found.size())));
        }
        // No temporary file is left behind.
        QStringList found = folder.entryList(QDir::Files | QDir::Hidden);
        // Both lists are sorted as text, where "10" comes before "2". The names can be reordered
        // only now, because the loop above pairs them with the limits by index.
        found.sort();
        names.sort();
        QCOMPARE(found, names);
    }
};
FLICKMARROW_TEST(TestAtomicFile)

#include "test_configfile.moc"
