#pragma once

#include <fstream>
#include <string>

#include "log.h"
#include "support/temp_dir.h"

namespace qm_test {

// The engine's warnings and errors, in a file the test reads back; the log
// goes back to stderr when the capture ends.
class LogCapture {
public:
    LogCapture()
    {
        std::ofstream(m_dir.file("levels")) << "default_component=" << Logger::L_WARNING << "\n";
        Logger::Initialize(Logger::FILE_LOGGER, m_dir.file("ui.log"), m_dir.file("levels"), 50);
    }
    ~LogCapture() { Logger::Initialize(Logger::STDERR_LOGGER, "", "", 50); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return readFile(m_dir.file("ui.log")); }

private:
    TempDir m_dir{"qm-log-capture"};
};

}  // namespace qm_test
