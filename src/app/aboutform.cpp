// The About box: its labels laid out, filled from the version data, fitted to the font.
#include "app/aboutform.h"

#include "app/aboutpicture.h"
#include "app/mainform.h"
#include "app/windows.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
// Makes a text label and sizes it to its text at once, since a child outside a layout does not
// resize itself. The parent owns it, so no caller deletes it; the object name lets findChild reach
// it.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QFrame* bevel(QWidget* parent, const QRect& geometry)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(geometry);
    return f;
}
} // namespace

// Builds the box in an order the later steps rely on: FormCreate writes into labels that must
// exist by then, and FitToTexts measures the final texts and the OK button, so it runs last. The
// coordinates given here are the designed layout, which FitToTexts then adjusts.
TAboutForm::TAboutForm(QWidget* parent, const VersionBlock* block)
    : QDialog(parent), VersionChecker(block)
{
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(385, 185);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // Both frames come before the other children because later siblings lie on top; this one spans
    // the whole box and would otherwise take the button's clicks.
    frame_ = bevel(this, QRect(0, 0, 385, 185));
    pictureFrame_ = bevel(this, QRect(8, 8, 137, 169));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 121, 153);
    Image1->setAlignment(Qt::AlignCenter);
    // The square 340 x 340 picture becomes 121 x 121 to keep its proportions, and the centre
    // alignment leaves 16 pixels above and below it.
    Image1->setPixmap(QPixmap::fromImage(aboutPicture().scaled(121, 153, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    appName = label(this, "appName", QStringLiteral("Flickmarrow"), 152, 8);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(27);
    big.setBold(true);
    appName->setFont(big);
    // label() measured the text in the default font, so the larger one needs a new measurement.
    appName->adjustSize();
    appDescription = label(this, "appDescription", QStringLiteral("DESCRIPTION"), 152, 40);
    appVersion = label(this, "appVersion", QStringLiteral("VERSION"), 152, 72);
    appCopyright = label(this, "appCopyright", QStringLiteral("COPYRIGHT"), 152, 88);
    contactInfo = label(this, "contactInfo", QStringLiteral("CONTACT"), 152, 104);
    copyrightNotes = label(this, "copyrightNotes", QStringLiteral("Free to use for research and teaching."), 152, 128);

    OKbutton = new QPushButton(QStringLiteral("OK"), this);
    OKbutton->setObjectName(QStringLiteral("OKbutton"));
    OKbutton->setGeometry(304, 152, 75, 25);
    OKbutton->setDefault(true);
    connect(OKbutton, &QPushButton::clicked, this, &TAboutForm::OKbuttonClick);

    FormCreate();
    FitToTexts();
}

void TAboutForm::FitToTexts()
{
    // The designed layout holds 13-pixel lines; with the desktop's font the
    // labels may be taller and wider. Each keeps its designed place unless
    // the one above needs the room, and the box grows to hold them all; it
    // never gets smaller than designed and stays fixed for the user.
    struct Place {
        QLabel* label;
        int top;
    };
    const Place places[] = {{appName, 8}, {appDescription, 40}, {appVersion, 72}, {appCopyright, 88}, {contactInfo, 104}, {copyrightNotes, 128}};
    int bottom = 0;      // of the label above, plus its designed gap
    int previousTop = 0; // designed top of the label above
    int previousHeight = 0;
    int right = 0;
    for (const Place& place : places) {
        place.label->adjustSize();
        // Keep the designed gap below the label above.
        const int gap = place.top - previousTop - previousHeight;
        // Example: the description is designed at 40 and the version at 72, a gap of 72 - 40 - 13
        // = 19. If the description comes out 20 high, it ends at 60 and the version moves to
        // max(72, 60 + 19) = 79.
        const int top = previousHeight == 0 ? place.top : std::max(place.top, bottom + std::max(gap, 0));
        place.label->move(152, top);
        bottom = top + place.label->height();
        previousTop = place.top;
        // Designed heights, not measured ones: 32 for the name, 13 for the others. Measured
        // heights here would shrink the gaps as the font grows.
        previousHeight = place.label == appName ? 32 : 13;
        right = std::max(right, 152 + place.label->width());
    }
    const QSize button = OKbutton->sizeHint().expandedTo(QSize(75, 25));
    const int width = std::max(385, right + 8);
    // In the designed layout the last label ends at 128 + 13 = 141, so 141 + 11 gives the button's
    // 152, and 152 + 25 + 8 gives the height 185.
    const int buttonTop = std::max(152, bottom + 11);
    const int height = std::max(185, buttonTop + button.height() + 8);
    OKbutton->setGeometry(width - 6 - button.width(), buttonTop, button.width(), button.height());
    frame_->setGeometry(0, 0, width, height);
    pictureFrame_->setGeometry(8, 8, 137, height - 16);
    Image1->setGeometry(16, 16, 121, height - 32);
    setFixedSize(width, height);
}

QString TAboutForm::copyrightPrefix()
{
    return QStringLiteral("Copyright \u00A9 2026 ");
}

void TAboutForm::FormCreate()
{
    auto setText = [](QLabel* l, const QString& text) {
        l->setText(text);
        l->adjustSize();
    };
    // An exception stops the filling but not the constructor: labels already set keep their text,
    // the rest their placeholders such as VERSION, and FitToTexts still runs.
    try {
        VersionChecker.setFileName(QCoreApplication::applicationFilePath());
        setWindowTitle(QStringLiteral("About ") + QApplication::applicationDisplayName());
        setText(appName, QApplication::applicationDisplayName());
        setText(appDescription, VersionChecker.getString(QStringLiteral("FileDescription")));
        setText(appVersion, QStringLiteral("Version ") + VersionChecker.getString(QStringLiteral("FileVersion")));
        setText(appCopyright, copyrightPrefix() + VersionChecker.getString(QStringLiteral("LegalCopyright")));
        setText(contactInfo, QStringLiteral("Contact: ") + VersionChecker.getString(QStringLiteral("Comments")));
    } catch (...) {
        if (MainForm)
            MainForm->setStatus(QStringLiteral("Error getting application data!"));
    }
}

void TAboutForm::OKbuttonClick()
{
    accept();
}
