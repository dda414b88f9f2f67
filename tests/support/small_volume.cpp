/*
 * Mounts a tmpfs of a given size over a folder, so a test can make that folder run out of space on
 * demand. fill() grows a hidden filler file until the volume is full. release() closes and deletes
 * the filler. unmount(), which the destructor also calls, releases the filler before unmounting.
 * fill() does nothing until the mount has succeeded.
 */
#include "support/small_volume.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qm_test {

namespace {

// The filler grows by this much at a time, and by pages once a step no
// longer fits, so that it ends within a page of full.
const uint64_t kStep = 1024 * 1024;
const uint64_t kPage = 4096;

}  // namespace

SmallVolume::SmallVolume(const std::string& folder, uint64_t bytes)
    : m_folder(folder), m_filler(folder + "/.filler")
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
        // The errno text is kept for whyNot(), and m_mounted stays false.
        m_why_not = std::string("mount of a tmpfs on ") + folder + ": " + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallVolume::~SmallVolume()
{
    unmount();
}

bool SmallVolume::fill()
{
    if (!m_mounted)
        return false;
    // The filler is opened only once. A later fill() goes on from m_filled. Because of O_EXCL, a
    // leftover filler file makes fill() return false.
    if (m_filler_fd < 0) {
        m_filler_fd = ::open(m_filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_filler_fd < 0)
            return false;
        m_filled = 0;
    }
    uint64_t step = kStep;
    for (;;) {
        // Each step reserves space at the end of what is already held. On ENOSPC the step shrinks
        // from 1048576 to 65536, then to 4096 bytes. A failure at 4096 ends the loop.
        if (::fallocate(m_filler_fd, 0, static_cast<off_t>(m_filled), static_cast<off_t>(step)) == 0) {
            m_filled += step;
            continue;
        }
        // An interrupted call retries the same step.
        if (errno == EINTR)
            continue;
        if (errno != ENOSPC || step == kPage)
            break;
        step = std::max(kPage, step / 16);
    }
    return true;
}

void SmallVolume::release()
{
    if (m_filler_fd < 0)
        return;
    ::close(m_filler_fd);
    m_filler_fd = -1;
    ::unlink(m_filler.c_str());
    m_filled = 0;
}

uint64_t SmallVolume::freeBytes() const
{
    struct statvfs volume {};
    if (::statvfs(m_folder.c_str(), &volume) != 0)
        return 0;
    // This is the space available to unprivileged writers, in fragment-size units. It is 0 when
    // statvfs fails.
    return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}

void SmallVolume::unmount()
{
    // The filler is released first, so this object's own open descriptor does not keep the mount
    // busy.
    release();
    if (!m_mounted)
        return;
    // If the plain unmount fails, the volume is detached instead and goes once its last user
    // closes.
    if (::umount2(m_folder.c_str(), 0) != 0)
        ::umount2(m_folder.c_str(), MNT_DETACH);
    m_mounted = false;
}

}  // namespace qm_test
