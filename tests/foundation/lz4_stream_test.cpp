#include "lz4-compressor.h"
#include "lz4-decompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "log.h"
#include "support/lz4_frames.h"
#include "support/temp_dir.h"

namespace {

const size_t kBlock = 65536;
const size_t kHeaderSize = 7;

// Text-like bytes with repeats, so blocks compress, plus random runs so some
// blocks barely do.
std::string makeData(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string out;
    out.reserve(n);
    static const char* words[] = {"alpha ", "beta ", "gamma\n", "delta-", "0123456789"};
    while (out.size() < n) {
        if (rng() % 8 == 0) {
            size_t run = rng() % 3000;
            for (size_t i = 0; i < run && out.size() < n; ++i)
                out.push_back(static_cast<char>(rng()));
        } else {
            out += words[rng() % 5];
        }
    }
    out.resize(n);
    return out;
}

std::string bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// Feeds input to a compressor in blocks whose sizes come from `sizes`
// (cycled), following the sender's calling order.
std::string compressAll(LZ4Compressor& c, const std::string& input, const std::vector<size_t>& sizes)
{
    std::string wire;
    size_t pos = 0, turn = 0;
    for (;;) {
        void* out = nullptr;
        size_t len = 0;
        EXPECT_EQ(0, c.Process(&out, &len));
        if (out) {
            wire.append(static_cast<char*>(out), len);
            continue;
        }
        if (pos == input.size())
            break;
        size_t n = std::min(sizes[turn++ % sizes.size()], input.size() - pos);
        c.Update(input.data() + pos, n);
        pos += n;
    }
    return wire;
}

// Follows the receiver's calling order: drain output in portions of at most
// max_out, and only then hand in the next received chunk.
std::string decompressAll(LZ4Decompressor& d, const std::string& wire, const std::vector<size_t>& chunks,
                          size_t max_out)
{
    std::string plain;
    size_t pos = 0, turn = 0;
    for (;;) {
        void* out = nullptr;
        size_t len = 0;
        if (d.Process(max_out, &out, &len) != 0) {
            ADD_FAILURE() << "Process failed at wire offset " << pos;
            break;
        }
        EXPECT_LE(len, max_out);
        if (out) {
            plain.append(static_cast<char*>(out), len);
            continue;
        }
        EXPECT_TRUE(d.IsBufferEmpty());
        if (pos == wire.size())
            break;
        size_t n = std::min(chunks[turn++ % chunks.size()], wire.size() - pos);
        d.Update(wire.data() + pos, n);
        pos += n;
    }
    return plain;
}

// Follows the receiving socket buffer's order with ProcessInto: each call
// gets the next room of `rooms` (cycled), and only once the decompressor is
// empty is the next chunk of the wire handed in. Fails on a byte written
// beyond a room. leaves_thread: rooms handed to another thread, starting
// off a 16-byte boundary.
std::string decompressInto(LZ4Decompressor& d, const std::string& wire, const std::vector<size_t>& chunks,
                           const std::vector<size_t>& rooms, bool leaves_thread = false)
{
    const size_t shift = leaves_thread ? 3 : 0;
    const char kGuard = '\x5a';
    const size_t kGuardLen = 64;
    const std::string guard(kGuardLen, kGuard);
    std::string space(shift + *std::max_element(rooms.begin(), rooms.end()) + kGuardLen, '\0');
    std::string plain;
    size_t pos = 0, turn = 0, next_room = 0;
    for (;;) {
        const size_t room = rooms[next_room++ % rooms.size()];
        space.replace(shift + room, kGuardLen, guard);
        size_t produced = 0;
        if (d.ProcessInto(&space[shift], room, &produced, leaves_thread) != 0) {
            ADD_FAILURE() << "ProcessInto failed at wire offset " << pos;
            break;
        }
        if (produced > room || space.compare(shift + room, kGuardLen, guard) != 0) {
            ADD_FAILURE() << "written beyond a room of " << room << " at wire offset " << pos;
            break;
        }
        plain.append(space.data() + shift, produced);
        if (!d.IsBufferEmpty())
            continue;
        if (pos == wire.size())
            break;
        const size_t n = std::min(chunks[turn++ % chunks.size()], wire.size() - pos);
        d.Update(wire.data() + pos, n);
        pos += n;
    }
    return plain;
}

// Follows the sending socket buffer's order with blocks in flight: each
// block of at most `block` bytes is handed in from a scratch buffer that is
// overwritten at once (the compressor must not keep the pointer); output is
// taken without waiting while blocks go in, waited for when none fit, and
// drained at the end.
std::string compressThreaded(LZ4Compressor& c, const std::string& input, size_t block, bool backlogged = false)
{
    std::string wire;
    std::vector<char> scratch(block);
    auto collect = [&](bool wait) {
        void* out = nullptr;
        size_t len = 0;
        EXPECT_EQ(0, c.Collect(&out, &len, wait));
        if (out)
            wire.append(static_cast<char*>(out), len);
        return out != nullptr;
    };
    for (size_t pos = 0; pos < input.size();) {
        const size_t n = std::min(block, input.size() - pos);
        std::memcpy(scratch.data(), input.data() + pos, n);
        if (backlogged)
            c.LinkBacklogged(4 << 20);
        const long taken = c.Submit(scratch.data(), n);
        std::fill(scratch.begin(), scratch.end(), '#');
        if (taken < 0) {
            ADD_FAILURE() << "Submit failed at " << pos;
            break;
        }
        pos += static_cast<size_t>(taken);
        if (!collect(taken == 0) && taken == 0) {
            ADD_FAILURE() << "no room and nothing to collect at " << pos;
            break;
        }
    }
    while (collect(true)) {
    }
    EXPECT_FALSE(c.HasBlocksInFlight());
    return wire;
}

// The whole wire through the library's own frame decoder with its defaults
// (every checksum the frame announces verified): its frames (a slow link's
// sender ends its first frame and goes on with a linked one) must be complete.
std::string libraryDecode(const std::string& wire, size_t expected_size)
{
    const qm_test::LibraryDecoding d = qm_test::decodeFramesWithLibrary(wire);
    EXPECT_EQ("", d.error);
    EXPECT_TRUE(d.ended) << "the frame is not complete";
    EXPECT_EQ(wire.size(), d.taken);
    EXPECT_EQ(expected_size, d.plain.size());
    return d.plain;
}

std::string randomBytes(size_t n, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::string out(n, '\0');
    for (char& ch : out)
        ch = static_cast<char>(rng());
    return out;
}

// One block of words that compresses well, different for each n.
std::string wordsBlock(size_t n)
{
    std::string block;
    while (block.size() < kBlock)
        block += "block " + std::to_string(n) + " alpha beta gamma " + std::to_string(block.size()) + "\n";
    block.resize(kBlock);
    return block;
}

// A frame as the compressor hands it out: its bytes, and how many pieces
// came after the header (a lent block may be released only once handed out).
struct CollectedFrame {
    explicit CollectedFrame(LZ4Compressor& compressor) : c(compressor) {}
    // Takes the next piece; false when none was ready.
    bool collect(bool wait)
    {
        void* out = nullptr;
        size_t len = 0;
        EXPECT_EQ(0, c.Collect(&out, &len, wait));
        if (!out)
            return false;
        wire.append(static_cast<char*>(out), len);
        if (wire.size() > len)  // not the header
            ++blocks;
        return true;
    }
    LZ4Compressor& c;
    std::string wire;
    size_t blocks = 0;
};

// Whether the bytes decoded are the ones expected; else where they first
// differ, in bytes and in 64 KiB blocks, and how long each is.
testing::AssertionResult sameBytes(const std::string& got, const std::string& want)
{
    if (got == want)
        return testing::AssertionSuccess();
    const auto differ = std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()), want.begin());
    const size_t at = static_cast<size_t>(differ.first - got.begin());
    return testing::AssertionFailure() << "first difference at byte " << at << " (block " << at / kBlock
                                       << ", byte " << at % kBlock << " in it) of " << got.size() << " decoded, "
                                       << want.size() << " expected";
}

std::string endFrame(LZ4Compressor& c)
{
    void* out = nullptr;
    size_t len = 0;
    EXPECT_EQ(0, c.End(&out, &len));
    return bytes(out, len);
}

}  // namespace

TEST(LZ4Stream, HeaderComesFirstThenTheBlock)
{
    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    const std::string block = "hello hello hello hello";
    c.Update(block.data(), block.size());

    void* out = nullptr;
    size_t len = 0;
    ASSERT_EQ(0, c.Process(&out, &len));
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(kHeaderSize, len);
    // Magic number; independent blocks, no checksums, no content size;
    // 64 KB blocks; the header's checksum. Peers rely on these bytes.
    const unsigned char kHeader[kHeaderSize] = {0x04, 0x22, 0x4d, 0x18, 0x60, 0x40, 0x82};
    EXPECT_EQ(bytes(kHeader, kHeaderSize), bytes(out, len));
    std::string wire = bytes(out, len);

    ASSERT_EQ(0, c.Process(&out, &len));
    ASSERT_NE(nullptr, out);
    EXPECT_GT(len, 0u);
    wire += bytes(out, len);

    ASSERT_EQ(0, c.Process(&out, &len));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, len);

    // An empty block is no block.
    c.Update(block.data(), 0);
    ASSERT_EQ(0, c.Process(&out, &len));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, len);

    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    EXPECT_EQ(block, decompressAll(d, wire, {wire.size()}, kBlock));
}

