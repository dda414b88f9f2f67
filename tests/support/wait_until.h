#pragma once

#include <functional>

namespace qm_test {

// Polls `condition` every few milliseconds until it holds (true) or
// `timeout_ms` have passed (false). For threads without an event loop; a
// thread with one waits with QTest::qWaitFor instead, which keeps it running.
bool waitUntil(const std::function<bool()>& condition, int timeout_ms);

} // namespace qm_test
