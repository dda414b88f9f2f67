#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "log.h"
#include "support/temp_dir.h"

namespace qm_test {

// The engine's warnings and errors (or every line up to level), in a file
// the test reads back; the log goes back to stderr when the capture ends.
class LogCapture {
public:
    explicit LogCapture(Logger::Level level = Logger::L_WARNING)
    {
        std::ofstream(m_dir.file("levels")) << "default_component=" << level << "\n";
        Logger::Initialize(Logger::FILE_LOGGER, m_dir.file("ui.log"), m_dir.file("levels"), 50);
    }
    ~LogCapture() { Logger::Initialize(Logger::STDERR_LOGGER, "", "", 50); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return readFile(m_dir.file("ui.log")); }

private:
    TempDir m_dir{"qm-log-capture"};
};

// The lines of a log text that hold part (a level's tag, a message).
inline std::vector<std::string> linesWith(const std::string& log, const std::string& part)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < log.size()) {
        size_t end = log.find('\n', begin);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(begin, end - begin);
        if (line.find(part) != std::string::npos)
            lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

}  // namespace qm_test