TEST(LZ4Stream, DecompressorHandsOutNothingOrAnEmptyPortion)
{
    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    void* out = reinterpret_cast<void*>(1);
    size_t len = 99;
    ASSERT_EQ(0, d.Process(kBlock, &out, &len));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, len);

    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    ASSERT_EQ(0, c.Process(&out, &len));
    std::string header = bytes(out, len);
    d.Update(header.data(), header.size());
    ASSERT_EQ(0, d.Process(kBlock, &out, &len));
    EXPECT_NE(nullptr, out);
    EXPECT_EQ(0u, len);
    EXPECT_TRUE(d.IsBufferEmpty());
}

TEST(LZ4Stream, PendingOutputIsHandedOutInPortionsBeforeMoreInput)
{
    const std::string input = makeData(3 * kBlock, 7);
    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    const std::string wire = compressAll(c, input, {kBlock});

    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    d.Update(wire.data(), wire.size());
    void* out = nullptr;
    size_t len = 0;
    std::string plain;
    ASSERT_EQ(0, d.Process(1000, &out, &len));  // header and the first block
    ASSERT_EQ(1000u, len);
    plain += bytes(out, len);
    EXPECT_FALSE(d.IsBufferEmpty());
    ASSERT_EQ(0, d.Process(1000, &out, &len));  // continues at the offset
    ASSERT_EQ(1000u, len);
    plain += bytes(out, len);
    plain += decompressAll(d, std::string(), {1}, 777);
    EXPECT_TRUE(d.IsBufferEmpty());
    EXPECT_EQ(input, plain);
}

// Many blocks of odd sizes, received in odd chunks and drained in odd
// portions; every block must decode once its bytes have arrived even though
// the frame is never ended.
TEST(LZ4Stream, RoundTripAcrossManyBlockBoundaries)
{
    struct Case {
        const char* name;
        std::vector<size_t> blocks;
        std::vector<size_t> chunks;
        size_t max_out;
    };
    const std::vector<Case> cases = {
        {"full blocks, whole chunks", {kBlock}, {1 << 20}, kBlock},
        {"odd blocks, byte chunks", {1, 4097, 65535, 333}, {1, 2, 3, 5, 7}, 1},
        {"odd blocks, mixed", {65536, 12345, 1, 65535}, {1000, 65536, 7, 70000}, 4095},
        {"small blocks, big chunks", {17, 100, 3}, {65537, 131072}, 65536},
    };
    const std::string input = makeData(2 * 1024 * 1024 + 123, 42);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string& data = tc.max_out == 1 ? input.substr(0, 300000) : input;  // keep byte steps quick
        LZ4Compressor c;
        ASSERT_EQ(0, c.Initialize(kBlock));
        const std::string wire = compressAll(c, data, tc.blocks);
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, wire, tc.chunks, tc.max_out) == data);
    }
}

TEST(LZ4Stream, InteroperatesWithTheLibraryFrameFormat)
{
    const std::string input = makeData(5 * kBlock + 99, 3);

    // Our stream, read by the library's own decoder.
    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    const std::string wire = compressAll(c, input, {kBlock, 1234});
    const qm_test::LibraryDecoding decoded = qm_test::decodeWithLibrary(wire, input.size());
    ASSERT_EQ("", decoded.error);
    EXPECT_EQ(wire.size(), decoded.taken);
    EXPECT_EQ(input.size(), decoded.plain.size());
    EXPECT_TRUE(decoded.plain == input);

    // A complete frame made by the library (ended, with content checksum),
    // read by ours.
    LZ4F_preferences_t prefs;
    std::memset(&prefs, 0, sizeof(prefs));
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    std::string frame(LZ4F_compressFrameBound(input.size(), &prefs), '\0');
    size_t frame_len = LZ4F_compressFrame(&frame[0], frame.size(), input.data(), input.size(), &prefs);
    ASSERT_FALSE(LZ4F_isError(frame_len));
    frame.resize(frame_len);
    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    EXPECT_TRUE(decompressAll(d, frame, {4099}, kBlock) == input);
}

// Random bytes go out as stored blocks (4 bytes of block size each, no
// compression tried for most of them), compressible bytes after them are
// compressed again, and a decoder with the library's defaults (every
// checksum verified) reads the whole frame, stored and compressed blocks and
// the end mark alike: a peer needs nothing of the frame's flags beyond what
// any LZ4 frame decoder reads.
TEST(LZ4Stream, IncompressibleBlocksGoAsTheyAreAndCompressionResumesAfter)
{
    std::mt19937_64 rng(5);
    std::string random(40 * kBlock, '\0');
    for (char& ch : random)
        ch = static_cast<char>(rng());
    const std::string text = makeData(40 * kBlock, 11);
    // Text whose every 64 KiB compresses well (no random runs), longer than
    // the longest run of blocks sent as they are without trying.
    std::string words;
    while (words.size() < 100 * kBlock)
        words += "alpha beta gamma delta epsilon ";
    words.resize(100 * kBlock);

    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    const std::string random_wire = compressAll(c, random, {kBlock});
    // Header plus a 4-byte size per block: nothing grew, nothing shrank.
    EXPECT_EQ(kHeaderSize + 40 * (kBlock + 4), random_wire.size());
    const std::string words_wire =
        compressAll(c, words.substr(0, 70 * kBlock), {kBlock}) + compressAll(c, words.substr(70 * kBlock), {kBlock});
    // The last 30 blocks come after the longest run of stored ones.
    EXPECT_LT(words_wire.size(), 70 * (kBlock + 4) + 30 * kBlock / 10)
        << "compression did not resume after the random bytes";
    const std::string text_wire = compressAll(c, text, {kBlock, 1234});
    void* out = nullptr;
    size_t len = 0;
    ASSERT_EQ(0, c.End(&out, &len));
    const std::string wire = random_wire + words_wire + text_wire + bytes(out, len);

    const std::string input = random + words + text;
    EXPECT_TRUE(libraryDecode(wire, input.size()) == input);

    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    EXPECT_TRUE(decompressAll(d, wire, {70000, 3}, kBlock) == input);
}

// Each failure returns -1 and leaves its line under "default_component".
TEST(LZ4Stream, FailuresReturnMinusOne)
{
    const qm_test::TempDir tmp("lz4_test");
    const std::string& dir = tmp.path();
    std::ofstream(dir + "/levels") << "default_component=3\n";
    ASSERT_EQ(0, Logger::Initialize(Logger::FILE_LOGGER, dir + "/ui.log", dir + "/levels", 1));

    // A corrupted block (of bytes that compress: a stored block has no
    // coding that could refuse damage).
    std::string input;
    while (input.size() < kBlock)
        input += "alpha beta gamma delta " + std::to_string(input.size()) + "\n";
    input.resize(kBlock);
    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    std::string wire = compressAll(c, input, {kBlock});
    for (size_t i = kHeaderSize + 4; i < wire.size(); i += 7)
        wire[i] = static_cast<char>(wire[i] ^ 0x5A);
    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    d.Update(wire.data(), wire.size());
    void* out = nullptr;
    size_t len = 0;
    EXPECT_EQ(-1, d.Process(kBlock, &out, &len));

    // Not a frame at all.
    LZ4Decompressor d2;
    ASSERT_EQ(0, d2.Initialize(kBlock));
    const std::string junk = "this is not an lz4 frame";
    d2.Update(junk.data(), junk.size());
    EXPECT_EQ(-1, d2.Process(kBlock, &out, &len));

    // A block larger than the compressor was prepared for.
    LZ4Compressor small;
    ASSERT_EQ(0, small.Initialize(16));
    ASSERT_EQ(0, small.Process(&out, &len));  // header
    small.Update(input.data(), input.size());
    EXPECT_EQ(-1, small.Process(&out, &len));

    Logger::Destroy();
    std::ifstream in(dir + "/ui.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(3u, lines.size());
    const char* expected[] = {"LZ4F_decompress failed [", "LZ4F_decompress failed [", "LZ4F_compressUpdate failed -"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(std::string::npos, lines[i].find("[ERROR] lz4-stream(")) << lines[i];
        EXPECT_NE(std::string::npos, lines[i].find(expected[i])) << lines[i];
    }
    EXPECT_NE(std::string::npos, lines[1].find("] [ERROR_frameType_unknown]")) << lines[1];
}

// Blocks coded on the block threads and handed out in order make one frame
// that the library's decoder reads back byte for byte, with the header the
// single-threaded path writes.
TEST(LZ4Stream, ThreadedFrameDecodesWithTheLibrary)
{
    struct Case {
        const char* name;
        std::string input;
        size_t block;
        size_t max_wire = 0;  // 0: any size
    };
    const std::string text = makeData(4 * 1024 * 1024 + 17, 21);
    // Random bytes, then text that compresses well: compression resumes
    // after the longest run of blocks sent as they are (64).
    std::string words;
    while (words.size() < 100 * kBlock)
        words += "alpha beta gamma delta epsilon ";
    words.resize(100 * kBlock);
    const std::string random_then_words = randomBytes(40 * kBlock, 9) + words;
    std::string mixed;
    for (int i = 0; i < 12; ++i)
        mixed += i % 3 == 0 ? randomBytes(kBlock + 1000 * i, i) : makeData(2 * kBlock - 3 * i, i);
    const std::vector<Case> cases = {
        {"empty", "", kBlock},
        {"one byte", "x", kBlock},
        {"random", randomBytes(3 * 1024 * 1024, 8), kBlock},
        {"compressible", text, kBlock},
        {"mixed", mixed, kBlock},
        {"one block less a byte", text.substr(0, kBlock - 1), kBlock},
        {"one block", text.substr(0, kBlock), kBlock},
        {"one block and a byte", text.substr(0, kBlock + 1), kBlock},
        {"just under the threaded size", text.substr(0, 16383 * 5), 16383},
        {"at the threaded size", text.substr(0, 16384 * 7 + 1), 16384},
        {"blocks of 64 KiB and a byte, split", text.substr(0, 10 * (kBlock + 1)), kBlock + 1},
        {"random then words", random_then_words, kBlock, (40 + 64 + 36 / 4) * kBlock},
    };
    LZ4Compressor single;
    ASSERT_EQ(0, single.Initialize(kBlock));
    void* out = nullptr;
    size_t len = 0;
    ASSERT_EQ(0, single.Process(&out, &len));
    const std::string header = bytes(out, len);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        LZ4Compressor c;
        ASSERT_EQ(0, c.Initialize(kBlock));
        EXPECT_GE(c.BlocksInFlight(), 2u);
        std::string wire = compressThreaded(c, tc.input, tc.block);
        wire += endFrame(c);
        EXPECT_EQ(header, wire.substr(0, kHeaderSize));
        if (tc.max_wire > 0) {
            EXPECT_LT(wire.size(), tc.max_wire);
        }
        EXPECT_TRUE(libraryDecode(wire, tc.input.size()) == tc.input);
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, wire, {70001}, kBlock) == tc.input);
    }
}

