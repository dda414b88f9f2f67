#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "log.h"

// While one lives, the lines its thread logs are kept in it instead of
// written; when it ends they are written in order, unless dropped first. A
// step of a data connection nobody has claimed yet runs under one, so that a
// stranger's failure costs one counted line instead of one per layer. Holds
// at most kMaxHeldLines; the lines past them are counted in one line of
// their own. Holds nest: an inner one ends into the outer one.
class LogLineHold {
public:
    static constexpr size_t kMaxHeldLines = 256;

    LogLineHold();
    ~LogLineHold();
    LogLineHold(const LogLineHold&) = delete;
    LogLineHold& operator=(const LogLineHold&) = delete;

    // Forgets the lines held so far.
    void drop();

private:
    // The thread's line taker while a hold is on: keeps a finished message
    // in the innermost hold. True when it was taken (kept or counted).
    static bool take(Logger::Level level, const char* component, const std::wstring& message);

    struct Held {
        Logger::Level level;
        std::string component;
        std::wstring message;  // formatted and escaped, without the time
    };
    LogLineHold* m_outer;
    std::vector<Held> m_lines;
    size_t m_not_kept = 0;
};
