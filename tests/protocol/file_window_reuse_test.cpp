// A file's window is kept for the next file on the same thread: files of
// every size, received one after another (one resumed inside its first
// window) and sent back, carry their own bytes only, whatever the window
// held before.
#include "file_mapping_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string patterned(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// Receives content[offset..] into path the way the stream fills a window.
void receive(const std::string& path, const std::string& content, uint64_t offset)
{
    FileMappingBuffer window(ustring(path), content.size(), MAP_FOR_WRITE);
    ASSERT_EQ(0, window.initialize(offset));
    size_t at = static_cast<size_t>(offset);
    while (at < content.size()) {
        const size_t n = std::min(content.size() - at, window.capacity - window.size);
        std::memcpy(window.data + window.size, content.data() + at, n);
        window.size += n;
        at += n;
        if (window.size == window.capacity && !window.isFinalBlock()) {
            ASSERT_EQ(0, window.shiftBlock());
        }
    }
    ASSERT_EQ(0, window.finalize());
}

// Reads path back through sending windows.
std::string send(const std::string& path, size_t size)
{
    FileMappingBuffer window(ustring(path), size, MAP_FOR_READ);
    std::string out;
    if (window.initialize(0) != 0)
        return "initialize failed";
    while (window.capacity > 0) {
        out.append(window.head, window.size);
        if (window.isFinalBlock())
            break;
        if (window.shiftBlock() != 0)
            return "shift failed";
    }
    window.finalize();
    return out;
}

TEST(FileWindowReuse, EachFileCarriesOnlyItsOwnBytes)
{
    qm_test::TempDir dir("file-window-reuse");
    // Large, then ever smaller and larger again, so that a kept window is
    // both larger and smaller than the next file's.
    const size_t sizes[] = {300000, 4096, 10, 70000, 1, 65536, 3000, 200000, 5};
    uint32_t seed = 1;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string content = patterned(size, seed++);
        const std::string path = dir.file("f" + std::to_string(seed));
        receive(path, content, 0);
        EXPECT_TRUE(qm_test::readFile(path) == content);
        EXPECT_TRUE(send(path, size) == content);
    }
    // Resumed inside its first window: the bytes before the offset come
    // back from the file, not from the window's last file.
    const std::string content = patterned(9000, 99);
    const std::string path = dir.file("resumed");
    ASSERT_TRUE(qm_test::writeFile(path, content.substr(0, 5000)));
    receive(dir.file("filler"), patterned(60000, 98), 0);
    receive(path, content, 5000);
    EXPECT_TRUE(qm_test::readFile(path) == content);
}

}  // namespace
