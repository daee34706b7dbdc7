// The printed list.
#include "app/mainform.h"
#include "common/dialogs.h"
#include "imagelist/listrules.h"
#include "printing/printercanvas.h"
#include "app/printlist.h"
#include "printing/printtable.h"

#include <QPrinter>

namespace {
const char* const kNoList = "No list to print!";
const char* const kPrintError = "Error printing table!";

// The printer and what the user chose for it in the print dialog; it lives
// as long as the main window, so the next job starts from the last choice.
class PrinterSettings : public QObject {
    Q_OBJECT
public:
    explicit PrinterSettings(QObject* parent)
        : QObject(parent), printer(QPrinter::HighResolution)
    {
    }
    QPrinter printer;
};

QPrinter& printerOf(TMainForm& form)
{
    auto* settings = form.findChild<PrinterSettings*>(QString(), Qt::FindDirectChildrenOnly);
    if (!settings)
        settings = new PrinterSettings(&form);
    return settings->printer;
}
} // namespace

void PrintList(TMainForm& form, QPrinter& printer, PrintCanvas& canvas)
{
    try {
        const StringGrid& grid = *form.ImageList;
        if (!IsNumber(grid.cell(0, 1))) {
            form.setStatus(QString::fromLatin1(kNoList));
            return;
        }
        if (!form.dialogs().print(&form, printer))
            return;
        PrintedList list;
        list.title = form.ListFileName;
        list.rowCount = grid.rowCount();
        list.cell = [&grid](int col, int row) { return grid.cell(col, row); };
        for (int c = 0; c < PrintedList::ColCount; ++c)
            list.colWidths[size_t(c)] = grid.colWidth(c);
        PrintTable(canvas, list);
    } catch (...) {
        canvas.Abort();
        form.setStatus(QString::fromLatin1(kPrintError));
    }
}

void TMainForm::Print1Click()
{
    QPrinter& printer = printerOf(*this);
    PrinterCanvas canvas(printer);
    PrintList(*this, printer, canvas);
}

#include "print.moc"
