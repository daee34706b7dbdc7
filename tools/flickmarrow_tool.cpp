// Build-time helper.
//   flickmarrow_tool guide GUIDE.md OUT.pdf      the user's guide as a paged PDF
//   flickmarrow_tool icons ICON.svg OUTDIR       PNG icons in the desktop sizes
//   flickmarrow_tool examples OUTDIR             the demo list and its pictures
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

// Screenshots are taken on large screens; on the page they are no wider than
// this (in the document's points), with their proportions kept.
constexpr double kPictureWidth = 440;

// Walks each text fragment and gives image fragments an explicit width and height, both taken from
// the decoded picture: 1760 by 990 pixels becomes 440 by 247.5. It needs the document's text and
// base URL already set, and must run before printing.
void fitPictures(QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!image.isValid())
                continue;
            const QVariant data = doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
            // The resource can arrive as a decoded image or as the file's raw bytes, so the second
            // form is tried when the first gives nothing.
            QImage picture = data.value<QImage>();
            if (picture.isNull())
                picture = QImage::fromData(data.toByteArray());
            // A missing picture is only reported: its fragment keeps its old format and the guide
            // is still made.
            if (picture.isNull()) {
                std::fprintf(stderr, "picture %s not found\n", qPrintable(image.name()));
                continue;
            }
            // Printing works on a copy of the document, which keeps added
            // resources but not the ones loaded from files.
            doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            image.setWidth(kPictureWidth);
            image.setHeight(kPictureWidth * picture.height() / picture.width());
            QTextCursor cursor(&doc);
            // Anchor and position span exactly this fragment, so the new format replaces the
            // image's own and leaves the text around it alone. It was built from the fragment's
            // format, which keeps the picture's name.
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

int makeGuide(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return 1;
    }
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Pictures named in the guide are found beside it.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + QLatin1Char('/')));
    doc.setMarkdown(QString::fromUtf8(in.readAll()));
    fitPictures(doc);
    QPdfWriter writer(target);
    writer.setTitle(QStringLiteral("Flickmarrow user's guide"));
    writer.setCreator(QStringLiteral("Flickmarrow"));
    writer.setResolution(300);
    // Page margins are zero because print() insets the text itself; margins set here would add to
    // that.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // print() breaks the text into pages with a 2 cm margin and numbers them
    // at the foot.
    doc.print(&writer);
    // print() returns nothing, so the exit code rests on whether the target exists.
    return QFileInfo::exists(target) ? 0 : 1;
}

// Renders the SVG afresh for each size instead of scaling one bitmap. Size 48 goes to
// OUTDIR/48x48/apps/flickmarrow.png. The first failed save ends the run with 1, leaving the
// smaller icons already written.
int makeIcons(const QString& svg, const QString& outDir)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(svg));
        return 1;
    }
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        QDir().mkpath(dir);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before drawing.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        p.end();
        if (!image.save(dir + QStringLiteral("/flickmarrow.png")))
            return 1;
    }
    return 0;
}

