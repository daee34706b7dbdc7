// Reading and writing the configuration file, and choosing where it lives.
#include "settings/configfile.h"

#include "common/textfile.h"
#include "settings/csvcharacters.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QStringView>

#include <limits>
#include <optional>

namespace configfile {

namespace {

// Both the number of lines write() puts out and the number of the last line read() needs. After
// the title, captions and values alternate, so the values stand on the odd lines from 3 to 15.
constexpr int kLineCount = 15;

// "YES" after trimming and upper-casing the letters a to z only, so that
// no other letter can turn into one of them.
bool readYes(QStringView line)
{
    const QStringView word = textfile::trimLowCodes(line);
    if (word.size() != 3)
        return false;
    const char yes[] = "YES";
    for (int i = 0; i < 3; ++i) {
        char16_t c = word[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(yes[i]))
            return false;
    }
    return true;
}

// A decimal integer with an optional sign, trimmed; it must fit 32 bits.
std::optional<qint32> readInteger(QStringView line)
{
    const QStringView text = textfile::trimLowCodes(line);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty line or a sign alone is no number.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Tested after each digit, so `value` can't overflow 64 bits however long the line is. One
        // more than the largest qint32 passes for now, because -2147483648 is valid; the range
        // test after the sign refuses +2147483648.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

} // namespace

// Starts from a copy of `start` and fills it in line by line. At the first bad line it stops:
// fields read before that keep the file's values, later ones those of `start`, and `failedLine`
// names the line. 0 means that all was read.
ReadResult read(const QByteArray& bytes, const Options& start)
{
    ReadResult result{start, 0};
    Options& o = result.options;
    const QString text = textfile::decode(bytes);
    const QList<QStringView> found = textfile::lines(text);
    // Lines missing at the end read as empty.
    auto line = [&found](int number) {
        return number <= found.size() ? found[number - 1] : QStringView();
    };
    auto fail = [&result](int number) {
        result.failedLine = number;
        return result;
    };

    if (line(3).isEmpty() || !csvcharacters::usable(line(3).front()))
        return fail(3);
    o.Delimiter = line(3).front();
    if (line(5).isEmpty() || !csvcharacters::usablePair(o.Delimiter, line(5).front())) {
        // `Quoting` is still the one from `start` here. If the file's delimiter is that same
        // character, the delimiter goes back too, so that the file's half of a pair doesn't clash
        // with the other half.
        if (o.Delimiter == o.Quoting)
            o.Delimiter = start.Delimiter;
        return fail(5);
    }
    o.Quoting = line(5).front();
    // Not a cause of failure, unlike the numbers: anything but YES, a missing line included, means
    // no.
    o.PlayMedia = readYes(line(7));
    const auto interval = readInteger(line(9));
    if (!interval)
        return fail(9);
    o.MediaInterval = *interval;
    // The lines are views into `text`, which ends with this call, so the name is copied out.
    o.MediaFile = line(11).toString();
    o.UseBuffer = readYes(line(13));
    const auto size = readInteger(line(kLineCount));
    if (!size)
        return fail(kLineCount);
    o.BufferSize = *size;
    return result;
}

QByteArray write(const Options& o)
{
    const auto yesNo = [](bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); };
    // read() goes by line number and never looks at the captions, so a line added or moved here
    // must be matched there.
    const QString lines[kLineCount] = {
        QStringLiteral("FLICKMARROW CONFIGURATION FILE"),
        QStringLiteral("Delimiter:"),
        QString(o.Delimiter),
        QStringLiteral("Quoting:"),
        QString(o.Quoting),
        QStringLiteral("Play media file:"),
        yesNo(o.PlayMedia),
        QStringLiteral("Media interval:"),
        QString::number(o.MediaInterval),
        QStringLiteral("Media file:"),
        o.MediaFile,
        QStringLiteral("Use image buffer:"),
        yesNo(o.UseBuffer),
        QStringLiteral("Buffer size:"),
        QString::number(o.BufferSize),
    };
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text.toUtf8();
}

Locations locations(const QString& appDir, const QString& fileName)
{
    const QString inAppDir = QDir(appDir).filePath(fileName);
    const QString forUser = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(fileName);
    const QFileInfo folder(appDir);
    // An installed program (its data in ../share/flickmarrow) keeps each
    // user's options apart, even where its folder happens to be writable.
    const bool installed = QFileInfo(QDir(appDir).filePath(QStringLiteral("../share/flickmarrow"))).isDir();
    const bool folderWritable = folder.isDir() && folder.isWritable();
    const bool presentInAppDir = QFileInfo::exists(inAppDir);
    Locations result;
    // A file already beside the program is written there if the folder allows it. Without one,
    // only a program that is not installed creates it there; otherwise it goes to the user's
    // folder.
    result.write = folderWritable && (presentInAppDir || !installed) ? inAppDir : forUser;
    // Until the user's own file exists, one beside the program in a read-only folder still
    // supplies the options; after the first write the user's file is read instead.
    result.read = !QFileInfo::exists(result.write) && presentInAppDir ? inAppDir : result.write;
    return result;
}

} // namespace configfile
