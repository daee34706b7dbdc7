// Starting a new, empty list and numbering its records.
#include "app/mainform.h"
#include "common/dialogs.h"

// Resets the list to a header row and one blank row without a file name, and numbers the records
// between header and last row.
bool TMainForm::NewList(bool ask)
{
    if (ask && !dialogs().confirm(this, QStringLiteral("Loose changes and create new list?")))
        return false;
    try {
        ListFileName.clear();
        std::vector<GridRow> rows(2);
        rows[0] = {QStringLiteral("Image"), QStringLiteral("Label"), QStringLiteral("Filename"),
                   QStringLiteral("Reaction time")};
        ImageList->setAllRows(std::move(rows));
        setStatus(QStringLiteral("New list created."));
        return true;
    } catch (...) {
        setStatus(QStringLiteral("Error creating new list!"));
        return false;
    }
}

void TMainForm::RenumberRecords()
{
    try {
        // The last row stays unnumbered: with 5 rows, 1 to 3 get numbers, and a new list of 2 rows
        // gets none.
        for (int n = 1; n <= ImageList->rowCount() - 2; ++n)
            ImageList->setCell(0, n, QString::number(n));
    } catch (...) {
        setStatus(QStringLiteral("Error recalculating record numbers!"));
    }
}
