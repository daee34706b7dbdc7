// Reading a run log, or any comma-separated file the program wrote, into a table.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading a run log (or any comma-separated file the program wrote): the
// header line names the columns, each further record holds one cell per
// column. Cells may be quoted, with a quotation mark inside doubled, and a
// quoted cell may hold commas and line breaks. Lines end in CR LF or LF.
namespace logreader {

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
    // a phrase that follows the file's name ("line 3 has 4 cells, not 11").
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The bytes as a table. A leading UTF-8 byte-order mark is skipped; bytes
// that are not UTF-8 are read as Windows-1252, as a spreadsheet may save
// them. Every row must have as many cells as the header has columns; a
// completely empty line is skipped.
Parsed parse(const QByteArray& bytes);

} // namespace logreader
