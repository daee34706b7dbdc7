// Writing and reading list files: rows of delimited cells, quoted where needed.
#include "imagelist/listfile.h"

#include "common/allocator.h"
#include "common/textfile.h"
#include "imagelist/listrules.h"

#include <QBuffer>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

namespace listfile {

namespace {

// Goes through the fields of a line up to field `last`, handing each to
// take(index, text) in order. A field at the very end of the line counts
// only when it is not empty, which makes no difference to its text.
template <typename Take>
void scanFields(QStringView line, QChar delimiter, QChar quoting, int last, Take take)
{
    line = textfile::trimLowCodes(line);
    int counter = -1;
    bool inside = false;
    QString current;
    qsizetype runStart = 0; // start of the plain characters not yet in `current`
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = line[i];
        if (c == quoting) {
            current += line.sliced(runStart, i - runStart);
            if (inside && i + 1 < size && line[i + 1] == quoting) {
                current += quoting; // a doubled quoting character is a literal one
                ++i;
            } else {
                inside = !inside;
            }
            runStart = i + 1;
        } else if (!inside && c == delimiter) {
            current += line.sliced(runStart, i - runStart);
            runStart = i + 1;
            ++counter;
            take(counter, std::move(current));
            if (counter == last)
                return;
            current = QString();
        }
    }
    current += line.sliced(runStart, size - runStart);
    if (!current.isEmpty())
        take(counter + 1, std::move(current));
}

// A number that reads back as the same text: with a digit before any
// exponent (a lone separator is no number here), and nothing the reader
// would trim, split or unquote.
bool writtenBare(const QString& cell, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    bool mantissaDigit = false;
    bool exponent = false;
    for (const QChar c : cell) {
        if (c.unicode() <= 32 || c == delimiter || c == quoting)
            return false;
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            exponent = true;
        else if (!exponent && c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            mantissaDigit = true;
    }
    return mantissaDigit && IsNumber(cell, decimalSeparator);
}

void appendCell(QString& line, const QString& cell, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    if (writtenBare(cell, delimiter, quoting, decimalSeparator)) {
        line += cell;
        return;
    }
    line += quoting;
    if (cell.contains(quoting)) {
        for (const QChar c : cell) {
            if (c == quoting)
                line += quoting;
            line += c;
        }
    } else {
        line += cell;
    }
    line += quoting;
}

// How the quoting characters of some text leave the reader at its end, as
// scanFields goes through them.
struct QuoteScan {
    bool inside = false;
    bool fieldStart = true;
    bool openedAtFieldStart = false;

    void run(QStringView text, QChar delimiter, QChar quoting)
    {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = text[i];
            if (c == quoting) {
                if (inside && i + 1 < size && text[i + 1] == quoting) {
                    ++i;
                } else {
                    if (!inside)
                        openedAtFieldStart = fieldStart;
                    inside = !inside;
                }
                fieldStart = false;
            } else {
                fieldStart = !inside && c == delimiter;
            }
        }
    }

    // A row goes on past a line end only inside a cell quoted from its start,
    // as the writer quotes; a stray quoting character in the middle of a
    // field, as older files have them, ends with its line as it always did.
    bool continues() const { return inside && openedAtFieldStart; }
};


// The first byte in [p, end) that is `a` or `b`, or `end`: sixteen bytes at
// a time where the processor can, since most bytes of a list are neither.
const char* findEither(const char* p, const char* end, char a, char b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (hits != 0)
            return p + __builtin_ctz(unsigned(hits));
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
}

// The reader for a delimiter and a quoting character that are both ASCII,
// which in UTF-8 and in Windows-1252 alike stand for themselves and nothing
// else, as do CR, LF and every byte of code 32 or less. It works on the
// file's bytes in one pass: a row is the run of bytes from its first line to
// the end of its last (the line ends between belonging to the cell as the
// file holds them), and each cell is decoded straight from its bytes.
class ByteReader {
public:
    ByteReader(QByteArrayView bytes, char delimiter, char quoting, bool spansLines)
        : bytes_(bytes), delimiter_(delimiter), quoting_(quoting), spansLines_(spansLines)
    {
    }

