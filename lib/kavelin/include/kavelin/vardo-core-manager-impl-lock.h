#pragma once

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
        qelt::LockGuard guard(*m_mutex);
        return call(*m_impl);
    }

private:
    VardoCoreManagerImplDefault* m_impl;
    qelt::ThreadMutex* m_mutex;
};
