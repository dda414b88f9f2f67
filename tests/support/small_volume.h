#pragma once

#include <cstdint>
#include <string>

namespace qm_test {

// A volume of its own (a tmpfs of `bytes`) mounted over an empty folder, so
// that a test can fill it for a while: whatever writes there then meets a
// full disk (ENOSPC) while the rest of the machine has room. Needs root:
// mounted() is false without it, and whyNot() says what failed so that the
// test can say so and go on without the fault. The destructor unmounts.
class SmallVolume {
public:
    SmallVolume(const std::string& folder, uint64_t bytes);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_why_not; }
    // Takes every byte still free into a filler file; again while full, it
    // takes what others freed meanwhile. False when the volume is not
    // mounted or the filler could not be made.
    bool fill();
    // The filler goes: the volume has its room back.
    void release();
    // Bytes still free on the volume.
    uint64_t freeBytes() const;
    // Unmounts (lazily where files are still open there); later calls do nothing.
    void unmount();

private:
    std::string m_folder;
    std::string m_filler;
    int m_filler_fd = -1;
    uint64_t m_filled = 0;  // bytes the filler holds
    bool m_mounted = false;
    std::string m_why_not;
};

} // namespace qm_test
