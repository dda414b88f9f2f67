#pragma once

#include <atomic>
#include <functional>

#include "kavelin/vardo-core-manager-impl-default.h"
#include "kavelin/vardo-core-manager-impl.h"
#include "lock/mutex.h"

// The implementation the system installs: the task store behind one mutex,
// held for the whole of each request so that every operation is atomic.
class VardoCoreManagerImplLock final : public VardoCoreManagerImpl {
public:
    VardoCoreManagerImplLock();
    // Takes ownership of store (a test's, on its own clock).
    explicit VardoCoreManagerImplLock(VardoCoreManagerImplDefault* store);
    // Deletes the store (and with it the temporary files of listed tasks).
    ~VardoCoreManagerImplLock() override;
    VardoCoreManagerImplLock(const VardoCoreManagerImplLock&) = delete;
    VardoCoreManagerImplLock& operator=(const VardoCoreManagerImplLock&) = delete;

    void request(const PObject& request, PObject& response) override;

    // Runs call(store) under the same lock, for the front's frequent calls
    // that have typed values at hand: no request or response map is built.
    template <class Call>
    auto withStore(Call call) -> decltype(call(std::declval<VardoCoreManagerImplDefault&>()))
    {
        const ReleaseWatch watch(*this);
        qelt::LockGuard guard(*m_mutex);
        return call(*m_impl);
    }

    // A test's seam: call runs once, on the thread that next lets the lock
    // go, right after it did. A step that let the lock go between reading a
    // task and writing it would let call in there, so a test can tell a
    // step made of one take from one made of two.
    void afterNextRelease(std::function<void()> call);

private:
    // Destroyed after the lock guard beside it: runs the seam's call, if
    // one waits, once the lock is let go.
    struct ReleaseWatch {
        explicit ReleaseWatch(VardoCoreManagerImplLock& owner) : owner(owner) {}
        ~ReleaseWatch()
        {
            if (owner.m_after_release_armed.load(std::memory_order_acquire))
                owner.runAfterRelease();
        }
        VardoCoreManagerImplLock& owner;
    };
    void runAfterRelease();

    VardoCoreManagerImplDefault* m_impl;
    qelt::ThreadMutex* m_mutex;
    std::atomic<bool> m_after_release_armed{false};
    std::function<void()> m_after_release;  // under m_mutex
};
