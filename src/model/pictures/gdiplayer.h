// The player of EMF and WMF drawing records, with its pens, brushes and fonts.
#pragma once
// Plays the drawing records that EMF and WMF files share onto a QPainter:
// the device context's mapping, objects (pens, brushes, fonts), colours and
// modes, and the shapes, text and bitmaps drawn with them. The two file
// readers decode their records into calls on this class.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

struct LoadedPicture;

namespace pictures::gdi {

QColor colorRef(quint32 value); // 0x00bbggrr

struct Pen {
    int style = 0;    // PS_SOLID, PS_DASH, ... PS_NULL; with end cap and join bits
    double width = 0; // logical units; 0 draws one pixel wide
    bool cosmetic = false;
    QColor colour = Qt::black;
};

struct Brush {
    int style = 0; // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
    int hatch = 0;
    QColor colour = Qt::white;
    QImage pattern;
};

struct Font {
    double height = 0; // logical units: negative is the em height, positive the cell height
    double width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    QString face;
};

struct Object {
    enum Kind { Empty,
                PenObject,
                BrushObject,
                FontObject,
                Other } kind = Empty;
    Pen pen;
    Brush brush;
    Font font;
};

enum MapMode { MmText = 1,
               MmLoMetric,
               MmHiMetric,
               MmLoEnglish,
               MmHiEnglish,
               MmTwips,
               MmIsotropic,
               MmAnisotropic };

struct DcState {
    Pen pen;
    Brush brush{0, 0, Qt::white, {}};
    Font font;
    QColor textColour = Qt::black, bkColour = Qt::white;
    bool bkOpaque = true;
    int textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    bool clockwiseArcs = false;
    int stretchMode = 1; // BLACKONWHITE; HALFTONE (4) smooths enlarged bitmaps
    int mapMode = MmText;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPointF current;
    std::optional<QPainterPath> clip; // in target pixels
};

class Player {
public:
    // `deviceToTarget` maps the picture's device units onto the canvas;
    // `devicePerMm` is the reference device's resolution for the metric
    // mapping modes.
    Player(QPainter& painter, const QTransform& deviceToTarget, QSizeF devicePerMm);

    DcState dc;
    // WMF players keep the viewport at the picture frame.
    bool ignoreViewport = false;

    // Object table.
    void resizeObjects(std::size_t count);
    void putObject(std::size_t index, Object object);
    std::size_t firstFreeObject() const; // objects.size() when full
    void selectObject(std::size_t index);
    void selectStockObject(quint32 stock);
    void deleteObject(std::size_t index);

    // State.
    void saveDc();
    void restoreDc(int relative);
    void setMapMode(int mode);
    void changed() { dirty_ = true; }
    void intersectClip(const QRectF& logical);
    void excludeClip(const QRectF& logical);
    void setDeviceClip(const std::optional<QPainterPath>& device);

    // Paths (BeginPath ... FillPath).
    void beginPath();
    void endPath() { recording_ = false; }
    void closeFigure();
    void drawPath(bool fill, bool stroke);
    void clipToPath();

    // Drawing, all in logical units.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const std::vector<QPointF>& points, bool fromCurrent);
    void polygon(const std::vector<std::vector<QPointF>>& polygons);
    void polyBezier(const std::vector<QPointF>& points, bool fromCurrent);
    void rectangle(const QRectF& box);
    void roundRect(const QRectF& box, QSizeF corner);
    void ellipse(const QRectF& box);
    enum class ArcKind { Arc,
                         ArcTo,
                         Chord,
                         Pie };
    void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void fillRect(const QRectF& box, const QBrush& brush);
    void fillWithBrush(const QRectF& box);
    void fillPath(const QPainterPath& logical, bool stroke);
    void text(QPointF reference, const QString& text, const std::vector<double>& dx, int options,
              const std::optional<QRectF>& rect);
    void image(const QRectF& dest, const QImage& image, const QRectF& source, quint32 rop);

private:
    QTransform logicalToDevice() const;
    void apply();
    QPen qpen() const;
    QBrush qbrush() const;
    void emitShape(const QPainterPath& path, bool closed);
    QFont qfont(double pixelHeight) const;

    QPainter& painter_;
    QTransform deviceToTarget_;
    QSizeF devicePerMm_;
    std::vector<Object> objects_;
    std::vector<DcState> saved_;
    QPainterPath path_;
    bool recording_ = false;
    bool dirty_ = true;
};

} // namespace pictures::gdi

namespace pictures {
// Draws a metafile onto a transparent canvas: `natural` is the picture's
// own size in pixels, `frame` its extent in device units; the canvas is
// `natural` fitted into `target` (or `natural` itself when `target` is empty).
LoadedPicture renderMetafile(QSize natural, const QSize& target, const QRectF& frame, QSizeF devicePerMm,
                             const std::function<void(gdi::Player&)>& play);

// Source rectangle of StretchDIBits and SetDIBitsToDevice in `image`'s
// top-down rows: their y counts from the bottom of a bottom-up bitmap, whose
// info header starts `dibHeader`.
QRectF dibSourceRect(QByteArrayView dibHeader, const QImage& image, QRectF source);
} // namespace pictures
