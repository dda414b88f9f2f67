#include "file_io_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

FileIoThreadState::~FileIoThreadState()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

// "qm-<role>" with the end suffix of the calling thread's name, if it has
// one, cut to the 15 characters Linux keeps (the role is cut, not the end).
std::string threadName(const char* role)
{
    char own[16] = {};
    pthread_getname_np(pthread_self(), own, sizeof(own));
    const std::string caller(own);
    std::string end;
    for (const char* suffix : {"-cli", "-srv"})
        if (caller.size() > 4 && caller.compare(caller.size() - 4, 4, suffix) == 0)
            end = suffix;
    std::string name = std::string("qm-") + role;
    name.resize(std::min<size_t>(name.size(), 15 - end.size()));
    return name + end;
}

} // namespace

int FileIoThread::start(std::shared_ptr<FileIoThreadState> state, const char* role)
{
    if (state->fd < 0)
        return -1;  // errno from dup
    const std::string name = threadName(role);
    try {
        m_thread = std::thread([state] {
            state->run();
            std::lock_guard<std::mutex> guard(state->lock);
            state->ended = true;
            state->changed.notify_all();
        });
    } catch (const std::system_error& e) {
        errno = e.code().value() != 0 ? e.code().value() : EAGAIN;
        return -1;
    }
    // A help to whoever measures: a failure is ignored.
    pthread_setname_np(m_thread.native_handle(), name.c_str());
    m_state = std::move(state);
    return 0;
}

FileIoThread::~FileIoThread()
{
    if (!m_state)
        return;
    std::unique_lock<std::mutex> guard(m_state->lock);
    m_state->stop = true;
    m_state->changed.notify_all();
    const bool ended = m_state->changed.wait_for(guard, m_state->wait_limit, [this] { return m_state->ended; });
    guard.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();  // it ends after its read or write; the state is its own
}
