// Tests of the protocol file: round trip, bad values, unknown keys, comments, code pages, line ends, last settings.
#include "settings/protocolfile.h"
#include "support/testmain.h"
#include "support/usersettings.h"
#include "protocolfixture.h"

namespace {

// A [run] section holding these lines, each ended by `eol`.
QByteArray section(const QList<QByteArray>& lines, const QByteArray& eol = "\n")
{
    // The header takes `eol` as well, so a section built with "\r\n" holds no bare line feed.
    QByteArray bytes = "[run]" + eol;
    for (const QByteArray& line : lines)
        bytes += line + eol;
    return bytes;
}

} // namespace

class TestProtocolFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<RunProtocol>("protocol");
        QTest::newRow("defaults") << RunProtocol{};
        QTest::newRow("everything changed") << everythingChanged();
        RunProtocol fixed;
        fixed.gap = protocol::Gap::Blank;
        // Equal bounds are a valid gap: a maximum is refused only when it is less than the
        // minimum.
        fixed.gapMinMs = fixed.gapMaxMs = 750;
        fixed.responses = protocol::LeftButton | protocol::Keys;
        fixed.markerCode = protocol::MarkerCode::Position;
        fixed.markerPort = QStringLiteral("COM3");
        fixed.markerResponseCode = 1;
        // The value is two backslashes, an n and one more backslash. Written out, each backslash
        // is doubled, and reading must pair them from the left. Any other pairing would turn the n
        // into a line break or lose the last backslash.
        fixed.instructions = QStringLiteral("\\\\n\\");
        QTest::newRow("fixed gap, backslashes") << fixed;
    }
    void roundTrip()
    {
        QFETCH(RunProtocol, protocol);
        // The local variable `protocol` does not hide the namespace here, because a name before
        // `::` is looked up among namespaces and types only.
        const protocol::ReadResult read = protocol::parse(protocol::write(protocol));
        // Checked first, so that a refused value shows up by its message and not just as two
        // unequal protocols.
        QCOMPARE(read.problems, QStringList());
        QCOMPARE(read.protocol, protocol);
    }

    // Every key, in the documented order, under [run], one a line.
    void writesEveryKeyInOrder()
    {
        const QString text = QString::fromUtf8(protocol::write(everythingChanged()));
        QStringList keys;
        bool inRun = false;
        // Splitting at "\r\n" also checks the line ends: with bare line feeds the text would stay
        // in one piece and no key would be found.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line == QLatin1String("[run]"))
                inRun = true;
            else if (inRun)
                keys << line.section(QLatin1Char('='), 0, 0);
        }
        QCOMPARE(keys, QStringList({"gap", "gap_min_ms", "gap_max_ms", "picture_ms", "response_window_ms",
                                    "responses", "keys", "correct", "instructions", "screen", "marker_port",
                                    "marker_baud", "marker_code", "marker_codes", "marker_reset_ms",
                                    "marker_response_code"}));
        // The line ends on both sides pin the whole line. Line breaks go out as \n and backslashes
        // doubled, which keeps the value on one line and lets the folder C:\pictures\n come back
        // as a folder name and not as a line break.
        QVERIFY(text.contains(QStringLiteral("\r\ninstructions=Press F for a cat.\\n\\nC:\\\\pictures\\\\n is a folder ♪\r\n")));
        QVERIFY(text.contains(QStringLiteral("\r\ncorrect=cat=F;großer Hund=left;bird=Return\r\n")));
    }

    // A bad value is named, leaves its setting at the default, and the rest is used.
    void badValue_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");
        const auto row = [](const char* line, const char* problem) {
            QTest::newRow(line) << QByteArray(line) << QString::fromUtf8(problem);
        };
        row("gap=sometimes", "bad value for gap: \"sometimes\"");
        row("gap_min_ms=abc", "bad value for gap_min_ms: \"abc\"");
        row("gap_max_ms=-1", "bad value for gap_max_ms: \"-1\"");
        row("picture_ms=600001", "bad value for picture_ms: \"600001\"");
        row("picture_ms=1.5", "bad value for picture_ms: \"1.5\"");
        // Empty is no number and is refused, whereas an empty marker_port is accepted, as
        // lineEnds() shows.
        row("response_window_ms=", "bad value for response_window_ms: \"\"");
        row("responses=left,feet", "bad value for responses: \"left,feet\"");
        row("responses=", "bad value for responses: \"\"");
        row("keys=F Foo", "bad value for keys: \"F Foo\"");
        row("keys=Ctrl+F", "bad value for keys: \"Ctrl+F\"");
        // One incomplete pair refuses the whole value, so the message quotes all of it, the good
        // pair cat=F included.
        row("correct=cat=F;dog=", "bad value for correct: \"cat=F;dog=\"");
        row("correct=cat", "bad value for correct: \"cat\"");
        // The key ends at the first "=", which leaves "=F" as the value: a pair without a label.
        row("correct==F", "bad value for correct: \"=F\"");
        row("marker_baud=0", "bad value for marker_baud: \"0\"");
        row("marker_code=onset", "bad value for marker_code: \"onset\"");
        // Codes run from 1 to 255, so 0 and 256 are the nearest values outside on either side.
        row("marker_codes=cat=0", "bad value for marker_codes: \"cat=0\"");
        row("marker_codes=cat=256", "bad value for marker_codes: \"cat=256\"");
        row("marker_reset_ms=10ms", "bad value for marker_reset_ms: \"10ms\"");
        row("marker_response_code=0", "bad value for marker_response_code: \"0\"");
        // The line sets only the minimum. The maximum stays at its default of 0, which is below
        // 900, so the problem names gap_max_ms and quotes it as empty because the file gives no
        // text for it.
        row("gap_min_ms=900", "bad value for gap_max_ms: \"\" (less than gap_min_ms \"900\")");
    }
    void badValue()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        const QList<QByteArray> good = {"screen=HDMI-1", "instructions=Hello"};
        // The bad line comes last, after the good ones have been read, so it must not undo them
        // either.
        const protocol::ReadResult read = protocol::parse(section(QList<QByteArray>(good) << line));
        QCOMPARE(read.problems, QStringList{problem});
        // The expected protocol comes from the good lines alone, which shows that the bad line
        // left no trace.
        QCOMPARE(read.protocol, protocol::parse(section(good)).protocol);
        // Guards the comparison above, which would also hold if both reads had dropped the good
        // lines.
        QCOMPARE(read.protocol.screen, QStringLiteral("HDMI-1"));
    }

    // Each bound is valid alone, but 300 is less than 800. Both fall back to 0 instead of being
    // swapped or only one being kept, and the picture_ms line after them still counts.
    void gapBoundsAfterEachOther()
    {
        const protocol::ReadResult read = protocol::parse(section({"gap_min_ms=800", "gap_max_ms=300", "picture_ms=5"}));
        QCOMPARE(read.problems, QStringList{"bad value for gap_max_ms: \"300\" (less than gap_min_ms \"800\")"});
        QCOMPARE(read.protocol.gapMinMs, 0);
        QCOMPARE(read.protocol.gapMaxMs, 0);
        QCOMPARE(read.protocol.pictureMs, 5);
    }

    // Comments, blank lines, other sections, case and blanks around keys and values.
    void layoutOfTheFile()
    {
        // The gap before any section and the picture_ms under [other] are passed over without a
        // problem. Reading begins at "[ Run ]", whose blanks and capital do not matter.
        const QByteArray text = "; before any section\n"
                                "gap=blank\n"
                                "[other]\n"
                                "picture_ms=1\n"
                                "\n"
                                "  [ Run ]  \n"
                                "# a comment\n"
                                "   ; an indented comment\n"
                                "  GAP  =  Fixation  \n"
                                "Gap_Min_Ms= 100\n"
                                "gap_max_ms =200\n"
                                "foo=1\n"
                                "Bar = \n"
                                "keys = f  space RETURN f1 ,\n"
                                "correct = cat = f ; ; dog=J ;\n"
                                "marker_codes=cat = 3;dog=4\n"
                                "responses = Left, KEYS\n"
                                "just words\n";
        const protocol::ReadResult read = protocol::parse(text);
        // Problems come in the order of the lines, and an unknown key is quoted in the file's own
        // spelling, "Bar" and not "bar".
        QCOMPARE(read.problems, QStringList({"unknown key \"foo\"", "unknown key \"Bar\"", "line without \"=\": \"just words\""}));
        RunProtocol expected;
        expected.gap = protocol::Gap::Fixation;
        expected.gapMinMs = 100;
        expected.gapMaxMs = 200;
        // Key names are parted by runs of blanks and brought to their standard spelling. The comma
        // is itself a key here, so it cannot be a separator as it is in responses.
        expected.keys = {"F", "Space", "Return", "F1", ","};
        // The empty item between the two semicolons and the one after the last are skipped, not
        // refused.
        expected.correct = {{"cat", "F"}, {"dog", "J"}};
        expected.markerCodes = {{"cat", 3}, {"dog", 4}};
        expected.responses = protocol::LeftButton | protocol::Keys;
        QCOMPARE(read.protocol, expected);
    }

    void instructionsEscapes()
    {
        const protocol::ReadResult read = protocol::parse(section({R"(instructions=One\nTwo \\n three \t C:\x\)"}));
        QCOMPARE(read.protocol.instructions, QStringLiteral("One\nTwo \\n three \\t C:\\x\\"));
    }

    // Text that is not UTF-8 is read as Windows-1252; a UTF-8 byte-order mark is skipped.
    void codePages()
    {
        // The literal is split after \xfc because a hex escape takes every hex digit that follows,
        // and the c of "cken" is one. Byte 80 is the euro sign in Windows-1252 but a control
        // character in Latin-1, so it tells the two apart.
        const protocol::ReadResult cp1252 = protocol::parse(section({"instructions=Dr\xfc"
                                                                     "cken Sie \x80",
                                                                     "correct=caf\xe9=F"}));
        QCOMPARE(cp1252.protocol.instructions, QString::fromUtf8("Drücken Sie €"));
        QCOMPARE(cp1252.protocol.correct, (QList<QPair<QString, QString>>{{QString::fromUtf8("café"), "F"}}));
        // A mark left in place would become part of the first line, and "[run]" would not be
        // recognised.
        const protocol::ReadResult utf8 = protocol::parse("\xef\xbb\xbf" + section({"instructions=Dr\xc3\xbc"
                                                                                    "cken"}));
        QCOMPARE(utf8.problems, QStringList());
        QCOMPARE(utf8.protocol.instructions, QString::fromUtf8("Drücken"));
    }

    void lineEnds()
    {
        const QList<QByteArray> lines = {"gap=blank", "screen=HDMI-1", "marker_port=", "instructions=a\\nb"};
        const protocol::ReadResult crlf = protocol::parse(section(lines, "\r\n"));
        const protocol::ReadResult lf = protocol::parse(section(lines, "\n"));
        QCOMPARE(crlf.problems, QStringList());
        QCOMPARE(crlf.protocol, lf.protocol);
        // Equal results could both be wrong, so the values are pinned too: a carriage return left
        // on the line would give "HDMI-1\r".
        QCOMPARE(crlf.protocol.screen, QStringLiteral("HDMI-1"));
        QCOMPARE(crlf.protocol.instructions, QStringLiteral("a\nb"));
    }

    void dialogTextsExplainRefusals()
    {
        QString why;
        // The caller gets only the reason; the dialog puts its field's name before it, as in "Key
        // names: ...".
        QVERIFY(!protocol::readKeys(u"F Foo", &why));
        QCOMPARE(why, QStringLiteral("\"Foo\" is not a key"));
        QVERIFY(!protocol::readCorrect(u"cat=F; dog=", &why));
        QCOMPARE(why, QStringLiteral("\"dog=\" gives no response for \"dog\""));
        QCOMPARE(protocol::readCorrect(u"cat=F; dog=right"),
                 (QList<QPair<QString, QString>>{{"cat", "F"}, {"dog", "right"}}));
        // The caller picks the separator: the dialog shows "; " where the file has ";" alone.
        QCOMPARE(protocol::correctText({{"cat", "F"}, {"dog", "J"}}, u"; "), QStringLiteral("cat=F; dog=J"));
    }

    void lastSettingsPerUser()
    {
        const ScopedUserSettings user;
        // With nothing stored yet, the defaults are returned.
        QCOMPARE(protocol::storedLast(), RunProtocol{});
        QVERIFY(protocol::storeLast(everythingChanged()));
        QCOMPARE(protocol::storedLast(), everythingChanged());
    }
};
FLICKMARROW_TEST(TestProtocolFile)

#include "test_protocolfile.moc"
