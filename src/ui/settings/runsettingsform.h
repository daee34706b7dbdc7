// The "Run Settings" dialog: every setting of the run's protocol.
#pragma once
#include "settings/runprotocol.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The dialog "Run Settings": shows a protocol and gives back what was edited.
// OK is refused, with the reason under the fields, while a field holds what
// the protocol file could not take either (an unknown key name, "cat="
// without a response, the least gap above the most, no kind of response).
class TRunSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TRunSettingsForm(QWidget* parent = nullptr);

    QComboBox* gapCombo = nullptr;
    QSpinBox* gapMinMs = nullptr;
    QSpinBox* gapMaxMs = nullptr;
    QSpinBox* pictureMs = nullptr;
    QSpinBox* responseWindowMs = nullptr;
    QCheckBox* leftButtonBox = nullptr;
    QCheckBox* anyButtonBox = nullptr;
    QCheckBox* keysBox = nullptr;
    QCheckBox* touchBox = nullptr;
    QLineEdit* keysEdit = nullptr;
    QLineEdit* correctEdit = nullptr;
    QPlainTextEdit* instructionsEdit = nullptr;
    // Editable: a screen not connected now keeps its name. The empty entry
    // is the main window's screen.
    QComboBox* screenCombo = nullptr;

    QGroupBox* markersGroup = nullptr;
    QLineEdit* markerPortEdit = nullptr;
    QSpinBox* markerBaud = nullptr;
    QComboBox* markerCodeCombo = nullptr;
    QLineEdit* markerCodesEdit = nullptr;
    QSpinBox* markerResetMs = nullptr;
    // 0: no code at a response.
    QSpinBox* markerResponseCode = nullptr;

    // Why OK was refused; hidden while empty.
    QLabel* message = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    // The fields show this protocol, as every showing of the dialog begins.
    void showProtocol(const RunProtocol& protocol);
    // The protocol the fields hold; nothing, and the reason in `why`, when
    // a field cannot be taken.
    std::optional<RunProtocol> editedProtocol(QString* why = nullptr) const;

private:
    void okButtonClick();
    void fillScreens(const QString& current);
};
