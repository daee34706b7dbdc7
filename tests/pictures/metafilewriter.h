// Minimal EMF and WMF writers that build the metafile pictures the tests read.
#pragma once
// Minimal EMF and WMF writers for the tests: records are appended as raw
// parameter bytes, and the headers are completed when the file is finished.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace fixtures {

struct Params {
    QByteArray b;
    Params& u8(int v);
    Params& u16(int v);
    Params& i16(int v) { return u16(v & 0xFFFF); }
    Params& u32(quint32 v);
    Params& i32(qint32 v) { return u32(quint32(v)); }
    Params& f32(float v);
    Params& rect(int l, int t, int r, int b) { return i32(l).i32(t).i32(r).i32(b); }
    Params& bytes(const QByteArray& data);
    Params& utf16(const QString& text);
    Params& pad4();
};

// A bottom-up 24-bit DIB: info header, then the rows.
QByteArray dibHeader(const QImage& image);
QByteArray dibRows(const QImage& image);

class EmfWriter {
public:
    // `frame` in hundredths of a millimetre; the reference device has
    // `devicePixels` over `deviceMm`.
    EmfWriter(QRect frame, QSize devicePixels, QSize deviceMm);
    void add(quint32 type, const Params& params = {});
    void extTextOutW(QPoint at, const QString& text, const QList<int>& dx = {});
    void stretchDiBits(QRect dest, const QImage& image);
    QByteArray finish(quint16 handles = 16);

private:
    QByteArray data_;
    quint32 records_ = 1;
};

// Pictures on a 1000 x 500 pixel device drawn in device units, each with
// one value of the file's own at its extreme: the seeds of the EMF fuzz
// target and the pictures of its test.
// "HHHH" from (500, 250), 40 pixels high, turned by `escapement` tenths of
// a degree counter-clockwise.
QByteArray emfTurnedText(qint32 escapement);
// A black line from (100, 250) to (900, 250) with a pen `width` units wide.
QByteArray emfLineWithPen(qint32 width);

class WmfWriter {
public:
    // Placeable header with `box` in logical units, or a bare file.
    WmfWriter(QRect box, int unitsPerInch, bool placeable = true);
    void add(quint16 function, const Params& params = {});
    QByteArray finish(quint16 objects = 16);

private:
    QByteArray records_;
    QRect box_;
    int unitsPerInch_;
    bool placeable_;
    quint32 maxRecord_ = 0;
};

} // namespace fixtures
