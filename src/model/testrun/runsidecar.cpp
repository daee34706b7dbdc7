// Writing the run log's sidecar: the run's program, settings, order and screen as JSON.
#include "testrun/runsidecar.h"

#include "common/atomicfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace runsidecar {
namespace {

// A JSON value whose members keep the order they were given in, so that the
// file reads in the order a methods section would (QJsonObject sorts them).
struct Value {
    // Already JSON as it stands, quotes and escapes included, since serialize copies it out
    // unchanged.
    QByteArray scalar; // a scalar's text, for neither kind below
    bool isObject = false;
    bool isArray = false;
    // A list of pairs, so nothing merges equal keys: a key added twice is written twice.
    QList<QPair<QString, Value>> members;
    QList<Value> items;

    static Value object() { return Value{{}, true, false, {}, {}}; }
    static Value array() { return Value{{}, false, true, {}, {}}; }
    // Returns the value itself so that calls chain, and appends without looking at the kind: on an
    // array or a scalar the members would be kept but never written, as serialize looks at them
    // for objects alone.
    Value& add(const QString& key, Value value)
    {
        members.append({key, std::move(value)});
        return *this;
    }
};

Value text(const QString& s)
{
    // Qt's own escaping, of a one-item array with its brackets cut off.
    QByteArray quoted = QJsonDocument(QJsonArray{QJsonValue(s)}).toJson(QJsonDocument::Compact);
    // For the text a, the array is ["a"], five bytes; the three from index 1 are "a" with its
    // quotes.
    return Value{quoted.mid(1, quoted.size() - 2), false, false, {}, {}};
}

// Empty text as null: a thing the run did not have.
Value textOrNull(const QString& s)
{
    return s.isEmpty() ? Value{"null", false, false, {}, {}} : text(s);
}

Value number(qint64 n)
{
    return Value{QByteArray::number(n), false, false, {}, {}};
}

// Apart from number because a value above 2^63 - 1 would turn negative as a qint64. The digits are
// written out in full, so no double rounds them on the way.
Value unsignedNumber(std::uint64_t n)
{
    return Value{QByteArray::number(quint64(n)), false, false, {}, {}};
}

// At most `decimals` places, in fixed notation and without trailing zeros: 1.25 with four places
// becomes 1.2500, then 1.25.
Value decimal(double d, int decimals)
{
    QByteArray t = QByteArray::number(d, 'f', decimals);
    // 1.000 reads as 1; 16.667 stays.
    if (t.contains('.')) {
        while (t.endsWith('0'))
            t.chop(1);
        // Once the zeros are gone the point may stand last, as in "2." from 2.000, and JSON allows
        // no number that ends so.
        if (t.endsWith('.'))
            t.chop(1);
    }
    return Value{t, false, false, {}, {}};
}

Value boolean(bool b)
{
    return Value{b ? "true" : "false", false, false, {}, {}};
}

Value null()
{
    return Value{"null", false, false, {}, {}};
}

// Appends `v` to `out`, recursing into members and items. The caller has already written the
// indent or the key before it, so a nested opening bracket stays on its key's line; `depth` sets
// only the indent of the lines that follow.
void serialize(const Value& v, int depth, QByteArray& out)
{
    // Two spaces a level: the root at depth 0 has its members two spaces in and its closing brace
    // at the margin.
    const QByteArray inner(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    if (v.isObject) {
        // Without this an empty object would be spread over two lines with nothing between them.
        if (v.members.isEmpty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (qsizetype i = 0; i < v.members.size(); ++i) {
            // The key goes through text as well, so that one with a quote or a backslash, such as
            // a label from the protocol, is still valid JSON.
            out += inner + text(v.members[i].first).scalar + ": ";
            serialize(v.members[i].second, depth + 1, out);
            // JSON allows no comma after the last member, so that one gets the line break alone.
            out += i + 1 < v.members.size() ? ",\n" : "\n";
        }
        out += closing + '}';
    } else if (v.isArray) {
        if (v.items.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < v.items.size(); ++i) {
            out += inner;
            serialize(v.items[i], depth + 1, out);
            out += i + 1 < v.items.size() ? ",\n" : "\n";
        }
        out += closing + ']';
    } else {
        out += v.scalar;
    }
}

// The protocol under the protocol file's own key names.
Value protocolValue(const RunProtocol& p)
{
    Value keys = Value::array();
    for (const QString& key : p.keys)
        keys.items << text(key);
    // Labels become keys here, in the order p.correct yields them; with no labels the file shows
    // {} rather than leaving the key out.
    Value correct = Value::object();
    for (const auto& [label, response] : p.correct)
        correct.add(label, text(response));
    Value codes = Value::object();
    for (const auto& [label, code] : p.markerCodes)
        codes.add(label, number(code));
    // An unset response code is written as null, which keeps it apart from a code of 0.
    return Value::object()
        .add(QStringLiteral("gap"), text(protocol::gapName(p.gap)))
        .add(QStringLiteral("gap_min_ms"), number(p.gapMinMs))
        .add(QStringLiteral("gap_max_ms"), number(p.gapMaxMs))
        .add(QStringLiteral("picture_ms"), number(p.pictureMs))
        .add(QStringLiteral("response_window_ms"), number(p.responseWindowMs))
        .add(QStringLiteral("responses"), text(protocol::responsesText(p.responses)))
        .add(QStringLiteral("keys"), keys)
        .add(QStringLiteral("correct"), correct)
        .add(QStringLiteral("instructions"), text(p.instructions))
        .add(QStringLiteral("screen"), text(p.screen))
        .add(QStringLiteral("marker_port"), text(p.markerPort))
        .add(QStringLiteral("marker_baud"), number(p.markerBaud))
        .add(QStringLiteral("marker_code"), text(protocol::markerCodeName(p.markerCode)))
        .add(QStringLiteral("marker_codes"), codes)
        .add(QStringLiteral("marker_reset_ms"), number(p.markerResetMs))
        .add(QStringLiteral("marker_response_code"), p.markerResponseCode ? number(*p.markerResponseCode) : null());
}

} // namespace

// Only a .csv ending is replaced, in either case: run.CSV gives run.json, while run.txt gives
// run.txt.json.
QString pathForLog(const QString& logPath)
{
    QString path = logPath;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        path.chop(4);
    return path + QStringLiteral(".json");
}

// A directory of that name does not count as the file. The path returned is absolute, so it does
// not depend on the working directory when read later.
QString protocolFileFor(const QString& listFileName)
{
    const QString path = protocol::pathForList(listFileName);
    return !path.isEmpty() && QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
}

// Takes its list by value because it sorts it; the caller's order stays as it was.
std::optional<double> median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // The upper middle: of five values index 2 is the median itself, of four the values at 1 and 2
    // are averaged.
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

QByteArray json(const Sidecar& s)
{
    const Facts& f = s.facts;
    const RunSettings& settings = f.settings;
    // The order of the add calls below is the order of the keys in the file.
    Value root = Value::object();
    root.add(QStringLiteral("program"), text(f.program))
        .add(QStringLiteral("version"), text(f.version))
        .add(QStringLiteral("host"), textOrNull(s.host))
        .add(QStringLiteral("run_start"), text(s.runStart))
        .add(QStringLiteral("log_file"), text(s.logFile))
        .add(QStringLiteral("list"), textOrNull(s.list))
        .add(QStringLiteral("participant"), textOrNull(s.participant))
        .add(QStringLiteral("protocol_file"), textOrNull(f.protocolFile));
    // This key exists only when protocol_file is null; a reader of the file must not count on it.
    if (f.protocolFile.isEmpty())
        root.add(QStringLiteral("protocol_note"), text(QStringLiteral("no protocol file beside the list: the user's last settings applied")));
    // The inner chain builds an object of its own; the adds after its closing bracket go to the
    // root again.
    root.add(QStringLiteral("settings"), Value::object()
                                             .add(QStringLiteral("use_buffer"), boolean(settings.useBuffer))
                                             .add(QStringLiteral("buffer_size"), number(settings.bufferSize))
                                             .add(QStringLiteral("play_media"), boolean(settings.playMedia))
                                             .add(QStringLiteral("media_interval"), number(settings.mediaInterval))
                                             .add(QStringLiteral("media_file"), text(settings.mediaFile)))
        .add(QStringLiteral("protocol"), protocolValue(settings.protocol))
        .add(QStringLiteral("order"), text(f.randomOrder ? QStringLiteral("random") : QStringLiteral("table")))
        .add(QStringLiteral("seed"), unsignedNumber(f.seed))
        .add(QStringLiteral("screen"), Value::object()
                                           .add(QStringLiteral("name"), text(f.screen.name))
                                           .add(QStringLiteral("width_px"), number(f.screen.sizePx.width()))
                                           .add(QStringLiteral("height_px"), number(f.screen.sizePx.height()))
                                           .add(QStringLiteral("device_pixel_ratio"), decimal(f.screen.devicePixelRatio, 4))
                                           .add(QStringLiteral("full_screen"), boolean(f.screen.fullScreen))
                                           .add(QStringLiteral("refresh_ms"), s.refreshMs ? decimal(*s.refreshMs, 3) : null())
                                           .add(QStringLiteral("onset_method"), text(f.screen.onsetMethod)))
        .add(QStringLiteral("ended"), boolean(s.ended));
    // Known once the run has ended; null before, so that a run killed midway
    // leaves a sidecar that says so.
    root.add(QStringLiteral("visits"), s.ended ? number(s.visits) : null())
        .add(QStringLiteral("records_shown"), s.ended ? number(s.recordsShown) : null())
        .add(QStringLiteral("timed_out"), s.ended ? number(s.timedOut) : null());
    QByteArray out;
    serialize(root, 0, out);
    out += '\n';
    return out;
}

// The whole text is built before the file is written, so a second call with the same path replaces
// the earlier sidecar rather than adding to it.
bool write(const QString& path, const Sidecar& sidecar)
{
    return atomicfile::write(path, json(sidecar));
}

} // namespace runsidecar
