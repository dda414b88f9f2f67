#include "local-trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device of the path, or of its nearest folder that exists; -1 when none.
dev_t deviceOf(QString path)
{
    struct stat st {};
    while (!path.isEmpty()) {
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            return st.st_dev;
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
    return static_cast<dev_t>(-1);
}

bool isRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// A ".Trash" folder at the top of a volume is shared: it counts only when
// it is no link and has the sticky bit, as the layout asks.
bool sharedTrashUsable(const QString& top)
{
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat st {};
    if (::lstat(QFile::encodeName(shared).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISVTX))
        return false;
    const QString own = shared + QLatin1Char('/') + QString::number(::getuid());
    return isRealFolder(own) || ::access(QFile::encodeName(shared).constData(), W_OK | X_OK) == 0;
}

bool volumeTrashUsable(const QString& top)
{
    if (top.isEmpty())
        return false;
    if (sharedTrashUsable(top))
        return true;
    const QString own = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
    if (isRealFolder(own))
        return ::access(QFile::encodeName(own).constData(), W_OK | X_OK) == 0;
    return !QFileInfo::exists(own) && ::access(QFile::encodeName(top).constData(), W_OK | X_OK) == 0;
}

}  // namespace

bool canMoveToTrash(const QString& path)
{
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink())
        return false;
    const QString folder = entry.absolutePath();
    // The volume's own trash is tried first where the entry is not on the
    // home volume; the user's trash otherwise, which a move reaches only
    // on the same device.
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume != QStorageInfo(QDir::home()) && volumeTrashUsable(volume.rootPath()))
        return true;
    const QString home_trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return !home_trash.isEmpty() && deviceOf(folder) == deviceOf(home_trash);
}

bool moveEntryToTrash(const QString& path)
{
    QFile file(path);
    return file.moveToTrash();
}
