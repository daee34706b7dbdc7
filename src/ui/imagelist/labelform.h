// The "Edit Label" dialog: one line of text for a record's label.
#pragma once
#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The label dialog "Edit Label": one line of text for a record's label.
// Created once and shown modally whenever a label is edited; it keeps its
// text between uses, so the caller puts the current label in first.
class TLabelForm : public QDialog {
    Q_OBJECT
public:
    explicit TLabelForm(QWidget* parent = nullptr);

    QFrame* Bevel1 = nullptr;
    // The labeled edit box: the box itself and its caption above it.
    QLineEdit* LabelText = nullptr;
    QLabel* LabelTextCaption = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void okButtonClick();
    void CancelButtonClick();
};