    // The rows; nothing when a byte that is not UTF-8 turns up while
    // `utf8` is asked for (the file is then Windows-1252 throughout).
    // `reserveFor`: the bytes whose rows the result is to have room for
    // (more than these bytes when other rows are to be added to it).
    // `before`: the rows that start before this position only (the first
    // half of a file, ending where rowStartFrom(before) finds the second).
    std::optional<std::vector<GridRow>> rows(bool utf8, qsizetype reserveFor = -1,
                                             qsizetype before = std::numeric_limits<qsizetype>::max())
    {
        if (reserveFor < 0)
            reserveFor = bytes_.size();
        utf8_ = utf8;
        std::vector<GridRow> rows;
        const char* const data = bytes_.data();
        const qsizetype size = bytes_.size();
        const qsizetype until = std::min(size, before);
        qsizetype start = 0;
        bool reserved = false;
        while (start < until) {
            const qsizetype end = recordEnd(start);
            const qsizetype next = end < size ? end + 1 : end;
            // Every byte is looked at once as UTF-8 while it is in the cache.
            if (utf8_ && !textfile::isValidUtf8(QByteArrayView(data + start, next - start)))
                return std::nullopt;
            qsizetype last = end;
            if (last > start && data[last - 1] == '\r' && last < size)
                --last; // the CR of the row's own CR LF
            rows.push_back(split(start, last));
            start = next;
            // Room for the rest, judged from the rows so far.
            if (!reserved && rows.size() == 4096 && start < until) {
                rows.reserve(size_t(double(reserveFor) / double(start) * 4096 * 1.05) + 16);
                allocator::preferHugePages(rows.data(), rows.capacity() * sizeof(GridRow));
                reserved = true;
            }
        }
        return rows;
    }

    // Where the first row that starts at or after `position` starts (the
    // end of the bytes if none does): rows are found from the start, since
    // a cell may span lines.
    qsizetype rowStartFrom(qsizetype position) const
    {
        const qsizetype size = bytes_.size();
        qsizetype start = 0;
        while (start < size && start < position) {
            const qsizetype end = recordEnd(start);
            start = end < size ? end + 1 : end;
        }
        return start;
    }

private:
    // The position of the LF that ends the row starting at `start`, or the
    // end of the bytes.
    qsizetype recordEnd(qsizetype start) const
    {
        const char* const data = bytes_.data();
        const qsizetype size = bytes_.size();
        QuoteBytes scan;
        bool first = true;
        qsizetype lineStart = start;
        for (;;) {
            const void* found = std::memchr(data + lineStart, '\n', size_t(size - lineStart));
            const qsizetype lf = found ? static_cast<const char*>(found) - data : size;
            if (!spansLines_)
                return lf;
            qsizetype lineEnd = lf;
            if (found && lineEnd > lineStart && data[lineEnd - 1] == '\r')
                --lineEnd;
            qsizetype from = lineStart, to = lineEnd;
            if (first) {
                // The first line is judged as trimmed.
                while (from < to && static_cast<unsigned char>(data[from]) <= 32)
                    ++from;
                while (to > from && static_cast<unsigned char>(data[to - 1]) <= 32)
                    --to;
                first = false;
            }
            scan.run(data + from, data + to, delimiter_, quoting_);
            if (!found || !scan.continues())
                return lf;
            lineStart = lf + 1;
            if (lineStart >= size)
                return size; // a cell still open at the end of the file ends there
        }
    }

    // The four cells of the row in bytes [begin, end), as splitLine reads
    // the row's text.
    GridRow split(qsizetype begin, qsizetype end)
    {
        const char* const data = bytes_.data();
        while (begin < end && static_cast<unsigned char>(data[begin]) <= 32)
            ++begin;
        while (end > begin && static_cast<unsigned char>(data[end - 1]) <= 32)
            --end;
        GridRow row;
        int field = 0;
        bool inside = false;
        // The field's text is its pieces between quoting characters; most
        // fields are one piece and decode straight from the file's bytes.
        pieces_.clear();
        qsizetype runStart = begin;
        const auto addPiece = [&](qsizetype from, qsizetype to) {
            if (to > from)
                pieces_.push_back({from, to});
        };
        for (qsizetype i = begin; i < end; ++i) {
            // Only a quoting character, and outside quotes a delimiter, does
            // anything; the bytes between them are skipped in blocks.
            i = findEither(data + i, data + end, quoting_, inside ? quoting_ : delimiter_) - data;
            if (i >= end)
                break;
            const char c = data[i];
            if (c == quoting_) {
                addPiece(runStart, i);
                if (inside && i + 1 < end && data[i + 1] == quoting_) {
                    addPiece(i, i + 1); // a doubled quoting character is a literal one
                    ++i;
                } else {
                    inside = !inside;
                }
                runStart = i + 1;
            } else if (!inside && c == delimiter_) {
                addPiece(runStart, i);
                row[size_t(field)] = text();
                pieces_.clear();
                if (++field == int(row.size()))
                    return row;
                runStart = i + 1;
            }
        }
        addPiece(runStart, end);
        row[size_t(field)] = text();
        return row;
    }

