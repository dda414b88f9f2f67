// Small transfers with a long queue: files per second and CPU per file of
// the first files of a queue of 1,000 to 100,000 tasks of one peer, both
// ways, and the process's resident memory against the queue's length: once
// queued, after the files, and at its most while they moved. The
// engine's checks (quiet pulls, receive errors, the leftover sweep, the
// watchdog) must look only at the tasks they need, so every figure but the
// memory stays flat as the queue grows.
// Usage: queue_scale_bench [--queued 1000,10000,100000] [--sample N] [--size BYTES]
//                          [--direction up|down] [--whole] [--tmp DIR]
//   --sample: the files timed from the start of each queue (default 2,000);
//   --whole: every file of the queue is timed as well, to its end;
//   --size: the size of each file (default 1,024 bytes).
// The client and the test server's data side run in this process over
// plain loopback; "client CPU" is the client's engine threads
// ("qm-*-cli"), "process CPU" every thread. Files live under /dev/shm
// (--tmp DIR elsewhere) and are removed when each run ends.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/engine/transfer_e2e_support.h"
#include "new-task.h"
#include "transfer_bench_threads.h"

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory of the process in KiB (VmRSS, or VmHWM for the peak),
// with what the allocator holds free given back first: the queue's request
// form, say, is gone once the store holds the tasks.
uint64_t statusKiB(const char* key)
{
    ::malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::strtoull(line.c_str() + length + 1, nullptr, 10);
    return 0;
}

// Sets the peak (VmHWM) back to the resident memory now (Linux 4.0 on).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<std::string> makeFiles(e2e::Loopback& loop, bool upload, int count, size_t size)
{
    std::vector<std::string> names;
    names.reserve(count);
    const std::string folder = upload ? loop.localPath("queue") : loop.sharePath("queue");
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        names.push_back("queue/f" + std::to_string(i));
        e2e::writeRandomFile(folder + "/f" + std::to_string(i), size, static_cast<uint32_t>(i));
    }
    return names;
}

struct Span {
    int files = 0;
    double seconds = 0;
    double client_cpu = 0;
    double process_cpu = 0;
    // The receiving end's engine loop (the thread that sets the pace of
    // small files) and its file finisher.
    double receiving_loop_cpu = 0;
    double receiving_finisher_cpu = 0;
};

struct Run {
    bool ok = false;
    uint64_t rss_before_kib = 0;
    uint64_t rss_queued_kib = 0;
    uint64_t rss_after_kib = 0;
    // The most resident memory while the files moved (VmHWM, set back to
    // the queued figure before the first file): what the ends hold per
    // file, apart from the queue's own peak while it is filled.
    uint64_t rss_moving_peak_kib = 0;
    Span sample;
    Span whole;
};

// Times the transfer until `until` files are done (done counts across calls).
Span timeUntil(e2e::Loopback& loop, bool upload, size_t until, size_t& done)
{
    Span span;
    const size_t from = done;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = processCpuSeconds();
    const ThreadSnapshot before = takeThreadSnapshot();
    ThreadWatch watch;
    bool failed = false;
    const bool ok = e2e::Loopback::waitUntil(
        [&] {
            std::vector<ResumeInfo> batch;
            loop.client().consumeDoneTasks(batch);
            for (const ResumeInfo& info : batch)
                failed = failed || info.local_state != ResumeInfo::RI_DONE;
            done += batch.size();
            return failed || done >= until;
        },
        3600000);
    span.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ThreadSnapshot after = watch.stop();
    span.process_cpu = processCpuSeconds() - cpu_start - watch.ownCpuSeconds();
    std::string counted;
    span.client_cpu = endCpuSeconds(before, after, "cli", counted);
    span.receiving_loop_cpu = roleCpuSeconds(before, after, upload ? "srv" : "cli", "svc");
    span.receiving_finisher_cpu = roleCpuSeconds(before, after, upload ? "srv" : "cli", "finish");
    span.files = ok && !failed ? static_cast<int>(done - from) : -1;
    return span;
}

