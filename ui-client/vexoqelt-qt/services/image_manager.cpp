/*
 * Loads the four state pictures of a named image (normal, hover, click, disabled) from the
 * "images" sub-folder of the resource folder, and caches them by name, state and pixel ratio.
 * initialize() sets the folder and empties the cache. getImage() checks the cache, rejects names
 * that would leave the folder, tries the state's own file, then falls back to the normal file,
 * greying it for the disabled state. Each name that yields nothing is recorded once for
 * missingNames(). One mutex guards the folder, the cache and the missing list.
 */
#include "image_manager.h"

#include "dpi_info.h"
#include "resource_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

// Indexed by the clamped state type, so it relies on IT_NORMAL through IT_DISABLE being 0 to 3 in
// this order.
const char* const kStateSuffix[] = {"", "_hover", "_click", "_disable"};

// A name is a file stem inside the image folder: sub-folders are allowed,
// leaving the folder is not.
bool isSafeName(const QString& name)
{
    // Absolute paths, backslashes, drive colons and NUL characters are rejected before any part is
    // looked at.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0))) {
        return false;
    }
    // Every part is checked: "icons/ok" passes, while "icons//ok", "./ok" and "../ok" fail.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

// base + "@2x.png" marked as ratio 2 when hi_dpi and it exists, else base + ".png".
QPixmap loadPng(const QString& base, bool hi_dpi)
{
    // The "@2x" file is tried only on a high-ratio screen; ratio 2 makes it draw at the logical
    // size of the normal picture.
    if (hi_dpi) {
        const QString hi = base + QStringLiteral("@2x.png");
        if (QFileInfo::exists(hi)) {
            QPixmap pm(hi, "PNG");
            if (!pm.isNull()) {
                pm.setDevicePixelRatio(2.0);
                return pm;
            }
        }
    }
    const QString normal = base + QStringLiteral(".png");
    // A missing file gives a null pixmap, which getImage() treats as not found.
    if (!QFileInfo::exists(normal)) {
        return QPixmap();
    }
    return QPixmap(normal, "PNG");
}

// The disabled look made from the normal image: grey, half transparent.
QPixmap greyed(const QPixmap& source)
{
    // Converting to ARGB32 makes each scan line an array of QRgb that can be rewritten in place.
    QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int grey = qGray(line[x]);
            // Alpha is halved, so a fully opaque pixel (255) ends at 127.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    QPixmap out = QPixmap::fromImage(img);
    // The source's ratio is kept, so a greyed "@2x" picture keeps the same logical size.
    out.setDevicePixelRatio(source.devicePixelRatio());
    return out;
}

}  // namespace

ImageManager* ImageManager::getInstance()
{
    static ImageManager instance;
    return &instance;
}

int ImageManager::initialize(int /*type*/)
{
    const QString resources = vexoResourceFolder();
    QMutexLocker lock(&m_mutex);
    m_folder = resources.isEmpty() ? QString() : resources + QStringLiteral("/images");
    // The cache is emptied even when the folder check below fails, so pictures from a former
    // folder are not served.
    m_cache.clear();
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        qWarning("ImageManager: image folder \"%s\" does not exist", qUtf8Printable(m_folder));
        // On failure the folder stays set, so later lookups fail and record their names as
        // missing.
        return -1;
    }
    return 0;
}

QString ImageManager::getImageFolder() const
{
    QMutexLocker lock(&m_mutex);
    return folderLocked();
}

QString ImageManager::folderLocked() const
{
    // Until initialize() sets a folder, the folder is derived again on every call.
    if (!m_folder.isEmpty()) {
        return m_folder;
    }
    const QString resources = vexoResourceFolder();
    return resources.isEmpty() ? QString() : resources + QStringLiteral("/images");
}

QPixmap ImageManager::getImage(const QString& name, int type)
{
    // Out-of-range types are treated as the normal state.
    if (type < IT_NORMAL || type > IT_DISABLE) {
        type = IT_NORMAL;
    }
    // A pixmap needs the GUI application; without one there is nothing to give.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QPixmap();
    }
    // The ratio is part of the key, so a change of pixel ratio does not serve a picture loaded at
    // the other resolution.
    const bool hi_dpi = DPIinfo::getInstance()->getDPR() > 1.0;
    const QString key = name + QLatin1Char('|') + QString::number(type) + (hi_dpi ? "|2" : "|1");

    QMutexLocker lock(&m_mutex);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd()) {
        return cached.value();
    }
    // An unsafe name is never cached, so this check runs on each call for it.
    if (!isSafeName(name)) {
        recordMissingLocked(name);
        return QPixmap();
    }
    const QString base = folderLocked() + QLatin1Char('/') + name;
    QPixmap pm;
    // For the hover state of "ok" this tries "ok_hover" first, then falls back to "ok" below.
    if (type != IT_NORMAL) {
        pm = loadPng(base + QLatin1String(kStateSuffix[type]), hi_dpi);
    }
    // Only the disabled state is derived from the normal picture; hover and click reuse it
    // unchanged.
    if (pm.isNull()) {
        pm = loadPng(base, hi_dpi);
        if (pm.isNull()) {
            recordMissingLocked(name);
            return QPixmap();  // not cached: a test may ship it later
        }
        if (type == IT_DISABLE) {
            pm = greyed(pm);
        }
    }
    m_cache.insert(key, pm);
    return pm;
}

void ImageManager::recordMissingLocked(const QString& name)
{
    // The set keeps each name once; the list keeps names in the order they were first missed.
    if (m_missing_set.contains(name)) {
        return;
    }
    m_missing_set.insert(name);
    m_missing.append(name);
    qWarning("ImageManager: no image \"%s\" in \"%s\"", qUtf8Printable(name), qUtf8Printable(folderLocked()));
}

QStringList ImageManager::missingNames() const
{
    QMutexLocker lock(&m_mutex);
    return m_missing;
}

void ImageManager::clearMissingNames()
{
    QMutexLocker lock(&m_mutex);
    m_missing.clear();
    m_missing_set.clear();
}

QPixmap getGlobalImage(const char* name, int type)
{
    // A null pointer becomes an empty name, which isSafeName() rejects.
    return ImageManager::getInstance()->getImage(QString::fromUtf8(name ? name : ""), type);
}

QPixmap getGlobalImage(const QString& name, int type)
{
    return ImageManager::getInstance()->getImage(name, type);
}
