/*
 * Polls a condition every 5 ms until it holds or the deadline passes.
 */
#include "wait_until.h"

#include <chrono>
#include <thread>

namespace qm_test {

bool waitUntil(const std::function<bool()>& condition, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        // The condition is checked before the deadline, so even a timeout of 0 evaluates it once.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace qm_test
