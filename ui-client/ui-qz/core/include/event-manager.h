#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "event.h"

// The process-wide table of events between the view that pushes one and the
// view that removes it when done. Every call holds the lock for its whole run
// and copies records in or out; nothing outside the table is called under it.
class EventManager {
public:
    static EventManager* getInstance();

    // Stores a copy under a new id (1, 2, ...) and returns the id; emits nothing.
    uint32_t pushEvent(const Event& event);
    // 0 and a copy, or -1 (event untouched) for an unknown id.
    int getEvent(uint32_t id, Event& event);
    // The site the event was sent for, without copying the event (a drop
    // carries every path); false for an unknown id.
    bool triggerPeer(uint32_t id, uint64_t& peer_id);
    // Appends every event, ascending by id.
    void listEvent(std::vector<Event>& events);
    void removeEvent(uint32_t id);
    // running false, error 0 for an unknown id.
    EventStatus getStatus(uint32_t id);
    void setStatus(uint32_t id, EventStatus status);
    // Records `error` as the outcome of an event no worker will run; false
    // (nothing recorded) when the event has left the table meanwhile.
    bool failEvent(uint32_t id, int error);

private:
    EventManager() = default;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    std::map<uint32_t, EventStatus> event_status;
    std::map<uint32_t, Event> event_info;
    uint32_t counter = 0;
    std::mutex m_mutex;  // guards the three above; not recursive
};
