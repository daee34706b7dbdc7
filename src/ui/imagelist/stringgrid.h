// The image list's grid, showing the list document and following its current record.
#pragma once
#include "imagelist/listdocument.h"

#include <QTableView>

#include <array>
#include <vector>

class PictureCheck;

// The string grid `ImageList`: four columns, a fixed header row and a fixed
// first column, whole-row contiguous selection, no editing. It shows a list
// document (its own unless it is given one) and its selection follows the
// document's current record; a selection the user makes becomes the current
// record (its top row).
class StringGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int ColCount = 4;

    explicit StringGrid(QWidget* parent = nullptr, ListDocument* document = nullptr);

    int rowCount() const { return model_->gridRowCount(); }
    ListDocument& document() const { return *model_; }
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

    ListDocument* gridModel() const { return model_; }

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

    ListDocument* model_;
    PictureCheck* pictureCheck_;
    bool scrollAfterEvent_ = false;
    bool scrollPending_ = false;
};
