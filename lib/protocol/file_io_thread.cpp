#include "file_io_thread.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

FileIoThreadState::~FileIoThreadState()
{
    if (fd >= 0)
        ::close(fd);
}

int FileIoThread::start(std::shared_ptr<FileIoThreadState> state)
{
    if (state->fd < 0)
        return -1;  // errno from dup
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
