// Reading a run log's comma-separated records into a table of named columns.
#include "results/logreader.h"

#include "common/textfile.h"

#include <QIODevice>
#include <QSet>

#include <cstring>

namespace logreader {
namespace {

// Cuts a comma-separated file into records and hands them out one at a time, with the cells
// decoded on request. next() drives the work: it has parseRecord() take a record from the bytes
// held, calls fill() when that record runs past them, and turns the outcome into a record for the
// caller, a line noted as skipped or an error. The encoding is settled before the first cell is
// read, by the constructor for bytes in memory and by the caller, with isUtf8(), for a device.
// parse() collects the records into a table.
constexpr qsizetype kPiece = 1 << 20;

QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// Stateless, so that a cell whose bytes end inside a character leaves nothing over for the next
// cell decoded.
QStringDecoder utf8Decoder()
{
    // A mark inside a cell is a character of it, as textfile::decode reads it.
    return QStringDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

} // namespace

// Keeps the words for the first damaged line and a bare count for the rest. The test sees the
// count before it is raised, so 0 marks the first.
void Skipped::addDamaged(int line, const QString& what)
{
    if (damaged++ == 0) {
        firstDamaged = line;
        firstDamage = what;
    }
}

QString skippedWhy(const Skipped& skipped)
{
    QStringList why;
    if (skipped.damaged == 1)
        why << skipped.firstDamage;
    else if (skipped.damaged > 1)
        why << QStringLiteral("%1 (and %2 more %3 the header)")
                   .arg(skipped.firstDamage)
                   .arg(skipped.damaged - 1)
                   .arg(skipped.damaged == 2 ? QStringLiteral("line does not match") : QStringLiteral("lines do not match"));
    if (skipped.cut > 0)
        why << QStringLiteral("line %1 is cut off where the file ends").arg(skipped.cut);
    return why.join(QStringLiteral("; "));
}

QString skippedText(const Skipped& skipped)
{
    if (!skipped.any())
        return QString();
    const int n = skipped.count();
    return QStringLiteral("%1 %2 skipped: %3")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(skippedWhy(skipped));
}

// atEnd_ is true from the start: fill() then has nothing to do, and parseRecord() has no case left
// in which it asks for more.
Reader::Reader(QByteArrayView bytes)
    : decoder_(utf8Decoder())
{
    const QByteArrayView text = withoutByteOrderMark(bytes);
    data_ = text.data();
    size_ = text.size();
    atEnd_ = true;
    utf8_ = textfile::isValidUtf8(text);
}

Reader::Reader(QIODevice& device, bool utf8)
    : device_(&device), utf8_(utf8), decoder_(utf8Decoder())
{
    if (fill(3) && QByteArrayView(data_, size_).startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
}

// Keeps the bytes not yet read into records and reads more after them,
// until at least `atLeast` are held or the device has no more.
bool Reader::fill(qsizetype atLeast)
{
    if (!device_ || atEnd_)
        return false;
    // The record being read moves to the front of the buffer, so offsets kept in cells_ no longer
    // hold: parseRecord() has to begin that record again from pos_, now 0.
    buffer_.remove(0, pos_);
    pos_ = 0;
    bool grew = false;
    while (buffer_.size() < atLeast && !atEnd_) {
        const qsizetype used = buffer_.size();
        const qsizetype room = std::max(kPiece, atLeast - used);
        buffer_.resize(used + room);
        const qint64 got = device_->read(buffer_.data() + used, room);
        // A failed read gives -1, which must not shrink the buffer below the bytes it already
        // held.
        buffer_.resize(used + std::max<qint64>(got, 0));
        if (got < 0)
            error_ = QStringLiteral("the file could not be read");
        if (got <= 0)
            atEnd_ = true;
        grew = grew || got > 0;
    }
    // Resizing may have moved the buffer, so the pointer is taken afresh.
    data_ = buffer_.constData();
    size_ = buffer_.size();
    return grew;
}

// Cuts one record out of the bytes from pos_. pos_ and lineAt_ move on only once the record is
// dealt with, so after NeedMore the same record can be parsed again from its start. NeedMore is
// returned only while atEnd_ is false; at the true end the bytes held have to do.
Reader::Step Reader::parseRecord()
{
    cells_.clear();
    scratch_.clear();
    const char* const d = data_;
    const qsizetype end = size_;
    qsizetype i = pos_;
    int line = lineAt_;
    recordLine_ = lineAt_;
    endedLine_ = false;
    if (i >= end)
        return atEnd_ ? Step::End : Step::NeedMore;
    // The end of a line at i (LF, CR LF or CR alone): its length, 0 for none,
    // -1 when a CR ends the bytes held and the next byte decides.
    const auto lineEnd = [&](qsizetype at) -> int {
        if (d[at] == '\n')
            return 1;
        if (d[at] != '\r')
            return 0;
        if (at + 1 < end)
            return d[at + 1] == '\n' ? 2 : 1;
        return atEnd_ ? 1 : -1;
    };
    for (;;) {
        if (i < end && d[i] == '"') {
            // A quoted cell: runs to the mark that is not doubled.
            const int openedOn = line;
            // An offset and not a pointer, since scratch_ may move as it grows.
            Cell cell{scratch_.size(), 0, true};
            ++i;
            for (;;) {
                const void* found = std::memchr(d + i, '"', size_t(end - i));
                const qsizetype mark = found ? static_cast<const char*>(found) - d : end;
                // A CR LF inside the cell is counted at its LF, a CR alone at itself: a, CR, LF,
                // b, CR, c adds 2 lines.
                for (qsizetype k = i; k < mark; ++k)
                    if (d[k] == '\n' || (d[k] == '\r' && (k + 1 >= end || d[k + 1] != '\n')))
                        ++line;
                scratch_.append(d + i, mark - i);
                // A mark on the last byte held may be the first of a doubled pair, which the next
                // byte decides. At the file's end it is the closing mark.
                if (!found || mark + 1 >= end) {
                    if (!atEnd_)
                        return Step::NeedMore;
                    if (!found) {
                        const QString what = QStringLiteral("a quoted cell that begins on line %1 is never closed").arg(openedOn);
                        if (!headerRead_) {
                            error_ = what;
                            return Step::Failed;
                        }
                        // The file ends inside the record: cut off within
                        // its line, or a stray mark took in the lines after.
                        pos_ = end;
                        lineAt_ = line;
                        damage_ = what;
                        return line == openedOn ? Step::Cut : Step::Damaged;
                    }
                }
                // For the cell "a""b" the first round appends a and meets a second mark, so one
                // mark goes into scratch_; the second round appends b and stops at the closing
                // mark. The cell is a"b, size 3.
                i = mark + 1;
                if (i < end && d[i] == '"') {
                    scratch_.append('"');
                    ++i;
                    continue;
                }
                break;
            }
            cell.size = scratch_.size() - cell.offset;
            cells_.push_back(cell);
            // Only a comma or the line's end may follow the closing mark.
            if (i >= end)
                break;
            const int ending = lineEnd(i);
            if (ending < 0)
                return Step::NeedMore;
            if (ending > 0) {
                i += ending;
                ++line;
                endedLine_ = true;
                break;
            }
            if (d[i] != ',') {
                const QString what = QStringLiteral("line %1 has text after a quoted cell").arg(line);
                if (!headerRead_) {
                    error_ = what;
                    return Step::Failed;
                }
                // A damaged record: passed over to its line's end.
                while (i < end && d[i] != '\n' && d[i] != '\r')
                    ++i;
                if (i >= end && !atEnd_)
                    return Step::NeedMore;
                if (i < end) {
                    const int after = lineEnd(i);
                    if (after < 0)
                        return Step::NeedMore;
                    i += after;
                    ++line;
                }
                // The line's end has been consumed, so the next parse begins on the line after the
                // damaged one.
                damage_ = what;
                pos_ = i;
                lineAt_ = line;
                return Step::Damaged;
            }
            ++i;
            if (i >= end && !atEnd_)
                return Step::NeedMore;
            if (i >= end) {
                cells_.push_back({0, 0, false});
                break;
            }
            continue;
        }
        // A plain cell: up to the comma or the line's end.
        const qsizetype start = i;
        // A quotation mark has a meaning only as a cell's first character; in a plain cell such as
        // 5"x it is kept as it stands.
        while (i < end && d[i] != ',' && d[i] != '\n' && d[i] != '\r')
            ++i;
        if (i >= end && !atEnd_)
            return Step::NeedMore;
        cells_.push_back({start, i - start, false});
        if (i >= end)
            break;
        if (d[i] == ',') {
            ++i;
            if (i >= end && !atEnd_)
                return Step::NeedMore;
            // A comma as the file's last byte still has an empty cell after it: a,b, gives 3
            // cells.
            if (i >= end) {
                cells_.push_back({0, 0, false});
                break;
            }
            continue;
        }
        const int ending = lineEnd(i);
        if (ending < 0)
            return Step::NeedMore;
        i += ending;
        ++line;
        endedLine_ = true;
        break;
    }
    pos_ = i;
    lineAt_ = line;
    return Step::Record;
}

// Parses until a record has as many cells as the header, noting the lines passed over on the way.
// An error stays set, so later calls return false too.
bool Reader::next()
{
    if (!error_.isEmpty())
        return false;
    for (;;) {
        Step step = parseRecord();
        while (step == Step::NeedMore) {
            // A record longer than what is held: hold twice as much, so that
            // a long record costs no more than reading it twice.
            if (!fill(std::max<qsizetype>(2 * (size_ - pos_), kPiece)) && !atEnd_)
                return false;
            // Begun again from the record's start, since fill() has moved the bytes. When the
            // device had nothing more, atEnd_ is now set and the same bytes are read as the last
            // record.
            step = parseRecord();
        }
        // fill() may have set the error: a record parsed from the bytes held before a failed read
        // is not handed out.
        if (!error_.isEmpty())
            return false;
        if (step == Step::End) {
            // A file of nothing but empty lines ends here too, as these are passed over before a
            // header is taken.
            if (!headerRead_)
                error_ = QStringLiteral("the file is empty");
            headerRead_ = true;
            return false;
        }
        if (step == Step::Failed)
            return false;
        if (step == Step::Cut) {
            skipped_.cut = recordLine_;
            // A cut record has moved pos_ to the end, so the next round gives End.
            continue;
        }
        if (step == Step::Damaged) {
            skipped_.addDamaged(recordLine_, damage_);
            continue;
        }
        // A line holding just a pair of quotation marks has an unescaped cell, so it counts as a
        // record and not as an empty line.
        if (cells_.size() == 1 && cells_.front().size == 0 && !cells_.front().unescaped)
            continue; // an empty line
        if (!headerRead_) {
            headerRead_ = true;
            columns_.reserve(qsizetype(cells_.size()));
            for (qsizetype c = 0; c < cellCount(); ++c)
                columns_ << cell(c);
            continue;
        }
        // With 7 columns, 3 cells and no line end make a cut line; 3 cells with a line end, or 8
        // cells either way, are damage.
        if (cellCount() != columns_.size()) {
            // Fewer cells where the file ends without ending the line: the
            // rest of the line was cut off.
            if (!endedLine_ && cellCount() < columns_.size())
                skipped_.cut = recordLine_;
            else
                skipped_.addDamaged(recordLine_, QStringLiteral("line %1 has %2 %3, not %4")
                                                     .arg(recordLine_)
                                                     .arg(cellCount())
                                                     .arg(cellCount() == 1 ? QStringLiteral("cell") : QStringLiteral("cells"))
                                                     .arg(columns_.size()));
            continue;
        }
        return true;
    }
}

// The view points into data_ or scratch_, which the next parse clears or moves, so it must not be
// kept.
QByteArrayView Reader::raw(qsizetype i) const
{
    const Cell& c = cells_[size_t(i)];
    return c.unescaped ? QByteArrayView(scratch_.constData() + c.offset, c.size) : QByteArrayView(data_ + c.offset, c.size);
}

QString Reader::cell(qsizetype i) const
{
    const QByteArrayView bytes = raw(i);
    if (bytes.isEmpty())
        return QString();
    return utf8_ ? QString(decoder_.decode(bytes)) : textfile::fromWindows1252(bytes);
}

// Checks up to the last LF read and carries the rest into the next round: of "ab", LF, "cd" the
// first 3 bytes are checked and 2 carried. Without an LF the cut is 0 and the whole piece is
// carried.
bool isUtf8(QIODevice& device)
{
    const qint64 start = device.pos();
    QByteArray piece;
    QByteArray carry; // the bytes after the last line end, whose character may go on
    bool valid = true;
    bool first = true;
    for (;;) {
        piece = carry + device.read(kPiece);
        // Nothing new was read, so what was carried is checked to its last byte.
        const bool last = piece.size() == carry.size();
        QByteArrayView view(piece);
        if (first) {
            view = withoutByteOrderMark(view);
            first = false;
        }
        // An LF stands for itself in UTF-8, never inside a character.
        const qsizetype cut = last ? view.size() : view.lastIndexOf('\n') + 1;
        if (!textfile::isValidUtf8(view.first(cut))) {
            valid = false;
            break;
        }
        carry = view.sliced(cut).toByteArray();
        if (last)
            break;
    }
    // A Reader built on the device afterwards starts from where it stands, so the position must be
    // restored.
    device.seek(start);
    return valid;
}

// Names are compared exactly, capitals included. The result is the first name met a second time:
// for a, b, b, a it is b.
QString repeatedColumn(const QStringList& columns)
{
    QSet<QString> seen;
    for (const QString& name : columns) {
        if (seen.contains(name))
            return name;
        seen.insert(name);
    }
    return QString();
}

// rows and lines grow together, so lines[n] belongs to rows[n]. The columns are fetched after the
// loop because the first next() reads them.
Parsed parse(const QByteArray& bytes)
{
    Parsed parsed;
    Reader reader(bytes);
    while (reader.next()) {
        QStringList row;
        row.reserve(reader.cellCount());
        for (qsizetype c = 0; c < reader.cellCount(); ++c)
            row << reader.cell(c);
        parsed.table.rows << row;
        parsed.table.lines << reader.line();
    }
    parsed.table.columns = reader.columns();
    parsed.error = reader.error();
    parsed.skipped = reader.skipped();
    return parsed;
}

} // namespace logreader
