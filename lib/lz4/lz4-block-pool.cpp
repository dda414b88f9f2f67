#include "lz4-block-pool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <time.h>

#include <lz4.h>
#include <lz4hc.h>
#include <pthread.h>
#include <sched.h>

namespace {

const size_t kSizeField = 4;
// The size field's flag for a block stored as it is.
const uint32_t kStoredFlag = 0x80000000u;

// At most this many coding threads, however many cores: a transfer rarely
// runs alone on the machine.
const unsigned kMaxThreads = 4;

// The block coder's acceleration: 2 codes text, logs and databases 7-11 %
// faster than 1 for under 1 % more bytes. It is no part of the frame: the
// header and the block format are the same whatever it is.
const int kAcceleration = 2;
// A block coded behind the bytes before it: the link, not the coder, is the
// limit then (only a slow link's frame is linked), and 1 carries 1.7 % more
// of such a stream than 2 for 4 % more CPU (2.22:1 against 2.18:1 on the
// bench's corpus, 2.12:1 coded on their own).
const int kLinkedAcceleration = 1;
// The most history a linked block may refer to: the frame's window.
const size_t kMaxDict = 65536;

// The high-compression coder's level for blocks coded hard: on text, logs
// and databases 2.56:1 against the fast coder's 2.12:1, at 85 MB/s a core
// against 440 (64 KiB blocks, a busy machine). Higher levels gain a few
// per cent more for a third less speed each.
const int kHardLevel = 2;

// A block compressed to more than this share of its size (31/32) is not
// worth the receiver's time: it is stored as it is.
size_t worthwhileLimit(size_t input)
{
    return input - input / 32;
}

// The block coder's state, one per thread that codes (it is reset for each
// block, so it holds nothing from one block to the next). A linked frame's
// blocks are coded through their stream's own state instead.
void* coderState()
{
    thread_local std::unique_ptr<uint64_t[]> state(new uint64_t[(static_cast<size_t>(LZ4_sizeofState()) + 7) / 8]);
    return state.get();
}

// The high-compression coder's state (256 KiB), made by the first hard
// block a thread codes.
void* hardCoderState()
{
    thread_local std::unique_ptr<uint64_t[]> state(new uint64_t[(static_cast<size_t>(LZ4_sizeofStateHC()) + 7) / 8]);
    return state.get();
}

// Where the coder writes a block before it is copied into the job's output:
// its many small stores are slow into memory another thread (the sender,
// sending the last output from there) touched last, and one copy of the
// result costs less.
char* coderOutput()
{
    thread_local std::unique_ptr<char[]> output(new char[LZ4BlockPool::kMaxBlock]);
    return output.get();
}

uint64_t microseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

}  // namespace

void LZ4BlockPool::putSizeField(char* at, size_t len, bool stored)
{
    const uint32_t value = static_cast<uint32_t>(len) | (stored ? kStoredFlag : 0);
    for (size_t i = 0; i < kSizeField; ++i)
        at[i] = static_cast<char>(value >> (8 * i));
}

size_t LZ4BlockPool::outputBound(size_t input_len)
{
    const size_t blocks = std::max<size_t>(1, (input_len + kMaxBlock - 1) / kMaxBlock);
    return input_len + blocks * kSizeField;
}

int LZ4BlockPool::encodeLinked(LZ4BlockJob& job, const char* in, size_t at, size_t n, int limit)
{
    LZ4LinkedStream& stream = *job.stream;
    LZ4_stream_t* state = reinterpret_cast<LZ4_stream_t*>(stream.m_state.get());
    char* ring = stream.m_ring.get();
    if (at == 0 && !job.continues) {
        // The stream starts again behind whatever history the job brings.
        const size_t dict_len = std::min(job.dict_len, kMaxDict);
        if (dict_len > 0)
            std::memcpy(ring, job.dict + job.dict_len - dict_len, dict_len);
        LZ4_loadDict(state, ring, static_cast<int>(dict_len));
        stream.m_ring_end = dict_len;
    } else if (stream.m_ring_end + n > LZ4LinkedStream::kRing) {
        stream.m_ring_end = static_cast<size_t>(LZ4_saveDict(state, ring, static_cast<int>(kMaxDict)));
    }
    // Right behind the history, so that the coder reads both as one run (a
    // history apart costs it a fifth more); the block's own buffer may be
    // reused once it is handed out, the ring's copy stays for the next.
    char* place = ring + stream.m_ring_end;
    std::memcpy(place, in, n);
    stream.m_ring_end += n;
    // A block that does not compress goes stored; the stream still holds its
    // bytes, as the decoder's history does.
    return LZ4_compress_fast_continue(state, place, coderOutput(), static_cast<int>(n), limit, kLinkedAcceleration);
}

