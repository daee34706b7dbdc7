// The image list's rows, file name and current record.
#include "imagelist/listdocument.h"

#include "imagelist/picturecheck.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

// Starts with two empty grid rows, the header and one body row, which is the minimum the setters
// keep.
ListDocument::ListDocument(QObject* parent)
    : QAbstractTableModel(parent), rows_(2)
{
}

void ListDocument::setGridRowCount(int count)
{
    count = std::max(count, 2);
    const int old = gridRowCount();
    if (count == old)
        return;
    // Body rows in the view are grid rows 1.. shown as model rows 0..
    if (count > old) {
        // The model rows are named before the vector changes, as Qt requires. Growing from 5 to 8
        // grid rows inserts model rows 4 to 6, which are grid rows 5 to 7.
        beginInsertRows({}, old - 1, count - 2);
        rows_.resize(size_t(count));
        endInsertRows();
    } else {
        beginRemoveRows({}, count - 1, old - 2);
        rows_.resize(size_t(count));
        endRemoveRows();
    }
}

const QString& ListDocument::cell(int col, int row) const
{
    // Static, so the reference handed out for a position outside the rows stays valid.
    static const QString none;
    if (col < 0 || col >= ColCount || row < 0 || row >= gridRowCount())
        return none;
    return rows_[size_t(row)][size_t(col)];
}

void ListDocument::setCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= ColCount || row < 0)
        return;
    // Growing first announces the new rows, so the change signal below names a row that views
    // already know.
    if (row >= gridRowCount())
        setGridRowCount(row + 1);
    rows_[size_t(row)][size_t(col)] = text;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex i = index(row - 1, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

// Unlike setCell, this neither checks nor grows: `row` must already exist.
void ListDocument::setGridRow(int row, const GridRow& cells)
{
    rows_[size_t(row)] = cells;
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, 0, 3);
    else
        emit dataChanged(index(row - 1, 0), index(row - 1, 3), {Qt::DisplayRole});
}

void ListDocument::setAllRows(std::vector<GridRow> rows)
{
    // Even an empty list keeps the header and one body row.
    if (rows.size() < 2)
        rows.resize(2);
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

void ListDocument::setCurrentRecord(int row)
{
    // Row 0 is the header and can't be current. The new row is stored before the signal, so a
    // handler that sets the same row again stops at the comparison.
    row = std::max(row, 1);
    if (row == current_)
        return;
    current_ = row;
    emit currentRecordChanged(row);
}

int ListDocument::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : gridRowCount() - 1;
}

int ListDocument::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QString ListDocument::shownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // With a limit of 1000, a text of 2500 units keeps units 0 to 499 and 2000 to 2499, 1001 with
    // the ellipsis. A pair split by either cut is dropped whole. A text that gets here needs a
    // limit of at least 2.
    const qsizetype half = limit / 2;
    // Cut between characters, never inside a surrogate pair.
    qsizetype head = half, tail = text.size() - half;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    if (text.at(tail).isLowSurrogate())
        ++tail;
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

QVariant ListDocument::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Both cell() and the picture check take grid rows, so model row 0 asks for grid row 1.
    const int row = index.row() + 1;
    const bool fileColumn = index.column() == 2;
    switch (role) {
    case Qt::DisplayRole:
        return shownText(cell(index.column(), row), kShownLimit);
    case Qt::BackgroundRole:
        if (index.column() == 0)
            return QGuiApplication::palette().button();
        break;
    case Qt::ToolTipRole:
        // The whole path, which the column may show only the end of.
        if (fileColumn && !cell(2, row).isEmpty()) {
            // Shortened before the note is put in front, so the note is never cut.
            QString tip = shownText(cell(2, row), kTipLimit);
            if (pictureCheck_ && pictureCheck_->missing(row))
                tip = QStringLiteral("Picture file not found\n") + tip;
            return tip;
        }
        break;
    case Qt::ForegroundRole:
        // A null check turns the marks off; the document doesn't own it.
        if (fileColumn && pictureCheck_ && pictureCheck_->missing(row))
            return QColor(0xC0, 0x1C, 0x28);
        break;
    case Qt::DecorationRole:
        if (fileColumn && pictureCheck_ && pictureCheck_->missing(row))
            return missingIcon_;
        break;
    default:
        break;
    }
    return {};
}

QVariant ListDocument::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColCount)
        return cell(section, 0);
    // Row headers get Qt's default number, section + 1, which equals the grid row.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ListDocument::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the editable flag, views open no editor; text changes through the setters.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
