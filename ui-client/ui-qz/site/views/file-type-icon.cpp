/*
 * Fills an item's type text and icon: the key from getFileTypeIconKey names a file in the image
 * folder, which is loaded once, scaled for the display and kept in a function-local cache keyed by
 * full path.
 */
#include "file-type-icon.h"

#include <QMap>
#include <Qt>

#include "dpi_info.h"
#include "file-type-icon-key.h"
#include "image_manager.h"

namespace {

// Icon file path -> its ready pixmap. Keys come from the file-type table's
// own names, so the map stays as small as that table.
QMap<QString, QPixmap>& iconCache()
{
    static QMap<QString, QPixmap> cache;
    return cache;
}

}  // namespace

void getFileTypeIcon(const QString& name, bool is_dir, bool multi, bool big_img, QString& type, QPixmap& img)
{
    QString key;
    getFileTypeIconKey(name, is_dir, multi, big_img, type, key);
    const QString icon_file = ImageManager::getInstance()->getImageFolder() + QLatin1Char('/') + key;

    QMap<QString, QPixmap>& cache = iconCache();
    // A hit returns before the scale is read, so the size fixed at first load stays.
    auto found = cache.constFind(icon_file);
    if (found != cache.constEnd()) {
        img = found.value();
        return;
    }
    const double scale = DPIinfo::getInstance()->getDPI();
    const double ratio = DPIinfo::getInstance()->getDPR();
    // E.g. big_img, scale 1.5, ratio 2: 64*1.5*2 = 192 pixels, drawn as 96 logical pixels.
    const int edge = static_cast<int>((big_img ? 64 : 16) * scale * ratio);
    QPixmap pixmap;
    if (pixmap.load(icon_file) && !pixmap.isNull()) {
        pixmap = pixmap.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    } else {
        pixmap = QPixmap();
    }
    // Failed loads are cached as null pixmaps too, so an unreadable file is not tried again.
    cache.insert(icon_file, pixmap);
    img = pixmap;
}

int fileTypeIconCacheSize()
{
    return iconCache().size();
}