void LZ4BlockPool::encode(LZ4BlockJob& job)
{
    char* out = job.output;
    bool all_compressed = job.try_compress && job.input_len > 0;
    for (size_t at = 0; at < job.input_len; at += kMaxBlock) {
        const size_t n = std::min(kMaxBlock, job.input_len - at);
        const char* in = job.input + at;
        int packed = 0;
        if (job.try_compress) {
            // Room only up to the worthwhile size: the coder gives up (0) as
            // soon as the block would not fit, which also ends the attempt on
            // incompressible bytes early.
            const int limit = static_cast<int>(worthwhileLimit(n));
            if (job.stream) {
                packed = encodeLinked(job, in, at, n, limit);
            } else if (at == 0 && job.dict_len > 0) {
                // Behind the bytes before it, on any thread: the stream's
                // thread fell behind the line.
                const size_t dict_len = std::min(job.dict_len, kMaxDict);
                LZ4_stream_t* stream = static_cast<LZ4_stream_t*>(coderState());
                LZ4_loadDict(stream, job.dict + job.dict_len - dict_len, static_cast<int>(dict_len));
                packed = LZ4_compress_fast_continue(stream, in, coderOutput(), static_cast<int>(n), limit,
                                                    kLinkedAcceleration);
            } else if (job.hard) {
                packed = LZ4_compress_HC_extStateHC(hardCoderState(), in, coderOutput(), static_cast<int>(n), limit,
                                                    kHardLevel);
            } else {
                packed = LZ4_compress_fast_extState(coderState(), in, coderOutput(), static_cast<int>(n), limit,
                                                    kAcceleration);
            }
            if (packed > 0)
                std::memcpy(out + kSizeField, coderOutput(), static_cast<size_t>(packed));
        }
        if (packed > 0) {
            putSizeField(out, static_cast<size_t>(packed), false);
            out += kSizeField + static_cast<size_t>(packed);
        } else {
            all_compressed = false;
            putSizeField(out, n, true);
            std::memcpy(out + kSizeField, in, n);
            out += kSizeField + n;
        }
    }
    job.output_len = static_cast<size_t>(out - job.output);
    job.compressed = all_compressed;
}

size_t LZ4BlockPool::threadsForCores(unsigned cores)
{
    return static_cast<size_t>(std::max(1u, std::min(kMaxThreads, cores > 1 ? cores - 1 : 1u)));
}

unsigned LZ4BlockPool::usableCores()
{
    // The cores this thread may run on, as taskset, cgroup cpusets and
    // containers restrict them, not the machine's: threads beyond them only
    // take turns with the connection's own. A mask wider than the set's
    // fixed size is read in a set sized for it.
    for (size_t cpus = CPU_SETSIZE; cpus <= (1u << 16); cpus *= 2) {
        const size_t bytes = CPU_ALLOC_SIZE(cpus);
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        CPU_ZERO_S(bytes, set);
        const int r = sched_getaffinity(0, bytes, set);
        const int count = r == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (r == 0)
            return static_cast<unsigned>(std::max(1, count));
        if (errno != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

LZ4BlockPool& LZ4BlockPool::instance()
{
    static LZ4BlockPool pool(threadsForCores(usableCores()));
    return pool;
}

LZ4BlockPool::LZ4BlockPool(size_t threads)
{
    m_threads.reserve(threads);
    for (size_t i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;  // the threads there are do the work; with none, each connection codes its own
        }
    }
}

LZ4BlockPool::~LZ4BlockPool()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_queued.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

bool LZ4BlockPool::runnable(const LZ4BlockJob* job)
{
    return !job->stream || job->stream->m_next == job->stream_seq;
}

LZ4BlockJob* LZ4BlockPool::takeRunnable()
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        LZ4BlockJob* job = *it;
        if (runnable(job)) {
            m_queue.erase(it);
            job->state = LZ4BlockJob::RUNNING;
            return job;
        }
    }
    return nullptr;
}

