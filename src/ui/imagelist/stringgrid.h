#pragma once
#include <QAbstractTableModel>
#include <QTableView>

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

// The cells of the grid. Row 0 is shown as the column headers; rows 1.. are
// the body of the table.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    int gridRowCount() const { return int(rows_.size()); }
    void setGridRowCount(int count);
    const QString& cell(int col, int row) const { return rows_[size_t(row)][size_t(col)]; }
    void setCell(int col, int row, const QString& text);
    const GridRow& gridRow(int row) const { return rows_[size_t(row)]; }
    void setGridRow(int row, const GridRow& cells);
    // Replaces every row at once; the view is told by one reset.
    void setAllRows(std::vector<GridRow> rows);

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

    void setPictureCheck(const PictureCheck* check) { pictureCheck_ = check; }

private:
    std::vector<GridRow> rows_;
    const PictureCheck* pictureCheck_ = nullptr;
};

// The string grid `ImageList`: four columns, a fixed header row and a fixed
// first column, whole-row contiguous selection, no editing.
class StringGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int ColCount = 4;

    explicit StringGrid(QWidget* parent = nullptr);

    int rowCount() const { return model_->gridRowCount(); }
    // Never below 2. Rows that disappear are emptied, so rows that come into
    // being later are always empty.
    void setRowCount(int count);
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    const GridRow& row(int r) const { return model_->gridRow(r); }
    void setRow(int r, const GridRow& cells) { model_->setGridRow(r, cells); }
    void setAllRows(std::vector<GridRow> rows);

    // Whole rows only; top is at least 1 and columns run from 1 to 3.
    GridRect selection() const;
    void setSelection(const GridRect& rect);
    // Selecting row r: columns 1 to 3, rows r to r.
    void selectRow(int r) { setSelection({1, r, ColCount - 1, r}); }
    // While on (a test run), a new selection is scrolled into view once the
    // event at hand has been handled, not at once: the run's next picture
    // goes to the screen before the table moves behind it.
    void setScrollAfterEvent(bool on);

    int colWidth(int col) const { return columnWidth(col); }

    GridModel* gridModel() const { return model_; }

    // Marks records whose picture file is missing (file name in a warning
    // colour, a warning sign and a tooltip).
    PictureCheck& pictureCheck() const { return *pictureCheck_; }
    // Looks at the picture files again, e.g. after a list was opened,
    // pictures were added or a run ended.
    void recheckPictures();

    // The Filename column's width when the window leaves it no more room.
    static constexpr int kFilenameMinWidth = 198;

protected:
    // The view's own rectangle selection stays reachable beside ours.
    using QTableView::setSelection;
    bool viewportEvent(QEvent* event) override;

private:
    // The Filename column takes the width the other columns leave free.
    void fillWidth();

    void scrollToSelection();

    GridModel* model_;
    PictureCheck* pictureCheck_;
    bool scrollAfterEvent_ = false;
    bool scrollPending_ = false;
};
