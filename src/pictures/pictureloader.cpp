/*
 * Loads a picture file for display: loadPicture turns away unlisted extensions, decodes the file
 * and, given a target, scales the result to the size fitRect works out. An error comes back as
 * text beside an empty image.
 */
#include "pictures/pictureloader.h"

#include <QFileInfo>
#include <QImageReader>

QRect fitRect(const QSize& picture, const QSize& client)
{
    if (picture.isEmpty() || client.isEmpty())
        return {};
    // Compare aspect ratios in integers: the wider of the two decides the width.
    const qint64 pw = picture.width(), ph = picture.height();
    const qint64 cw = client.width(), ch = client.height();
    qint64 w, h;
    // A 1600 x 1200 picture in a 1000 x 1000 area takes this branch: w = 1000, h = 1200 * 1000 /
    // 1600 = 750, centred at (0, 125).
    if (pw * ch >= ph * cw) {
        w = cw;
        h = ph * cw / pw;
    } else {
        h = ch;
        w = pw * ch / ph;
    }
    return QRect(int((cw - w) / 2), int((ch - h) / 2), int(w), int(h));
}

LoadedPicture loadPicture(const QString& path, const QSize& target)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    static const QStringList known{"bmp", "ico", "wmf", "emf", "jpg", "jpeg"};
    if (!known.contains(ext))
        return {{}, QStringLiteral("Unknown picture format \"%1\"").arg(ext)};
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {{}, reader.errorString()};
    if (!target.isEmpty()) {
        const QRect fit = fitRect(image.size(), target);
        // Integer division can round a side to 0: 2000 x 1 in 1000 x 1000 gives height 0.
        if (fit.isEmpty())
            return {{}, QStringLiteral("Picture too small to show")};
        image = image.scaled(fit.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return {image, {}};
}
