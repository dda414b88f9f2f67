#pragma once
// Holds the engine front's jobs of one kind ("page", "dump") where they
// start, as a busy store or engine would, until the test releases them or
// 10 s passed (a failing test never leaves the front's thread stuck); notes
// whether each ran off the thread that made the hold (the window thread).
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "client-core-manager.h"
#include "task-front.h"

class HeldFrontJobs {
public:
    explicit HeldFrontJobs(const char* kind) : m_state(std::make_shared<State>())
    {
        m_state->window_thread = QThread::currentThread();
        std::shared_ptr<State> state = m_state;
        const std::string wanted = kind;
        ClientCoreManager::getTaskFront()->beforeEachJobForTest([state, wanted](const char* job) {
            if (wanted != job)
                return;
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->held;
            if (QThread::currentThread() == state->window_thread)
                state->off_window_thread = false;
            state->released_or_held.notify_all();
            state->released_or_held.wait_for(lock, std::chrono::seconds(10), [&state] { return state->released; });
        });
    }
    ~HeldFrontJobs()
    {
        release();
        ClientCoreManager::getTaskFront()->beforeEachJobForTest({});
    }
    HeldFrontJobs(const HeldFrontJobs&) = delete;
    HeldFrontJobs& operator=(const HeldFrontJobs&) = delete;

    void release()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->released_or_held.notify_all();
    }
    // Jobs that reached the hold so far.
    int held() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->held;
    }
    bool offWindowThread() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->off_window_thread;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released_or_held;
        QThread* window_thread = nullptr;
        int held = 0;                   // guarded by mutex
        bool released = false;          // guarded by mutex
        bool off_window_thread = true;  // guarded by mutex
    };
    std::shared_ptr<State> m_state;
};
