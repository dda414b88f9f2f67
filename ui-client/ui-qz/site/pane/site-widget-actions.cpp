// The pane's file actions: every pane hears every action, and the one whose
// site holds the last selection turns it into editors, a kept copy or events.
#include "site-widget.h"

#include <QPointer>

#include "connection-info.h"
#include "event-generator.h"
#include "event-manager.h"
#include "log.h"
#include "site-data.h"
#include "site-folder-dialog.h"
#include "site-info-manager.h"
#include "paste-rules.h"
#include "site-pane-entries.h"
#include "site-remove-question.h"
#include "site-path.h"
#include "system-db.h"

namespace {
const char kComponent[] = "site_pane_debug";


}  // namespace

bool SiteWidget::ownSelection(SiteSelectedInfo& info) const
{
    uint64_t peer = 0;
    UserActionCache::getInstance()->getSelectedInfo(peer, info);
    return peer == m_data->m_peer_id;
}

void SiteWidget::slotActionClicked(int action)
{
    if (action < UAT_MKDIR || action > UAT_DOWNLOAD_TO)
        return;
    SiteSelectedInfo info;
    if (!ownSelection(info))
        return;
    UserActionCache* cache = UserActionCache::getInstance();

    // A folder chosen in the tree is the folder to work in; a top item of
    // the tree is a site's top folder.
    if (info.view_mode == VM_TREE && (action == UAT_MKDIR || action == UAT_PASTE) && !info.children.isEmpty()) {
        info.parent = info.parent.child(info.children.first().name);
        info.children.clear();
        cache->updateSelectedInfo(m_data->m_peer_id, info);
    }
    // A root list: the sites, shares, drives.
    if (info.parent.isRootList())
        return;

    switch (action) {
    case UAT_MKDIR:
        emit sigStartMkdir();
        break;
    case UAT_RENAME:
        if (info.children.size() == 1)
            emit sigStartRename();
        break;
    case UAT_COPY:
    case UAT_CUT:
        cache->keepCopyInfo(action == UAT_CUT);
        emit sigUpdateCutStatus();
        break;
    case UAT_REMOVE:
        removeSelection(info);
        break;
    case UAT_DOWNLOAD:
    case UAT_DOWNLOAD_TO:
        downloadSelection(info, action == UAT_DOWNLOAD_TO);
        break;
    case UAT_PASTE:
        pasteKept();
        break;
    default:
        break;
    }
}

void SiteWidget::removeSelection(const SiteSelectedInfo& info)
{
    if (info.children.isEmpty())
        return;
    // The question waits in a loop of its own, in which the tab may close.
    QPointer<SiteWidget> alive(this);
    if (!confirmRemove(this, info) || !alive)
        return;
    Event event;
    if (EventGenerator().createEventFromRemove(event, m_data->m_peer_id, info) < 0)
        return;
    const uint id = pushEvent(event);
    emit sigAssignEventId(id);
    emit sigEventAdded(id);
}

void SiteWidget::downloadSelection(const SiteSelectedInfo& info, bool choose_folder)
{
    // Each item's location is built from the folder's as it goes to the event.
    if (info.children.isEmpty() || info.parent.isTop() || info.parent.peerId() == 0)
        return;
    const SiteLocation& folder = info.parent.location();
    QString location;
    SiteInfo site;
    ConnectionInfo connection;
    if (SiteInfoManager::getInstance()->getSiteInfoByPeerId(m_data->m_peer_id, site) &&
        SystemDB::getConnectionByAuthority(site.domain_name.toUtf8().toStdString(),
                                           site.user_name.toUtf8().toStdString(), site.control_port, connection) > 0 &&
        !connection.download_location.empty()) {
        location = QString::fromUtf8(connection.download_location.c_str());
    } else {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] site-widget(%d): Get default download location failed.\n");
    }
    if (choose_folder)
        location = chooseDownloadFolder(this, location);
    if (location.isEmpty())
        return;
    const SiteLocation destination{0, location};

    QString name;
    bool is_dir = false;
    QList<Event> downloads;
    EventGenerator generator;
    for (const NodeInfo& node : info.children) {
        Event event;
        if (generator.createCopyEvent(event, m_data->m_peer_id, {folder.peer_id, combinePath(folder.path, node.name)},
                                      destination) < 0)
            continue;
        event.source_is_dir = node.type == FT_DIR;
        downloads << event;
        name = node.name;
        is_dir = event.source_is_dir;
    }
    for (const Event& event : batchTransfers(downloads))
        emit sigEventAdded(pushEvent(event));
    if (!downloads.isEmpty())
        emit sigTransferTaskAdded(name, is_dir, info.children.size() > 1);
}

void SiteWidget::pasteKept()
{
    UserActionCache* cache = UserActionCache::getInstance();
    uint64_t copy_peer = 0;
    SiteSelectedInfo copy;
    if (cache->getCopyInfo(copy_peer, copy) < 0)
        return;
    const SiteFolder folder = m_data->m_current_path;
    if (folder.isRootList())
        return;
    const SiteLocation& destination = folder.location();
    const bool is_cut = cache->isCutAction();
    // The names the user sees in the folder: pasting onto one is refused by
    // name instead of failing with the server's bare "target exists".
    QStringList existing;
    for (const SiteFileInfo& entry : m_data->m_file_cache.value(folder))
        existing << entry.name;
    const PastePlan plan = planPaste(m_data->m_peer_id, copy, is_cut, destination, existing);
    if (!plan.refusal.isEmpty()) {
        // The kept copy stays: the user may paste it somewhere else.
        showWarning(plan.refusal.toHtmlEscaped());
        return;
    }
    for (Event event : plan.events)
        emit sigEventAdded(pushEvent(event));
    // A cut is used up once its moves are queued, not before.
    if (is_cut)
        cache->cutFinished();
    if (plan.transfer)
        emit sigTransferTaskAdded(plan.transfer_name, plan.transfer_is_dir, copy.children.size() > 1);
    emit sigUpdateCutStatus();
}