// A server's log: the fast coder takes the first match it finds, the hard
// one a longer (a quarter fewer bytes on such lines).
std::string serverLog(size_t size)
{
    std::mt19937 rng(66);
    std::vector<std::string> paths;
    for (int i = 0; i < 60; ++i)
        paths.push_back("/api/v" + std::to_string(rng() % 3) + "/item/" + std::to_string(rng() % 500));
    std::string text;
    for (unsigned second = 0; text.size() < size; second += rng() % 3) {
        char line[160];
        std::snprintf(line, sizeof(line), "2026-12-13 %02u:%02u:%02u server[%u]: GET %s status %u bytes %u\n",
                      second / 3600 % 24, second / 60 % 60, second % 60, static_cast<unsigned>(1000 + rng() % 8),
                      paths[rng() % paths.size()].c_str(), rng() % 5 < 3 ? 200u : 404u, static_cast<unsigned>(rng() % 100000));
        text += line;
    }
    text.resize(size);
    return text;
}

// A choice of hard blocks that has seen a 1 Gbit/s line drain (on a clock
// that then stands still) and may spend any CPU on them, whatever else the
// machine running the tests does.
LZ4HardBlockPolicy slowLinePolicy(uint64_t& now, size_t bytes_per_ms = 125000)
{
    LZ4HardBlockPolicy::Limits limits;
    limits.cpu_share = 1e6;
    limits.busy_core_share = 0;
    LZ4HardBlockPolicy policy([&now] { return now; }, limits);
    for (int ms = 0; ms <= 30; ++ms) {
        now += 1000;
        policy.sent(bytes_per_ms);
    }
    return policy;
}

// Many connections at once share the block threads: each frame keeps its
// blocks in order, also a slow line's linked frame, whose blocks go through
// one stream in frame order; and a compressor dropped with blocks in flight
// waits for them rather than leaving a thread writing into freed slots.
TEST(LZ4Stream, OrderIsKeptWhenManyStreamsShareTheThreads)
{
    const size_t kStreams = 8;
    std::vector<std::string> inputs(kStreams), wires(kStreams);
    std::vector<size_t> referring(kStreams, 0);
    // Every other connection is over a 1 Gbit/s line, its socket backlogged,
    // and sends a log that compresses.
    const auto linked = [](size_t i) { return i % 4 >= 2; };
    const std::string log = serverLog(48 * kBlock);
    for (size_t i = 0; i < kStreams; ++i) {
        // Every block differs from its neighbours, so a swap shows.
        for (size_t b = 0; b < 48; ++b) {
            std::string block = "stream " + std::to_string(i) + " block " + std::to_string(b) + " " +
                                (linked(i) ? log.substr(b * kBlock, kBlock)
                                           : makeData(kBlock, static_cast<uint32_t>(100 * i + b)));
            block.resize(kBlock);
            inputs[i] += block;
        }
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kStreams; ++i)
        threads.emplace_back([&, i] {
            uint64_t now = 0;
            LZ4Compressor c;
            if (linked(i))
                c.UseHardBlockPolicy(slowLinePolicy(now));
            if (c.Initialize(kBlock) != 0)
                return;
            wires[i] = compressThreaded(c, inputs[i], i % 2 ? kBlock : 40000, linked(i));
            wires[i] += endFrame(c);
            for (const std::string& frame : qm_test::splitFrames(wires[i]))
                referring[i] += qm_test::frameLinked(frame) ? qm_test::blocksReferringBack(frame) : 0;
            LZ4Compressor dropped;
            if (linked(i))
                dropped.UseHardBlockPolicy(slowLinePolicy(now));
            if (dropped.Initialize(kBlock) != 0)
                return;
            for (size_t at = 0; at + kBlock <= inputs[i].size(); at += kBlock) {
                if (linked(i))
                    dropped.LinkBacklogged(4 << 20);
                if (dropped.Submit(inputs[i].data() + at, kBlock) <= 0)
                    break;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < kStreams; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(libraryDecode(wires[i], inputs[i].size()) == inputs[i]);
        if (linked(i))
            EXPECT_GT(referring[i], 8u);
        else
            EXPECT_EQ(0u, referring[i]);
    }
}

// Blocks the caller lends are coded where they are: each is released once,
// only after its block is handed out (the caller then writes over it, as a
// ring reuses its memory, so a block released early would decode wrong);
// a block taken in part, or whose lender declines, is copied; a compressor
// dropped with lent blocks in flight releases them once they are coded.
TEST(LZ4Stream, LentBlocksStayUntilHandedOutAndAreReleasedOnce)
{
    struct Case {
        const char* name;
        size_t length;  // handed in per Submit; the compressor takes at most kBlock
        bool lender_declines;
        bool lends;  // whether the blocks are lent
    };
    const Case cases[] = {
        {"whole blocks", kBlock, false, true},
        {"blocks larger than one frame block", kBlock + 100, false, false},
        {"lender declines", kBlock, true, false},
    };
    const size_t kBlocks = 24;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        std::vector<std::string> ring(kBlocks);
        std::string input;
        for (size_t b = 0; b < kBlocks; ++b) {
            ring[b] = wordsBlock(b);
            ring[b].resize(tc.length, '.');
            input += ring[b].substr(0, std::min(tc.length, kBlock));
        }
        std::vector<int> lent(kBlocks, 0), released(kBlocks, 0);
        LZ4Compressor c;
        ASSERT_EQ(0, c.Initialize(kBlock));
        CollectedFrame out(c);
        for (size_t b = 0; b < kBlocks;) {
            const long taken = c.Submit(ring[b].data(), ring[b].size(), [&, b] {
                ++lent[b];
                if (tc.lender_declines)
                    return std::function<void()>();
                return std::function<void()>([&, b] {
                    // At the latest while the Collect that hands it out runs.
                    EXPECT_LE(b, out.blocks) << "block " << b << " released before it was handed out";
                    ++released[b];
                    std::fill(ring[b].begin(), ring[b].end(), '#');
                });
            });
            ASSERT_GE(taken, 0);
            if (taken > 0) {
                if (!lent[b] || tc.lender_declines)
                    std::fill(ring[b].begin(), ring[b].end(), '#');  // copied: the caller may reuse it
                ++b;
            }
            out.collect(taken == 0);
        }
        while (out.collect(true)) {
        }
        out.wire += endFrame(c);
        EXPECT_TRUE(libraryDecode(out.wire, input.size()) == input);
        for (size_t b = 0; b < kBlocks; ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(tc.lends || tc.lender_declines ? 1 : 0, lent[b]);
            EXPECT_EQ(tc.lends ? 1 : 0, released[b]);
        }
    }

    std::vector<std::string> ring(8, wordsBlock(99));
    int taken = 0;
    int released = 0;
    {
        LZ4Compressor dropped;
        ASSERT_EQ(0, dropped.Initialize(kBlock));
        for (size_t b = 0; b < ring.size(); ++b) {
            const long n = dropped.Submit(ring[b].data(), kBlock, [&, b] {
                return std::function<void()>([&, b] {
                    ++released;
                    std::fill(ring[b].begin(), ring[b].end(), '#');
                });
            });
            taken += n > 0 ? 1 : 0;
        }
        EXPECT_EQ(0, released);
    }
    EXPECT_GT(taken, 0);
    EXPECT_EQ(taken, released);
}

// A frame whose block claims more than the header's 64 KB is refused, and
// so is a block handed to a compressor that has ended its frame.
TEST(LZ4Stream, OversizeBlocksAndLateInputAreRefused)
{
    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    const std::string header = compressThreaded(c, "", kBlock);
    ASSERT_EQ(kHeaderSize, header.size());
    for (uint32_t size : {static_cast<uint32_t>(kBlock + 1), 0x80000000u | static_cast<uint32_t>(kBlock + 1)}) {
        SCOPED_TRACE(size);
        std::string wire = header;
        for (int i = 0; i < 4; ++i)
            wire.push_back(static_cast<char>(size >> (8 * i)));
        wire += std::string(kBlock + 1, 'a');
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        d.Update(wire.data(), wire.size());
        void* out = nullptr;
        size_t len = 0;
        int r = 0;
        for (int step = 0; step < 4 && r == 0; ++step)
            r = d.Process(kBlock, &out, &len);
        EXPECT_EQ(-1, r);
    }

    const std::string end = endFrame(c);
    EXPECT_EQ(4u, end.size());
    EXPECT_EQ(-1, c.Submit("late", 4));
    void* out = nullptr;
    size_t len = 0;
    EXPECT_EQ(-1, c.End(&out, &len));
}

// A peer may send blocks larger than the receiver's room (here 4 MB blocks
// into 64 KiB): the library keeps what did not fit, and the decompressor
// must not report itself empty until all of it is out, whether it hands out
// its own buffer or decodes into the caller's room.
TEST(LZ4Stream, BlocksLargerThanTheRoomComeOutWhole)
{
    const std::string input = makeData(5 * 1024 * 1024 + 5, 31);
    LZ4F_preferences_t prefs;
    std::memset(&prefs, 0, sizeof(prefs));
    prefs.frameInfo.blockSizeID = LZ4F_max4MB;
    std::string frame(LZ4F_compressFrameBound(input.size(), &prefs), '\0');
    const size_t frame_len = LZ4F_compressFrame(&frame[0], frame.size(), input.data(), input.size(), &prefs);
    ASSERT_FALSE(LZ4F_isError(frame_len));
    // Without its end mark, as a connection's frame: the last block's bytes
    // end the input, so nothing but the decompressor's own state says that
    // more output is waiting.
    frame.resize(frame_len - 4);

    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    EXPECT_TRUE(decompressAll(d, frame, {frame.size()}, kBlock) == input);

    for (size_t room : {size_t(1000), kBlock, size_t(5 * 1024 * 1024)}) {
        SCOPED_TRACE(room);
        LZ4Decompressor into;
        ASSERT_EQ(0, into.Initialize(kBlock));
        EXPECT_TRUE(decompressInto(into, frame, {100000}, {room}) == input);
    }
}

// Frames of independent blocks are read block by block, stored blocks
// handed straight through; any other frame goes to the library. Frames the
// library makes with every option a peer may set, two of them back to back
// (ended, with checksums), random and compressible bytes mixed so blocks are
// stored and compressed, arriving in awkward pieces and handed out into
// rooms smaller and larger than a block, come out whole.
TEST(LZ4Stream, ForeignFramesComeOutWholeBlockByBlock)
{
    const std::string input = makeData(70000, 41) + randomBytes(3 * kBlock + 17, 42) + makeData(2 * kBlock, 43);
    struct Case {
        const char* name;
        LZ4F_blockMode_t mode;
        LZ4F_blockSizeID_t size;
        bool block_checksums;
    };
    const Case cases[] = {
        {"independent 64 KB, block checksums", LZ4F_blockIndependent, LZ4F_max64KB, true},
        {"independent 4 MB", LZ4F_blockIndependent, LZ4F_max4MB, false},
        {"independent 256 KB, block checksums", LZ4F_blockIndependent, LZ4F_max256KB, true},
        {"linked 64 KB", LZ4F_blockLinked, LZ4F_max64KB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LZ4F_preferences_t prefs;
        std::memset(&prefs, 0, sizeof(prefs));
        prefs.frameInfo.blockMode = c.mode;
        prefs.frameInfo.blockSizeID = c.size;
        prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
        prefs.frameInfo.blockChecksumFlag = c.block_checksums ? LZ4F_blockChecksumEnabled : LZ4F_noBlockChecksum;
        std::string frame(LZ4F_compressFrameBound(input.size(), &prefs), '\0');
        const size_t frame_len = LZ4F_compressFrame(&frame[0], frame.size(), input.data(), input.size(), &prefs);
        ASSERT_FALSE(LZ4F_isError(frame_len));
        frame.resize(frame_len);
        const std::string wire = frame + frame;
        const std::string expected = input + input;

        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, wire, {1, 3, 4099, 65540, 2, 300000}, kBlock) == expected);

        for (size_t room : {size_t(1000), kBlock, size_t(4 * 1024 * 1024 + 1)}) {
            SCOPED_TRACE(room);
            LZ4Decompressor into;
            ASSERT_EQ(0, into.Initialize(kBlock));
            EXPECT_TRUE(decompressInto(into, wire, {5, 65541, 7, 100000}, {room}) == expected);
        }
    }
}

