// List files: the grid's rows as delimited cells, quoted where needed.
#pragma once
#include "imagelist/listdocument.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// List files: one line per grid row, header row first, the four cells
// separated by the delimiter. Cells that are numbers are written bare, all
// others between two quoting characters. A quoted cell may hold line breaks,
// so one row can take several lines of the file.
namespace listfile {

// The decimal separator of the user's number format, which decides what is
// a number.
QChar localeDecimalSeparator();

// The largest list file that Open reads (256 MiB).
constexpr qint64 kMaxFileSize = qint64(256) << 20;

// The file for these rows (header row first, without the grid's trailing
// empty row): UTF-8 without a byte-order mark, every row ended by CR LF.
// Inside a quoted cell the quoting character is written doubled and line
// breaks are written as they stand. A cell is written bare only when it is a
// number that reads back as the same text: digits before any exponent, no
// blank or control character, neither the delimiter nor the quoting
// character. Every other cell, the empty one included, is quoted.
QByteArray write(const std::vector<GridRow>& rows, QChar delimiter, QChar quoting,
                 QChar decimalSeparator = localeDecimalSeparator());

// The same for `count` rows handed over one at a time, written to `out` in
// pieces as they are made; false when `out` refuses bytes.
using RowAt = std::function<const GridRow&(qsizetype)>;
bool write(QIODevice& out, qsizetype count, const RowAt& rowAt, QChar delimiter, QChar quoting,
           QChar decimalSeparator = localeDecimalSeparator());

// The rows of a file (see textfile::decode and textfile::lines for the
// encoding and the line ends): one per line, except that a line ending
// inside a quoted cell that began at the start of its field goes on with the
// next line, the line break belonging to the cell as the file holds it. Each
// row's text is split as ExtractField does. Fields beyond the fourth are
// dropped, missing ones are empty.
std::vector<GridRow> read(const QByteArray& bytes, QChar delimiter, QChar quoting);

// The text of each row of a file, as read() splits it.
void forEachRecord(const QByteArray& bytes, QChar delimiter, QChar quoting,
                   const std::function<void(QStringView)>& each);

// The rows of the list file at `path`; nothing when it is not a regular file
// (a folder, a pipe, a device), is larger than kMaxFileSize, or cannot be read.
std::optional<std::vector<GridRow>> readFile(const QString& path, QChar delimiter, QChar quoting);

// The four cells of one line.
GridRow splitLine(QStringView line, QChar delimiter, QChar quoting);

// Field n (from 0) of one line. The line's ends are trimmed of blanks and
// control characters; a quoting character switches between inside and
// outside quotes and belongs to no field, except that two of them inside
// quotes stand for one literal quoting character; a delimiter outside quotes
// ends a field. Quoting is tested first, so a character that is both acts
// as the quoting character. Empty when the line has fewer fields.
QString ExtractField(QStringView line, int n, QChar delimiter, QChar quoting);

} // namespace listfile
