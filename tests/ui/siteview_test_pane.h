#pragma once
// A small stand-in for the site pane: it owns the hub and the state and does
// what the pane does on the real application core for the signals these
// views exchange (current path, listings, selections).
#include <QObject>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "global-connecter.h"
#include "site-connecter.h"
#include "site-data.h"
#include "user-action-cache.h"

// The folder an id path names; the tests write folders the way the user reads them.
inline SiteFolder folderAt(const QString& id_path)
{
    return SiteFolder::fromIdPath(id_path);
}

// The id path of a folder a signal carried (a spy's argument).
inline QString idPathOf(const QVariant& argument)
{
    return argument.value<SiteFolder>().toIdPath();
}

class TestPane : public QObject {
    Q_OBJECT
public:
    explicit TestPane(uint64_t peer, const QString& site_name = QStringLiteral("Test site"))
    {
        registerHubMetaTypes();
        qRegisterMetaType<SiteItemInfo>("SiteItemInfo");
        qRegisterMetaType<SiteSelectedInfo>("SiteSelectedInfo");
        data.m_peer_id = peer;
        data.m_site_name = site_name;
        connect(&hub, &SiteConnecter::sigCurrentPathChanged, this, [this](SiteFolder folder) {
            if (folder == data.m_current_path)
                return;
            data.m_current_path = folder;
            data.m_filter.resetFilter();
            emit hub.sigUpdateCurrentPath(folder);
        });
        connect(&hub, &SiteConnecter::sigSortChosen, this, [this](int column, bool ascending) {
            data.m_filter.sort_column = column;
            data.m_filter.sort_asc = ascending;
            ++sorts_chosen;
        });
        connect(&hub, &SiteConnecter::sigPageRowsChosen, this,
                [this](SiteFolder folder, SiteFileList rows) { data.m_filtered_files[folder] = rows; });
        connect(&hub, &SiteConnecter::sigSelectionChanged, this, [this](SiteSelectedInfo info) {
            UserActionCache::getInstance()->updateSelectedInfo(data.m_peer_id, info);
            last_selection = info;
        });
    }

    // A folder renamed or moved: the cache follows, then the views hear of it.
    void renameFolder(const QString& old_path, const QString& new_name, const QString& new_path)
    {
        const SiteFolder from = folderAt(old_path), to = folderAt(new_path);
        data.moveCachedFolder(from, to);
        emit hub.sigUpdateSubTreePaths(from, new_name, to);
    }

    // A listing arrives for the folder of an id path: cached, then announced.
    void deliver(const QString& path, const SiteFileList& list)
    {
        const SiteFolder folder = folderAt(path);
        data.m_file_cache[folder] = list;
        emit hub.sigQueryPathDone(folder);
    }
    // The pane shows the folder of an id path, as if it had opened it.
    void showFolder(const QString& path) { data.m_current_path = folderAt(path); }
    // The page drawn for the folder shown.
    SiteFileList& page() { return data.m_filtered_files[data.m_current_path]; }

    SiteConnecter hub;
    SiteData data;
    SiteSelectedInfo last_selection;
    int sorts_chosen = 0;
};

inline SiteFileInfo fileEntry(const QString& name, uint64_t size, bool dir = false, qint64 secs = 1600000000)
{
    SiteFileInfo info;
    info.name = name;
    info.size = size;
    info.is_dir = dir;
    info.mtime = QDateTime::fromSecsSinceEpoch(secs);
    return info;
}

inline SiteFileInfo rootEntry(const QString& name)
{
    SiteFileInfo info;
    info.name = name;
    info.is_dir = true;
    info.is_root = true;
    return info;
}

// Files f0, f1, ... of sizes 0, 1, ...
inline SiteFileList numbered(int count, const QString& prefix = QStringLiteral("f"))
{
    SiteFileList list;
    for (int i = 0; i < count; ++i)
        list << fileEntry(prefix + QString::number(i), static_cast<uint64_t>(i));
    return list;
}

// One file of size 1 for each name, in the order given.
inline SiteFileList filesNamed(const QStringList& names)
{
    SiteFileList list;
    for (const QString& name : names)
        list << fileEntry(name, 1);
    return list;
}

// The names of a view's selected rows, sorted; any view with a selection
// model and `recordOfRow` (the details and the icon view).
template <typename View>
QStringList selectedRowNames(const View& view)
{
    QStringList names;
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        names << view.recordOfRow(index.row()).getName();
    names.sort();
    return names;
}

// A slice clock the test steps: each reading advances it by g_step ms.
inline uint64_t g_clock = 0;
inline uint64_t g_step = 0;
inline uint64_t steppedClock()
{
    g_clock += g_step;
    return g_clock;
}