// The receiving socket buffer hands in whatever room its window has left,
// which rarely lines up with the blocks: a compressed block is decoded in
// the decompressor's own buffer and copied out, as much as fits, and the
// rest comes first on the next call. Rooms smaller than, equal to, between
// and larger than blocks, with the wire split inside size fields and blocks,
// give back every byte in order and never a byte beyond the room, whether
// the copy goes through the cache or past it (rooms another thread reads).
TEST(LZ4Stream, OwnFramesFillRoomsOfAnySizeInOrder)
{
    // Text that compresses, with runs of random bytes that go stored.
    std::mt19937 rng(7);
    static const char* words[] = {"alpha ", "beta ", "gamma\n", "delta-", "0123456789"};
    std::string input;
    for (int i = 0; i < 6; ++i) {
        if (i % 3 == 2) {
            input += randomBytes(kBlock + 100 * i, 50 + i);
            continue;
        }
        const size_t end = input.size() + 3 * kBlock - 7 * i;
        while (input.size() < end)
            input += words[rng() % 5];
    }
    LZ4Compressor c;
    ASSERT_EQ(0, c.Initialize(kBlock));
    const std::string wire = compressThreaded(c, input, kBlock);
    ASSERT_LT(wire.size(), input.size() * 3 / 4) << "the text went stored";

    const std::vector<size_t> rooms[] = {{1}, {1000}, {kBlock - 1}, {kBlock}, {100000}, {3 * kBlock + 5},
                                         {kBlock, 7, kBlock - 3, 40000, 1}};
    for (const bool leaves_thread : {false, true}) {
        for (const std::vector<size_t>& cycle : rooms) {
            SCOPED_TRACE(::testing::Message() << "room " << cycle.front() << " leaves thread " << leaves_thread);
            LZ4Decompressor d;
            ASSERT_EQ(0, d.Initialize(kBlock));
            const std::string plain =
                decompressInto(d, wire, {3, 65541, 7, 100000, 262144, 2}, cycle, leaves_thread);
            ASSERT_EQ(input.size(), plain.size());
            EXPECT_TRUE(plain == input);
        }
    }
}

namespace {

// A skippable frame: one of its 16 magic numbers, the length, the payload.
std::string skippableFrame(unsigned magic_nibble, const std::string& payload)
{
    std::string frame;
    const uint32_t fields[] = {0x184D2A50u | (magic_nibble & 0xF), static_cast<uint32_t>(payload.size())};
    for (uint32_t field : fields)
        for (int shift = 0; shift < 32; shift += 8)
            frame += static_cast<char>((field >> shift) & 0xFF);
    return frame + payload;
}

std::string libraryFrame(const std::string& input, LZ4F_blockMode_t mode, bool checksums)
{
    LZ4F_preferences_t prefs;
    std::memset(&prefs, 0, sizeof(prefs));
    prefs.frameInfo.blockMode = mode;
    prefs.frameInfo.blockSizeID = LZ4F_max64KB;
    prefs.frameInfo.contentChecksumFlag = checksums ? LZ4F_contentChecksumEnabled : LZ4F_noContentChecksum;
    prefs.frameInfo.blockChecksumFlag = checksums ? LZ4F_blockChecksumEnabled : LZ4F_noBlockChecksum;
    std::string frame(LZ4F_compressFrameBound(input.size(), &prefs), '\0');
    const size_t len = LZ4F_compressFrame(&frame[0], frame.size(), input.data(), input.size(), &prefs);
    EXPECT_FALSE(LZ4F_isError(len));
    frame.resize(LZ4F_isError(len) ? 0 : len);
    return frame;
}

// The library's own decoder over a wire of several frames, given whole.
std::string libraryDecodeFrames(const std::string& wire)
{
    const qm_test::LibraryDecoding d = qm_test::decodeFramesWithLibrary(wire);
    EXPECT_EQ("", d.error);
    EXPECT_TRUE(d.ended) << "the wire ends inside a frame";
    return d.plain;
}

}  // namespace

