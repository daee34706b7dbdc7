// Reading text files as UTF-8 or Windows-1252, and splitting them into lines.
#include "common/textfile.h"

#include "common/allocator.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace textfile {

namespace {

QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// Decodes Windows-1252 into `out`, which has room for every byte.
QChar* appendWindows1252(QChar* out, QByteArrayView bytes)
{
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return out;
}

} // namespace

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Plain ASCII eight bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            return false;
        if (more == 3 && (code < 0x10000 || code > 0x10FFFF))
            return false;
        p += more + 1;
    }
    return true;
}

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    appendWindows1252(text.data(), bytes);
    return text;
}

QString decode(const QByteArray& bytes)
{
    const QByteArrayView view = withoutByteOrderMark(bytes);
    if (!isValidUtf8(view))
        return fromWindows1252(view);
    // A second mark is a character of the text.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(view);
}

QList<QStringView> lines(QStringView text)
{
    QList<QStringView> result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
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

void forEachLine(const QByteArray& bytes, const std::function<void(QStringView)>& each)
{
    forEachLineWithEnd(bytes, [&each](QStringView line, QStringView) { each(line); });
}

void forEachLineWithEnd(const QByteArray& bytes, const std::function<void(QStringView, QStringView)>& each)
{
    static const QString crlf = QStringLiteral("\r\n");
    const QStringView lf = QStringView(crlf).sliced(1);
    const QByteArrayView view = withoutByteOrderMark(bytes);
    const bool utf8 = isValidUtf8(view);
    // Each line is decoded on its own: a mark at the start of a later line
    // is a character of that line, as in decode().
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString line; // one buffer for every line
    qsizetype start = 0;
    while (start < view.size()) {
        // In UTF-8 and in Windows-1252 alike, the bytes of CR and LF stand
        // for nothing but these characters.
        const void* found = std::memchr(view.data() + start, '\n', size_t(view.size() - start));
        qsizetype end = found ? static_cast<const char*>(found) - view.data() : view.size();
        const qsizetype next = found ? end + 1 : end;
        QStringView ending = found ? lf : QStringView();
        if (found && end > start && view[end - 1] == '\r') {
            --end;
            ending = crlf;
        }
        const QByteArrayView bytesOfLine = view.sliced(start, end - start);
        if (line.size() < bytesOfLine.size())
            line.resize(bytesOfLine.size());
        QChar* const first = line.data();
        const QChar* last = utf8 ? decoder.appendToBuffer(first, bytesOfLine)
                                 : appendWindows1252(first, bytesOfLine);
        each(QStringView(first, last), ending);
        start = next;
    }
}

namespace {

// The file opened when it is a regular file, with its size then.
std::unique_ptr<QFile> openRegular(const QString& path, qint64& size)
{
    auto file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // Opening a pipe without O_NONBLOCK waits until something writes to it;
    // the type and size are then taken from what was opened, not the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    size = status.st_size;
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    size = info.size();
#endif
    return file;
}

} // namespace

std::unique_ptr<QFile> openRegularFile(const QString& path)
{
    qint64 size = 0;
    return openRegular(path, size);
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes)
{
    qint64 expected = 0;
    const std::unique_ptr<QFile> opened = openRegular(path, expected);
    if (!opened || expected > maxBytes)
        return std::nullopt;
    QFile& file = *opened;
    // The file may still grow while it is read: never beyond the limit. One
    // byte of room past its size lets the read that finds the end happen
    // without moving the whole file.
    QByteArray bytes;
    bytes.reserve(qsizetype(expected) + 1);
    allocator::preferHugePages(bytes.data(), std::size_t(expected));
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const qsizetype used = bytes.size();
        const qint64 left = bytes.capacity() - used;
        const qint64 room = std::min(left > 0 ? left : kChunk, std::min(kChunk, maxBytes + 1 - used));
        bytes.resize(used + qsizetype(room));
        const qint64 got = file.read(bytes.data() + used, room);
        if (got < 0)
            return std::nullopt;
        bytes.resize(used + qsizetype(got));
        if (bytes.size() > maxBytes)
            return std::nullopt;
        if (got == 0)
            return bytes;
    }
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
