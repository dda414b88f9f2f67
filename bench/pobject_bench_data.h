#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "protocol/stream.h"
#include "pstream_memory_channel.h"

// A folder listing as the server answers it: `entries` photos, one in ten a
// folder.
inline PObject benchListing(int entries)
{
    PObject listing;
    listing["is_dir"] = uint64_t(1);
    PObject::array_type& nodes = listing["node_list"].asArray();
    nodes.reserve(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        PObject entry;
        entry["name"] = "holiday-photo-" + std::to_string(i) + ".jpg";
        entry["is_dir"] = uint64_t(i % 10 == 0);
        entry["mtime"] = uint64_t(1700000000 + i);
        entry["size"] = uint64_t(1000003) * uint64_t(i);
        nodes.push_back(std::move(entry));
    }
    return listing;
}

// Each turn decodes value from its encoded bytes with PStream; returns the
// size of the encoded value.
inline size_t benchDecode(benchmark::State& state, const PObject& value)
{
    MemoryChannel encoded;
    PStream stream;
    if (stream.Send(encoded, value) != PStream::ERR_OK) {
        state.SkipWithError("encode failed");
        return 0;
    }
    for (auto _ : state) {
        MemoryChannel channel;
        channel.input = encoded.output;
        PObject decoded;
        if (stream.Recv(channel, decoded) != PStream::ERR_OK)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    return encoded.output.size();
}