// Skippable frames carry nothing of the data: the decoder passes over each
// exactly, however the reads cut it (its magic, its length, its payload),
// and gives back what the library gives for the same wire. A payload that
// looks like a frame's magic or a size field must not be taken for one.
TEST(LZ4Stream, SkippableFramesAreSkippedExactlyAtEveryReadSize)
{
    LZ4Compressor own;
    ASSERT_EQ(0, own.Initialize(kBlock));
    const std::string own_input = makeData(3000, 9);
    std::string own_frame = compressAll(own, own_input, {1000});
    own_frame += endFrame(own);
    const std::string lookalike = own_frame.substr(0, 11);  // a frame's magic and header
    const std::string input_a = "abc";
    const std::string input_b = makeData(1500, 10);

    struct Case {
        const char* name;
        std::string wire;
    };
    const Case cases[] = {
        {"4-byte skippable frame, then \"abc\"",
         skippableFrame(0, "wxyz") + libraryFrame(input_a, LZ4F_blockIndependent, false)},
        {"skippable frames around, between and after frames",
         skippableFrame(0xF, lookalike) + own_frame + skippableFrame(3, "") +
             libraryFrame(input_b, LZ4F_blockIndependent, true) + skippableFrame(7, std::string(300, '\0')) +
             libraryFrame(input_b, LZ4F_blockLinked, true) + skippableFrame(1, "tail")},
        {"skippable frames back to back, then our own frame",
         skippableFrame(2, std::string("\x04\x22\x4d\x18", 4)) + skippableFrame(5, "1") + own_frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = libraryDecodeFrames(c.wire);
        ASSERT_FALSE(expected.empty());
        for (size_t read = 1; read <= c.wire.size(); ++read) {
            SCOPED_TRACE(::testing::Message() << "reads of " << read << " bytes");
            LZ4Decompressor by_portion;
            ASSERT_EQ(0, by_portion.Initialize(kBlock));
            const std::string plain = decompressAll(by_portion, c.wire, {read}, 777);
            ASSERT_EQ(expected.size(), plain.size());
            ASSERT_TRUE(plain == expected);
            LZ4Decompressor into;
            ASSERT_EQ(0, into.Initialize(kBlock));
            ASSERT_TRUE(decompressInto(into, c.wire, {read}, {kBlock, 100}) == expected);
        }
    }
}

// Every kind of frame the library writes, two by two in either order: a
// frame read block by block here, then one handed to the library, must leave
// nothing of itself behind (the library's context kept the content size the
// first announced, and refused the second's end). Each pair decodes as the
// library's own decoder decodes it, to the byte, through both ways of
// taking output and reads that cut headers and blocks.
TEST(LZ4Stream, EveryKindOfLibraryFrameFollowsEveryOtherExactly)
{
    struct Kind {
        const char* name;
        LZ4F_blockMode_t mode;
        LZ4F_blockSizeID_t size;
        bool content_size;
        bool block_checksums;
        bool content_checksum;
        unsigned dict_id;
    };
    const Kind kinds[] = {
        {"independent 64K", LZ4F_blockIndependent, LZ4F_max64KB, false, false, false, 0},
        {"independent 64K, size", LZ4F_blockIndependent, LZ4F_max64KB, true, false, false, 0},
        {"independent 64K, size, checksums", LZ4F_blockIndependent, LZ4F_max64KB, true, true, true, 0},
        {"independent 256K, size", LZ4F_blockIndependent, LZ4F_max256KB, true, false, true, 0},
        {"independent 1M, block checksums", LZ4F_blockIndependent, LZ4F_max1MB, false, true, false, 0},
        {"independent 4M, size", LZ4F_blockIndependent, LZ4F_max4MB, true, false, false, 0},
        {"linked 64K", LZ4F_blockLinked, LZ4F_max64KB, false, false, false, 0},
        {"linked 64K, size, checksums", LZ4F_blockLinked, LZ4F_max64KB, true, true, true, 0},
        {"linked 256K", LZ4F_blockLinked, LZ4F_max256KB, false, false, false, 0},
        {"linked 4M, size", LZ4F_blockLinked, LZ4F_max4MB, true, true, false, 0},
        {"independent 64K, dictionary id", LZ4F_blockIndependent, LZ4F_max64KB, false, false, false, 0x5eed},
        {"linked 64K, size, dictionary id", LZ4F_blockLinked, LZ4F_max64KB, true, false, true, 0x5eed},
    };
    // Over 64 KiB of each: linked blocks refer across block boundaries, and
    // both frames of a pair differ in length.
    std::vector<std::string> inputs;
    std::vector<std::string> frames;
    for (size_t i = 0; i < sizeof(kinds) / sizeof(kinds[0]); ++i) {
        const Kind& k = kinds[i];
        inputs.push_back(makeData(150000 + 977 * i, 60 + static_cast<uint32_t>(i)) + randomBytes(3000, i));
        LZ4F_preferences_t prefs;
        std::memset(&prefs, 0, sizeof(prefs));
        prefs.frameInfo.blockMode = k.mode;
        prefs.frameInfo.blockSizeID = k.size;
        prefs.frameInfo.contentSize = k.content_size ? inputs.back().size() : 0;
        prefs.frameInfo.blockChecksumFlag = k.block_checksums ? LZ4F_blockChecksumEnabled : LZ4F_noBlockChecksum;
        prefs.frameInfo.contentChecksumFlag =
            k.content_checksum ? LZ4F_contentChecksumEnabled : LZ4F_noContentChecksum;
        prefs.frameInfo.dictID = k.dict_id;
        std::string frame(LZ4F_compressFrameBound(inputs.back().size(), &prefs), '\0');
        const size_t len =
            LZ4F_compressFrame(&frame[0], frame.size(), inputs.back().data(), inputs.back().size(), &prefs);
        ASSERT_FALSE(LZ4F_isError(len)) << k.name;
        frame.resize(len);
        frames.push_back(frame);
    }
    for (size_t a = 0; a < frames.size(); ++a) {
        for (size_t b = 0; b < frames.size(); ++b) {
            SCOPED_TRACE(::testing::Message() << kinds[a].name << " then " << kinds[b].name);
            const std::string wire = frames[a] + frames[b];
            const std::string expected = inputs[a] + inputs[b];
            ASSERT_TRUE(libraryDecodeFrames(wire) == expected);
            LZ4Decompressor whole;
            ASSERT_EQ(0, whole.Initialize(kBlock));
            EXPECT_TRUE(sameBytes(decompressAll(whole, wire, {wire.size()}, kBlock), expected));
            LZ4Decompressor cut;
            ASSERT_EQ(0, cut.Initialize(kBlock));
            EXPECT_TRUE(sameBytes(decompressInto(cut, wire, {5, 3, 65541, 100000}, {1000, kBlock}), expected));
        }
    }
}

// "C 50, S 200, ...": the kinds of a frame's blocks, run by run.
std::string runs(const std::string& kinds)
{
    std::string out;
    for (size_t at = 0; at < kinds.size();) {
        const size_t end = std::min(kinds.find_first_not_of(kinds[at], at), kinds.size());
        out += (out.empty() ? "" : ", ") + std::string(1, kinds[at]) + " " + std::to_string(end - at);
        at = end;
    }
    return out;
}

// A connection whose coders hold the link back stores its blocks once the
// chooser has measured both ways (as a fast link's sender does), and goes
// back to compressing when that turns faster (and the socket backs up): every frame still decodes to
// the input, whichever blocks were stored, with the library and our own
// decoder, and its last blocks are of the kind that was faster.
TEST(LZ4Stream, BlocksStoredForSpeedKeepTheFrameExact)
{
    std::string text;
    for (size_t i = 0; i < 768; ++i)
        text += wordsBlock(i);
    const size_t kTurn = 250;  // blocks
    for (const bool turns : {false, true}) {
        SCOPED_TRACE(turns ? "compressing turns faster" : "storing stays faster");
        LZ4Compressor c;
        uint64_t now = 0;
        size_t blocks = 0;
        // Stored blocks cost a quarter of compressed ones; after kTurn
        // blocks, when the costs turn, eight times as much.
        c.UseClock([&] {
            const bool turned = turns && blocks++ >= kTurn;
            now += c.StoresNext() ? (turned ? 4000 : 500) : (turned ? 500 : 2000);
            return now;
        });
        ASSERT_EQ(0, c.Initialize(kBlock));
        std::string wire;
        std::vector<char> scratch(kBlock);
        auto collect = [&](bool wait) {
            void* out = nullptr;
            size_t len = 0;
            EXPECT_EQ(0, c.Collect(&out, &len, wait));
            if (out)
                wire.append(static_cast<char*>(out), len);
            return out != nullptr;
        };
        for (size_t pos = 0; pos < text.size();) {
            // The link waits for every block: the chooser may try storing.
            c.LinkWaited();
            // Once the costs turn, stored blocks back up in the socket, as
            // they would over a slow link: compressing may be tried again.
            if (turns && blocks >= kTurn && c.WantsBacklogOfStoredBlocks())
                c.LinkBacklogged(1 << 20);
            const size_t n = std::min(kBlock, text.size() - pos);
            std::memcpy(scratch.data(), text.data() + pos, n);
            const long taken = c.Submit(scratch.data(), n);
            ASSERT_GE(taken, 0);
            pos += static_cast<size_t>(taken);
            if (!collect(taken == 0) && taken == 0)
                FAIL() << "no room and nothing to collect at " << pos;
        }
        while (collect(true)) {
        }
        wire += endFrame(c);
        const std::string kinds = qm_test::blockKinds(wire);
        ASSERT_EQ(text.size() / kBlock, kinds.size());
        EXPECT_NE(std::string::npos, kinds.find('S'));
        EXPECT_NE(std::string::npos, kinds.find('C'));
        const std::string last = kinds.substr(kinds.size() - 100);
        EXPECT_EQ(std::string(100, turns ? 'C' : 'S'), last) << runs(kinds);
        EXPECT_TRUE(libraryDecode(wire, text.size()) == text);
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, wire, {70001, 4096, 65540}, kBlock) == text);
        // The receiver batches its reads by the kind of block last seen: a
        // stored stream's wire bytes are as many as its output's.
        EXPECT_EQ(!turns, d.LatestBlockStored());
    }
}

// Where the link is the limit, blocks coded behind others already waiting
// go to the high-compression coder: the frame keeps its format and every
// byte, and carries fewer bytes than the fast coder's.
TEST(LZ4Stream, BlocksCodedHardWhileTheLinkIsBackloggedKeepTheFrameExact)
{
    const std::string text = serverLog(96 * kBlock + 1234);
    uint64_t now = 0;

    std::string wires[2];
    size_t coded_hard[2] = {0, 0};
    for (const bool backlogged : {false, true}) {
        SCOPED_TRACE(backlogged ? "link backlogged" : "link keeps up");
        LZ4Compressor c;
        // A line too fast for a linked frame, slow enough for hard blocks.
        c.UseHardBlockPolicy(slowLinePolicy(now, 400000));
        ASSERT_EQ(0, c.Initialize(kBlock));
        std::string& wire = wires[backlogged ? 1 : 0];
        std::vector<char> scratch(kBlock);
        auto collect = [&](bool wait) {
            void* out = nullptr;
            size_t len = 0;
            EXPECT_EQ(0, c.Collect(&out, &len, wait));
            if (out)
                wire.append(static_cast<char*>(out), len);
            return out != nullptr;
        };
        for (size_t pos = 0; pos < text.size();) {
            // A slow link: a block leaves only when every slot is taken, at
            // its pace, so the coded ones wait in flight for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            // 16 MiB last this line 42 ms: time for a hard block on a
            // loaded machine.
            if (backlogged)
                c.LinkBacklogged(16 << 20);
            const size_t n = std::min(kBlock, text.size() - pos);
            std::memcpy(scratch.data(), text.data() + pos, n);
            const long taken = c.Submit(scratch.data(), n);
            std::fill(scratch.begin(), scratch.end(), '#');
            ASSERT_GE(taken, 0);
            pos += static_cast<size_t>(taken);
            if (taken == 0 && !collect(true))
                FAIL() << "no room and nothing to collect at " << pos;
        }
        while (collect(true)) {
        }
        wire += endFrame(c);
        EXPECT_TRUE(libraryDecode(wire, text.size()) == text);
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, wire, {70001, 4096, 65540}, kBlock) == text);
        coded_hard[backlogged ? 1 : 0] = c.BlocksCodedHard();
    }
    // How many blocks go hard turns on the time the block threads get (a
    // hard block waited for stops hard coding for a while): on a busy
    // machine a few. The frames above are the claim; they hold hard blocks
    // only behind the backlog.
    EXPECT_EQ(0u, coded_hard[0]) << "blocks coded hard while the link kept up";
    EXPECT_GT(coded_hard[1], 0u) << "no block coded hard behind the backlog: the case shows nothing (backlogged "
                                 << wires[1].size() << " bytes, keeping up " << wires[0].size() << ")";
}

