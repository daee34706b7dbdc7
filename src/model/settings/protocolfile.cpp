// The protocol file: reading and writing its [run] section, the texts of its values and the user's last settings.
#include "settings/protocolfile.h"

#include "common/atomicfile.h"
#include "common/textfile.h"

#include <QFileInfo>

#include <QKeySequence>
#include <QSettings>

#include <functional>

namespace protocol {

namespace {

// Read by storedLast and written by storeLast. Under another name, settings already kept would no
// longer be found and storedLast would answer the defaults.
const char* const kStoredKey = "run/protocol";
// A protocol file is a few hundred bytes; a pipe or device of its name
// must not hold up opening the list.
constexpr qint64 kMaxFileBytes = 1 << 20;

QString quoted(QStringView text)
{
    return QLatin1Char('"') + text.toString() + QLatin1Char('"');
}

// Takes ASCII digits alone, with no sign, blank or decimal point, then checks the range with both
// ends included. Leading zeros pass: "007" is 7.
std::optional<int> readWhole(QStringView text, int low, int high)
{
    // Nine digits at most keep toInt from overflowing: 999999999 still fits an int, while ten
    // digits might not. The limit counts leading zeros too, so "0000000010" is refused.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    // Tested by hand because toInt alone would also take a sign, as in "+5".
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// Splits `label=value` pairs separated by ';', each value read by `read`.
template <typename T>
std::optional<QList<QPair<QString, T>>> readPairs(QStringView text, QString* why,
                                                  const std::function<std::optional<T>(QStringView)>& read,
                                                  const QString& what)
{
    // Pairs stay in the order of the text and a repeated label is not merged: "cat=F;cat=J" gives
    // two pairs, of which correctFor answers the first, F.
    QList<QPair<QString, T>> pairs;
    for (const QStringView part : text.split(u';')) {
        const QStringView pair = part.trimmed();
        if (pair.isEmpty())
            continue;
        // The first '=' divides the pair, so "a=b=c" is the label "a" with the value "b=c", which
        // `read` then accepts or refuses.
        const qsizetype equals = pair.indexOf(u'=');
        const QStringView label = equals < 0 ? pair : pair.left(equals).trimmed();
        const QStringView value = equals < 0 ? QStringView() : pair.mid(equals + 1).trimmed();
        if (equals < 0 || label.isEmpty()) {
            if (why)
                *why = quoted(pair) + QStringLiteral(" is not label=") + what;
            return std::nullopt;
        }
        // An empty value, as in "cat=", is passed on as well; whether it can stand is for `read`
        // to decide.
        const std::optional<T> given = read(value);
        // One bad pair refuses the whole text, so a caller never gets half a list. With codes,
        // "cat=300" is answered by: "cat=300" gives no code from 1 to 255 for "cat".
        if (!given) {
            if (why)
                *why = quoted(pair) + QStringLiteral(" gives no ") + what + QStringLiteral(" for ") + quoted(label);
            return std::nullopt;
        }
        pairs.append({label.toString(), *given});
    }
    return pairs;
}

// Collects comma-separated names, in any case and order, into Response bits: "left,keys" is 1 | 4
// = 5, and a repeated name changes nothing. An unknown or empty name refuses the whole text, so
// "left," and "" give nothing.
std::optional<unsigned> readResponses(QStringView text)
{
    unsigned responses = 0;
    for (const QStringView part : text.split(u',')) {
        const QString name = part.trimmed().toString().toLower();
        if (name == QLatin1String("left"))
            responses |= LeftButton;
        else if (name == QLatin1String("buttons"))
            responses |= AnyButton;
        else if (name == QLatin1String("keys"))
            responses |= Keys;
        else if (name == QLatin1String("touch"))
            responses |= Touch;
        else
            return std::nullopt;
    }
    return responses;
}

// Compares with gapName's own texts, so reading and writing share one spelling. A new Gap value
// has to join the list here too, or its name would be written but not read back.
std::optional<Gap> readGap(QStringView text)
{
    for (const Gap gap : {Gap::None, Gap::Blank, Gap::Fixation})
        if (text.compare(gapName(gap), Qt::CaseInsensitive) == 0)
            return gap;
    return std::nullopt;
}

// Works as readGap does, against markerCodeName, and its list needs each new MarkerCode value for
// the same reason.
std::optional<MarkerCode> readMarkerCode(QStringView text)
{
    for (const MarkerCode code : {MarkerCode::Record, MarkerCode::Position, MarkerCode::Label})
        if (text.compare(markerCodeName(code), Qt::CaseInsensitive) == 0)
            return code;
    return std::nullopt;
}

// A code has to fit one byte, and 0 is left out because the marker reset uses a 0 byte.
std::optional<int> readCode(QStringView text)
{
    return readWhole(text, 1, 255);
}

} // namespace

std::optional<int> readMs(QStringView text)
{
    return readWhole(text, 0, kMaxMs);
}

// The text goes through QKeySequence and back, so different spellings of a key end as one name:
// "f" becomes "F". Names can then be compared as plain strings.
QString keyName(QStringView text)
{
    if (text.isEmpty() || text.contains(u' '))
        return {};
    const QKeySequence sequence = QKeySequence::fromString(text.toString(), QKeySequence::PortableText);
    // The count comes first, so that sequence[0] is looked at only when there is exactly one key.
    // The modifier test refuses texts such as "Ctrl+A".
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier
        || sequence[0].key() == Qt::Key_unknown)
        return {};
    // A name with a blank ("Media Play") could not stand in a list of names.
    const QString name = QKeySequence(sequence[0].key()).toString(QKeySequence::PortableText);
    return name.contains(u' ') ? QString() : name;
}

std::optional<QStringList> readKeys(QStringView text, QString* why)
{
    QStringList keys;
    for (const QStringView part : text.split(u' ', Qt::SkipEmptyParts)) {
        // The split is at ' ' alone, so a tab may still cling to a word or be all there is of it;
        // trimming removes it and the next test skips what is then empty.
        const QStringView word = part.trimmed();
        if (word.isEmpty())
            continue;
        const QString name = keyName(word);
        // A single word that is no key refuses the whole list, rather than leaving a run with
        // fewer keys than were written.
        if (name.isEmpty()) {
            if (why)
                *why = quoted(word) + QStringLiteral(" is not a key");
            return std::nullopt;
        }
        keys.append(name);
    }
    return keys;
}

// One blank between names is enough for readKeys to split them again, since keyName never gives a
// name that holds a blank.
QString keysText(const QStringList& keys)
{
    return keys.join(QLatin1Char(' '));
}

// The four fixed words are compared with their case and before any key name: "left" is the mouse
// button, whereas "Left" falls through to keyName and is the arrow key.
QString responseName(QStringView text)
{
    for (const char* const name : {"left", "right", "middle", "touch"})
        if (text == QLatin1String(name))
            return QString::fromLatin1(name);
    return keyName(text);
}

std::optional<QList<QPair<QString, QString>>> readCorrect(QStringView text, QString* why)
{
    return readPairs<QString>(
        text, why,
        [](QStringView value) -> std::optional<QString> {
            // An empty name is responseName's refusal and has to become an empty optional, which
            // is what readPairs tests. A good one is stored in its normal form: "cat=f" gives the
            // label "cat" with "F".
            QString name = responseName(value);
            if (name.isEmpty())
                return std::nullopt;
            return name;
        },
        QStringLiteral("response"));
}

// Labels go out as they are, without escaping. A separator of one ';' with blanks around it, such
// as "; ", still reads back, because readPairs trims each part.
QString correctText(const QList<QPair<QString, QString>>& correct, QStringView separator)
{
    QStringList pairs;
    for (const auto& [label, response] : correct)
        pairs << label + QLatin1Char('=') + response;
    return pairs.join(separator);
}

// The phrase passed here completes both of readPairs' messages, so its numbers have to follow the
// range in readCode.
std::optional<QList<QPair<QString, int>>> readMarkerCodes(QStringView text, QString* why)
{
    return readPairs<int>(text, why, readCode, QStringLiteral("code from 1 to 255"));
}

QString markerCodesText(const QList<QPair<QString, int>>& codes, QStringView separator)
{
    QStringList pairs;
    for (const auto& [label, code] : codes)
        pairs << label + QLatin1Char('=') + QString::number(code);
    return pairs.join(separator);
}

// Backslashes are doubled so that a typed one followed by 'n' stays distinct from a line break:
// C:\new is written C:\\new and comes back unchanged.
QString instructionsText(const QString& instructions)
{
    QString text;
    text.reserve(instructions.size());
    for (const QChar c : instructions) {
        if (c == QLatin1Char('\\'))
            text += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            text += QStringLiteral("\\n");
        else
            text += c;
    }
    return text;
}

// Undoes instructionsText in one pass from the left, taking each escape as a unit. In \\n the two
// backslashes are used up first, leaving a backslash and an 'n'; replacing \n throughout the text
// first would find a line break there.
QString readInstructions(QStringView text)
{
    QString instructions;
    instructions.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The bound keeps text[i + 1] inside the text; a backslash at the very end is kept as a
        // plain character.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n')) {
                instructions += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                instructions += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        // Any other backslash stays as it stands.
        instructions += c;
    }
    return instructions;
}

