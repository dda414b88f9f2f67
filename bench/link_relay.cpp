// The tests' link relay, with a delay and a rate, in front of any TCP port
// on this machine, so that another tool (rsync in daemon mode, say) can be
// measured over the same link as transfer_bench --rtt-ms.
// Usage: link_relay TARGET_PORT --rtt-ms N [--rate-mbps M] [--port-file PATH]
//   Prints the relay's port (and writes it to PATH), then forwards until
//   standard input closes, and prints the link's turns and connections.
//   --rtt-ms takes fractions (0.2: a LAN's round trip).
// Usage: link_relay --measure [--rtt-ms N] [--rate-mbps M] [--size MiB]
//   The relay alone: one stream of --size MiB (default 1024) through it each
//   way in turn, as fast as a socket takes it, then 200 one-byte round trips.
//   Prints the rate each way against the pace asked, the relay thread's CPU,
//   and the round trip's median against the one asked.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/link_relay.h"
#include "support/loopback.h"
#include "support/thread_cpu.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bytes from `from` to `to` through the relay: seconds until the last byte
// is in, or -1 when the stream broke.
double stream(int from, int to, uint64_t bytes)
{
    std::thread writer([from, bytes] {
        std::vector<char> block(1 << 20, 'x');
        uint64_t left = bytes;
        while (left > 0) {
            const ssize_t n = send(from, block.data(), std::min<uint64_t>(left, block.size()), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            left -= static_cast<uint64_t>(n);
        }
    });
    std::vector<char> block(1 << 20);
    uint64_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    while (got < bytes) {
        const ssize_t n = recv(to, block.data(), block.size(), 0);
        if (n <= 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    const double seconds = secondsSince(start);
    writer.join();
    return got == bytes ? seconds : -1;
}

int measure(const qm_test::LinkRelay::Options& options, double rtt_ms, double rate_mbps, uint64_t bytes)
{
    qm_test::Listener target;
    qm_test::LinkRelay relay(static_cast<unsigned>(target.port()), options);
    const int client = qm_test::connectLoopback(static_cast<int>(relay.port()));
    const int server = client >= 0 ? target.accept() : -1;
    if (relay.port() == 0 || server < 0) {
        std::fprintf(stderr, "the relay did not connect\n");
        return 1;
    }
    std::printf("link: RTT %.2f ms, %s\n", rtt_ms,
                rate_mbps > 0 ? (std::to_string(static_cast<long>(rate_mbps)) + " Mbit/s each way").c_str()
                              : "not paced");
    int failed = 0;
    for (const bool up : {true, false}) {
        const auto cpu_before = qm_test::threadCpuSeconds();
        const double seconds = up ? stream(client, server, bytes) : stream(server, client, bytes);
        const auto cpu_after = qm_test::threadCpuSeconds();
        if (seconds < 0) {
            std::printf("%-4s stream broke\n", up ? "up" : "down");
            failed = 1;
            continue;
        }
        const pid_t id = relay.threadId();
        const double cpu = cpu_after.count(id) ? cpu_after.at(id) - (cpu_before.count(id) ? cpu_before.at(id) : 0) : 0;
        const double mbps = bytes * 8 / 1e6 / seconds;
        std::printf("%-4s %.0f MB/s (%.0f Mbit/s", up ? "up" : "down", bytes / 1e6 / seconds, mbps);
        if (rate_mbps > 0)
            std::printf(", %.3f x the pace", mbps / rate_mbps);
        std::printf("), relay CPU %.3f s per s, %.2f ms per GB\n", cpu / seconds, cpu * 1e3 / (bytes / 1e9));
        std::printf("row\tmeasure %s MB/s\t%.1f\n", up ? "up" : "down", bytes / 1e6 / seconds);
    }
    std::vector<double> trips;
    for (int i = 0; i < 200; ++i) {
        char byte = 'p';
        const auto start = std::chrono::steady_clock::now();
        if (send(client, &byte, 1, MSG_NOSIGNAL) != 1 || recv(server, &byte, 1, 0) != 1 ||
            send(server, &byte, 1, MSG_NOSIGNAL) != 1 || recv(client, &byte, 1, 0) != 1) {
            failed = 1;
            break;
        }
        trips.push_back(secondsSince(start) * 1e3);
    }
    if (!trips.empty()) {
        std::sort(trips.begin(), trips.end());
        std::printf("round trip: median %.3f ms (asked %.3f), least %.3f, 90th %.3f\n", trips[trips.size() / 2],
                    rtt_ms, trips.front(), trips[trips.size() * 9 / 10]);
        std::printf("row\tmeasure rtt ms\t%.3f\n", trips[trips.size() / 2]);
    }
    close(client);
    close(server);
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool measuring = argc >= 2 && std::strcmp(argv[1], "--measure") == 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TARGET_PORT --rtt-ms N [--rate-mbps M] [--port-file PATH]\n", argv[0]);
        std::fprintf(stderr, "       %s --measure [--rtt-ms N] [--rate-mbps M] [--size MiB]\n", argv[0]);
        return 2;
    }
    const long target = measuring ? 0 : std::strtol(argv[1], nullptr, 10);
    if (!measuring && (target <= 0 || target > 65535)) {
        std::fprintf(stderr, "%s: not a port: %s\n", argv[0], argv[1]);
        return 2;
    }
    qm_test::LinkRelay::Options options;
    std::string port_file;
    double rtt_ms = 0;
    double rate_mbps = 0;
    long size_mib = 1024;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rtt-ms") == 0 && i + 1 < argc)
            rtt_ms = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rate-mbps") == 0 && i + 1 < argc)
            rate_mbps = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--port-file") == 0 && i + 1 < argc)
            port_file = argv[++i];
        else if (measuring && std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            size_mib = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (rtt_ms < 0 || rate_mbps < 0 || size_mib <= 0) {
        std::fprintf(stderr, "%s: a negative delay, rate or size\n", argv[0]);
        return 2;
    }
    // Half the round trip each way, to the microsecond.
    options.one_way_delay_us = static_cast<unsigned>(rtt_ms * 1000 / 2 + 0.5);
    options.bytes_per_s = static_cast<uint64_t>(rate_mbps * 1e6 / 8);
    if (measuring)
        return measure(options, rtt_ms, rate_mbps, static_cast<uint64_t>(size_mib) << 20);
    qm_test::LinkRelay relay(static_cast<unsigned>(target), options);
    if (relay.port() == 0) {
        std::fprintf(stderr, "%s: the relay did not start\n", argv[0]);
        return 1;
    }
    std::printf("%u\n", relay.port());
    std::fflush(stdout);
    if (!port_file.empty())
        std::ofstream(port_file) << relay.port() << "\n";
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::printf("turns %llu, connections %llu\n", static_cast<unsigned long long>(relay.turns()),
                static_cast<unsigned long long>(relay.connections()));
    return 0;
}
