// The image list's grid: four columns, whole-row selection following the current record.
#include "imagelist/stringgrid.h"

#include "imagelist/picturecheck.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// Long file names keep their end, the file's own name, in view.
class FileNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};
} // namespace

StringGrid::StringGrid(QWidget* parent, ListDocument* document)
    : QTableView(parent), model_(document ? document : new ListDocument(this)), pictureCheck_(new PictureCheck(*model_))
{
    setModel(model_);
    model_->setPictureCheck(pictureCheck_);
    model_->setMissingPictureIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    // The selection shows the current record, and a row the user selects
    // becomes it.
    connect(model_, &ListDocument::currentRecordChanged, this, [this](int row) {
        if (selection().top != row)
            selectRow(row);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { model_->setCurrentRecord(selection().top); });
    connect(pictureCheck_, &PictureCheck::changed, viewport(), qOverload<>(&QWidget::update));
    setItemDelegateForColumn(2, new FileNameDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Fixed row heights keep 100,000 records as smooth as ten.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int widths[ColCount] = {64, 89, 198, 119};
    for (int c = 0; c < ColCount; ++c)
        setColumnWidth(c, widths[c]);
    // Dragging another column's border gives or takes the Filename column's room.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != 2)
            fillWidth();
    });
    selectRow(1);
}

void StringGrid::recheckPictures()
{
    pictureCheck_->recheck();
}

bool StringGrid::viewportEvent(QEvent* event)
{
    const bool handled = QTableView::viewportEvent(event);
    // Only a change of width: a horizontal scroll bar coming or going (after
    // the user widened a column) must not undo the user's widths.
    if (event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            fillWidth();
    }
    return handled;
}

void StringGrid::fillWidth()
{
    int others = 0;
    for (int c = 0; c < ColCount; ++c)
        if (c != 2)
            others += columnWidth(c);
    const int room = viewport()->width() - others;
    setColumnWidth(2, std::max(kFilenameMinWidth, room));
}

void StringGrid::setRowCount(int count)
{
    // Rows that disappear are dropped with their text, and rows that come
    // into being are new and empty, so old text never comes back.
    model_->setGridRowCount(count);
}

QString StringGrid::cell(int col, int row) const
{
    return model_->cell(col, row);
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    model_->setCell(col, row, text);
}

void StringGrid::setAllRows(std::vector<GridRow> rows)
{
    model_->setAllRows(std::move(rows));
    selectRow(1);
}

GridRect StringGrid::selection() const
{
    // The selection is kept as ranges, so its rectangle comes from them
    // without listing every selected row (Select All on a long list).
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty()) {
        const QModelIndex current = currentIndex();
        const int r = current.isValid() ? current.row() + 1 : 1;
        return {1, r, ColCount - 1, r};
    }
    int top = ranges.first().top();
    int bottom = ranges.first().bottom();
    for (const QItemSelectionRange& range : ranges) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    return {1, top + 1, ColCount - 1, bottom + 1};
}

void StringGrid::setSelection(const GridRect& rect)
{
    const int last = rowCount() - 1;
    const int top = std::clamp(rect.top, 1, last);
    const int bottom = std::clamp(rect.bottom, top, last);
    const QItemSelection sel(model_->index(top - 1, 0), model_->index(bottom - 1, ColCount - 1));
    selectionModel()->setCurrentIndex(model_->index(top - 1, 1), QItemSelectionModel::NoUpdate);
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (!scrollAfterEvent_) {
        scrollTo(model_->index(top - 1, 1));
    } else if (!scrollPending_) {
        scrollPending_ = true;
        QMetaObject::invokeMethod(this, &StringGrid::scrollToSelection, Qt::QueuedConnection);
    }
}

void StringGrid::setScrollAfterEvent(bool on)
{
    if (on == scrollAfterEvent_)
        return;
    scrollAfterEvent_ = on;
    // The view's own scrolling on a new current cell would come first.
    setAutoScroll(!on);
    if (!on)
        scrollToSelection();
}

void StringGrid::scrollToSelection()
{
    scrollPending_ = false;
    scrollTo(model_->index(selection().top - 1, 1));
}
