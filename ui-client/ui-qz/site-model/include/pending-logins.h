#pragma once

#include <cstdint>

// The sites lost from the server whose pane logs in again by itself (it
// counts down to the login, or the login is out): their tasks wait for that
// login rather than for the user. Written by the site's pane alone; read
// by the task views from any thread.
namespace PendingLogins {

void set(uint64_t peer_id, bool pending);
bool isPending(uint64_t peer_id);

}  // namespace PendingLogins
