// Test helper: scripted answers for the label dialog that note what it showed.
#pragma once
#include "imagelist/labelform.h"
#include "support/appfixture.h"

#include <QLineEdit>

// What the program showed when it opened the label dialog.
struct LabelSeen {
    GridRect selection;
    QString text; // the text in the box
    QString mark; // column 0 of the selected row
    bool operator==(const LabelSeen&) const = default;
};

// A scripted answer for the label dialog: notes what it showed, then types
// `typed` and presses OK, or cancels when `ok` is false.
inline std::function<int(QDialog&)> answerLabel(const AppFixture& app, QList<LabelSeen>& seen,
                                                const QString& typed, bool ok = true)
{
    return [&app, &seen, typed, ok](QDialog& dialog) {
        auto& form = static_cast<TLabelForm&>(dialog);
        const GridRect sel = app.grid().selection();
        seen << LabelSeen{sel, form.LabelText->text(), app.grid().cell(0, sel.top)};
        if (!ok)
            return int(QDialog::Rejected);
        form.LabelText->setText(typed);
        return int(QDialog::Accepted);
    };
}
