#pragma once

#include <QList>
#include <QString>

#include <cstdint>

#include "event.h"
#include "site-path.h"
#include "user-action-cache.h"

// Builds events from what the user did in a view. Each builder fills the
// record in place and returns 0, or returns -1 and leaves it untouched.
// Stateless; used on the main thread.
class EventGenerator {
public:
    // The two path forms. The computer's form is POSIX: parts joined with
    // "/", a leading "/" kept, "\" an ordinary letter. The server form splits
    // at "/" and "\", joins with "/" and keeps a leading "/".
    static std::string normalizePath(const QString& path, bool local_form);
    // The text after the last separator of the form (the server form also
    // counts "\"), or the whole path.
    static QString getName(const QString& path, bool local_form = false);

    int createEventFromSetUdp(Event& event, uint64_t peer);
    int createEventFromList(Event& event, uint64_t peer, const SiteFolder& folder);
    // The folder a listing's event names: what createEventFromList was given.
    static SiteFolder listedFolder(const Event& event);
    // The three below refuse the pane's top level, or a folder on a peer
    // other than this computer or `peer`.
    int createEventFromMkdir(Event& event, uint64_t peer, const SiteSelectedInfo& selection, const QString& name);
    // Also refused: no selected child, or a new location on another peer.
    // A rename in place and a move on one site (by drop or paste) alike.
    int createEventFromRename(Event& event, uint64_t peer, const SiteSelectedInfo& selection,
                              const SiteLocation& new_location);
    int createEventFromRemove(Event& event, uint64_t peer, const SiteSelectedInfo& selection);
    // Copy on one peer, upload (from 0) or download (to 0); -1 for two
    // different servers.
    int createCopyEvent(Event& event, uint64_t peer, const SiteLocation& from, const SiteLocation& to);
};

// Folds the uploads and downloads of `events` that share their kind, sites,
// source folder and destination into one event of many items, at the place
// of the first of them; every other event is kept as it is, in order. A drop
// or paste of thousands of files then becomes one walk that hands its tasks
// to the engine in batches, as a folder's walk does, not thousands of events
// each waiting for a worker of its own.
QList<Event> batchTransfers(const QList<Event>& events);

