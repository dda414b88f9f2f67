#pragma once
// Colour checks on grabbed pictures, shared by the widget tests.

#include <QHash>
#include <QImage>
#include <QRect>

namespace uitest {

// The colour most of the rectangle's pixels have, alpha ignored: a row's or
// tile's background, which its text and icon do not outweigh.
inline QRgb mostCommonColour(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

}  // namespace uitest
