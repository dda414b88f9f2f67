#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "event.h"
#include "site-path.h"
#include "user-action-cache.h"

// True when `target` is `folder` itself or lies below it, on the same site.
// Server paths also separate with "\".
bool isSameOrInside(const SiteLocation& folder, const SiteLocation& target);

// What pasting the kept copy into a folder becomes: the events to queue, in
// order, or the sentence that says why nothing is done.
struct PastePlan {
    QString refusal;      // plain text, names as the views show them; empty when the paste goes ahead
    // One per kept item, the transfers out of one folder into another in
    // one event of many items; empty when refused.
    QList<Event> events;
    // The last item that became an upload or a download, for the fly-in.
    bool transfer = false;
    QString transfer_name;
    bool transfer_is_dir = false;
};

// The paste rules, without a window: a cut between two servers and a folder
// pasted into itself are refused with their reason; a cut on one site is a
// move (rename) of each item, between the computer and a server a transfer,
// and a copy a copy. `trigger_peer` is the pane's site, `destination` the
// folder pasted into. Nothing is queued here and the kept copy is untouched:
// the pane uses a cut up only once its events are queued.
// `existing` holds the names the destination's last listing showed: a copy
// or move on one site onto one of them would fail with the bare "target
// exists", so it is refused here naming the item. Nothing offers to
// overwrite.
PastePlan planPaste(uint64_t trigger_peer, const SiteSelectedInfo& copy, bool is_cut,
                    const SiteLocation& destination, const QStringList& existing = QStringList());
