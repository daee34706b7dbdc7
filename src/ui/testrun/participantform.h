// The dialog that asks for the participant code before a run.
#pragma once
#include <QDialog>
#include <QString>

#include <optional>

class Dialogs;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// The small dialog that asks for the code before a run. OK stays disabled
// while the code is blank or longer than a run takes (the hint under the box
// says the limit, and how long the code is when over it): a run asked for a
// code gets the whole of it. The box keeps a code on one line.
class TParticipantForm : public QDialog {
    Q_OBJECT
public:
    explicit TParticipantForm(QWidget* parent = nullptr);

    QLineEdit* codeEdit = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QLabel* codeHint = nullptr;

    // Offers `code` (the last one), selected so that typing replaces it.
    void setCode(const QString& code);
    QString code() const;

private:
    void codeEdited();
};

// Asks for the code through `dialogs`, offering `last`: the code given
// (cleaned), or nothing when the operator cancelled or gave a blank code.
std::optional<QString> askParticipantCode(Dialogs& dialogs, QWidget* parent, const QString& last);
