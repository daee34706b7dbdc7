// Playing the drawing records that EMF and WMF files share onto a QPainter.
#include "pictures/gdiplayer.h"

#include <QFontMetricsF>

#include <cmath>

namespace pictures::gdi {
namespace {
// Replays drawing calls in logical units on a QPainter. Callers change dc, and drawing methods
// turn it into pens, brushes, fonts and a transform when they paint. The clip and mapping reach
// the painter through apply(), which runs only when dirty_ is set, so code that writes those
// fields in dc directly has to call changed(). Between beginPath() and the end of recording,
// shapes collect in path_ instead of being painted, while fills, text and images are dropped.
constexpr std::size_t kMaxSavedStates = 4096;
constexpr int kEtoOpaque = 2, kEtoClipped = 4;
constexpr int kTaUpdateCp = 1;
} // namespace

// The lowest byte is red, so 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is
// ignored.
QColor colorRef(quint32 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The painter is held by reference and must outlive the player. The hints are set once here, as
// apply() leaves them alone.
Player::Player(QPainter& painter, const QTransform& deviceToTarget, QSizeF devicePerMm)
    : painter_(painter), deviceToTarget_(deviceToTarget), devicePerMm_(devicePerMm)
{
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

void Player::resizeObjects(std::size_t count)
{
    // Caps the table whatever count the caller passes; new slots start as Empty, which
    // firstFreeObject() looks for.
    objects_.resize(std::min<std::size_t>(count, 65536));
}

void Player::putObject(std::size_t index, Object object)
{
    // An index outside the table is ignored. That includes the size() which firstFreeObject()
    // returns when the table is full, so its result can be passed on unchecked.
    if (index < objects_.size())
        objects_[index] = std::move(object);
}

std::size_t Player::firstFreeObject() const
{
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i].kind == Object::Empty)
            return i;
    return objects_.size();
}

void Player::selectObject(std::size_t index)
{
    if (index >= objects_.size())
        return;
    // Selecting copies the object into dc, so replacing or deleting the slot later leaves the
    // selected pen, brush or font as it was. Empty and Other slots change nothing.
    const Object& o = objects_[index];
    switch (o.kind) {
    case Object::PenObject: dc.pen = o.pen; break;
    case Object::BrushObject: dc.brush = o.brush; break;
    case Object::FontObject: dc.font = o.font; break;
    default: break;
    }
}

void Player::selectStockObject(quint32 stock)
{
    static const int greys[] = {255, 192, 128, 64, 0};
    // Numbers up to 4 index greys. Style 1 is the brush that qbrush() turns into no fill, and
    // style 5 the pen that qpen() turns into no line. Every stock font becomes the default Font,
    // and numbers not handled here leave dc alone.
    if (stock <= 4)
        dc.brush = Brush{0, 0, QColor(greys[stock], greys[stock], greys[stock]), {}};
    else if (stock == 5)
        dc.brush = Brush{1, 0, Qt::white, {}};
    else if (stock == 6 || stock == 7)
        dc.pen = Pen{0, 0, true, stock == 6 ? Qt::white : Qt::black};
    else if (stock == 8)
        dc.pen = Pen{5, 0, true, Qt::black};
    else if (stock >= 10 && stock <= 17 && stock != 15)
        dc.font = Font{};
    else if (stock == 18)
        dc.brush = Brush{0, 0, Qt::white, {}};
    else if (stock == 19)
        dc.pen = Pen{0, 0, true, Qt::black};
}

void Player::deleteObject(std::size_t index)
{
    if (index < objects_.size())
        objects_[index] = Object{};
}

void Player::saveDc()
{
    // The limit keeps a file with endless saves from using up memory; saves beyond it are dropped.
    if (saved_.size() < kMaxSavedStates)
        saved_.push_back(dc);
}

void Player::restoreDc(int relative)
{
    // Negative counts back from the newest save, positive counts from 1 at the oldest. With three
    // saves, -1 gives index 2 and 1 gives index 0; 0 gives -1 and is refused below.
    const qint64 n = relative < 0 ? qint64(saved_.size()) + relative : qint64(relative) - 1;
    if (n < 0 || n >= qint64(saved_.size()))
        return;
    dc = saved_[std::size_t(n)];
    // The restored state and those saved after it are discarded, so each can be restored only
    // once.
    saved_.resize(std::size_t(n));
    dirty_ = true;
}

void Player::setMapMode(int mode)
{
    if (mode >= MmText && mode <= MmAnisotropic && !ignoreViewport)
        dc.mapMode = mode;
    dirty_ = true;
}

QTransform Player::logicalToDevice() const
{
    double sx = 1, sy = 1;
    const auto metric = [&](double mmPerUnit) {
        sx = devicePerMm_.width() * mmPerUnit;
        sy = -devicePerMm_.height() * mmPerUnit; // metric modes count upwards
    };
    // With ignoreViewport the mode is taken as anisotropic, so the scale comes from the window and
    // viewport extents alone.
    switch (ignoreViewport ? int(MmAnisotropic) : dc.mapMode) {
    case MmLoMetric: metric(0.1); break;
    case MmHiMetric: metric(0.01); break;
    case MmLoEnglish: metric(0.254); break;
    case MmHiEnglish: metric(0.0254); break;
    case MmTwips: metric(25.4 / 1440); break;
    case MmIsotropic:
    case MmAnisotropic:
        // A zero window extent would divide by zero, so the scale then stays at 1.
        if (dc.windowExt.width() != 0 && dc.windowExt.height() != 0) {
            sx = dc.viewportExt.width() / dc.windowExt.width();
            sy = dc.viewportExt.height() / dc.windowExt.height();
        }
        if (dc.mapMode == MmIsotropic && !ignoreViewport) {
            // Isotropic mode uses the smaller scale on both axes but keeps each sign, so a flipped
            // axis stays flipped: 2 and -3 become 2 and -2.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // Maps windowOrg onto viewportOrg. With window origin 10, viewport origin 0 and scale 2, the
    // offset is -20 and logical 10 lands on 0.
    const QTransform page(sx, 0, 0, sy, dc.viewportOrg.x() - dc.windowOrg.x() * sx,
                          dc.viewportOrg.y() - dc.windowOrg.y() * sy);
    // Qt applies the left factor first, so points pass through the world transform and then the
    // page mapping.
    return dc.world * page;
}

void Player::apply()
{
    // The clip is kept in target pixels, so it must be set while the painter has no transform; set
    // after the mapping, it would be mapped twice.
    painter_.resetTransform();
    if (dc.clip)
        painter_.setClipPath(*dc.clip);
    else
        painter_.setClipping(false);
    painter_.setTransform(logicalToDevice() * deviceToTarget_);
    painter_.setBackground(dc.bkColour);
    painter_.setBackgroundMode(dc.bkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    dirty_ = false;
}

QPen Player::qpen() const
{
    const int kind = dc.pen.style & 0xF;
    if (kind == 5)
        return Qt::NoPen;
    QPen pen(dc.pen.colour);
    const bool thin = dc.pen.cosmetic || dc.pen.width <= 1;
    // Qt draws a pen of width 0 one pixel wide at any scale.
    pen.setWidthF(dc.pen.cosmetic ? 0 : dc.pen.width);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    // Wide pens draw solid whatever their dash style.
    pen.setStyle(kind <= 4 && thin ? styles[kind] : Qt::SolidLine);
    const int cap = dc.pen.style & 0xF00, join = dc.pen.style & 0xF000;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap
                                                                : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin
                                                                     : Qt::RoundJoin);
    return pen;
}

QBrush Player::qbrush() const
{
    switch (dc.brush.style) {
    case 1: return Qt::NoBrush;
    case 2: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const int h = dc.brush.hatch;
        // A hatch number outside the table falls back to a solid fill, which also keeps the array
        // index in range.
        return QBrush(dc.brush.colour, h >= 0 && h < 6 ? hatches[h] : Qt::SolidPattern);
    }
    case 3:
    case 5:
        if (!dc.brush.pattern.isNull())
            return QBrush(dc.brush.pattern);
        return dc.brush.colour;
    default: return dc.brush.colour;
    }
}

void Player::emitShape(const QPainterPath& shape, bool closed)
{
    // While recording, closed does not matter: drawPath() decides later whether the whole path is
    // filled.
    if (recording_) {
        path_.addPath(shape);
        return;
    }
    if (dirty_)
        apply();
    QPainterPath p = shape;
    p.setFillRule(dc.fillRule);
    painter_.setPen(qpen());
    painter_.setBrush(closed ? qbrush() : QBrush(Qt::NoBrush));
    painter_.drawPath(p);
}

void Player::intersectClip(const QRectF& logical)
{
    QPainterPath p;
    p.addRect(logical.normalized());
    // The rectangle is mapped to target pixels at once, so later changes of mapping do not move
    // the clip.
    p = (logicalToDevice() * deviceToTarget_).map(p);
    dc.clip = dc.clip ? dc.clip->intersected(p) : p;
    dirty_ = true;
}

void Player::excludeClip(const QRectF& logical)
{
    QPainterPath p;
    p.addRect(logical.normalized());
    p = (logicalToDevice() * deviceToTarget_).map(p);
    QPainterPath base;
    if (dc.clip) {
        base = *dc.clip;
    } else {
        // Without a clip there is nothing to subtract from, so the whole paint device stands in
        // for it.
        base.addRect(QRectF(0, 0, painter_.device()->width(), painter_.device()->height()));
    }
    dc.clip = base.subtracted(p);
    dirty_ = true;
}

void Player::setDeviceClip(const std::optional<QPainterPath>& device)
{
    // The path comes in device units, so only deviceToTarget_ is applied and the logical mapping
    // is left out. No path removes the clip.
    if (device)
        dc.clip = deviceToTarget_.map(*device);
    else
        dc.clip.reset();
    dirty_ = true;
}

void Player::beginPath()
{
    // A path left over from an earlier recording is thrown away.
    path_ = QPainterPath();
    recording_ = true;
}

void Player::closeFigure()
{
    if (recording_)
        path_.closeSubpath();
}

void Player::drawPath(bool fill, bool stroke)
{
    // Recording ends here even if endPath() was not called. The path is painted with the pen,
    // brush and fill rule selected now, and then emptied, so a second call paints nothing.
    recording_ = false;
    if (dirty_)
        apply();
    QPainterPath p = path_;
    p.setFillRule(dc.fillRule);
    painter_.setPen(stroke ? qpen() : QPen(Qt::NoPen));
    painter_.setBrush(fill ? qbrush() : QBrush(Qt::NoBrush));
    painter_.drawPath(p);
    path_ = QPainterPath();
}

void Player::clipToPath()
{
    recording_ = false;
    const QPainterPath p = (logicalToDevice() * deviceToTarget_).map(path_);
    dc.clip = dc.clip ? dc.clip->intersected(p) : p;
    path_ = QPainterPath();
    dirty_ = true;
}

void Player::moveTo(QPointF p)
{
    dc.current = p;
    if (recording_)
        path_.moveTo(p);
}

void Player::lineTo(QPointF p)
{
    if (recording_) {
        // The recorded path can end somewhere other than dc.current: polyline() with fromCurrent
        // false extends the path without moving dc.current. A new subpath then starts at the right
        // point.
        if (path_.elementCount() == 0 || path_.currentPosition() != dc.current)
            path_.moveTo(dc.current);
        path_.lineTo(p);
    } else {
        QPainterPath line(dc.current);
        line.lineTo(p);
        emitShape(line, false);
    }
    dc.current = p;
}

void Player::polyline(const std::vector<QPointF>& points, bool fromCurrent)
{
    if (points.empty())
        return;
    if (fromCurrent) {
        for (const QPointF& p : points)
            lineTo(p);
        return;
    }
    QPainterPath line(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    if (recording_)
        path_.addPath(line);
    else
        emitShape(line, false);
}

void Player::polygon(const std::vector<std::vector<QPointF>>& polygons)
{
    // All polygons go into one path, so the fill rule applies across them and an inner polygon can
    // cut a hole in an outer one.
    QPainterPath shape;
    for (const auto& poly : polygons) {
        if (poly.empty())
            continue;
        shape.moveTo(poly.front());
        for (std::size_t i = 1; i < poly.size(); ++i)
            shape.lineTo(poly[i]);
        shape.closeSubpath();
    }
    emitShape(shape, true);
}

void Player::polyBezier(const std::vector<QPointF>& points, bool fromCurrent)
{
    QPainterPath curve(fromCurrent ? dc.current : points.empty() ? QPointF()
                                                                 : points.front());
    // Each curve takes two control points and an end point. Seven points with fromCurrent false
    // give a start and two curves, at i = 1 and 4; leftover points that do not make up three are
    // ignored.
    for (std::size_t i = fromCurrent ? 0 : 1; i + 3 <= points.size(); i += 3)
        curve.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (fromCurrent && !points.empty())
        dc.current = curve.currentPosition();
    if (recording_) {
        // connectPath continues the open figure, where addPath would begin a separate one.
        if (fromCurrent && path_.elementCount() > 0)
            path_.connectPath(curve);
        else
            path_.addPath(curve);
    } else {
        emitShape(curve, false);
    }
}

void Player::rectangle(const QRectF& box)
{
    QPainterPath p;
    p.addRect(box.normalized());
    emitShape(p, true);
}

void Player::roundRect(const QRectF& box, QSizeF corner)
{
    QPainterPath p;
    // corner holds the full width and height of the corner ellipse, while Qt takes radii, hence
    // the halves.
    p.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    emitShape(p, true);
}

void Player::ellipse(const QRectF& box)
{
    QPainterPath p;
    p.addEllipse(box.normalized());
    emitShape(p, true);
}

void Player::arc(const QRectF& rawBox, QPointF start, QPointF end, ArcKind kind)
{
    const QRectF box = rawBox.normalized();
    // An empty box has no radius to divide by in angle().
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const auto angle = [&](QPointF p) {
        // Dividing by the radii turns the box into a unit circle, and negating y makes angles grow
        // counter-clockwise as Qt counts them. In a box 200 by 100 at the origin, (200, 50) gives
        // 0 and (100, 0) gives 90 degrees.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double a1 = angle(start), a2 = angle(end);
    // Directions are as seen on the device: a mapping that turns the y
    // axis upwards mirrors them.
    bool clockwise = dc.clockwiseArcs;
    if (logicalToDevice().determinant() < 0)
        clockwise = !clockwise;
    // The sign of span sets the direction. From 0 to 90 degrees it is 90 counter-clockwise, or 90
    // - 360 = -270 clockwise. Equal angles give a full turn.
    double span = a2 - a1;
    if (!clockwise && span <= 0)
        span += 360;
    if (clockwise && span >= 0)
        span -= 360;
    QPainterPath p;
    if (kind == ArcKind::Pie) {
        p.moveTo(c);
        p.arcTo(box, a1, span);
        p.closeSubpath();
    } else if (kind == ArcKind::ArcTo) {
        p.moveTo(dc.current);
        // A scratch path finds where the arc starts, so that a line can lead there from the
        // current point.
        QPainterPath a;
        a.arcMoveTo(box, a1);
        p.lineTo(a.currentPosition());
        p.arcTo(box, a1, span);
        dc.current = p.currentPosition();
    } else {
        p.arcMoveTo(box, a1);
        p.arcTo(box, a1, span);
        if (kind == ArcKind::Chord)
            p.closeSubpath();
    }
    emitShape(p, kind == ArcKind::Chord || kind == ArcKind::Pie);
}

void Player::fillRect(const QRectF& box, const QBrush& brush)
{
    if (recording_)
        return;
    if (dirty_)
        apply();
    painter_.fillRect(box.normalized(), brush);
}

void Player::fillWithBrush(const QRectF& box)
{
    fillRect(box, qbrush());
}

void Player::fillPath(const QPainterPath& logical, bool stroke)
{
    // Unlike the other shapes this paints at once, even during recording, and leaves path_
    // untouched.
    if (dirty_)
        apply();
    QPainterPath p = logical;
    p.setFillRule(dc.fillRule);
    painter_.setPen(stroke ? qpen() : QPen(Qt::NoPen));
    painter_.setBrush(qbrush());
    painter_.drawPath(p);
}

QFont Player::qfont(double pixelHeight) const
{
    QFont f;
    if (!dc.font.face.isEmpty())
        f.setFamilies({dc.font.face});
    // Qt needs a pixel size above zero, so tiny heights round up to 1.
    f.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
    const int weight = dc.font.weight <= 0 ? 400 : std::clamp(dc.font.weight, 1, 1000);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(dc.font.italic);
    f.setUnderline(dc.font.underline);
    f.setStrikeOut(dc.font.strikeOut);
    return f;
}

void Player::text(QPointF reference, const QString& s, const std::vector<double>& dx, int options,
                  const std::optional<QRectF>& rect)
{
    if (recording_)
        return;
    if (dirty_)
        apply();
    if (dc.textAlign & kTaUpdateCp)
        reference = dc.current;
    const QTransform full = logicalToDevice() * deviceToTarget_;
    // Lengths of the mapped unit vectors, so the scales stay positive under flips and rotations.
    const double sx = std::hypot(full.m11(), full.m12()), sy = std::hypot(full.m21(), full.m22());
    double em;
    if (dc.font.height < 0) {
        em = -dc.font.height * sy;
    } else if (dc.font.height > 0) {
        // A positive height is the character cell: ascent plus descent.
        const QFontMetricsF probe(qfont(100));
        // With a probe of 120 pixels ascent plus descent at size 100, a cell of 24 pixels needs an
        // em of 20.
        em = dc.font.height * sy * 100 / std::max(1.0, probe.ascent() + probe.descent());
    } else {
        em = 16 * std::hypot(deviceToTarget_.m21(), deviceToTarget_.m22());
    }
    // Written as a negation so that NaN is rejected too, along with text too small to see or
    // absurdly large.
    if (!(em > 0.5) || em > 1e5)
        return;
    QFont font = qfont(em);
    QFontMetricsF fm(font);
    if (dc.font.width > 0 && fm.averageCharWidth() > 0) {
        // The stretch is a percentage: a wanted width of 12 pixels against an average of 8 gives
        // 150. The metrics are taken again because the advances change.
        const int stretch = int(std::lround(dc.font.width * sx / fm.averageCharWidth() * 100));
        font.setStretch(std::clamp(stretch, 1, 4000));
        fm = QFontMetricsF(font);
    }
    double total = 0;
    if (!dx.empty()) {
        for (double d : dx)
            total += d * sx;
    } else {
        total = fm.horizontalAdvance(s);
    }

    // What follows alters the clip and transform behind apply()'s back; restoring puts them back
    // without setting dirty_.
    painter_.save();
    // rect is in logical units, so filling and clipping must come before the transform is replaced
    // below.
    if (rect && (options & kEtoOpaque))
        painter_.fillRect(rect->normalized(), dc.bkColour);
    if (rect && (options & kEtoClipped))
        painter_.setClipRect(rect->normalized(), Qt::IntersectClip);
    QTransform t;
    const QPointF origin = full.map(reference);
    // From here on units are target pixels, since the font size already includes the scale. Qt's
    // positive angles turn clockwise, so an escapement of 900 becomes -90.
    t.translate(origin.x(), origin.y());
    t.rotate(-(dc.font.escapement / 10.0)); // negated as a double: the file may give -2^31
    painter_.setTransform(t);
    const int horizontal = dc.textAlign & 6, vertical = dc.textAlign & 24;
    const double x0 = horizontal == 2 ? -total : horizontal == 6 ? -total / 2
                                                                 : 0;
    // drawText places the baseline: top alignment puts it one ascent below the reference, bottom
    // alignment one descent above.
    const double y0 = vertical == 0 ? fm.ascent() : vertical == 8 ? -fm.descent()
                                                                  : 0;
    if (dc.bkOpaque)
        painter_.fillRect(QRectF(x0, y0 - fm.ascent(), total, fm.ascent() + fm.descent()), dc.bkColour);
    painter_.setFont(font);
    painter_.setPen(dc.textColour);
    if (dx.empty()) {
        painter_.drawText(QPointF(x0, y0), s);
    } else {
        // Each character at the place the file gives it.
        double x = x0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // A surrogate pair is drawn as one character, but dx has an entry for each of its two
            // units, and both are added.
            const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
            painter_.drawText(QPointF(x, y0), s.mid(i, n));
            for (qsizetype k = 0; k < n; ++k)
                if (std::size_t(i + k) < dx.size())
                    x += dx[std::size_t(i + k)] * sx;
            i += n - 1;
        }
    }
    painter_.restore();
    // total is in pixels and dc.current in logical units, so the advance is divided by the scale
    // again.
    if (dc.textAlign & kTaUpdateCp)
        dc.current = reference + QPointF(sx > 0 ? total / sx : 0, 0);
}

void Player::image(const QRectF& dest, const QImage& source, const QRectF& sourceRect, quint32 rop)
{
    if (recording_)
        return;
    // These codes need no source bitmap, so they are handled before the null check.
    switch (rop) {
    case 0x00000042: fillRect(dest, Qt::black); return; // BLACKNESS
    case 0x00FF0062: fillRect(dest, Qt::white); return; // WHITENESS
    case 0x00F00021: fillWithBrush(dest); return;       // PATCOPY
    case 0x00AA0029: return;                            // the destination as it is
    default: break;
    }
    if (source.isNull())
        return;
    if (dirty_)
        apply();
    QImage img = source;
    QRectF d = dest, s = sourceRect;
    if (d.width() < 0) {
        img = img.mirrored(true, false);
        // A negative width means a mirrored picture, and the source rectangle must follow the
        // flip. In an image 50 wide, columns 10 to 30 move to 20 to 40. A destination at 100 with
        // width -40 becomes one at 60 with width 40.
        s.moveLeft(img.width() - s.right());
        d = QRectF(d.right(), d.top(), -d.width(), d.height());
    }
    if (d.height() < 0) {
        img = img.mirrored(false, true);
        s.moveTop(img.height() - s.bottom());
        d = QRectF(d.left(), d.bottom(), d.width(), -d.height());
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break; // SRCAND
    case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;  // SRCPAINT
    case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break; // SRCINVERT
    // QImage shares its pixels until written to, so inverting img leaves the caller's image
    // unchanged.
    case 0x00330008: img.invertPixels(); break;                             // NOTSRCCOPY
    default: break;
    }
    painter_.save();
    painter_.setCompositionMode(mode);
    // Enlarged bitmaps keep hard pixel edges unless the file asks for
    // halftone stretching; reduced ones are always smoothed.
    const QRectF shown = painter_.transform().mapRect(d);
    // Sizes are compared in target pixels, and the half pixel keeps rounding in the mapping from
    // counting as enlargement.
    const bool enlarged = shown.width() > s.width() + 0.5 || shown.height() > s.height() + 0.5;
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, !enlarged || dc.stretchMode == 4);
    painter_.drawImage(d, img, s);
    painter_.restore();
}

} // namespace pictures::gdi
