#pragma once

#include <cstdint>

// Ends an event that no worker will run because its site's control side is
// gone: its channel was deleted before a worker started on it, or the site
// had no channel when the event was sent. It fails as a lost connection
// (ERROR_CHANNEL_IO) and its end goes through the hub like a worker's, so
// whoever waits for it hears of it once and removes it from the table. An
// event its view removed meanwhile ends silently. Any thread.
void endEventOfLostSite(uint32_t id);
