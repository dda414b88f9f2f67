/*
 * Process-wide table of events keyed by the id pushEvent hands out, with a status kept beside each
 * event. One mutex guards both maps and the counter, so callers on different threads see
 * consistent entries.
 */
#include "event-manager.h"


EventManager* EventManager::getInstance()
{
    static EventManager table;
    return &table;
}

uint32_t EventManager::pushEvent(const Event& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++counter;
    // Only the stored copy gets the id; the caller's event keeps its own, so callers use the
    // returned id.
    Event stored = event;
    stored.id = counter;
    event_info[counter] = stored;
    event_status[counter] = EventStatus();
    return counter;
}

int EventManager::getEvent(uint32_t id, Event& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = event_info.find(id);
    if (it == event_info.end())
        return -1;
    event = it->second;
    return 0;
}

void EventManager::listEvent(std::vector<Event>& events)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : event_info)
        events.push_back(entry.second);
}

void EventManager::removeEvent(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removing an unknown id is no error.
    event_status.erase(id);
    event_info.erase(id);
}

EventStatus EventManager::getStatus(uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = event_status.find(id);
    // An unknown id yields a default status rather than failing.
    return it == event_status.end() ? EventStatus() : it->second;
}

void EventManager::setStatus(uint32_t id, EventStatus status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] creates a status even for an id with no event.
    event_status[id] = status;
}

bool EventManager::failEvent(uint32_t id, int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike setStatus, refuses ids whose event is gone, returning false.
    if (event_info.count(id) == 0)
        return false;
    event_status[id].error = error;
    return true;
}

bool EventManager::triggerPeer(uint32_t id, uint64_t& peer_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = event_info.find(id);
    if (it == event_info.end())
        return false;
    peer_id = it->second.trigger_peer;
    return true;
}