    QString decoded(QByteArrayView piece)
    {
        if (!utf8_)
            return textfile::fromWindows1252(piece);
        // UTF-8 never takes fewer bytes than UTF-16 takes units.
        QString text(piece.size(), Qt::Uninitialized);
        const QChar* end = utf8Decoder_.appendToBuffer(text.data(), piece);
        text.truncate(end - text.constData());
        return text;
    }

    // The text of the pieces gathered for one field.
    QString text()
    {
        const char* const data = bytes_.data();
        if (pieces_.empty())
            return QString();
        if (pieces_.size() == 1)
            return decoded(QByteArrayView(data + pieces_[0].first, pieces_[0].second - pieces_[0].first));
        joined_.clear();
        for (const auto& [from, to] : pieces_)
            joined_.append(data + from, to - from);
        return decoded(joined_);
    }

    // QuoteScan over bytes.
    struct QuoteBytes {
        bool inside = false;
        bool fieldStart = true;
        bool openedAtFieldStart = false;

        void run(const char* p, const char* end, char delimiter, char quoting)
        {
            while (p < end) {
                // Between quoting characters nothing changes but whether a
                // field has just begun, which the last byte before one says.
                const void* found = std::memchr(p, quoting, size_t(end - p));
                const char* q = found ? static_cast<const char*>(found) : end;
                if (q > p)
                    fieldStart = !inside && q[-1] == delimiter;
                if (q == end)
                    return;
                p = q;
                if (inside && p + 1 < end && p[1] == quoting) {
                    ++p;
                } else {
                    if (!inside)
                        openedAtFieldStart = fieldStart;
                    inside = !inside;
                }
                fieldStart = false;
                ++p;
            }
        }
        bool continues() const { return inside && openedAtFieldStart; }
    };

    const QByteArrayView bytes_;
    const char delimiter_;
    const char quoting_;
    const bool spansLines_;
    bool utf8_ = true;
    // As textfile decodes each line: a mark that starts a cell is a
    // character of it.
    QStringDecoder utf8Decoder_{QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    std::vector<std::pair<qsizetype, qsizetype>> pieces_;
    QByteArray joined_;
};

} // namespace

QChar localeDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

bool write(QIODevice& out, qsizetype count, const RowAt& rowAt, QChar delimiter, QChar quoting,
           QChar decimalSeparator)
{
    // Lines are encoded straight onto the end of a buffer that goes out in
    // pieces of about a megabyte, so the whole file is never held at once.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    qsizetype used = 0;
    QString line;
    for (qsizetype r = 0; r < count; ++r) {
        const GridRow& row = rowAt(r);
        line.resize(0);
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += delimiter;
            appendCell(line, row[c], delimiter, quoting, decimalSeparator);
        }
        line += QLatin1String("\r\n");
        const qsizetype room = used + line.size() * 3; // UTF-8 takes at most 3 bytes a unit
        if (room > bytes.size())
            bytes.resize(std::max(room, std::min(bytes.size() * 2, 2 * kPiece)));
        used = utf8.appendToBuffer(bytes.data() + used, line) - bytes.data();
        if (used >= kPiece) {
            if (out.write(bytes.constData(), used) != used)
                return false;
            used = 0;
        }
    }
    return used == 0 || out.write(bytes.constData(), used) == used;
}

QByteArray write(const std::vector<GridRow>& rows, QChar delimiter, QChar quoting, QChar decimalSeparator)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(
        buffer, qsizetype(rows.size()), [&rows](qsizetype r) -> const GridRow& { return rows[size_t(r)]; },
        delimiter, quoting, decimalSeparator);
    return bytes;
}

