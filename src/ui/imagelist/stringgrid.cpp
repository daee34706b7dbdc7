#include "imagelist/stringgrid.h"

#include "imagelist/picturecheck.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent), rows_(2)
{
}

void GridModel::setGridRowCount(int count)
{
    count = std::max(count, 2);
    const int old = gridRowCount();
    if (count == old)
        return;
    // Body rows in the view are grid rows 1.. shown as model rows 0..
    if (count > old) {
        beginInsertRows({}, old - 1, count - 2);
        rows_.resize(size_t(count));
        endInsertRows();
    } else {
        beginRemoveRows({}, count - 1, old - 2);
        rows_.resize(size_t(count));
        endRemoveRows();
    }
}

void GridModel::setCell(int col, int row, const QString& text)
{
    rows_[size_t(row)][size_t(col)] = text;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

void GridModel::setGridRow(int row, const GridRow& cells)
{
    rows_[size_t(row)] = cells;
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, 0, 3);
    else
        emit dataChanged(index(row - 1, 0), index(row - 1, 3), {Qt::DisplayRole});
}

void GridModel::setAllRows(std::vector<GridRow> rows)
{
    if (rows.size() < 2)
        rows.resize(2);
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : gridRowCount() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : StringGrid::ColCount;
}

QString GridModel::shownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    const qsizetype half = limit / 2;
    // Cut between characters, never inside a surrogate pair.
    qsizetype head = half, tail = text.size() - half;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    if (text.at(tail).isLowSurrogate())
        ++tail;
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const bool fileColumn = index.column() == 2;
    switch (role) {
    case Qt::DisplayRole:
        return shownText(cell(index.column(), row), kShownLimit);
    case Qt::BackgroundRole:
        if (index.column() == 0)
            return QApplication::palette().button();
        break;
    case Qt::ToolTipRole:
        // The whole path, which the column may show only the end of.
        if (fileColumn && !cell(2, row).isEmpty()) {
            QString tip = shownText(cell(2, row), kTipLimit);
            if (pictureCheck_ && pictureCheck_->missing(row))
                tip = QStringLiteral("Picture file not found\n") + tip;
            return tip;
        }
        break;
    case Qt::ForegroundRole:
        if (fileColumn && pictureCheck_ && pictureCheck_->missing(row))
            return QColor(0xC0, 0x1C, 0x28);
        break;
    case Qt::DecorationRole:
        if (fileColumn && pictureCheck_ && pictureCheck_->missing(row))
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    default:
        break;
    }
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return cell(section, 0);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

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

StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)), pictureCheck_(new PictureCheck(*model_))
{
    setModel(model_);
    model_->setPictureCheck(pictureCheck_);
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
    if (col < 0 || col >= ColCount || row < 0 || row >= rowCount())
        return {};
    return model_->cell(col, row);
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= ColCount || row < 0)
        return;
    if (row >= rowCount())
        setRowCount(row + 1);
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
