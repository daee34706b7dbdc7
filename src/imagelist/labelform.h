#pragma once
#include <QDialog>

// The label dialog "Edit Label".
class TLabelForm : public QDialog {
    Q_OBJECT
public:
    explicit TLabelForm(QWidget* parent = nullptr);
};