void LZ4BlockPool::markDone(LZ4BlockJob* job)
{
    if (job->stream)
        ++job->stream->m_next;
    if (m_between_done_steps)
        m_between_done_steps();
    // Last: its owner takes a job it sees done without the lock, and may
    // refill or free it (and its stream) at once.
    job->state = LZ4BlockJob::DONE;
    m_done.notify_all();
}

void LZ4BlockPool::setBetweenDoneSteps(std::function<void()> hook)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_between_done_steps = std::move(hook);
}

void LZ4BlockPool::run()
{
    pthread_setname_np(pthread_self(), "lz4-block");
    std::unique_lock<std::mutex> hold(m_lock);
    bool freed_next = false;
    for (;;) {
        LZ4BlockJob* job = takeRunnable();
        if (!job) {
            if (m_stop && m_queue.empty())
                return;  // stopping, and nothing is left that a connection waits for
            ++m_idle;
            // A stream's block waits in the queue until the one before it is
            // coded; the thread that codes that one takes it next.
            m_queued.wait(hold, [this] {
                return (m_stop && m_queue.empty()) ||
                       std::any_of(m_queue.begin(), m_queue.end(), [](const LZ4BlockJob* j) { return runnable(j); });
            });
            --m_idle;
            freed_next = false;
            continue;
        }
        // The stream's block this thread freed went to no one yet, while
        // this thread takes an older one: an idle thread takes it.
        if (freed_next && m_idle > 0 && std::any_of(m_queue.begin(), m_queue.end(), runnable))
            m_queued.notify_one();
        hold.unlock();
        // Timed for the owner's choice of coder: a block whose CPU time falls
        // well short of its wall time ran on a core shared with other work.
        const uint64_t wall = microseconds(CLOCK_MONOTONIC);
        const uint64_t cpu = microseconds(CLOCK_THREAD_CPUTIME_ID);
        encode(*job);
        job->cpu_us = std::max<uint64_t>(1, microseconds(CLOCK_THREAD_CPUTIME_ID) - cpu);
        job->wall_us = microseconds(CLOCK_MONOTONIC) - wall;
        hold.lock();
        freed_next = job->stream != nullptr;
        markDone(job);
    }
}

bool LZ4BlockPool::hasIdleThread()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_idle > m_queue.size();
}

void LZ4BlockPool::submit(LZ4BlockJob* job)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        job->cpu_us = job->wall_us = 0;
        job->state = LZ4BlockJob::QUEUED;
        m_queue.push_back(job);
        // A stream's block behind one still coding is taken by the thread
        // that codes that one: waking another would find nothing to do.
        wake = runnable(job);
    }
    if (wake)
        m_queued.notify_one();
}

bool LZ4BlockPool::runIfQueued(LZ4BlockJob* job)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (job->state != LZ4BlockJob::QUEUED || !runnable(job))
        return false;
    m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
    job->state = LZ4BlockJob::RUNNING;
    job->hard = false;
    hold.unlock();
    encode(*job);
    hold.lock();
    markDone(job);
    // The stream's next block may be coded now, by a thread waiting for work.
    if (job->stream && m_idle > 0 && std::any_of(m_queue.begin(), m_queue.end(), runnable))
        m_queued.notify_one();
    return true;
}

void LZ4BlockPool::finish(LZ4BlockJob* job)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // No thread took it yet, and none is free to (every one is coding):
    // waiting would only add the hand-over. A thread woken for it takes it
    // as soon as this one could; coding it here instead kept the sending
    // thread from handing out more work, and the threads then ran dry.
    if (job->state == LZ4BlockJob::QUEUED && m_idle == 0) {
        hold.unlock();
        if (runIfQueued(job))
            return;
        hold.lock();
    }
    // A job never queued (coded by its owner) is not waited for.
    m_done.wait(hold, [job] { return job->state != LZ4BlockJob::QUEUED && job->state != LZ4BlockJob::RUNNING; });
}
