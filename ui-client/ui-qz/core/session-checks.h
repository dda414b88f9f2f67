#pragma once

#include <QObject>

#include <cstdint>

// The one road from the engine to a site's control channel when the engine
// asks whether the server still holds a peer's session (every data
// connection closed before an answer). The engine asks on its own thread,
// which must not wait for a login; the peer monitor, which owns the control
// channels, takes the ask on its own thread and hands it to a worker of the
// site, whose RemoteSiteHelper::confirmOrRenewSession decides what follows
// from the server's answer. Core only: no window hears it, unlike the
// application-wide hub.
class SessionChecks : public QObject {
    Q_OBJECT

public:
    static SessionChecks* instance();
    // From any thread.
    void ask(uint64_t peer_id) { emit sigAsked(peer_id); }

signals:
    void sigAsked(uint64_t peer_id);
};
