#include "site-data.h"

#include "site-path.h"

void SiteData::moveCachedFolder(const QString& old_path, const QString& new_path)
{
    if (old_path == new_path)
        return;
    const QString below = old_path.endsWith(QLatin1Char('/')) ? old_path : old_path + QLatin1Char('/');
    QMap<QString, SiteFileList> moved;
    for (auto it = m_file_cache.begin(); it != m_file_cache.end();) {
        if (it.key() == old_path) {
            moved.insert(new_path, it.value());
        } else if (it.key().startsWith(below)) {
            moved.insert(combinePath(new_path, it.key().mid(below.size())), it.value());
        } else {
            ++it;
            continue;
        }
        it = m_file_cache.erase(it);
    }
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        m_file_cache.insert(it.key(), it.value());
}
