// A paint device that keeps what is drawn on it: filled shapes, lines and texts with their colours and places.
#pragma once
#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <memory>

// What a QPainter drew, in device coordinates: a test reads the plot as it
// would be seen (which rectangles are filled in which colour, where each text
// stands and whether it had to be clipped) rather than its pixels.
class PaintRecorder : public QPaintDevice {
public:
    struct Fill {
        QRectF rect; // a rectangle, or the bounds of an ellipse, path or polygon
        QColor color;
        bool ellipse = false;
    };
    struct Line {
        QLineF line;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
    };
    struct Text {
        QString text;
        QPointF at;   // the start of its baseline
        double width; // its advance along the baseline
        bool clipped; // drawn while a clip was set
        bool rotated; // drawn along another direction than left to right
        QRectF box;   // the room its glyphs take, from its font's ascent to its descent
    };

    explicit PaintRecorder(QSize size)
        : size_(size), engine_(std::make_unique<Engine>(*this)) {}
    ~PaintRecorder() override = default;

    QList<Fill> fills;
    QList<Line> lines;
    QList<Text> texts;

    // The fills of `color`, left to right.
    QList<QRectF> fillsOf(const QColor& color) const
    {
        QList<QRectF> found;
        for (const Fill& f : fills)
            if (f.color == color && !f.ellipse)
                found << f.rect;
        std::sort(found.begin(), found.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
        return found;
    }
    const Text* text(const QString& text) const
    {
        for (const Text& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    QPaintEngine* paintEngine() const override { return engine_.get(); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PaintRecorder& device)
            : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override
        {
            const QPaintEngine::DirtyFlags dirty = state.state();
            if (dirty & DirtyPen)
                pen_ = state.pen();
            if (dirty & DirtyBrush)
                brush_ = state.brush();
            if (dirty & DirtyTransform)
                transform_ = state.transform();
            if (dirty & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath))
                clipped_ = state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
        }
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                fill(transform_.mapRect(rects[i]), false);
        }
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                fill(transform_.mapRect(QRectF(rects[i])), false);
        }
        void drawEllipse(const QRectF& rect) override { fill(transform_.mapRect(rect), true); }
        void drawPath(const QPainterPath& path) override { fill(transform_.map(path).boundingRect(), false); }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
        {
            fill(transform_.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect(), false);
        }
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                if (pen_.style() != Qt::NoPen)
                    device_.lines << Line{transform_.map(lines[i]), pen_.color(), pen_.style()};
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i) {
                const QLineF line(lines[i]);
                drawLines(&line, 1);
            }
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QLineF baseline = transform_.map(QLineF(at, at + QPointF(item.width(), 0)));
            const QFontMetricsF fm(item.font());
            const QRectF box = transform_.mapRect(QRectF(at.x(), at.y() - fm.ascent(), item.width(), fm.ascent() + fm.descent()));
            device_.texts << Text{item.text(), baseline.p1(), baseline.length(), clipped_,
                                  std::abs(baseline.dy()) > std::abs(baseline.dx()), box};
        }

    private:
        void fill(const QRectF& rect, bool ellipse)
        {
            if (brush_.style() != Qt::NoBrush)
                device_.fills << Fill{rect, brush_.color(), ellipse};
        }
        PaintRecorder& device_;
        QPen pen_;
        QBrush brush_;
        QTransform transform_;
        bool clipped_ = false;
    };

    QSize size_;
    std::unique_ptr<Engine> engine_;
};
