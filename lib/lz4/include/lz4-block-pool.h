#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lz4-linked-stream.h"

class LZ4LinkedStream;

// One block of an LZ4 frame, coded on its own: the bytes a frame carries for
// it (a 4-byte little-endian size, high bit set when the block is stored as
// it is, then the block), so that blocks coded on different threads follow
// each other in one frame. In a frame of linked blocks a block may refer to
// the bytes just before it (dict), which a decoder keeps as its history.
struct LZ4BlockJob {
    enum State { IDLE, QUEUED, RUNNING, DONE };

    const char* input = nullptr;
    size_t input_len = 0;
    // The stream's bytes just before the input (at most 64 KiB), for a
    // frame of linked blocks; null codes the block on its own. The fast
    // coder only: a hard block is coded on its own.
    const char* dict = nullptr;
    size_t dict_len = 0;
    // Coded through a linked frame's stream (fast coder), in frame order: the
    // stream's stream_seq-th block, taken by the pool only once every block
    // before it is coded. With `continues` it follows the stream's last block
    // and refers back to the stream's own history; else to dict, if any.
    LZ4LinkedStream* stream = nullptr;
    uint64_t stream_seq = 0;
    bool continues = false;
    // Room for kMaxBlock bytes stored plus its size field, per block of input.
    char* output = nullptr;
    size_t output_len = 0;
    // False: store the input without trying to compress it.
    bool try_compress = true;
    // Code it with the high-compression coder (same block format): several
    // times slower, a fifth fewer bytes. Only for blocks the link would
    // otherwise wait behind anyway; cleared when a sender takes the job over
    // from the queue, since the link is then waiting for it.
    bool hard = false;
    // True when every block of the input compressed worth the while.
    bool compressed = false;
    // The CPU and wall time a block thread took over it, in microseconds;
    // 0 when its owner coded it (not measured).
    uint64_t cpu_us = 0;
    uint64_t wall_us = 0;
    // Changed under the pool's lock; read without it by the job's owner,
    // which then sees the output too. The pool touches nothing of a job once
    // it is DONE: its owner may refill or free it then.
    std::atomic<State> state{IDLE};
};

// Threads that code blocks of LZ4 frames for every compressing connection of
// the process. Started once, on first use, with a small number of threads
// sized from the cores the first user may run on; each connection bounds its
// own blocks in flight, so the queue holds at most that many per connection.
// Stopped and joined at exit.
class LZ4BlockPool {
public:
    // Largest input of one frame block (the frame header's block size).
    static constexpr size_t kMaxBlock = 65536;
    // The 4-byte little-endian size field of a block of len bytes, stored
    // as it is or compressed to len bytes.
    static void putSizeField(char* at, size_t len, bool stored);
    // Output room a job needs for input_len bytes.
    static size_t outputBound(size_t input_len);
    // Codes one job on the calling thread (input, output and flag set).
    static void encode(LZ4BlockJob& job);

    // The threads a pool started now gets: one less than the cores the
    // calling thread may run on (its affinity mask), 1 to 4. The one left
    // is the sending thread's, which codes a block only when every thread
    // is busy (or beside a single one).
    static size_t threadsForCores(unsigned cores);
    static unsigned usableCores();

    static LZ4BlockPool& instance();

    ~LZ4BlockPool();
    LZ4BlockPool(const LZ4BlockPool&) = delete;
    LZ4BlockPool& operator=(const LZ4BlockPool&) = delete;

    size_t threadCount() const { return m_threads.size(); }
    // A thread waits with nothing to do (none is coming to it).
    bool hasIdleThread();
    // Queues a job for the threads.
    void submit(LZ4BlockJob* job);
    // Returns once the job is done; a job no thread has taken yet is coded
    // here rather than waited for when every thread is busy.
    void finish(LZ4BlockJob* job);
    // Codes the job here if no thread has taken it yet (with the fast
    // coder: the caller is waiting for it) and it may be coded now (a
    // stream's block once those before it are); false otherwise.
    bool runIfQueued(LZ4BlockJob* job);

    // Tests: called under the lock between the two steps that end a job
    // (its stream advanced, then DONE published), on the thread that coded
    // it, so that a test can hold that thread there; empty clears it.
    void setBetweenDoneSteps(std::function<void()> hook);

private:
    explicit LZ4BlockPool(size_t threads);
    void run();
    // Under the lock: the job may be coded now.
    static bool runnable(const LZ4BlockJob* job);
    // Under the lock: the oldest queued job that may be coded now, taken
    // off the queue; null when there is none.
    LZ4BlockJob* takeRunnable();
    // Under the lock: a job is coded; a stream's next block may be coded.
    void markDone(LZ4BlockJob* job);
    // A block of a linked frame's stream.
    static int encodeLinked(LZ4BlockJob& job, const char* in, size_t at, size_t n, int limit);

    std::mutex m_lock;
    std::condition_variable m_queued;  // a job was queued, or stop
    std::condition_variable m_done;    // a job became DONE
    std::deque<LZ4BlockJob*> m_queue;  // QUEUED jobs, oldest first
    bool m_stop = false;
    size_t m_idle = 0;                 // threads waiting for a job (or woken for one)
    std::vector<std::thread> m_threads;
    std::function<void()> m_between_done_steps;  // under the lock
};
