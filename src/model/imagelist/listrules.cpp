// Rules for list cells: what is a number, a valid path, a picture name in a new folder.
#include "imagelist/listrules.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// For a number that the conversion refused as out of range: true when it is
// out of range because it is tiny rather than huge. `normal` is
// [-]digits[.digits][e[+-]digits].
bool tinyMagnitude(const std::string& normal)
{
    // The result is a power of ten: the value is 0.d... times ten to `magnitude`, where d is the
    // first digit other than zero. "12e5000" gives 2 + 5000 = 5002 and is huge; "0.001e-5000"
    // gives -2 - 5000 = -5002 and is tiny.
    size_t i = normal[0] == '-' ? 1 : 0;
    long long magnitude = 0;
    size_t intDigits = 0;
    while (i < normal.size() && normal[i] == '0')
        ++i;
    while (i < normal.size() && normal[i] >= '0' && normal[i] <= '9') {
        ++intDigits;
        ++i;
    }
    if (intDigits > 0) {
        magnitude = (long long)intDigits;
        // Once there is a whole part, the fraction cannot change the order of magnitude, so it is
        // skipped up to the exponent.
        while (i < normal.size() && normal[i] != 'e')
            ++i;
    } else if (i < normal.size() && normal[i] == '.') {
        ++i;
        while (i < normal.size() && normal[i] == '0') {
            --magnitude;
            ++i;
        }
        while (i < normal.size() && normal[i] != 'e')
            ++i;
    }
    if (i < normal.size() && normal[i] == 'e') {
        // Exponents beyond any sane length decide by their sign alone.
        const std::string exponent = normal.substr(i + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        long long e = 0;
        for (char c : exponent) {
            // Capping at every digit keeps e * 10 far inside long long, however many digits the
            // exponent has.
            if (c >= '0' && c <= '9')
                e = std::min<long long>(e * 10 + (c - '0'), 1'000'000'000LL);
        }
        magnitude += negative ? -e : e;
    }
    return magnitude <= 0;
}

} // namespace

bool IsNumber(const QString& text)
{
    const QString point = QLocale().decimalPoint();
    return IsNumber(text, point.isEmpty() ? QLatin1Char('.') : point.front());
}

bool IsNumber(const QString& text, QChar decimalSeparator)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    std::string normal; // the number in the C form, for the range check
    // A plus is accepted but not copied, because std::from_chars takes no leading plus; a minus
    // has to be kept.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            normal += '-';
        ++i;
    }
    bool digitOrPoint = false;
    bool anyDigit = false;
    // isDigit() also accepts the digits of other scripts. The limit of 128 leaves only ASCII ones,
    // which fit a char and which std::from_chars can read.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        normal += char(text[i].unicode());
        anyDigit = digitOrPoint = true;
        ++i;
    }
    // Whatever the separator is, the C form gets a '.'. A second separator is not consumed here
    // and so fails the end check below.
    if (i < n && text[i] == decimalSeparator) {
        digitOrPoint = true;
        normal += '.';
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            normal += char(text[i].unicode());
            anyDigit = true;
            ++i;
        }
    }
    if (!digitOrPoint)
        return false;
    if (!anyDigit) // a lone separator stands for zero
        normal = "0";
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        std::string exponent = "e";
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            exponent += char(text[i].unicode());
            ++i;
        }
        bool expDigits = false;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            exponent += char(text[i].unicode());
            expDigits = true;
            ++i;
        }
        // An exponent mark must be followed by digits: "5e" and "5e+" are not numbers.
        if (!expDigits)
            return false;
        normal += exponent;
    }
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    // Anything left over makes the whole cell text: "12 kg" stops at the k, "1 2" at the 2.
    if (i != n)
        return false;
    long double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return tinyMagnitude(normal); // too small reads as zero, too large fails
    return result.ec == std::errc() && result.ptr == normal.data() + normal.size();
}

bool IsValidPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return false;
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    // The slash is kept so that a file in the root, such as "/a.txt", gives the folder "/" and not
    // an empty name.
    const QFileInfo folder(trimmed.left(slash + 1));
    return folder.exists() && folder.isDir();
}

QString RebasedPictureName(const QString& name, const QString& fromFolder, const QString& toFolder)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    // The name is first made absolute against the old folder, then relative to the new one:
    // "pics/a.png" moved from /data/old to /data/new passes through /data/old/pics/a.png and
    // becomes "../old/pics/a.png".
    const QString file = QDir::cleanPath(QDir(fromFolder).absoluteFilePath(name));
    const QString relative = QDir(toFolder).relativeFilePath(file);
    return QDir::isAbsolutePath(relative) ? file : relative;
}