// Goes through the text line by line and gives a protocol whatever it holds; without a [run]
// section that is the defaults and no problems. When a key is repeated the last line counts, even
// a bad one: picture_ms=500 followed by picture_ms=x ends at the default 0.
ReadResult parse(const QByteArray& bytes)
{
    ReadResult result;
    RunProtocol& p = result.protocol;
    const RunProtocol defaults;
    QStringList& problems = result.problems;
    // The gap's bounds as written, for naming a pair that does not fit.
    std::optional<QString> gapMinText;
    std::optional<QString> gapMaxText;

    // The lines, keys and values below are views that own no text, so `text` has to outlive the
    // loop, and what is kept longer is copied with toString.
    const QString text = textfile::decode(bytes);
    bool inRun = false;
    for (const QStringView rawLine : textfile::lines(text)) {
        const QStringView line = rawLine.trimmed();
        // A comment is recognised only at the start of a line. A ';' further on belongs to the
        // value, as `correct` and `marker_codes` need.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Any other section header turns reading off again, and a later [run] turns it back
            // on. "[ Run ]" matches too.
            inRun = line.mid(1, line.size() - 2).trimmed().compare(u"run", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inRun)
            continue;
        // Only the first '=' separates key and value, so correct=cat=F;dog=J gives `correct` the
        // value "cat=F;dog=J".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            problems << QStringLiteral("line without \"=\": ") + quoted(line);
            continue;
        }
        const QStringView keyText = line.left(equals).trimmed();
        // Lower-cased for the comparisons below; keyText keeps the spelling of the file for the
        // unknown-key message.
        const QString key = keyText.toString().toLower();
        const QStringView value = line.mid(equals + 1).trimmed();
        // Sets `field` from `read`'s answer, or names the value and puts the default back.
        const auto take = [&](auto& field, const auto& read, const auto& fallback) {
            if (const auto v = read(value))
                field = *v;
            else {
                // The field may already hold the value of an earlier line with the same key, so
                // leaving it alone would not give the default.
                field = fallback;
                problems << QStringLiteral("bad value for ") + key + QStringLiteral(": ") + quoted(value);
            }
        };

        if (key == QLatin1String("gap"))
            take(p.gap, readGap, defaults.gap);
        else if (key == QLatin1String("gap_min_ms")) {
            take(p.gapMinMs, readMs, defaults.gapMinMs);
            gapMinText = value.toString();
        } else if (key == QLatin1String("gap_max_ms")) {
            take(p.gapMaxMs, readMs, defaults.gapMaxMs);
            gapMaxText = value.toString();
        } else if (key == QLatin1String("picture_ms"))
            take(p.pictureMs, readMs, defaults.pictureMs);
        else if (key == QLatin1String("response_window_ms"))
            take(p.responseWindowMs, readMs, defaults.responseWindowMs);
        else if (key == QLatin1String("responses"))
            take(p.responses, readResponses, defaults.responses);
        else if (key == QLatin1String("keys"))
            take(
                p.keys, [](QStringView v) { return readKeys(v); }, defaults.keys);
        else if (key == QLatin1String("correct"))
            take(
                p.correct, [](QStringView v) { return readCorrect(v); }, defaults.correct);
        else if (key == QLatin1String("instructions"))
            p.instructions = readInstructions(value);
        else if (key == QLatin1String("screen"))
            p.screen = value.toString();
        else if (key == QLatin1String("marker_port"))
            p.markerPort = value.toString();
        else if (key == QLatin1String("marker_baud"))
            take(
                p.markerBaud, [](QStringView v) { return readWhole(v, 1, 99999999); }, defaults.markerBaud);
        else if (key == QLatin1String("marker_code"))
            take(p.markerCode, readMarkerCode, defaults.markerCode);
        else if (key == QLatin1String("marker_codes"))
            take(
                p.markerCodes, [](QStringView v) { return readMarkerCodes(v); }, defaults.markerCodes);
        else if (key == QLatin1String("marker_reset_ms"))
            take(p.markerResetMs, readMs, defaults.markerResetMs);
        else if (key == QLatin1String("marker_response_code")) {
            // An empty value is valid here and means no code, which is how write puts it. Passed
            // to readCode it would be reported as bad.
            if (value.isEmpty())
                p.markerResponseCode.reset();
            else
                take(
                    p.markerResponseCode,
                    [](QStringView v) -> std::optional<std::optional<int>> {
                        // The outer optional tells `take` whether the text could be read, the
                        // inner one is the field's own value: "7" gives an outer holding 7, "300"
                        // an empty outer.
                        if (const std::optional<int> code = readCode(v))
                            return code;
                        return std::nullopt;
                    },
                    defaults.markerResponseCode);
        } else
            problems << QStringLiteral("unknown key ") + quoted(keyText);
    }

    // A gap cannot be longer at least than at most: both bounds go back.
    if (p.gapMinMs > p.gapMaxMs) {
        // Checked after the loop because the two keys may come in either order. gap_min_ms=500
        // alone also lands here: the maximum is still its default 0, and the message quotes it as
        // "".
        problems << QStringLiteral("bad value for gap_max_ms: ") + quoted(gapMaxText.value_or(QString()))
                        + QStringLiteral(" (less than gap_min_ms ") + quoted(gapMinText.value_or(QString()))
                        + QLatin1Char(')');
        p.gapMinMs = defaults.gapMinMs;
        p.gapMaxMs = defaults.gapMaxMs;
    }
    return result;
}

