#include "kavelin/vardo-core-manager-impl-lock.h"

#include "kavelin/vardo-core-manager-impl-default.h"
#include "lock/mutex.h"

VardoCoreManagerImplLock::VardoCoreManagerImplLock() : VardoCoreManagerImplLock(new VardoCoreManagerImplDefault())
{
}

VardoCoreManagerImplLock::VardoCoreManagerImplLock(VardoCoreManagerImplDefault* store)
    : m_impl(store), m_mutex(new qelt::ThreadMutex())
{
}

VardoCoreManagerImplLock::~VardoCoreManagerImplLock()
{
    delete m_impl;
    delete m_mutex;
}

void VardoCoreManagerImplLock::request(const PObject& request, PObject& response)
{
    // The watch is built before the guard, so its destructor runs after the mutex has been
    // unlocked.
    const ReleaseWatch watch(*this);
    qelt::LockGuard guard(*m_mutex);
    m_impl->request(request, response);
}

void VardoCoreManagerImplLock::afterNextRelease(std::function<void()> call)
{
    qelt::LockGuard guard(*m_mutex);
    m_after_release = std::move(call);
    m_after_release_armed.store(static_cast<bool>(m_after_release), std::memory_order_release);
}

void VardoCoreManagerImplLock::runAfterRelease()
{
    std::function<void()> call;
    {
        qelt::LockGuard guard(*m_mutex);
        // Wraps the default store so that each request runs while holding one mutex. It also keeps
        // one deferred call, which runAfterRelease takes under the mutex and then runs outside it.
        // The wrapper owns both the store and the mutex.
        call = std::move(m_after_release);
        m_after_release = nullptr;
        m_after_release_armed.store(false, std::memory_order_release);
    }
    if (call)
        call();
}