GridRow splitLine(QStringView line, QChar delimiter, QChar quoting)
{
    GridRow row;
    scanFields(line, delimiter, quoting, int(row.size()) - 1,
               [&row](int index, QString&& field) { row[size_t(index)] = std::move(field); });
    return row;
}

void forEachRecord(const QByteArray& bytes, QChar delimiter, QChar quoting,
                   const std::function<void(QStringView)>& each)
{
    // A quoting character that trimming could take from a line's end never
    // spans lines.
    const bool spansLines = quoting.unicode() > 32;
    QString pending; // a row that has taken more than one line so far
    bool continuing = false;
    QuoteScan scan;
    textfile::forEachLineWithEnd(bytes, [&](QStringView line, QStringView end) {
        if (!continuing) {
            if (spansLines) {
                scan = QuoteScan();
                scan.run(textfile::trimLowCodes(line), delimiter, quoting);
            }
            if (!spansLines || !scan.continues()) {
                each(line);
                return;
            }
            pending = line.toString();
            pending += end;
            continuing = true;
            return;
        }
        scan.run(line, delimiter, quoting);
        pending += line;
        if (scan.continues()) {
            pending += end;
            return;
        }
        continuing = false;
        each(pending);
    });
    // A cell still open at the end of the file ends there.
    if (continuing)
        each(pending);
}

namespace {

// Files from this size on are split in two halves at a row's start, each
// read on a core of its own: most of the time goes into making the cells'
// strings, which two threads do side by side.
constexpr qsizetype kTwoHalvesBytes = 4 * 1024 * 1024;
// The second half's thread first finds where its first row starts, which
// takes it a twentieth of the time reading the rows does: its half is that
// much shorter.
constexpr double kFirstHalfShare = 0.51;

std::optional<std::vector<GridRow>> readRows(QByteArrayView view, char delimiter, char quoting, bool utf8)
{
    const bool spansLines = static_cast<unsigned char>(quoting) > 32;
    if (view.size() < kTwoHalvesBytes)
        return ByteReader(view, delimiter, quoting, spansLines).rows(utf8);
    const auto middle = qsizetype(double(view.size()) * kFirstHalfShare);
    std::optional<std::vector<GridRow>> second;
    std::exception_ptr failed;
    std::thread other([&] {
        try {
            const qsizetype half = ByteReader(view, delimiter, quoting, spansLines).rowStartFrom(middle);
            second = ByteReader(view.sliced(half), delimiter, quoting, spansLines).rows(utf8);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    std::optional<std::vector<GridRow>> first;
    try {
        // The rows before the second half's first, with room for the
        // second half's rows too.
        first = ByteReader(view, delimiter, quoting, spansLines).rows(utf8, view.size(), middle);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failed)
        std::rethrow_exception(failed);
    if (!first || !second)
        return std::nullopt;
    first->insert(first->end(), std::make_move_iterator(second->begin()), std::make_move_iterator(second->end()));
    return first;
}

} // namespace

std::vector<GridRow> read(const QByteArray& bytes, QChar delimiter, QChar quoting)
{
    if (delimiter.unicode() < 128 && quoting.unicode() < 128) {
        QByteArrayView view(bytes);
        if (view.startsWith("\xEF\xBB\xBF"))
            view = view.sliced(3);
        const char d = char(delimiter.unicode()), q = char(quoting.unicode());
        if (std::optional<std::vector<GridRow>> rows = readRows(view, d, q, true))
            return std::move(*rows);
        return *readRows(view, d, q, false);
    }
    std::vector<GridRow> rows;
    forEachRecord(bytes, delimiter, quoting,
                  [&](QStringView line) { rows.push_back(splitLine(line, delimiter, quoting)); });
    return rows;
}

std::optional<std::vector<GridRow>> readFile(const QString& path, QChar delimiter, QChar quoting)
{
    const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxFileSize);
    if (!bytes)
        return std::nullopt;
    return read(*bytes, delimiter, quoting);
}

QString ExtractField(QStringView line, int n, QChar delimiter, QChar quoting)
{
    QString result;
    if (n < 0)
        return result;
    scanFields(line, delimiter, quoting, n, [&result, n](int index, QString&& field) {
        if (index == n)
            result = std::move(field);
    });
    return result;
}

} // namespace listfile
