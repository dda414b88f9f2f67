#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

#include "site-file-info.h"
#include "site-path.h"

// The state of one site pane, owned by the pane, which alone writes it, and
// shared by pointer to const with its views (they ask the pane for changes
// through their SiteConnecter).
struct SiteData {
    uint64_t m_peer_id = 0;
    uint64_t m_connection_id = 0;
    QString m_site_name;
    SiteFolder m_current_path;  // the top level until the pane opens a folder
    SiteFileFilter m_filter;
    QString m_sort_column;
    bool m_sort_asc = true;
    QMap<SiteFolder, SiteFileList> m_file_cache;      // last listing per folder
    QMap<SiteFolder, SiteFileList> m_filtered_files;  // rows after filter and sort

    // A folder renamed or moved: its listing and those below it are kept
    // under their new folders.
    void moveCachedFolder(const SiteFolder& old_folder, const SiteFolder& new_folder);
};
