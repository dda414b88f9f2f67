#pragma once
// Modes measured against plain in interleaved rounds: each round runs every
// mode once over the same corpus, in the order the round gives, and each
// mode's ratio to plain is taken within its round. On a shared virtual
// machine the speed of a core moves by tens of percent over minutes, so a
// ratio of two runs minutes apart says little; two runs seconds apart,
// their order swapped every round, keep what the machine does to both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The order of round (0-based) over count modes: even rounds in the given
// order, odd rounds reversed (plain, lz4, lz4, plain, ...), so that a mode
// as often follows the other as it leads it.
std::vector<size_t> roundOrder(size_t count, int round);

// The spread of a few measurements: median and quartiles (linear between
// the sorted values, as most statistics tools take them), least and most.
struct Spread {
    size_t count = 0;
    double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
};
Spread spreadOf(std::vector<double> values);

// "0.97 (interquartile 0.95-0.99, 0.93-1.01 in 6 rounds)".
std::string describeSpread(const Spread& spread);

// The SHA-256 of each quarter of a file, the quarters digested at once on
// four threads ("hex hex hex hex"; empty when the file cannot be read):
// every byte of a copy is still checked, in a quarter of the time a single
// digest of 512 MiB takes (0.4 s here, longer than the transfer), so that
// the runs of a round follow each other closely.
std::string quarterDigests(const std::string& path);
