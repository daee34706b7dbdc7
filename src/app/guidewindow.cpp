// The built-in user's guide window, its screenshots scaled to fit.
#include "app/guidewindow.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
// Screenshots are taken on large screens; in the guide they are shown no
// wider than this, with their proportions kept.
constexpr int kPictureWidth = 760;

void fitPictures(QTextBrowser& browser)
{
    QTextDocument& doc = *browser.document();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!image.isValid())
                continue;
            const QVariant data = browser.loadResource(QTextDocument::ImageResource, QUrl(image.name()));
            QImage picture = data.value<QImage>();
            if (picture.isNull())
                picture = QImage::fromData(data.toByteArray());
            if (picture.isNull() || picture.width() <= kPictureWidth)
                continue;
            // Scaled smoothly once, rather than by the text layout.
            doc.addResource(QTextDocument::ImageResource, QUrl(image.name()),
                            picture.scaledToWidth(kPictureWidth, Qt::SmoothTransformation));
        }
    }
    doc.markContentsDirty(0, doc.characterCount());
}
} // namespace

static void initGuideResource()
{
    // The guide lives in the program's static library; naming its resource
    // links it in.
    Q_INIT_RESOURCE(guide);
}

bool ShowBuiltInGuide(QWidget* parent, const QString& source)
{
    // Shown again as the reader left it.
    auto* window = parent ? parent->findChild<QDialog*>(QStringLiteral("GuideWindow"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        initGuideResource();
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.trimmed().isEmpty())
            return false;
        window = new QDialog(parent);
        window->setObjectName(QStringLiteral("GuideWindow"));
        window->setWindowTitle(QStringLiteral("Flickmarrow User's Guide"));
        window->setWindowFlag(Qt::WindowMaximizeButtonHint);
        window->setSizeGripEnabled(true);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("guideText"));
        browser->setOpenExternalLinks(true);
        // Pictures named in the guide are found beside it.
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        browser->setSearchPaths({slash > 0 ? source.left(slash) : QStringLiteral(".")});
        layout->addWidget(browser);
        QSize size(860, 720);
        if (const QScreen* screen = window->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        window->resize(size);
        if (!parent)
            window->setAttribute(Qt::WA_DeleteOnClose);
        browser->setMarkdown(text);
        fitPictures(*browser);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
