// Encoding and decoding a folder listing of 100,000 entries with the
// blocking codec, over an in-memory channel so only the codec is measured.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/stream.h"
#include "pobject_bench_data.h"
#include "pstream_memory_channel.h"

namespace {

const int kEntries = 100000;

const PObject& Listing() {
    static const PObject listing = benchListing(kEntries);
    return listing;
}

void BM_PStreamEncodeListing(benchmark::State& state) {
    const PObject& listing = Listing();
    PStream stream;
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryChannel channel;
        if (stream.Send(channel, listing) != PStream::ERR_OK)
            state.SkipWithError("send failed");
        bytes = channel.output.size();
        benchmark::DoNotOptimize(channel.output.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["entries/s"] =
        benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PStreamEncodeListing)->Unit(benchmark::kMillisecond);

void BM_PStreamDecodeListing(benchmark::State& state) {
    const size_t bytes = benchDecode(state, Listing());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["entries/s"] =
        benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PStreamDecodeListing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