// The key names are spelled here and again in parse; a new setting needs a line in both, or parse
// reports the written key as unknown.
QByteArray write(const RunProtocol& p)
{
    QString text;
    // The value is written unaltered on the key's line, so it must hold no line break of its own.
    const auto line = [&text](const char* key, const QString& value) {
        text += QString::fromLatin1(key) + QLatin1Char('=') + value + QStringLiteral("\r\n");
    };
    text += QStringLiteral("; Flickmarrow run settings\r\n[run]\r\n");
    line("gap", gapName(p.gap));
    line("gap_min_ms", QString::number(p.gapMinMs));
    line("gap_max_ms", QString::number(p.gapMaxMs));
    line("picture_ms", QString::number(p.pictureMs));
    line("response_window_ms", QString::number(p.responseWindowMs));
    line("responses", responsesText(p.responses));
    line("keys", keysText(p.keys));
    line("correct", correctText(p.correct));
    // Escaped, since a raw line break would end the value and the rest would be parsed as a line
    // of its own.
    line("instructions", instructionsText(p.instructions));
    line("screen", p.screen);
    line("marker_port", p.markerPort);
    line("marker_baud", QString::number(p.markerBaud));
    line("marker_code", markerCodeName(p.markerCode));
    line("marker_codes", markerCodesText(p.markerCodes));
    line("marker_reset_ms", QString::number(p.markerResetMs));
    line("marker_response_code", p.markerResponseCode ? QString::number(*p.markerResponseCode) : QString());
    return text.toUtf8();
}

