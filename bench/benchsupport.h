// Benchmark helpers: photograph-like JPEG pictures to decode, and percentiles.
#pragma once
// Pieces the benchmarks share: pictures to decode and percentiles.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <vector>

// A photograph-like JPEG: smooth colour fields with fine noise, which costs
// the decoder about what a real photograph does.
inline void writeJpeg(const QString& path, QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv(seed * 70 % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((seed * 70 + 150) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.end();
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(random.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    image.save(path, "JPG", 90);
}

// The value below which a share `p` (0 to 1) of `values` lies.
inline double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}
