#include "dnd_path.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "dnd_shared_block.h"

QString getParentPath(QString const& path)
{
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    const int last = path.lastIndexOf(separator);
    if (last < 0)
        return QString();
    if (last == 0 && path.at(0) == QLatin1Char('/'))
        return QStringLiteral("/");
    return path.left(last);
}

QString dropFolderFromTarget(QString const& target)
{
    // Only '/' separates here: a '\' is part of a Linux file name, so
    // "/tmp/a\qzdragfolderQZDF" is an entry of /tmp, not a drop into /tmp/a.
    if (!target.startsWith(QLatin1Char('/')))
        return QString();
    const int last = target.lastIndexOf(QLatin1Char('/'));
    if (target.mid(last + 1) != QLatin1String(dnd_block::kMarkerFolder))
        return QString();
    const QString parent = last == 0 ? QStringLiteral("/") : target.left(last);
    if (!QFileInfo(parent).isDir())
        return QString();
    return parent;
}

QString dropFolderFromSaveUri(QByteArray const& written)
{
    static const QByteArray scheme("file://");
    // Some file managers (PCManFM) write the URI with its C string's
    // terminating NUL; Thunar writes the bare URI. One final NUL is that
    // terminator; any other raw NUL is refused below.
    QByteArray uri = written;
    if (uri.endsWith('\0'))
        uri.chop(1);
    if (uri.contains('\0'))
        return QString();
    // A raw '?' or '#' starts a query or a fragment: no file URI of a
    // folder has one (the names' own are percent-encoded).
    if (!uri.startsWith(scheme) || uri.contains('?') || uri.contains('#'))
        return QString();
    const int path_start = uri.indexOf('/', scheme.size());
    if (path_start < 0)
        return QString();
    const QByteArray host = uri.mid(scheme.size(), path_start - scheme.size());
    if (!host.isEmpty() && host != "localhost")
        return QString();
    const QByteArray path = QByteArray::fromPercentEncoding(uri.mid(path_start));
    if (path.contains('\0'))
        return QString();
    // Only the folder is taken from the URI. The last name is the one we
    // offered, and a file manager that read it as a C string past its end
    // (PCManFM at times) appends stray bytes to it: they need not be UTF-8.
    const int last = path.lastIndexOf('/');
    const QByteArray name = path.mid(last + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return QString();
    const QByteArray folder_bytes = last == 0 ? QByteArray("/") : path.left(last);
    const QString folder = QString::fromUtf8(folder_bytes);
    if (folder.toUtf8() != folder_bytes)
        return QString();
    if (last > 0) {
        const QStringList names = folder.mid(1).split(QLatin1Char('/'));
        for (const QString& part : names)
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                return QString();
    }
    if (!QFileInfo(folder).isDir())
        return QString();
    return folder;
}
