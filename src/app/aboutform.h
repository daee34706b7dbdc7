// The About box: name, description, version, copyright and contact lines.
#pragma once
#include "app/versioninfo.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The About box: name, description, version, copyright and contact lines
// read once from the version data when the window is created.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr, const VersionBlock* block = &programVersionBlock());

    QLabel* Image1 = nullptr;
    QLabel* appName = nullptr;
    QLabel* appDescription = nullptr;
    QLabel* appVersion = nullptr;
    QLabel* appCopyright = nullptr;
    QLabel* contactInfo = nullptr;
    QLabel* copyrightNotes = nullptr;
    QPushButton* OKbutton = nullptr;
    VersionReader VersionChecker;

    static QString copyrightPrefix();

private:
    void FormCreate();
    // Sizes the box to its labels in the font in use.
    void FitToTexts();
    void OKbuttonClick();

    QFrame* frame_ = nullptr;
    QFrame* pictureFrame_ = nullptr;
};
