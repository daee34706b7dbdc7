// The image list as a document: its rows, the file it was read from and the
// current record, apart from the table that shows them.
#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <array>
#include <vector>

class PictureCheck;

// One row of the image list: record number, label, file name, reaction time.
using GridRow = std::array<QString, 4>;

// A selection rectangle in grid coordinates (row 0 is the header row).
struct GridRect {
    int left = 1;
    int top = 1;
    int right = 3;
    int bottom = 1;
    bool operator==(const GridRect&) const = default;
};

// The rows of the list (row 0 is the header row, shown as the column
// headers; rows 1.. are the body, the last one is kept empty), the list's
// file name and the current record: the row a run presents, which the table
// shows as its selection. Views read the rows as a Qt table model whose row
// r is grid row r + 1.
class ListDocument : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColCount = 4;

    explicit ListDocument(QObject* parent = nullptr);

    int gridRowCount() const { return int(rows_.size()); }
    // Never below 2. Rows that disappear are dropped with their text, and
    // rows that come into being are new and empty, so old text never comes
    // back.
    void setGridRowCount(int count);
    // Empty outside the rows.
    const QString& cell(int col, int row) const;
    // A row beyond the last one makes the rows reach it.
    void setCell(int col, int row, const QString& text);
    const GridRow& gridRow(int row) const { return rows_[size_t(row)]; }
    void setGridRow(int row, const GridRow& cells);
    // Replaces every row at once; views are told by one reset.
    void setAllRows(std::vector<GridRow> rows);

    // The file the list was read from or saved to; empty for a new list.
    QString ListFileName;

    // The current record's row (at least 1). Setting it tells the views,
    // which select it.
    int currentRecord() const { return current_; }
    void setCurrentRecord(int row);

    // Qt's table model.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What the table shows of a cell: the text itself, or for a very long
    // text its beginning and end around an ellipsis, at most about `limit`
    // characters, so drawing never walks the whole of a huge cell. The cell
    // keeps its whole text for copies, files and printing.
    static QString shownText(const QString& text, qsizetype limit);
    static constexpr qsizetype kShownLimit = 1000;
    static constexpr qsizetype kTipLimit = 4000;

    // Marks records whose picture file is missing: a warning colour, the
    // view's warning sign and a tooltip.
    void setPictureCheck(const PictureCheck* check) { pictureCheck_ = check; }
    void setMissingPictureIcon(const QIcon& icon) { missingIcon_ = icon; }

signals:
    void currentRecordChanged(int row);

private:
    std::vector<GridRow> rows_;
    int current_ = 1;
    const PictureCheck* pictureCheck_ = nullptr;
    QIcon missingIcon_;
};
