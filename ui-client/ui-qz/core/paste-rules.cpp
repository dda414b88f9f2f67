/*
 * Decides what pasting the kept Copy or Cut selection into a folder turns into, without queuing
 * anything. planPaste refuses, with a sentence for the user, a paste between two servers, a folder
 * pasted into itself or below itself (isSameOrInside, which compares cleaned paths), and on one
 * site a name the destination already lists. Otherwise it makes one event per item, a rename for a
 * cut on one site and a copy or transfer for anything else, and then merges the transfers with
 * batchTransfers. A failure to build any item's event refuses the whole paste, so a plan is either
 * complete or empty.
 */
#include "paste-rules.h"

#include "event-generator.h"
#include "log.h"
#include "site-display.h"
#include "site-path.h"
#include "str_table.h"

namespace {
const char kComponent[] = "core_debug";

// Server paths accept both separators; the computer's only "/".
QString normalizedFolder(const SiteLocation& folder)
{
    QString path = folder.path;
    // Peer 0 is the computer, whose paths keep "\" as an ordinary character.
    if (folder.peer_id != 0)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing slashes go but a lone "/" stays: "/a/b//" becomes "/a/b", "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::string logText(const SiteLocation& location)
{
    return std::to_string(location.peer_id) + " " + location.path.toUtf8().toStdString();
}

PastePlan refused(const QString& sentence)
{
    PastePlan plan;
    plan.refusal = sentence;
    return plan;
}

}  // namespace

bool isSameOrInside(const SiteLocation& folder, const SiteLocation& target)
{
    if (folder.peer_id != target.peer_id)
        return false;
    const QString a = normalizedFolder(folder);
    const QString b = normalizedFolder(target);
    if (b == a)
        return true;
    // The slash keeps a sibling out: "/a/bc" is not inside "/a/b", while "/a/b/c" is; the root
    // already ends with "/", so "/x" is inside "/".
    const QString prefix = a.endsWith(QLatin1Char('/')) ? a : a + QLatin1Char('/');
    return b.startsWith(prefix);
}

PastePlan planPaste(uint64_t trigger_peer, const SiteSelectedInfo& copy, bool is_cut,
                    const SiteLocation& destination, const QStringList& existing)
{
    // The pane's top level holds sites, not items in a folder; the refusal names the first kept
    // item, or nothing when none is kept.
    if (copy.parent.isTop()) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] paste-rules(%d): the kept copy names no site folder\n");
        return refused(StrTable::LoadStr(is_cut ? StrTable::error_move_general : StrTable::error_copy_general)
                           .arg(copy.children.isEmpty() ? QString() : displayName(copy.children.front().name),
                                displayName(destination.path)));
    }
    const SiteLocation& from = copy.parent.location();
    const bool same_site = from.peer_id == destination.peer_id;
    const bool from_computer = from.peer_id == 0;
    const bool to_computer = destination.peer_id == 0;

    // A cut between two servers would become a rename that the destination
    // runs on the source's path; a copy between them has no road either.
    if (!same_site && !from_computer && !to_computer)
        return refused(StrTable::LoadStr(StrTable::error_paste_other_server));
    // A folder pasted into itself would copy its own copies without end.
    if (same_site) {
        // Every item is checked for this before any name clash, so this reason comes first when
        // both apply.
        for (const NodeInfo& node : copy.children) {
            const SiteLocation source = from.child(node.name);
            if (isSameOrInside(source, destination)) {
                QM_LOG(Logger::L_ERR, kComponent,
                       L"[ERROR] paste-rules(%d): paste of %s into %s refused: a folder cannot go into itself\n",
                       logText(source), logText(destination));
                return refused(StrTable::LoadStr(StrTable::error_paste_into_itself).arg(displayName(node.name)));
            }
        }
        // Copies and moves on one site stop at a name already taken; the
        // transfers between the computer and a server have their own rules.
        for (const NodeInfo& node : copy.children) {
            // An exact, case-sensitive match against the destination's last listing.
            if (!existing.contains(node.name))
                continue;
            QM_LOG(Logger::L_WARNING, kComponent,
                   L"[WARNING] paste-rules(%d): paste of %s into %s refused: the name exists\n",
                   logText(from.child(node.name)), logText(destination));
            return refused(StrTable::LoadStr(StrTable::error_paste_exists).arg(displayName(node.name)));
        }
    }

    PastePlan plan;
    EventGenerator generator;
    for (const NodeInfo& node : copy.children) {
        const SiteLocation source = from.child(node.name);
        Event event;
        int result = 0;
        // Each item becomes its own rename to the destination path plus "/" plus its name; a cut
        // between the computer and a server falls to the copy branch and becomes a transfer.
        if (is_cut && same_site) {
            SiteSelectedInfo one;
            one.view_mode = copy.view_mode;
            one.parent = copy.parent;
            one.children = {node};
            result = generator.createEventFromRename(event, trigger_peer, one,
                                                     SiteLocation{destination.peer_id, destination.path + QLatin1Char('/') + node.name});
        } else {
            result = generator.createCopyEvent(event, trigger_peer, source, destination);
        }
        // One item that cannot be turned into an event discards the events already made, so
        // nothing is queued at all.
        if (result < 0) {
            QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] paste-rules(%d): no event for %s into %s\n", logText(source),
                   logText(destination));
            return refused(StrTable::LoadStr(is_cut ? StrTable::error_move_general : StrTable::error_copy_general)
                               .arg(displayName(node.name), displayName(destination.path)));
        }
        event.source_is_dir = node.type == FT_DIR;
        // Each upload or download overwrites these, so the fly-in shows the last transfer in the
        // selection's order.
        if (event.type == EV_UPLOAD || event.type == EV_DOWNLOAD) {
            plan.transfer = true;
            plan.transfer_name = node.name;
            plan.transfer_is_dir = event.source_is_dir;
        }
        plan.events << event;
    }
    // Merging happens after the loop, so the fly-in fields above still describe single items, not
    // merged events.
    plan.events = batchTransfers(plan.events);
    return plan;
}
