// Which rows of the list a run walks: the record rows.
#pragma once
#include "imagelist/listrules.h"
#include "imagelist/listdocument.h"

// A run walks the record rows: rows whose first cell is a number. A row
// beyond the grid reads as empty and so is no record either.
inline bool isRecordRow(const ListDocument& grid, int row)
{
    return IsNumber(grid.cell(0, row));
}
