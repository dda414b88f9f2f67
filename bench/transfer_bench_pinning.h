#pragma once
// Gives each end of a transfer its own cores inside the one process the
// bench runs both ends in, as if they ran on two machines: a thread looks
// at every thread of the process every few milliseconds and sets the
// affinity of each by its name:
//   "qm-*-cli" / "qm-*-srv": the sending or the receiving end's cores, by
//     the direction of the run (the client sends uploads);
//   "lz4-block" (the block coders): the sending end's;
//   "qm-relay": the relay's cores;
//   any other thread (the bench's own, the test server's helpers): the
//   relay's cores when given, else left as it is.
// A thread an end starts inherits that end's mask once its starter was
// pinned; one started before runs at most one period on other cores.
#include <sched.h>
#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

struct CoreSet {
    cpu_set_t set;
    int count = 0;
    std::string text;  // as given: "4-5"
};

// A list such as "4-5", "6", "4,6-7"; false when it is not one.
bool parseCoreList(const std::string& text, CoreSet& cores);

class EndPinner {
public:
    EndPinner(const CoreSet& sender, const CoreSet& receiver, const CoreSet& relay);
    ~EndPinner();
    EndPinner(const EndPinner&) = delete;
    EndPinner& operator=(const EndPinner&) = delete;

    // Which end sends from now on; every thread is pinned again, before
    // this returns.
    void setDirection(bool upload);
    // Runs fn on the calling thread restricted to the sending end's cores,
    // then gives it back its mask: the block coders sized and started there
    // follow the sender's cores from their start.
    template <typename Fn>
    void onSenderCores(Fn fn)
    {
        cpu_set_t own;
        const bool had = sched_getaffinity(0, sizeof(own), &own) == 0;
        sched_setaffinity(0, sizeof(m_sender.set), &m_sender.set);
        fn();
        if (had)
            sched_setaffinity(0, sizeof(own), &own);
    }
    // "sender 4-5 (client uploading), receiver 6-7, relay 3", for the log.
    std::string describe() const;
    // Which threads were pinned where since the direction was set:
    // "4-5: 2 x lz4-block qm-svc-cli; 6-7: ...".
    std::string pinnedSummary();

private:
    void run();
    void pinAll();
    const CoreSet* coresFor(const std::string& name) const;

    CoreSet m_sender, m_receiver, m_relay;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_upload = true;
    std::map<pid_t, const CoreSet*> m_pinned;  // what each thread was given
    // Every thread pinned since the direction was set: its name and cores.
    std::map<pid_t, std::pair<std::string, std::string>> m_seen;
    pid_t m_own = 0;
    std::thread m_thread;
};