// Whichever coder a block takes (hard behind a backlog, fast on its own or
// behind the block before it, or none where the data does not compress), the
// frames hold every byte; and a connection that breaks in the middle of a
// block, with blocks in flight on the block threads (the hard coder's among
// them), leaves its receiver with a prefix of the data, from which the next
// connection's frame carries on. Over a 1 Gbit/s line the frame turns linked
// after its first blocks: the receiver reads the end of the first frame and
// the linked one behind it, through both ways of decoding.
TEST(LZ4Stream, EveryCoderKeepsTheFrameExactAcrossResetsMidBlock)
{
    std::string data = serverLog(48 * kBlock + 777);
    std::mt19937 rng(5);
    for (size_t at = 5 * kBlock + 999; at + 3 * kBlock < data.size(); at += 13 * kBlock)
        for (size_t i = 0; i < 3 * kBlock; ++i)
            data[at + i] = static_cast<char>(rng());
    struct Line {
        const char* name;
        size_t bytes_per_ms;     // the rate the socket drains at
        // Whether a backlog is told for the n-th block of a connection.
        std::function<bool(size_t)> backlogged;
        bool linked;
        // The length of a block taken without a backlog (0: a whole block).
        size_t short_block = 0;
    };
    const Line lines[] = {
        {"3.2 Gbit/s, backlogged now and then: independent blocks, some hard", 400000,
         [](size_t b) { return b % 2 == 1; }, false},
        {"1 Gbit/s, backlogged: linked blocks, each behind the stream's last", 125000, [](size_t) { return true; },
         true},
        // A block without a backlog is coded on its own (a short one on the
        // caller's thread); the stream starts again behind it, from the bytes
        // kept of the frame, the stream's last block's among them.
        {"1 Gbit/s, backlogged for 3 blocks in 4: the linked stream starts again", 125000,
         [](size_t b) { return b % 4 != 2; }, true},
        {"1 Gbit/s, a short block without a backlog in 4: the stream starts again", 125000,
         [](size_t b) { return b % 4 != 2; }, true, 5000},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        uint64_t now = 0;
        std::string received;
        size_t hard = 0, connections = 0, linked_frames = 0, referring = 0;
        std::string kinds;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (received.size() < data.size()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for the data to arrive whole";
            ++connections;
            const size_t from = received.size();
            // The link breaks this far into the connection's wire, inside a
            // block (the first just past the linked frame's header); the
            // last connection runs to the end.
            const size_t cut = connections < 5 ? 200000 + 37 * connections * connections : std::string::npos;
            std::string wire;
            {
                LZ4Compressor c;
                c.UseHardBlockPolicy(slowLinePolicy(now, line.bytes_per_ms));
                ASSERT_EQ(0, c.Initialize(kBlock));
                auto collect = [&](bool wait) {
                    void* out = nullptr;
                    size_t len = 0;
                    EXPECT_EQ(0, c.Collect(&out, &len, wait));
                    if (out)
                        wire.append(static_cast<char*>(out), len);
                    return out != nullptr;
                };
                size_t pos = from;
                for (size_t block = 0; pos < data.size() && wire.size() < cut; ++block) {
                    // Behind a backlog: hard where a block thread is free,
                    // fast otherwise.
                    const bool backlogged = line.backlogged(block);
                    if (backlogged)
                        c.LinkBacklogged(4 << 20);
                    const size_t len = backlogged || !line.short_block ? kBlock : line.short_block;
                    const long taken = c.Submit(data.data() + pos, std::min(len, data.size() - pos));
                    ASSERT_GE(taken, 0);
                    pos += static_cast<size_t>(taken);
                    if (!collect(taken == 0) && taken == 0)
                        FAIL() << "no room and nothing to collect at " << pos;
                }
                EXPECT_EQ(line.linked, c.FrameLinked());
                if (cut == std::string::npos) {
                    while (collect(true)) {
                    }
                    wire += endFrame(c);
                    const qm_test::LibraryDecoding lib = qm_test::decodeFramesWithLibrary(wire);
                    EXPECT_EQ("", lib.error);
                    EXPECT_TRUE(lib.ended);
                    EXPECT_TRUE(sameBytes(lib.plain, data.substr(from))) << "the library's decoding";
                }
                hard += c.BlocksCodedHard();
                // A break leaves blocks in flight: they are finished and dropped.
            }
            if (wire.size() > cut)
                wire.resize(cut);
            for (const std::string& frame : qm_test::splitFrames(wire)) {
                kinds += qm_test::blockKinds(frame);
                linked_frames += qm_test::frameLinked(frame) ? 1 : 0;
                referring += qm_test::blocksReferringBack(frame);
            }
            LZ4Decompressor d;
            ASSERT_EQ(0, d.Initialize(kBlock));
            const std::string got = decompressAll(d, wire, {4096, 70001}, kBlock);
            ASSERT_GT(got.size(), 0u) << "connection " << connections << " moved nothing";
            ASSERT_TRUE(sameBytes(got, data.substr(from, got.size())))
                << "connection " << connections << " from " << from << ", its wire cut at "
                << (cut == std::string::npos ? std::string("its end") : std::to_string(cut));
            LZ4Decompressor into;
            ASSERT_EQ(0, into.Initialize(kBlock));
            ASSERT_TRUE(sameBytes(decompressInto(into, wire, {70001, 4096}, {kBlock, 1000, 100000}), got))
                << "connection " << connections << " read into rooms";
            received += got;
        }
        EXPECT_GT(connections, 4u);
        EXPECT_NE(std::string::npos, kinds.find('S')) << "no block went as it is";
        EXPECT_NE(std::string::npos, kinds.find('C'));
        // A linked frame's blocks go to the fast coder, behind the bytes
        // before them.
        if (line.linked) {
            EXPECT_EQ(connections, linked_frames) << "every connection links its frame";
            EXPECT_GT(referring, 0u) << "no block referred to the one before it";
            EXPECT_EQ(0u, hard);
        } else {
            EXPECT_EQ(0u, linked_frames + referring);
            EXPECT_GT(hard, 0u) << "no block was coded hard";
        }
    }
}

// Over a slow line the frame is linked and each block refers to the bytes
// before it. A lender that gives room before its blocks has them coded in
// place, the bytes before each laid in that room: each block is lent and
// released once, after it is handed out (then written over, as a reader
// reuses its buffers), nothing before the room is touched, the blocks refer
// back, and the frame decodes exactly. Without room a block that follows the
// stream's last one is still lent (the stream keeps its history itself),
// one that starts the stream again behind the bytes kept before it is
// copied, and they refer back all the same.
TEST(LZ4Stream, LinkedBlocksLentWithRoomBeforeAreCodedInPlace)
{
    const size_t kBlocks = 40, kRoom = 16384, kGuard = 64;
    const std::string text = serverLog(kBlocks * kBlock);
    for (const size_t room : {kRoom, size_t(0)}) {
        SCOPED_TRACE(room ? "room before each block" : "no room");
        // Each buffer: a guard, the room (filled with bytes that are no part
        // of the stream), then the block.
        std::vector<std::string> buffers(kBlocks);
        for (size_t b = 0; b < kBlocks; ++b)
            buffers[b] = std::string(kGuard, 'G') + std::string(kRoom, '?') + text.substr(b * kBlock, kBlock);
        std::vector<int> lent(kBlocks, 0), released(kBlocks, 0);
        uint64_t now = 0;
        LZ4Compressor c;
        c.UseHardBlockPolicy(slowLinePolicy(now));
        ASSERT_EQ(0, c.Initialize(kBlock));
        CollectedFrame out(c);
        for (size_t b = 0; b < kBlocks;) {
            c.LinkBacklogged(4 << 20);
            char* block = &buffers[b][kGuard + kRoom];
            const long taken = c.Submit(block, kBlock, [&, b] {
                ++lent[b];
                return std::function<void()>([&, b] {
                    EXPECT_LE(b, out.blocks) << "block " << b << " released before it was handed out";
                    ++released[b];
                    std::fill(buffers[b].begin() + kGuard, buffers[b].end(), '#');
                });
            }, room);
            ASSERT_GE(taken, 0);
            if (taken > 0) {
                if (!lent[b])
                    std::fill(buffers[b].begin() + kGuard, buffers[b].end(), '#');  // copied: reused at once
                ++b;
            }
            out.collect(taken == 0);
        }
        while (out.collect(true)) {
        }
        out.wire += endFrame(c);
        EXPECT_TRUE(c.FrameLinked());
        size_t referring = 0, linked_lent = 0;
        for (const std::string& frame : qm_test::splitFrames(out.wire))
            referring += qm_test::frameLinked(frame) ? qm_test::blocksReferringBack(frame) : 0;
        EXPECT_GT(referring, kBlocks / 2);
        for (size_t b = 0; b < kBlocks; ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(lent[b], released[b]);
            EXPECT_EQ(std::string(kGuard, 'G'), buffers[b].substr(0, kGuard));
            linked_lent += b > 0 && lent[b] ? 1 : 0;
        }
        // The first block starts the linked frame with nothing before it;
        // with room every later one is lent, without it at least the second,
        // which follows the first in the stream.
        if (room)
            EXPECT_EQ(kBlocks - 1, linked_lent);
        else
            EXPECT_GT(linked_lent, 0u);
        EXPECT_TRUE(libraryDecode(out.wire, text.size()) == text);
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, out.wire, {70001, 4096, 65540}, kBlock) == text);
    }
}

