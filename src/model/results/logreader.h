// Reading a run log, or any comma-separated file the program wrote, into a table.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <vector>

class QIODevice;

// Reading a run log (or any comma-separated file the program wrote): the
// header line names the columns, each further record holds one cell per
// column. Cells may be quoted, with a quotation mark inside doubled, and a
// quoted cell may hold commas and line breaks. Lines end in CR LF, LF or CR
// alone (as "CSV (Macintosh)" saves them).
namespace logreader {

// The lines a reader passed over. The run log writes whole lines only (a
// write that fails takes its part back), so a run killed mid-write leaves
// whole lines: a last line that the file's end cuts short comes of a copy
// cut off, and a line inside the file that does not match the header is
// damage.
struct Skipped {
    int damaged = 0;      // lines inside the file that do not match the header
    int firstDamaged = 0; // the first of them (1 is the header line)
    QString firstDamage;  // what is wrong with it ("line 5 has 3 cells, not 7")
    int cut = 0;          // the line the file ends inside, 0 for none
    int count() const { return damaged + (cut > 0 ? 1 : 0); }
    bool any() const { return count() > 0; }
    void addDamaged(int line, const QString& what);
};

// What was skipped and why, as a sentence without its full stop ("1 line
// skipped: line 14 is cut off where the file ends"); empty for nothing.
QString skippedText(const Skipped& skipped);
// The same without the count ("line 14 is cut off where the file ends").
QString skippedWhy(const Skipped& skipped);

// One record at a time, holding no more than the record being read: from
// bytes in memory, or from a device read in pieces. A leading UTF-8
// byte-order mark is skipped; a completely empty line is skipped. A record
// that does not have as many cells as the header has columns is passed over
// and counted (skipped()), so that one damaged line costs that line only.
class Reader {
public:
    // The bytes must outlive the reader. Bytes that are not UTF-8 are read
    // as Windows-1252, as a spreadsheet may save them.
    explicit Reader(QByteArrayView bytes);
    // Reads `device` from where it stands; `utf8` says how its text is
    // written (isUtf8 found it out), since that decides every cell.
    Reader(QIODevice& device, bool utf8);

    // The next record; the first call reads the header too. False at the
    // end, or on an error (then error() says what).
    bool next();

    // The header's names, once next() has been called.
    const QStringList& columns() const { return columns_; }
    // The record's cells, valid until the next call of next().
    qsizetype cellCount() const { return qsizetype(cells_.size()); }
    QString cell(qsizetype i) const;
    // The file's line on which the record starts (1 is the header line).
    int line() const { return recordLine_; }

    // Empty while the bytes are read; otherwise what is wrong with them, as
    // a phrase that follows the file's name ("line 1 has text after a
    // quoted cell"). Only the header line, or no bytes at all, make one.
    const QString& error() const { return error_; }
    bool ok() const { return error_.isEmpty(); }

    // The records passed over so far.
    const Skipped& skipped() const { return skipped_; }

private:
    enum class Step { Record,
                      NeedMore,
                      End,
                      Damaged, // a line passed over: damage_ says why
                      Cut,     // the file ends inside the record
                      Failed };
    Step parseRecord();
    bool fill(qsizetype atLeast);
    QByteArrayView raw(qsizetype i) const;

    struct Cell {
        qsizetype offset; // into the data, or into scratch_
        qsizetype size;
        bool unescaped; // held in scratch_ (its doubled marks made single)
    };

    QIODevice* device_ = nullptr;
    QByteArray buffer_; // a device's bytes not yet read into records
    const char* data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype pos_ = 0;
    bool atEnd_ = false; // no bytes beyond size_
    bool utf8_ = true;
    mutable QStringDecoder decoder_;
    bool headerRead_ = false;
    QStringList columns_;
    std::vector<Cell> cells_;
    QByteArray scratch_;
    int lineAt_ = 1; // the line at pos_
    int recordLine_ = 0;
    bool endedLine_ = false; // the record read ended with a line end
    QString damage_;
    Skipped skipped_;
    QString error_;
};

// Whether the device's bytes from where it stands are UTF-8 (a leading
// byte-order mark aside); it is put back where it stood. Reads it in pieces.
bool isUtf8(QIODevice& device);

// The first column name that the header holds more than once; empty when
// every name is its own.
QString repeatedColumn(const QStringList& columns);

struct Table {
    QStringList columns;
    QList<QStringList> rows;
    // The file's line on which each row starts (1 is the header line).
    QList<int> lines;

    // The column's index, or -1 when the file has no such column.
    int column(const QString& name) const { return int(columns.indexOf(name)); }
};

struct Parsed {
    Table table;
    // Empty when the bytes were read; otherwise what is wrong with them, as
    // a phrase that follows the file's name ("the file is empty").
    QString error;
    Skipped skipped;
    bool ok() const { return error.isEmpty(); }
};

// The bytes as a whole table, read by Reader.
Parsed parse(const QByteArray& bytes);

} // namespace logreader
