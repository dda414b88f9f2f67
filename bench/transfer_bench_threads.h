#pragma once
// The CPU of one end of the engine, when the client and the test server's
// data side run in one process: their threads are told apart by name
// ("qm-<role>-cli" and "qm-<role>-srv", kavelin/thread-name.h).
#include <sys/types.h>

#include <map>
#include <string>

struct ThreadSnapshot {
    std::map<pid_t, double> cpu;
    std::map<pid_t, std::string> names;
};

ThreadSnapshot takeThreadSnapshot();

// CPU seconds used between two snapshots by the threads whose names end
// with "-<end>"; counted gets their names ("qm-svc-cli, qm-finish-cli, 2 x
// qm-sync-cli"). A thread that started in between counts from zero; one that
// ended in between is lost (the engine's threads live as long as it).
double endCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                     std::string& counted);