// A simple landscape or still life, different for each seed.
QImage drawScene(int seed, QSize size)
{
    // The same seed repeats the same picture. Every later draw takes the next number from this
    // generator, so adding or reordering draws changes what follows.
    QRandomGenerator rng(quint32(seed) * 7919u + 17u);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    const QColor skyTop = QColor::fromHsv(int(rng.bounded(360)), 90, 230);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, skyTop);
    // Value 230 times 1.6 passes 255, and the excess is taken from the saturation of 90, which
    // drops to 0: the sky fades to white at the bottom.
    sky.setColorAt(1, skyTop.lighter(160));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 140));
    p.drawEllipse(QPointF(w * (0.2 + 0.6 * rng.generateDouble()), h * 0.22), h * 0.08, h * 0.08);
    // Layers go from back to front, each lower and darker, covering part of the one before. At
    // height 600 their base lines are 330, 402 and 474.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, h);
        const double base = h * (0.55 + 0.12 * layer);
        // The step is an integer division, so the width must be at least 16 or x would never
        // advance. Width 800 gives steps of 50 and 17 points.
        for (int x = 0; x <= w; x += w / 16) {
            // A fresh random factor at each point makes the ridge uneven, but it stays within 12%
            // of the height from its base line.
            const double y = base - h * 0.12 * std::sin(x * 0.01 * (layer + 1) + seed) * rng.generateDouble();
            hills.lineTo(x, y);
        }
        hills.lineTo(w, h);
        hills.closeSubpath();
        p.setBrush(QColor::fromHsv((90 + 40 * layer + seed * 13) % 360, 140, 170 - 40 * layer));
        p.drawPath(hills);
    }
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    const int shape = seed % 3;
    const QRectF thing(w * 0.4, h * 0.45, w * 0.2, h * 0.3);
    if (shape == 0)
        p.drawEllipse(thing);
    else if (shape == 1)
        p.drawRect(thing);
    else
        p.drawPolygon(QPolygonF{thing.bottomLeft(), thing.bottomRight(), QPointF(thing.center().x(), thing.top())});
    // Painting has to finish before the image is handed to the caller.
    p.end();
    return image;
}

// Writes the pictures first and the list last, so a failed picture returns 1 before demo.csv is
// touched.
int makeExamples(const QString& outDir)
{
    const QString pictures = outDir + QStringLiteral("/pictures");
    QDir().mkpath(pictures);
    QStringList lines{QStringLiteral("\"Image\";\"Label\";\"Filename\";\"Reaction time\"")};
    // Labels and formats are read by the same index and need twelve entries each. The index is
    // also the scene's seed, whose remainder by 3 picks the shape: "square", "box", "block" and
    // "crate" fall on the rectangle.
    const char* labels[] = {"hills", "square", "peak", "dusk", "box", "tent",
                            "meadow", "block", "ridge", "dawn", "crate", "spire"};
    const char* formats[] = {"jpg", "jpg", "bmp", "jpg", "ico", "jpg", "bmp", "jpg", "jpeg", "jpg", "bmp", "jpg"};
    for (int i = 0; i < 12; ++i) {
        const QString ext = QString::fromLatin1(formats[i]);
        const QString name = QStringLiteral("%1-%2.%3").arg(i + 1, 2, 10, QLatin1Char('0')).arg(QLatin1String(labels[i]), ext);
        // Bitmaps and icons are uncompressed: keep them small.
        const QSize size = ext == QLatin1String("ico")   ? QSize(128, 128)
                           : ext == QLatin1String("bmp") ? QSize(400, 300)
                                                         : QSize(800, 600);
        // The "jpeg" extension stays in the file name, while the writer is given the format name
        // "jpg".
        QImageWriter writer(pictures + QLatin1Char('/') + name, ext == QLatin1String("jpeg") ? "jpg" : ext.toLatin1());
        writer.setQuality(85);
        if (!writer.write(drawScene(i, size))) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(name), qPrintable(writer.errorString()));
            return 1;
        }
        // Fields follow the header's order, with the reaction time left empty: the first line is
        // 1;"hills";"pictures/01-hills.jpg";"". Picture paths are relative to the list's own
        // folder.
        lines << QStringLiteral("%1;\"%2\";\"pictures/%3\";\"\"").arg(i + 1).arg(QLatin1String(labels[i]), name);
    }
    QFile list(outDir + QStringLiteral("/demo.csv"));
    if (!list.open(QIODevice::WriteOnly))
        return 1;
    list.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is built, which is when Qt picks its platform;
    // this lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program's name is the first argument, so a command with two operands makes four.
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("guide"))
        return makeGuide(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("icons"))
        return makeIcons(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("examples"))
        return makeExamples(args[2]);
    std::fprintf(stderr, "usage: flickmarrow_tool guide MD PDF | icons SVG DIR | examples DIR\n");
    // Wrong usage returns 2, apart from the 1 of a command that failed.
    return 2;
}
