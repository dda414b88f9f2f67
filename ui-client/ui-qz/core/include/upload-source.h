#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What an upload finds at a path on the computer. A copy follows links: a
// link to a file sends that file's content, a link to a folder is walked as
// the folder; a link that leads nowhere, or to something that is neither a
// file nor a folder, is an item that fails with its reason.
struct UploadSource {
    enum Kind {
        US_FILE = 0,      // a regular file, or a link that ends at one
        US_FOLDER = 1,    // a folder, or a link that ends at one
        US_MISSING = 2,   // nothing at the path
        US_DANGLING = 3,  // a link whose target does not exist (or is a loop of links)
        US_SPECIAL = 4,   // a device, pipe or socket, directly or through a link
        US_ERROR = 5,     // the path could not be examined
    };
    Kind kind = US_MISSING;
    bool is_link = false;
    // The path the engine reads: the path itself, or a link's resolved
    // target (the engine sends no link, only a regular file).
    std::string read_path;
    // The resolved path, links and "." or ".." gone; set for files and
    // folders. Two folders are the same when these are equal.
    std::string real_path;
    uint64_t size = 0;
    uint64_t mtime_us = 0;  // microseconds since 1970
};

// Examines path (links followed); 0, or -1 with kind US_ERROR.
int lookUpUploadSource(const std::string& path, UploadSource& source);

// True when folder (a real path) is ancestor or equal to any of the real
// paths in chain: walking it again would walk a folder inside itself.
bool leadsBackToChain(const std::string& folder, const std::vector<std::string>& chain);