// In a linked frame a block refers to the bytes before it only when it is
// taken behind a backlog (the line is the limit) and the block threads' cores
// run nothing else; otherwise (the coders are the limit, or the cores are
// shared on a busy machine) it is coded on its own, faster. Each frame
// decodes exactly, however the two alternate.
TEST(LZ4Stream, LinkedFrameBlocksReferBackOnlyBehindABacklog)
{
    const size_t kBlocks = 48;
    const std::string text = serverLog(kBlocks * kBlock);
    struct Row {
        const char* name;
        // Whether a backlog is told for the block taken at each step, after
        // the first (which links the frame).
        std::function<bool(size_t)> backlog;
        // Every block's core counts as shared (no block thread runs a whole
        // core for its wall time): a busy machine.
        bool cores_shared;
        size_t min_referring, max_referring;
    };
    const Row rows[] = {
        {"always backlogged", [](size_t) { return true; }, false, kBlocks - 2, kBlocks - 1},
        {"never again", [](size_t) { return false; }, false, 0, 0},
        {"backlogged for 8 blocks in 16", [](size_t b) { return b % 16 < 8; }, false, kBlocks / 2 - 4, kBlocks / 2},
        // Only the blocks taken before the first was measured.
        {"always backlogged, cores shared", [](size_t) { return true; }, true, 0, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint64_t now = 0;
        LZ4Compressor c;
        c.UseHardBlockPolicy(slowLinePolicy(now));
        if (row.cores_shared) {
            LZ4HardBlockPolicy::Limits shared;
            shared.busy_core_share = 1.01;
            LZ4HardBlockPolicy policy([&now] { return now; }, shared);
            for (int ms = 0; ms <= 30; ++ms) {
                now += 1000;
                policy.sent(125000);
            }
            c.UseHardBlockPolicy(policy);
        }
        ASSERT_EQ(0, c.Initialize(kBlock));
        std::string wire;
        auto collect = [&](bool wait) {
            void* out = nullptr;
            size_t len = 0;
            EXPECT_EQ(0, c.Collect(&out, &len, wait));
            if (out)
                wire.append(static_cast<char*>(out), len);
            return out != nullptr;
        };
        for (size_t b = 0; b < kBlocks;) {
            if (b == 0 || row.backlog(b))
                c.LinkBacklogged(4 << 20);
            const long taken = c.Submit(text.data() + b * kBlock, kBlock);
            ASSERT_GE(taken, 0);
            b += taken > 0 ? 1 : 0;
            if (!collect(taken == 0) && taken == 0)
                FAIL() << "no room and nothing to collect at block " << b;
        }
        while (collect(true)) {
        }
        wire += endFrame(c);
        ASSERT_TRUE(c.FrameLinked());
        size_t referring = 0;
        for (const std::string& frame : qm_test::splitFrames(wire))
            referring += qm_test::frameLinked(frame) ? qm_test::blocksReferringBack(frame) : 0;
        EXPECT_GE(referring, row.min_referring);
        EXPECT_LE(referring, row.max_referring);
        EXPECT_TRUE(libraryDecode(wire, text.size()) == text);
        LZ4Decompressor d;
        ASSERT_EQ(0, d.Initialize(kBlock));
        EXPECT_TRUE(decompressAll(d, wire, {70001, 4096, 65540}, kBlock) == text);
    }
}

// A linked frame's blocks that refer back are coded one at a time: when the
// line waits for one (its thread shares a core with other work), the blocks
// behind are coded on their own, side by side, for a while; the frame stays
// exact either way.
TEST(LZ4Stream, ALineWaitingForTheLinkedStreamHasTheBlocksBehindCodedOnTheirOwn)
{
    const size_t kBlocks = 48, kWaitAt = 8;
    const std::string text = serverLog(kBlocks * kBlock);
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "the line waits for the stream" : "the line never waits");
        // The stream's block is seen pending at most times; until it is,
        // within a deadline, the connection runs again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool waited = false;
        size_t waited_at = 0;
        std::string wire;
        for (;;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting to see the stream's block pending";
            uint64_t now = 0;
            LZ4Compressor c;
            c.UseHardBlockPolicy(slowLinePolicy(now));
            ASSERT_EQ(0, c.Initialize(kBlock));
            CollectedFrame out(c);
            for (size_t b = 0; b < kBlocks;) {
                c.LinkBacklogged(4 << 20);
                const long taken = c.Submit(text.data() + b * kBlock, kBlock);
                ASSERT_GE(taken, 0);
                b += taken > 0 ? 1 : 0;
                // The oldest block, the stream's, is not coded yet.
                if (waits && !waited && b >= kWaitAt && c.OldestPending()) {
                    c.LinkWaited();
                    waited = true;
                    waited_at = b;
                }
                out.collect(taken == 0);
            }
            while (out.collect(true)) {
            }
            wire = out.wire + endFrame(c);
            if (waits == waited)
                break;
        }
        size_t referring = 0;
        for (const std::string& frame : qm_test::splitFrames(wire))
            referring += qm_test::frameLinked(frame) ? qm_test::blocksReferringBack(frame) : 0;
        // Only the blocks taken before the wait refer back (and the first,
        // which starts the frame, does not).
        if (waited)
            EXPECT_LE(referring, waited_at);
        else
            EXPECT_GE(referring, kBlocks - 2);
        EXPECT_TRUE(libraryDecode(wire, text.size()) == text);
    }
}


