#pragma once
#include <QDialog>

// The presentation window "Run Test".
class TRunForm : public QDialog {
    Q_OBJECT
public:
    explicit TRunForm(QWidget* parent = nullptr);
};
