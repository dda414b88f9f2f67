// LZ4 stream round-trip over 256 MiB, in the 64 KiB blocks the socket
// buffers hand in. Reports bytes per second of uncompressed data; the
// decoding cases also the decoding thread's own CPU per MiB of output
// (ms_per_MiB), which a busy machine blurs less than the rate.
#include "lz4-compressor.h"
#include "lz4-decompressor.h"

#include <fcntl.h>
#include <lz4.h>
#include <lz4frame.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "file_block_writer.h"

namespace {

const size_t kBlock = 65536;
const size_t kTotal = 256u * 1024 * 1024;

// One block pattern repeated with some random bytes, so compression has
// real work but is not trivial.
const std::string& sourceBlock(bool compressible)
{
    static std::string blocks[2];
    std::string& b = blocks[compressible ? 1 : 0];
    if (b.empty()) {
        std::mt19937 rng(1234);
        b.resize(kBlock);
        for (size_t i = 0; i < kBlock; ++i)
            b[i] = compressible ? static_cast<char>("abcdefgh "[rng() % 9]) : static_cast<char>(rng());
    }
    return b;
}

void roundTrip(benchmark::State& state)
{
    const std::string& block = sourceBlock(state.range(0) != 0);
    for (auto _ : state) {
        LZ4Compressor comp;
        LZ4Decompressor decomp;
        if (comp.Initialize(kBlock) != 0 || decomp.Initialize(kBlock) != 0) {
            state.SkipWithError("initialize failed");
            return;
        }
        size_t sent = 0, received = 0, wire = 0;
        bool fed = false;
        while (received < kTotal) {
            void* out = nullptr;
            size_t len = 0;
            if (comp.Process(&out, &len) != 0) {
                state.SkipWithError("compress failed");
                return;
            }
            if (!out) {
                if (sent == kTotal || fed)
                    break;
                comp.Update(block.data(), kBlock);
                sent += kBlock;
                fed = true;
                continue;
            }
            fed = false;
            wire += len;
            decomp.Update(out, len);
            for (;;) {
                void* plain = nullptr;
                size_t plain_len = 0;
                if (decomp.Process(kBlock, &plain, &plain_len) != 0) {
                    state.SkipWithError("decompress failed");
                    return;
                }
                if (!plain)
                    break;
                received += plain_len;
                benchmark::DoNotOptimize(plain);
            }
        }
        state.counters["ratio"] = static_cast<double>(wire) / static_cast<double>(kTotal);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

// The sending socket buffer's order with blocks in flight on the block
// threads: compression alone, bytes per second of uncompressed input.
void threadedCompress(benchmark::State& state)
{
    const std::string& block = sourceBlock(state.range(0) != 0);
    for (auto _ : state) {
        LZ4Compressor comp;
        if (comp.Initialize(kBlock) != 0) {
            state.SkipWithError("initialize failed");
            return;
        }
        size_t sent = 0, wire = 0;
        for (;;) {
            long taken = sent < kTotal ? comp.Submit(block.data(), kBlock) : 0;
            if (taken < 0) {
                state.SkipWithError("submit failed");
                return;
            }
            sent += static_cast<size_t>(taken);
            void* out = nullptr;
            size_t len = 0;
            if (comp.Collect(&out, &len, taken == 0) != 0) {
                state.SkipWithError("collect failed");
                return;
            }
            if (!out && taken == 0)
                break;
            wire += len;
        }
        state.counters["ratio"] = static_cast<double>(wire) / static_cast<double>(kTotal);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

// Text of words and numbers, about 2:1 to LZ4 like the transfer bench's
// prose and logs, coded once into a frame as a sender codes it.
const std::string& textFrame()
{
    static std::string frame;
    if (!frame.empty())
        return frame;
    static const char* const kWords[] = {"the", "file", "server", "client", "block", "of", "and", "request",
                                         "time", "error", "to", "in", "transfer", "data", "is", "a"};
    std::mt19937 rng(99);
    std::string text;
    text.reserve(kTotal + 64);
    while (text.size() < kTotal) {
        text += kWords[rng() % 16];
        text += rng() % 7 == 0 ? std::to_string(rng() % 100000) + "\n" : std::string(" ");
    }
    text.resize(kTotal);
    LZ4Compressor comp;
    if (comp.Initialize(kBlock) != 0)
        return frame;
    size_t sent = 0;
    for (;;) {
        void* out = nullptr;
        size_t len = 0;
        if (comp.Process(&out, &len) != 0)
            break;
        if (out) {
            frame.append(static_cast<const char*>(out), len);
            continue;
        }
        if (sent == kTotal)
            break;
        comp.Update(text.data() + sent, kBlock);
        sent += kBlock;
    }
    return frame;
}

void reportPerMiB(benchmark::State& state, double cpu_seconds)
{
    state.counters["ms_per_MiB"] = 1e3 * cpu_seconds /
                                   (static_cast<double>(state.iterations()) * static_cast<double>(kTotal >> 20));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}

double threadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The library alone: each block of the frame decoded into one buffer that
// stays in cache. The floor for any way of receiving.
void libraryDecode(benchmark::State& state)
{
    const std::string& frame = textFrame();
    std::vector<char> out(kBlock);
    double cpu = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        const size_t header = LZ4F_headerSize(frame.data(), frame.size());
        if (LZ4F_isError(header)) {
            state.SkipWithError("no frame header");
            return;
        }
        size_t at = header;  // independent 64 KiB blocks follow, no checksums
        while (at + 4 <= frame.size()) {
            uint32_t field;
            std::memcpy(&field, frame.data() + at, 4);
            at += 4;
            if (field == 0)
                break;
            const size_t len = field & 0x7fffffffu;
            if (field & 0x80000000u) {
                std::memcpy(out.data(), frame.data() + at, len);
            } else if (LZ4_decompress_safe(frame.data() + at, out.data(), static_cast<int>(len), kBlock) < 0) {
                state.SkipWithError("damaged block");
                return;
            }
            at += len;
        }
        benchmark::DoNotOptimize(out.data());
        cpu += threadCpuSeconds() - start;
    }
    reportPerMiB(state, cpu);
}

// The receiving connection's way: the socket's reads of 64 KiB handed to
// the decoder, whose output fills 64 KiB windows. Arg 0: one window reused
// (the decoder and its destination alone); arg 1: each full window goes to
// the file writer, which writes it into a file in /dev/shm on its own
// thread and hands back a free one, as a received file does.
void engineDecode(benchmark::State& state)
{
    const std::string& frame = textFrame();
    const bool writer_thread = state.range(0) != 0;
    const std::string path = "/dev/shm/qm_lz4_bench_" + std::to_string(::getpid());
    double cpu = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        std::unique_ptr<FileBlockWriter> writer;
        if (writer_thread) {
            writer.reset(new FileBlockWriter(fd, kBlock, 16, 0, std::chrono::seconds(30)));
            if (fd < 0 || writer->start() != 0) {
                state.SkipWithError("writer did not start");
                return;
            }
        }
        LZ4Decompressor decomp;
        if (decomp.Initialize(kBlock) != 0) {
            state.SkipWithError("initialize failed");
            return;
        }
        char* window = static_cast<char*>(std::malloc(kBlock));
        size_t filled = 0;
        uint64_t offset = 0;
        const double start = threadCpuSeconds();
        for (size_t at = 0; at < frame.size() && window;) {
            const size_t n = std::min(kBlock, frame.size() - at);
            decomp.Update(frame.data() + at, n);
            at += n;
            while (!decomp.IsBufferEmpty() && window) {
                size_t produced = 0;
                if (decomp.ProcessInto(window + filled, kBlock - filled, &produced, writer_thread) != 0) {
                    state.SkipWithError("decompress failed");
                    break;
                }
                filled += produced;
                if (filled < kBlock)
                    continue;
                if (writer)
                    window = writer->submit(window, filled, offset);
                offset += filled;
                filled = 0;
            }
        }
        if (writer && window && writer->drain() != 0)
            state.SkipWithError("write failed");
        cpu += threadCpuSeconds() - start;
        std::free(window);
        writer.reset();
        ::close(fd);
        ::unlink(path.c_str());
        if (offset + filled != kTotal)
            state.SkipWithError("lost bytes");
    }
    reportPerMiB(state, cpu);
}

}  // namespace

BENCHMARK(libraryDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(engineDecode)->Arg(0)->Arg(1)->ArgName("writer")->Unit(benchmark::kMillisecond);
BENCHMARK(threadedCompress)->Arg(1)->Arg(0)->ArgName("compressible")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(roundTrip)->Arg(1)->Arg(0)->ArgName("compressible")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
