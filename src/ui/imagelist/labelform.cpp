// The "Edit Label" dialog: one line of text for a record's label.
#include "imagelist/labelform.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <limits>

namespace {

// Keeps a label on one line: CR, LF and TAB, typed or pasted (a cell copied
// from a spreadsheet ends in a line break), become blanks. A line break in a
// label would split its row when copied, and a tab would add a column.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int&) const override
    {
        for (QChar& c : text) {
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        return Acceptable;
    }
};

} // namespace

TLabelForm::TLabelForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Label"));
    // Fixed dialog border: a title and a close box, no resizing, no
    // minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(225, 89);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 225, 89);

    LabelText = new QLineEdit(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setGeometry(8, 24, 209, 21);
    // A label may be as long as the operator likes.
    LabelText->setMaxLength(std::numeric_limits<int>::max());
    LabelText->setValidator(new OneLineValidator(LabelText));
    LabelTextCaption = new QLabel(QStringLiteral("Label text"), this);
    LabelTextCaption->setObjectName(QStringLiteral("LabelTextCaption"));
    LabelTextCaption->move(8, 8);
    LabelTextCaption->adjustSize();
    LabelTextCaption->setBuddy(LabelText);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(62, 56, 75, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &TLabelForm::okButtonClick);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(142, 56, 75, 25);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &TLabelForm::CancelButtonClick);

    setTabOrder(LabelText, okButton);
    setTabOrder(okButton, CancelButton);
}

void TLabelForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // The text box has the focus with its text selected, so typing replaces
    // the old label and Enter takes it.
    LabelText->setFocus(Qt::ActiveWindowFocusReason);
    LabelText->selectAll();
}

void TLabelForm::keyPressEvent(QKeyEvent* event)
{
    // No button answers Esc: the dialog ends only by OK, Cancel or its close box.
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLabelForm::okButtonClick()
{
    done(QDialog::Accepted);
}

void TLabelForm::CancelButtonClick()
{
    done(QDialog::Rejected);
}
