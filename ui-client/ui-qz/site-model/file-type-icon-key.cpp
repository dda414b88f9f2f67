/*
 * Picks a file's type text and its icon path. A folder gets the folder entries and a file without
 * a dot gets the plain file text. Any other file's extension names its type and is looked up in
 * FileTypeMap for an icon name.
 */
#include "file-type-icon-key.h"

#include "file_type_map.h"
#include "str_table.h"

void getFileTypeIconKey(const QString& name, bool is_dir, bool multi, bool big_img, QString& type, QString& key)
{
    const QString icon_folder =
        QStringLiteral("filetype/") + (big_img ? QStringLiteral("256") : QStringLiteral("64")) + QLatin1Char('/');
    // The generic icon stays whenever nothing below picks another one.
    key = icon_folder + QStringLiteral("xxx.png");
    if (is_dir) {
        type = StrTable::LoadStr(StrTable::folder);
        key = icon_folder + QStringLiteral("folder.png");
    } else {
        // The extension starts after the last dot. "a.tar.gz" gives "gz", and ".bashrc" gives
        // "bashrc".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) {
            type = StrTable::LoadStr(StrTable::file);
        } else {
            const QString ext = name.mid(dot + 1);
            type = StrTable::LoadStr(StrTable::file_of_type).arg(ext);
            const QString mapped = FileTypeMap::getInstance()->getFiletypeMapping(ext, false);
            // Only a plain file name of the table may name the icon file.
            if (!mapped.isEmpty() && !mapped.contains(QLatin1Char('/')) && mapped != QLatin1String("..") &&
                mapped != QLatin1String("."))
                key = icon_folder + mapped;
        }
    }
    // A multiple selection replaces any key with "files.png", without the size folder in front.
    if (multi)
        key = QStringLiteral("files.png");
}
