#include "transfer_bench_threads.h"

#include <vector>

#include "support/thread_cpu.h"

ThreadSnapshot takeThreadSnapshot()
{
    ThreadSnapshot snapshot;
    snapshot.names = qm_test::threadNames();
    snapshot.cpu = qm_test::threadCpuSeconds();
    return snapshot;
}

double endCpuSeconds(const ThreadSnapshot& before, const ThreadSnapshot& after, const std::string& end,
                     std::string& counted)
{
    const std::string suffix = "-" + end;
    double seconds = 0;
    std::map<std::string, int> seen;  // name -> threads, for the list
    for (const auto& thread : after.cpu) {
        const auto name = after.names.find(thread.first);
        if (name == after.names.end() || name->second.size() < suffix.size() ||
            name->second.compare(name->second.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const auto earlier = before.cpu.find(thread.first);
        seconds += thread.second - (earlier == before.cpu.end() ? 0 : earlier->second);
        ++seen[name->second];
    }
    counted.clear();
    for (const auto& name : seen) {
        if (!counted.empty())
            counted += ", ";
        counted += (name.second > 1 ? std::to_string(name.second) + " x " : std::string()) + name.first;
    }
    return seconds;
}
