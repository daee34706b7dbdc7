// Loading a picture file scaled to fit a target size, and fitting a picture into an area.
#pragma once
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// A picture read from a file, or why it could not be read.
struct LoadedPicture {
    QImage image;  // already scaled to fit the target size, aspect kept
    QString error; // empty on success; otherwise says what went wrong
    bool ok() const { return error.isEmpty() && !image.isNull(); }
};

// The one way the program reads a picture file. The extension decides the
// format: bmp, ico, wmf, emf, jpg, jpeg (any letter case). The result is
// scaled to the largest size that fits `target` with its aspect kept (up or
// down), so presenting it is a single draw. An empty `target` keeps the
// picture's own size. Safe to call from several threads at once.
LoadedPicture loadPicture(const QString& path, const QSize& target);

// Fit and centre: the largest rectangle with the picture's aspect that fits
// in `client`, sizes truncated to whole pixels, centred with offsets rounded
// down. Empty when either size is empty.
QRect fitRect(const QSize& picture, const QSize& client);

// A picture in the pixel format the screen draws without conversion, so
// that presenting it is one plain copy.
QImage screenReady(QImage picture);
