#pragma once

// What the benches that queue tasks in the client's process-wide task store
// share: they start its engine, list the sites the tasks belong to, count
// what the store lists and fill it in the batches the core adds.

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client-core-manager.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager.h"
#include "support/site_table_probe.h"
#include "site-info-manager.h"

namespace task_store_bench {

// Starts the process-wide engine on the client's side, listening on its
// command port as in the program; a bench whose engine did not start ends
// here (exit code 1), said on stderr.
inline TransferService* startClientEngine()
{
    TransferService* engine = ClientCoreManager::getTransferService();
    if (engine->init(TRANSFER_SIDE_CLIENT, 0) != 0 || engine->startService() != 0) {
        std::fprintf(stderr, "the engine did not start\n");
        std::exit(1);
    }
    return engine;
}

// The index-th of a queue of 1 MiB tasks spread over peers 1..peers,
// downloads and uploads in turn, with paths as long as a user's.
inline ResumeInfo waitingTask(int index, int peers)
{
    ResumeInfo task;
    task.peer_id = 1 + static_cast<uint64_t>(index % peers);
    task.command = index % 2 ? C_PULL : C_PUSH;
    const std::string name = "some file name " + std::to_string(index) + ".bin";
    task.path_from = ustring("/volume1/share/folder/" + name);
    task.path_to = ustring("/home/user/Downloads/folder/" + name);
    task.total = 1 << 20;
    return task;
}

// Lists a logged-in site of the peer, as the views find a task's site.
inline void listSite(uint64_t peer, const QString& user, const QString& server)
{
    SiteInfo site;
    site.peer_id = peer;
    site.user_name = user;
    site.domain_name = server;
    SiteTableProbe::put(site);
}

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

// Adds count tasks, make(0) to make(count - 1), through the engine's own
// steps (a bench's task may come running, paused or with times of its own).
inline void add(int count, const std::function<ResumeInfo(int index)>& make)
{
    TaskLifecycle lifecycle(ClientCoreManager::getCoreManager());
    for (int i = 0; i < count; ++i) {
        ResumeInfo task = make(i);
        const bool paused = task.local_state == ResumeInfo::RI_PAUSED;
        const TaskLifecycle::Step step = task.local_state == ResumeInfo::RI_RUNNING ? TaskLifecycle::STARTED
                                         : task.local_state == ResumeInfo::RI_DONE  ? TaskLifecycle::FINISHED
                                                                                    : TaskLifecycle::ASKED;
        if (lifecycle.replacedRecord(task, step, "queued by the bench") && paused)
            lifecycle.paused(task.resume_id, "paused by the bench");
    }
}

// Adds tasks until the store lists count of them under filter.
inline void fillTo(int count, const ResumeFilter& filter, const std::function<ResumeInfo(int index)>& make)
{
    add(count - listed(filter), make);
}

}  // namespace task_store_bench
