#pragma once

#include <string>

#include "log.h"

// The log database's lines in the program's log; each carries its source line first.
namespace logdb_log {
const std::string kComponent = "log_db_debug";
}

#define LOGDB_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, logdb_log::kComponent, L"[ERROR] log-db(%d): " fmt L"\n", ##__VA_ARGS__)
#define LOGDB_WARNING(fmt, ...) \
    QM_LOG(Logger::L_WARNING, logdb_log::kComponent, L"[WARNING] log-db(%d): " fmt L"\n", ##__VA_ARGS__)
#define LOGDB_INFO(fmt, ...) \
    QM_LOG(Logger::L_INFO, logdb_log::kComponent, L"[INFO] log-db(%d): " fmt L"\n", ##__VA_ARGS__)
