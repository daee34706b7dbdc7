// The program's version data: its string tables, and a reader for them by key.
#pragma once
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// The program's version block: string tables keyed by language and code
// page, and a translation table naming which table to use.
struct VersionBlock {
    QList<QPair<quint16, quint16>> translations;        // (language, code page)
    QMap<QString, QMap<QString, QString>> stringTables; // "040904E4" -> key -> value
};

// The version block built into this program.
const VersionBlock& programVersionBlock();

// Reads string values of a program file's version block by key. The version
// data is built into the program, so every file name finds the same block.
class VersionReader {
public:
    explicit VersionReader(const VersionBlock* block = &programVersionBlock()) : block_(block) {}
    void setFileName(const QString& fileName);
    QString fileName() const { return fileName_; }
    // The key's value from the table of the first translation; empty when
    // there is no block, no translation or no such key.
    QString getString(const QString& key) const;

private:
    const VersionBlock* block_;
    QString fileName_;
};
