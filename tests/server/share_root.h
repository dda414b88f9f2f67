#pragma once

#include <atomic>
#include <string>

struct open_how;

namespace test_server {

// The folder of one share, opened once, and the one question every data path
// asks of it: does this path stay inside? Links are followed; a path whose
// folders (or, when asked, whose item itself) lead out of the share through a
// link, or through a link that leads nowhere, does not. ".." is the caller's
// to refuse.
//
// The kernel answers in one call (openat2 with RESOLVE_BENEATH below the
// opened folder). It refuses absolute links even where they stay inside, and
// some kernels have no openat2: those paths are resolved whole by name and
// compared with the share's resolved path, as the slower way always did.
class ShareRoot {
public:
    // openat2(2); a test gives one that fails.
    using Openat2 = long (*)(int dir_fd, const char* path, open_how* how, size_t size);
    static long SystemOpenat2(int dir_fd, const char* path, open_how* how, size_t size);

    explicit ShareRoot(const std::string& folder, Openat2 openat2 = &SystemOpenat2);
    ~ShareRoot();
    ShareRoot(const ShareRoot&) = delete;
    ShareRoot& operator=(const ShareRoot&) = delete;

    // The share's folder with every link resolved; empty when it is missing.
    std::string Path() const;
    // The same appended to out, in the room out has when it was resolved at
    // the start; false when the share is missing.
    bool AppendPath(std::string& out) const;
    // Whether the path below the share (no leading '/') stays inside: its
    // deepest existing folder, and with `item` the item itself when it
    // exists. Thread-safe. With `opened` (and `item`), the item is opened
    // for reading by the same look when the kernel confines it, never
    // through a link as its last step, and the caller owns the descriptor;
    // -1 when it was decided another way.
    bool Holds(const std::string& relative, bool item, int* opened = nullptr) const;

private:
    enum class Where { inside, outside, missing };
    Where Look(const std::string& relative) const;
    Where LookByName(const std::string& root, const std::string& relative) const;
    // The item opened for reading in one confined look; -1 when the kernel
    // could not say so (then Look decides).
    int OpenInside(const std::string& relative) const;

    std::string m_folder;  // as configured
    std::string m_root;    // resolved once, when the share was there
    int m_fd = -1;         // its folder, opened once
    Openat2 m_openat2;
    mutable std::atomic<bool> m_no_openat2{false};  // it turned out missing or forbidden
    mutable std::atomic<bool> m_atime_refused{false};  // a file of another owner: reads keep to atime rules
};

}  // namespace test_server