Run runQueue(bool upload, int queued, int sample, size_t size, bool whole)
{
    Run run;
    e2e::Loopback loop({"plain", false, false}, 3);
    if (!loop.connected())
        return run;
    const std::vector<std::string> names = makeFiles(loop, upload, queued, size);
    run.rss_before_kib = statusKiB("VmRSS:");
    // Queued in one batch, as the client's walk of a folder does: the
    // engine takes none of them before all are there.
    std::vector<NewTask> tasks;
    tasks.reserve(names.size());
    for (const std::string& name : names) {
        const std::string local = loop.localPath(name);
        tasks.push_back(upload ? NewTask::upload(loop.peerId(), local, "/share/" + name, size, e2e::fileMtimeUs(local))
                               : NewTask::download(loop.peerId(), "/share/" + name, local, size));
    }
    loop.client().addInfos(tasks);
    tasks = std::vector<NewTask>();
    run.rss_queued_kib = statusKiB("VmRSS:");
    resetPeak();
    loop.clientService().notifyNew(loop.peerId());
    const size_t queued_count = names.size();
    // The first files set the connections' pace: the sample starts after them.
    size_t done = 0;
    const size_t warm_up = std::min<size_t>(200, queued_count / 4);
    timeUntil(loop, upload, warm_up, done);
    run.sample = timeUntil(loop, upload, done + static_cast<size_t>(std::min<size_t>(sample, queued_count - done)), done);
    run.ok = run.sample.files > 0;
    if (run.ok && whole) {
        // A sample as long as the queue leaves no file to time after it:
        // an empty rest, not a failure.
        run.whole = timeUntil(loop, upload, queued_count, done);
        run.ok = run.whole.files >= 0;
    }
    run.rss_moving_peak_kib = statusKiB("VmHWM:");
    run.rss_after_kib = statusKiB("VmRSS:");
    return run;
}

void print(const char* direction, int queued, const Run& run, bool whole)
{
    if (!run.ok) {
        std::printf("%-4s %7d queued: FAILED\n", direction, queued);
        return;
    }
    const Span& s = run.sample;
    std::printf("%-4s %7d queued: %d files %.0f files/s, client CPU %.1f us/file, process CPU %.1f us/file; "
                "RSS +%.2f MiB queued (%.0f B/task), %.1f MiB after them, %.1f MiB at most while they moved "
                "(+%.1f MiB on the %.1f MiB once queued, %.0f B/file)\n",
                direction, queued, s.files, s.files / s.seconds, s.client_cpu * 1e6 / s.files,
                s.process_cpu * 1e6 / s.files, (run.rss_queued_kib - run.rss_before_kib) / 1024.0,
                (run.rss_queued_kib - run.rss_before_kib) * 1024.0 / queued, run.rss_after_kib / 1024.0,
                run.rss_moving_peak_kib / 1024.0, (double(run.rss_moving_peak_kib) - run.rss_queued_kib) / 1024.0,
                run.rss_queued_kib / 1024.0, (double(run.rss_moving_peak_kib) - run.rss_queued_kib) * 1024.0 / queued);
    if (whole && run.whole.files == 0) {
        std::printf("%-4s %7d queued: no file left after the sample\n", direction, queued);
    } else if (whole) {
        const Span& w = run.whole;
        std::printf("%-4s %7d queued: the other %d files %.0f files/s, client CPU %.1f us/file, process CPU "
                    "%.1f us/file; receiving end's loop %.1f us/file, its finisher %.1f us/file\n",
                    direction, queued, w.files, w.files / w.seconds, w.client_cpu * 1e6 / w.files,
                    w.process_cpu * 1e6 / w.files, w.receiving_loop_cpu * 1e6 / w.files,
                    w.receiving_finisher_cpu * 1e6 / w.files);
    }
    std::fflush(stdout);
}

std::vector<int> parseList(const char* text)
{
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            values.push_back(std::atoi(item.c_str()));
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> queued = {1000, 10000, 100000};
    int sample = 2000;
    size_t size = 1024;
    bool whole = false;
    const char* direction = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--queued") == 0 && i + 1 < argc)
            queued = parseList(argv[++i]);
        else if (std::strcmp(argv[i], "--sample") == 0 && i + 1 < argc)
            sample = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size = static_cast<size_t>(std::atoll(argv[++i]));
        else if (std::strcmp(argv[i], "--direction") == 0 && i + 1 < argc)
            direction = argv[++i];
        else if (std::strcmp(argv[i], "--whole") == 0)
            whole = true;
        else if (std::strcmp(argv[i], "--tmp") == 0 && i + 1 < argc)
            ::setenv("TMPDIR", argv[++i], 1);
        else {
            std::fprintf(stderr,
                         "usage: %s [--queued 1000,10000,100000] [--sample N] [--size BYTES] "
                         "[--direction up|down] [--whole] [--tmp DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!std::getenv("TMPDIR"))
        ::setenv("TMPDIR", "/dev/shm", 1);
    bool ok = true;
    for (bool upload : {true, false}) {
        if (direction && std::strcmp(direction, upload ? "up" : "down") != 0)
            continue;
        for (int count : queued) {
            const Run run = runQueue(upload, count, sample, size, whole);
            print(upload ? "up" : "down", count, run, whole);
            ok = ok && run.ok;
        }
    }
    return ok ? 0 : 1;
}
