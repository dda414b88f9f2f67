#pragma once

#include <cstddef>
#include <string>

#include "transfer-log.h"

// The i-th of the transfers the log benches store: two directions, 50 users,
// 250 addresses, one file each; one transfer in a thousand has the word the
// keyword searches look for ("needle"), every other has "hay".
inline TransferLog benchTransfer(size_t i)
{
    TransferLog log;
    log.type = (i % 2) ? LOG_DOWNLOAD : LOG_UPLOAD;
    log.username = "user" + std::to_string(i % 50);
    log.ip = "192.168.1." + std::to_string(i % 250);
    log.file_name = "file" + std::to_string(i) + ".dat";
    log.path_from =
        "/share/projects/" + std::string(i % 1000 == 0 ? "needle" : "hay") + "/file" + std::to_string(i) + ".dat";
    log.path_to = "/home/user/Downloads/file" + std::to_string(i) + ".dat";
    log.start_time = 1700000000000ull + i * 1000;
    log.end_time = log.start_time + 500;
    log.elapsed_time = 500;
    log.avg_speed = 1 << 20;
    log.file_size = 512 * 1024;
    return log;
}
