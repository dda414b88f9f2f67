#pragma once

#include <QString>

// The type text of an item and the key of its icon: a folder, several items
// (multi) or a file by its extension. The key names the icon inside the
// program's image folder: "filetype/256/<file>" when big_img, else
// "filetype/64/<file>", or "files.png" for several items. The windows turn
// the key into a picture (getFileTypeIcon), so the site model needs no
// pictures of its own.
void getFileTypeIconKey(const QString& name, bool is_dir, bool multi, bool big_img, QString& type, QString& key);
