// Bounds-checked little-endian reads over one metafile record.
#pragma once
// Bounds-checked little-endian reads over one metafile record: a read past
// the record's end yields zero, so a damaged record draws nothing odd and
// never reads outside the file.
#include <QByteArrayView>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cmath>
#include <cstring>

namespace pictures {

struct RecordBytes {
    QByteArrayView d;

    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at + n <= d.size(); }
    quint8 u8(qint64 at) const { return has(at, 1) ? quint8(d[at]) : 0; }
    quint16 u16(qint64 at) const { return has(at, 2) ? quint16(u8(at) | u8(at + 1) << 8) : 0; }
    qint16 i16(qint64 at) const { return qint16(u16(at)); }
    quint32 u32(qint64 at) const { return has(at, 4) ? quint32(u16(at)) | quint32(u16(at + 2)) << 16 : 0; }
    qint32 i32(qint64 at) const { return qint32(u32(at)); }
    float f32(qint64 at) const
    {
        const quint32 bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return std::isfinite(f) ? f : 0.0f;
    }
    // A part of the record, or an empty view when it does not lie inside.
    QByteArrayView slice(qint64 at, qint64 n) const { return has(at, n) ? d.sliced(at, n) : QByteArrayView(); }
};

// 8-bit text of Western fonts in metafiles.
QString fromWindows1252(QByteArrayView bytes);

} // namespace pictures
