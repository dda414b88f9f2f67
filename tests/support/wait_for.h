#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/wait_until.h"

namespace qm_test {

// waitUntil as an assertion: on failure it says what it waited for and how
// long, e.g. ASSERT_TRUE(waitFor("the peer to read every byte", [&] { ... })).
inline ::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& condition,
                                          int timeout_ms = kWaitMs)
{
    if (waitUntil(condition, timeout_ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << timeout_ms << " ms for " << what;
}

} // namespace qm_test
