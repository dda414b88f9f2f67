#include "paste-rules.h"

#include "event-generator.h"
#include "log.h"
#include "site-display.h"
#include "site-path.h"
#include "str_table.h"

namespace {
const char kComponent[] = "core_debug";

// Server paths accept both separators; the computer's only "/".
QString normalizedFolder(const QString& id_path)
{
    QString peer, path;
    splitIdPath(id_path, peer, path);
    if (peer != QLatin1String("0"))
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return peer + QLatin1Char(':') + path;
}

QString peerPart(const QString& id_path)
{
    QString peer, path;
    splitIdPath(id_path, peer, path);
    return peer;
}

PastePlan refused(const QString& sentence)
{
    PastePlan plan;
    plan.refusal = sentence;
    return plan;
}

}  // namespace

bool isSameOrInside(const QString& folder, const QString& target)
{
    const QString a = normalizedFolder(folder);
    const QString b = normalizedFolder(target);
    if (b == a)
        return true;
    const QString prefix = a.endsWith(QLatin1Char('/')) ? a : a + QLatin1Char('/');
    return b.startsWith(prefix);
}

PastePlan planPaste(uint64_t trigger_peer, const SiteSelectedInfo& copy, bool is_cut, const QString& destination,
                    const QStringList& existing)
{
    const QString from_peer = peerPart(copy.parent);
    const QString to_peer = peerPart(destination);
    const bool same_site = from_peer == to_peer;
    const bool from_computer = from_peer == QLatin1String("0");
    const bool to_computer = to_peer == QLatin1String("0");

    // A cut between two servers would become a rename that the destination
    // runs on the source's path; a copy between them has no road either.
    if (!same_site && !from_computer && !to_computer)
        return refused(StrTable::LoadStr(StrTable::error_paste_other_server));
    // A folder pasted into itself would copy its own copies without end.
    if (same_site) {
        for (const NodeInfo& node : copy.children) {
            const QString source = combinePath(copy.parent, node.name);
            if (isSameOrInside(source, destination)) {
                QM_LOG(Logger::L_ERR, kComponent,
                       L"[ERROR] paste-rules(%d): paste of %s into %s refused: a folder cannot go into itself\n",
                       source.toUtf8().toStdString(), destination.toUtf8().toStdString());
                return refused(StrTable::LoadStr(StrTable::error_paste_into_itself).arg(displayName(node.name)));
            }
        }
        // Copies and moves on one site stop at a name already taken; the
        // transfers between the computer and a server have their own rules.
        for (const NodeInfo& node : copy.children) {
            if (!existing.contains(node.name))
                continue;
            QM_LOG(Logger::L_WARNING, kComponent,
                   L"[WARNING] paste-rules(%d): paste of %s into %s refused: the name exists\n",
                   combinePath(copy.parent, node.name).toUtf8().toStdString(), destination.toUtf8().toStdString());
            return refused(StrTable::LoadStr(StrTable::error_paste_exists).arg(displayName(node.name)));
        }
    }

    PastePlan plan;
    EventGenerator generator;
    for (const NodeInfo& node : copy.children) {
        const QString source = combinePath(copy.parent, node.name);
        Event event;
        int result = 0;
        if (is_cut && same_site) {
            SiteSelectedInfo one;
            one.view_mode = copy.view_mode;
            one.parent = copy.parent;
            one.children = {node};
            result =
                generator.createEventFromRename(event, trigger_peer, one, destination + QLatin1Char('/') + node.name);
        } else {
            result = generator.createCopyEventFromPaths(event, trigger_peer, source, destination);
        }
        if (result < 0) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] paste-rules(%d): no event for %s into %s\n",
                   source.toUtf8().toStdString(), destination.toUtf8().toStdString());
            return refused(StrTable::LoadStr(is_cut ? StrTable::error_move_general : StrTable::error_copy_general)
                               .arg(displayName(node.name), displayName(destination)));
        }
        event.source_is_dir = node.type == FT_DIR;
        if (event.type == EV_UPLOAD || event.type == EV_DOWNLOAD) {
            plan.transfer = true;
            plan.transfer_name = node.name;
            plan.transfer_is_dir = event.source_is_dir;
        }
        plan.events << event;
    }
    plan.events = batchTransfers(plan.events);
    return plan;
}
