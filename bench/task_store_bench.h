#pragma once

// What the benches that queue tasks in the client's process-wide task store
// share: they count what it lists and fill it in the batches the core adds.

#include <functional>
#include <vector>

#include "client-core-manager.h"
#include "kavelin/vardo-core-manager.h"

namespace task_store_bench {

// The tasks of one peer: counted only (limit 0), or every row (-1).
inline ResumeFilter ofPeer(uint64_t peer, int limit = 0)
{
    ResumeFilter filter;
    filter.limit = limit;
    filter.check_peer_id = true;
    filter.peer_ids = {peer};
    return filter;
}

// How many tasks the store lists under filter; the rows the filter asks
// for are fetched too, and dropped.
inline int listed(const ResumeFilter& filter)
{
    std::vector<ResumeInfo> infos;
    int total = 0;
    uint64_t down = 0, up = 0;
    ClientCoreManager::getCoreManager()->getInfos(filter, infos, total, down, up);
    return total;
}

// Adds count tasks, make(0) to make(count - 1), a thousand a call.
inline void add(int count, const std::function<ResumeInfo(int index)>& make)
{
    const size_t batch_size = 1000;
    std::vector<ResumeInfo> batch;
    for (int i = 0; i < count; ++i) {
        batch.push_back(make(i));
        if (batch.size() == batch_size) {
            ClientCoreManager::getCoreManager()->addInfos(batch);
            batch.clear();
        }
    }
    if (!batch.empty())
        ClientCoreManager::getCoreManager()->addInfos(batch);
}

// Adds tasks until the store lists count of them under filter.
inline void fillTo(int count, const ResumeFilter& filter, const std::function<ResumeInfo(int index)>& make)
{
    add(count - listed(filter), make);
}

}  // namespace task_store_bench
