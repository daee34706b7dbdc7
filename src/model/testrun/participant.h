#pragma once
#include <QDialog>
#include <QString>

#include <optional>

class Dialogs;
class QDialogButtonBox;
class QLineEdit;

// The participant code a run can be asked for: it goes into every line of
// the run's log and into the log's name.
namespace participant {

// The code as typed, without the spaces around it.
QString cleaned(const QString& typed);

// The code as it goes into a file name: characters a file name cannot hold,
// here or on a shared folder (`/ \ : * ? " < > |` and control characters),
// become "_".
QString fileNamePart(const QString& code);

// "Ask for a participant code before each run", and the last code given;
// kept per user (not in the configuration file).
bool storedAsk();
bool storeAsk(bool on);
QString storedLast();
bool storeLast(const QString& code);

// The longest code the dialog takes.
constexpr int kMaxLength = 64;

} // namespace participant

// The small dialog that asks for the code before a run. OK stays disabled
// while the code is blank: a run asked for a code gets one.
class TParticipantForm : public QDialog {
    Q_OBJECT
public:
    explicit TParticipantForm(QWidget* parent = nullptr);

    QLineEdit* codeEdit = nullptr;
    QDialogButtonBox* buttons = nullptr;

    // Offers `code` (the last one), selected so that typing replaces it.
    void setCode(const QString& code);
    QString code() const;

private:
    void codeEdited();
};

// Asks for the code through `dialogs`, offering `last`: the code given
// (cleaned), or nothing when the operator cancelled or gave a blank code.
std::optional<QString> askParticipantCode(Dialogs& dialogs, QWidget* parent, const QString& last);
