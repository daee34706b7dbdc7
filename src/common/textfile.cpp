/*
 * Reads a file's bytes, turns them into text and cuts that text into lines. Decoding tries UTF-8
 * first and falls back to Windows-1252, where every byte has a character, so it always yields
 * text. The line and trimming functions return views into the caller's text, which must outlive
 * them.
 */
#include "common/textfile.h"

#include <QFile>
#include <QStringDecoder>

namespace textfile {

QString fromWindows1252(QByteArrayView bytes)
{
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // Unsigned, because a plain char may be negative from 0x80 up and would miss the table.
        // Byte 0x85 takes high[5], 0x2026; 0xE9 stays 0xE9.
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return text;
}

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so a partial read is rejected here. An empty
    // file still gives an empty array.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString decode(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // The mark is dropped above, so the decoder must keep any later one; a
    // sequence cut off at the end is an error, not something to wait for.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = utf8.decode(view);
    // One bad sequence anywhere has the whole text read again as Windows-1252.
    if (utf8.hasError())
        return fromWindows1252(view);
    return text;
}

QList<QStringView> lines(QStringView text)
{
    QList<QStringView> result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        // Taken before `end` steps back over a '\r': in "a\r\nb", `end` goes from 2 to 1 and
        // `next` stays 3. A final '\n' adds no empty line.
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        else if (end > start && text[end - 1] == QLatin1Char('\r'))
            --end;
        result.append(text.sliced(start, end - start));
        start = next;
    }
    return result;
}

QStringView trimLowCodes(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace textfile
