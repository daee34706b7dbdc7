#pragma once
#include <QDialog>

// The options dialog "Options".
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);
};
