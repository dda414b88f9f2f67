/*
 * Helpers for the interleaved rounds. roundOrder alternates the order of the modes, spreadOf and
 * describeSpread summarise the per-round ratios, and quarterDigests checks a copied file by
 * digesting its quarters at once.
 */
#include "transfer_bench_rounds.h"

#include "support/digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

std::vector<size_t> roundOrder(size_t count, int round)
{
    // E.g. count 3: round 0 gives 0,1,2 and round 1 gives 2,1,0. A negative odd round makes round
    // % 2 equal -1 and keeps the given order.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    if (round % 2 == 1)
        std::reverse(order.begin(), order.end());
    return order;
}

namespace {

// The value at fraction at (0..1) of the sorted values, linear between two.
double quantile(const std::vector<double>& sorted, double at)
{
    // Needs a non-empty vector. E.g. 4 values at 0.25: place is 0.75, so the result lies three
    // quarters of the way from the first value to the second. At 1, below + 1 reaches the size and
    // the last value is returned.
    const double place = at * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(place);
    if (below + 1 >= sorted.size())
        return sorted.back();
    const double part = place - static_cast<double>(below);
    return sorted[below] + (sorted[below + 1] - sorted[below]) * part;
}

}  // namespace

Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    spread.count = values.size();
    // With no values, every figure stays 0 and count is 0.
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    spread.median = quantile(values, 0.5);
    spread.q1 = quantile(values, 0.25);
    spread.q3 = quantile(values, 0.75);
    spread.min = values.front();
    spread.max = values.back();
    return spread;
}

std::string describeSpread(const Spread& spread)
{
    char text[128];
    // snprintf cuts off any text past 127 characters.
    std::snprintf(text, sizeof(text), "%.2f (interquartile %.2f-%.2f, %.2f-%.2f in %zu rounds)", spread.median,
                  spread.q1, spread.q3, spread.min, spread.max, spread.count);
    return text;
}

std::string quarterDigests(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::string();
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // Under 4 MiB, one digest of the whole file is returned, with no spaces.
    if (size < (4u << 20)) {
        // Threads would cost more than they save.
        std::string hex;
        const bool ok = qm_test::sha256OfRange(fd, 0, size, hex);
        ::close(fd);
        return ok ? hex : std::string();
    }
    // The last quarter takes the remainder; e.g. a size of 4194307 gives three quarters of 1048576
    // and a last one of 1048579.
    const uint64_t quarter = size / 4;
    std::string hex[4];
    bool ok[4] = {false, false, false, false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        const uint64_t from = quarter * static_cast<uint64_t>(i);
        const uint64_t length = i == 3 ? size - from : quarter;
        // All four threads share fd; each gets its own from and length and writes only ok[i] and
        // hex[i], which are read after every join.
        threads.emplace_back([&, i, from, length] { ok[i] = qm_test::sha256OfRange(fd, from, length, hex[i]); });
    }
    for (std::thread& thread : threads)
        thread.join();
    ::close(fd);
    std::string all;
    for (int i = 0; i < 4; ++i) {
        // One failed quarter makes the whole result empty.
        if (!ok[i])
            return std::string();
        all += (i ? " " : "") + hex[i];
    }
    return all;
}
