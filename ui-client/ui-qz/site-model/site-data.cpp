/*
 * Moves cached folder listings to a new folder: the folder's own listing is always re-keyed, and,
 * unless the old folder is a site top, so are the cached listings of folders that
 * `old_folder.contains()` accepts.
 */
#include "site-data.h"

void SiteData::moveCachedFolder(const SiteFolder& old_folder, const SiteFolder& new_folder)
{
    if (old_folder == new_folder || old_folder.isTop())
        return;
    const QString& old_path = old_folder.path();
    const QString below = old_path.endsWith(QLatin1Char('/')) ? old_path : old_path + QLatin1Char('/');
    QMap<SiteFolder, SiteFileList> moved;
    for (auto it = m_file_cache.begin(); it != m_file_cache.end();) {
        const SiteFolder& key = it.key();
        if (key == old_folder) {
            moved.insert(new_folder, it.value());
        } else if (!old_folder.isSiteTop() && old_folder.contains(key)) {
            // Example: old "/a", new "/b", key "/a/c/d": below is "/a/", mid gives "c/d", and the
            // key becomes combinePath("/b", "c/d") under the new folder's peer.
            moved.insert(SiteFolder(new_folder.peerId(), combinePath(new_folder.path(), key.path().mid(below.size()))),
                         it.value());
        } else {
            ++it;
            continue;
        }
        it = m_file_cache.erase(it);
    }
    // Re-keyed entries go in only after the scan, so the loop never meets an entry it has just
    // inserted.
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        m_file_cache.insert(it.key(), it.value());
}