RunProtocol storedLast()
{
    const QSettings settings(QStringLiteral("Flickmarrow"), QStringLiteral("Flickmarrow"));
    const QString text = settings.value(QString::fromLatin1(kStoredKey)).toString();
    if (text.isEmpty())
        return {};
    // The problems are dropped: a stored value that cannot be read becomes its default without a
    // message.
    return parse(text.toUtf8()).protocol;
}

bool storeLast(const RunProtocol& protocol)
{
    QSettings settings(QStringLiteral("Flickmarrow"), QStringLiteral("Flickmarrow"));
    settings.setValue(QString::fromLatin1(kStoredKey), QString::fromUtf8(write(protocol)));
    // setValue only changes QSettings' copy in memory. Without sync the status would not yet tell
    // whether the settings could be written.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// A missing file is normal and leaves the note empty; a file that is there but cannot be read
// gives the same last settings with a note.
ListSettings readForList(const QString& listFileName)
{
    const QString path = pathForList(listFileName);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {storedLast(), {}};
    const QString name = QFileInfo(path).fileName();
    const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxFileBytes);
    if (!bytes)
        return {storedLast(), QStringLiteral("Run settings in ") + name
                                  + QStringLiteral(" could not be read; the last settings are used.")};
    // From here on the file alone counts: a missing or bad key takes RunProtocol's default, not
    // the user's last setting.
    ReadResult read = parse(*bytes);
    if (read.problems.isEmpty())
        return {read.protocol, {}};
    return {read.protocol, QStringLiteral("Run settings in ") + name + QStringLiteral(": ")
                               + read.problems.join(QStringLiteral("; ")) + QStringLiteral(". The rest is used.")};
}

QString writeForList(const QString& listFileName, const RunProtocol& protocol)
{
    const QString path = pathForList(listFileName);
    // The empty path is tested first, so a list that has no protocol file never reaches the write
    // and gets the message below.
    if (!path.isEmpty() && atomicfile::write(path, write(protocol)))
        return {};
    // No file of its own (a list named "demo.run"): named as it would be.
    return QStringLiteral("Error saving run settings to ") + QFileInfo(listFileName).completeBaseName()
           + QStringLiteral(".run!");
}

} // namespace protocol