// A backlogged link has the socket's backlog to send while the threads code
// hard, several times slower: its sender may keep two more blocks in flight
// than one whose link keeps up (whose choice between compressing and storing
// was measured with the smaller window), and a block is coded hard as soon
// as the backlog lasts the line long enough. Every frame still decodes
// exactly.
TEST(LZ4Stream, ABackloggedLinkKeepsMoreBlocksInFlightAndCodesHardBehindOne)
{
    const std::string text = serverLog(24 * kBlock);
    for (const bool backlogged : {false, true}) {
        SCOPED_TRACE(backlogged ? "link backlogged" : "link keeps up");
        LZ4Compressor c;
        ASSERT_EQ(0, c.Initialize(kBlock));
        ASSERT_GE(c.BlocksInFlight(), 4u);
        size_t taken_blocks = 0;
        size_t pos = 0;
        for (;;) {
            if (backlogged)
                c.LinkBacklogged(4 << 20);
            const long taken = c.Submit(text.data() + pos, kBlock);
            ASSERT_GE(taken, 0);
            if (taken == 0)
                break;
            pos += static_cast<size_t>(taken);
            ++taken_blocks;
        }
        EXPECT_EQ(c.BlocksInFlight() - (backlogged ? 0 : 2), taken_blocks);
        // The backlog told for the block that found no room is not kept for
        // the next: without it the window is the smaller one again.
        if (backlogged) {
            void* out = nullptr;
            size_t len = 0;
            ASSERT_EQ(0, c.Collect(&out, &len, true));  // the header
            ASSERT_EQ(0, c.Collect(&out, &len, true));  // a block: one slot free
            EXPECT_EQ(0, c.Submit(text.data() + pos, kBlock)) << "a block taken on a backlog seen before";
            c.LinkBacklogged(4 << 20);
            EXPECT_EQ(static_cast<long>(kBlock), c.Submit(text.data() + pos, kBlock));
        }
        while (c.HasBlocksInFlight()) {
            void* out = nullptr;
            size_t len = 0;
            ASSERT_EQ(0, c.Collect(&out, &len, true));
        }
    }

    // The second block after the first is coded: fast without a backlog,
    // hard with one, but fast while the connection's first blocks still
    // judge the link (a receiver still starting backs the socket up too).
    // A line too fast for a linked frame: the first block's frame goes on.
    enum Case { kKeepsUp, kBacklogged, kBackloggedWhileStarting };
    size_t second_len[3] = {0, 0, 0};
    for (const Case which : {kKeepsUp, kBacklogged, kBackloggedWhileStarting}) {
        const bool backlogged = which != kKeepsUp;
        SCOPED_TRACE(which == kKeepsUp ? "link keeps up" : which == kBacklogged ? "link backlogged" : "starting");
        LZ4Compressor c;
        uint64_t now = 0;
        if (which == kBackloggedWhileStarting) {
            // A clock that stands still: the first period never ends. The
            // first block too is compressed only behind the backlog.
            c.UseClock([&now] { return now; });
            c.StartStoring();
            c.LinkBacklogged(4 << 20);
        }
        c.UseHardBlockPolicy(slowLinePolicy(now, 400000));
        ASSERT_EQ(0, c.Initialize(kBlock));
        std::string wire;
        auto collect = [&] {
            void* out = nullptr;
            size_t len = 0;
            EXPECT_EQ(0, c.Collect(&out, &len, true));
            wire += bytes(out, len);
            return len;
        };
        collect();  // the header
        ASSERT_EQ(static_cast<long>(kBlock), c.Submit(text.data(), kBlock));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (c.OldestPending()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for the first block to be coded";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (backlogged)
            c.LinkBacklogged(4 << 20);
        ASSERT_EQ(static_cast<long>(kBlock), c.Submit(text.data() + kBlock, kBlock));
        collect();
        second_len[which] = collect();
        wire += endFrame(c);
        EXPECT_TRUE(libraryDecode(wire, 2 * kBlock) == text.substr(0, 2 * kBlock));
    }
    EXPECT_LT(second_len[kBacklogged], second_len[kKeepsUp] * 9 / 10)
        << "backlogged " << second_len[kBacklogged] << " bytes, keeping up " << second_len[kKeepsUp];
    EXPECT_EQ(second_len[kKeepsUp], second_len[kBackloggedWhileStarting]) << "coded hard while starting";
}

// A connection that starts storing sees its first megabytes go at once (the
// socket buffer takes them) and settles on storing; then the socket backs up
// and drains at 1 Gbit/s. A look at the backlog comes within milliseconds,
// not only before a try of compressing is due: the blocks are compressed from
// then on, in a linked frame, and every frame decodes exactly.
TEST(LZ4Stream, AStartThatLooksFastOnASlowLineCompressesSoon)
{
    const size_t kBlocks = 300, kSlowFrom = 120;
    std::string text;
    for (size_t i = 0; i < kBlocks; ++i)
        text += wordsBlock(i);
    uint64_t now = 0, policy_now = 0;
    LZ4Compressor c;
    c.UseClock([&now] { return now; });
    c.StartStoring();
    c.UseHardBlockPolicy(slowLinePolicy(policy_now));
    ASSERT_EQ(0, c.Initialize(kBlock));
    std::string wire;
    auto collect = [&](bool wait) {
        void* out = nullptr;
        size_t len = 0;
        EXPECT_EQ(0, c.Collect(&out, &len, wait));
        if (out)
            wire.append(static_cast<char*>(out), len);
        return out != nullptr;
    };
    collect(true);  // the header
    size_t block = 0;
    for (size_t pos = 0; pos < text.size(); ++block) {
        // 64 KiB in 200 us (330 MB/s) as the socket buffer fills, no backlog;
        // then a backlog whenever the sender looks.
        now += 200;
        const bool slow = block >= kSlowFrom;
        const size_t n = std::min(kBlock, text.size() - pos);
        if (c.StoresNext()) {
            if (slow && c.WantsBacklogOfStoredBlocks())
                c.LinkBacklogged(4 << 20);
            char field[4];
            const size_t stored = c.TakeStoredBlock(n, field);
            if (stored > 0) {
                wire.append(field, 4);
                wire.append(text, pos, stored);
                pos += stored;
                continue;
            }
        }
        if (slow)
            c.LinkBacklogged(4 << 20);
        const long taken = c.Submit(text.data() + pos, n);
        ASSERT_GE(taken, 0);
        pos += static_cast<size_t>(taken);
        if (!collect(taken == 0) && taken == 0)
            FAIL() << "no room and nothing to collect at " << pos;
    }
    while (collect(true)) {
    }
    wire += endFrame(c);
    EXPECT_TRUE(c.FrameLinked());
    const std::string kinds = qm_test::blockKinds(wire);
    ASSERT_EQ(kBlocks, kinds.size());
    EXPECT_EQ(std::string(kSlowFrom, 'S'), kinds.substr(0, kSlowFrom)) << runs(kinds);
    // Within 2 ms of the backlog (10 blocks), every block is compressed.
    EXPECT_EQ(std::string(kBlocks - kSlowFrom - 10, 'C'), kinds.substr(kSlowFrom + 10)) << runs(kinds);
    EXPECT_TRUE(libraryDecode(wire, text.size()) == text);
    LZ4Decompressor d;
    ASSERT_EQ(0, d.Initialize(kBlock));
    EXPECT_TRUE(decompressAll(d, wire, {70001, 4096, 65540}, kBlock) == text);
    LZ4Decompressor into;
    ASSERT_EQ(0, into.Initialize(kBlock));
    EXPECT_TRUE(decompressInto(into, wire, {65540, 4096}, {kBlock, 3000}, true) == text);
}

namespace {

// A frame whose header announces `announced` as its content size over the
// blocks of `input`, ended with its end mark: what a sender that lies about
// its size (or a link that damaged the header's size and checksum alike)
// writes.
std::string frameAnnouncing(const std::string& input, uint64_t announced, LZ4F_blockMode_t mode,
                            LZ4F_blockSizeID_t size)
{
    LZ4F_preferences_t prefs;
    std::memset(&prefs, 0, sizeof(prefs));
    prefs.frameInfo.blockMode = mode;
    prefs.frameInfo.blockSizeID = size;
    prefs.frameInfo.contentSize = announced;
    prefs.autoFlush = 1;
    LZ4F_cctx* cctx = nullptr;
    if (LZ4F_isError(LZ4F_createCompressionContext(&cctx, LZ4F_VERSION)))
        return std::string();
    std::string frame(LZ4F_compressBound(input.size(), &prefs) + LZ4F_HEADER_SIZE_MAX, '\0');
    size_t len = LZ4F_compressBegin(cctx, &frame[0], frame.size(), &prefs);
    if (!LZ4F_isError(len)) {
        const size_t r = LZ4F_compressUpdate(cctx, &frame[len], frame.size() - len, input.data(), input.size(), nullptr);
        len = LZ4F_isError(r) ? r : len + r;
    }
    LZ4F_freeCompressionContext(cctx);
    if (LZ4F_isError(len))
        return std::string();
    frame.resize(len);
    return frame + std::string(4, '\0');
}

// Whether the decoder reads the whole wire without refusing it, handed in
// `chunk` bytes at a time, through Process or through ProcessInto.
bool decodesWithoutRefusal(const std::string& wire, size_t chunk, bool into)
{
    LZ4Decompressor d;
    if (d.Initialize(kBlock) != 0)
        return false;
    std::string room(kBlock, '\0');
    for (size_t pos = 0; pos < wire.size() || !d.IsBufferEmpty();) {
        if (d.IsBufferEmpty()) {
            const size_t n = std::min(chunk, wire.size() - pos);
            d.Update(wire.data() + pos, n);
            pos += n;
        }
        if (into) {
            size_t produced = 0;
            if (d.ProcessInto(&room[0], room.size(), &produced) != 0)
                return false;
        } else {
            void* out = nullptr;
            size_t len = 0;
            if (d.Process(kBlock, &out, &len) != 0)
                return false;
        }
    }
    return true;
}

}  // namespace

// A frame whose blocks decode to more or fewer bytes than its header
// announced is damaged, as the library's own decoder (and so `lz4 -d`) holds:
// refused whether the decoder reads the frame itself or hands it to the
// library, and whichever block runs off the announced size. The same frames
// with their true size are read.
TEST(LZ4Stream, AFrameOffItsAnnouncedContentSizeIsRefused)
{
    const std::string text = makeData(kBlock + 1000, 77);         // two blocks, both compressed
    const std::string random = randomBytes(kBlock + 1000, 78);    // two stored blocks
    struct Row {
        const char* name;
        const std::string& input;
        int64_t off_by;  // announced minus true size
        LZ4F_blockMode_t mode;
        LZ4F_blockSizeID_t size;
    };
    const Row rows[] = {
        {"one byte more", text, 1, LZ4F_blockIndependent, LZ4F_max64KB},
        {"one byte less", text, -1, LZ4F_blockIndependent, LZ4F_max64KB},
        {"a block more", text, static_cast<int64_t>(kBlock), LZ4F_blockIndependent, LZ4F_max64KB},
        {"less: ends inside the first block", text, -static_cast<int64_t>(kBlock), LZ4F_blockIndependent,
         LZ4F_max64KB},
        {"less: ends at the first block's end", text, -1000, LZ4F_blockIndependent, LZ4F_max64KB},
        {"stored blocks, one byte less", random, -1, LZ4F_blockIndependent, LZ4F_max64KB},
        {"stored blocks, less: ends inside the first", random, -static_cast<int64_t>(kBlock), LZ4F_blockIndependent,
         LZ4F_max64KB},
        {"stored blocks, one byte more", random, 1, LZ4F_blockIndependent, LZ4F_max64KB},
        {"linked, one byte more", text, 1, LZ4F_blockLinked, LZ4F_max64KB},
        {"linked, less: ends inside the first block", text, -static_cast<int64_t>(kBlock), LZ4F_blockLinked,
         LZ4F_max64KB},
        {"read by the library, one byte more", text, 1, LZ4F_blockLinked, LZ4F_max256KB},
        {"read by the library, one byte less", text, -1, LZ4F_blockLinked, LZ4F_max256KB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string right = frameAnnouncing(row.input, row.input.size(), row.mode, row.size);
        const std::string wrong =
            frameAnnouncing(row.input, static_cast<uint64_t>(static_cast<int64_t>(row.input.size()) + row.off_by),
                            row.mode, row.size);
        ASSERT_FALSE(right.empty());
        ASSERT_FALSE(wrong.empty());
        EXPECT_EQ("", qm_test::decodeWithLibrary(right, row.input.size()).error);
        EXPECT_NE("", qm_test::decodeWithLibrary(wrong, row.input.size()).error) << "the library reads it";
        for (size_t chunk : {wrong.size(), size_t{1000}, size_t{7}}) {
            for (bool into : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "reads of " << chunk << (into ? " into rooms" : ""));
                EXPECT_TRUE(decodesWithoutRefusal(right, chunk, into));
                EXPECT_FALSE(decodesWithoutRefusal(wrong, chunk, into));
            }
        }
    }
}
