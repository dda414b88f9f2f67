#include "file_mapping_buffer.h"
#include "memory_buffer.h"
#include "socket_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "lz4-compressor.h"
#include "lz4-decompressor.h"
#include "psocket_stream_harness.h"
#include "support/lz4_frames.h"

using sockstream_test::TempDir;
using sockstream_test::makeContent;
using sockstream_test::readFile;
using sockstream_test::writeFile;

namespace {

struct SocketPair {
    SocketPair()
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fd);
        for (int s : fd)
            fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    }
    ~SocketPair()
    {
        close(fd[0]);
        close(fd[1]);
    }
    std::string readAll()
    {
        std::string out;
        char chunk[4096];
        ssize_t n;
        while ((n = recv(fd[1], chunk, sizeof(chunk), 0)) > 0)
            out.append(chunk, static_cast<size_t>(n));
        return out;
    }
    int fd[2];
};

// A ring of 64 KiB that codes what it sends, on a socket that takes 4 KiB
// at a time, so that sends are refused part way through a block.
struct CompressingSender {
    explicit CompressingSender(int fd, size_t ring = 65536, int send_buffer = 4096) : out(ring)
    {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof(send_buffer));
        initialized = comp.Initialize(65536);
        out.compressor = &comp;
        out.cbuffer = &cbuffer;
        out.setSocket(fd);
    }
    CBuffer cbuffer = {};
    LZ4Compressor comp;
    MemoryBuffer out;
    int initialized = -1;
};

// A ring of 8 bytes whose head sits at offset 6, holding "abcde" wrapped.
void makeWrapped(MemoryBuffer& b)
{
    b.head = b.data + 6;
    b.copyFrom("abcde", 5);
}

// liblz4's own decoder reads the wire as frames of exactly input: one, or
// two where the link turned out slow and the sender linked its blocks.
void expectFrameDecodesTo(const std::string& wire, const std::string& input)
{
    const qm_test::LibraryDecoding d = qm_test::decodeFramesWithLibrary(wire);
    ASSERT_EQ("", d.error);
    EXPECT_EQ(wire.size(), d.taken);
    EXPECT_TRUE(d.plain == input);
}

} // namespace

TEST(SocketBuffer, IntegersAreBigEndian)
{
    MemoryBuffer b(16);
    EXPECT_EQ(3, b.writeInt(65536, 3));
    EXPECT_EQ(std::string("\x01\x00\x00", 3), std::string(b.head, 3));
    b.clear();
    b.copyFrom("\x00\x00\x00\x00\x00\x01\x00\x00", 8);
    EXPECT_EQ(65536u, b.readInt(8));
    EXPECT_EQ(0u, b.size);
}

TEST(SocketBuffer, WrappedBytesKeepRingOrder)
{
    {
        MemoryBuffer b(8);
        makeWrapped(b);
        char out[5];
        b.copyTo(out, 5);
        EXPECT_EQ("abcde", std::string(out, 5));
    }
    {
        MemoryBuffer b(8);
        makeWrapped(b);
        b.discard(1);
        EXPECT_EQ(0x62636465u, b.readInt(4)); // "bcde" across the end of the block
    }
    {
        MemoryBuffer b(8);
        makeWrapped(b);
        ASSERT_EQ(0, b.reserve(32)); // moves the bytes to the start in order
        EXPECT_EQ(b.data, b.head);
        EXPECT_EQ("abcde", std::string(b.head, 5));
        EXPECT_EQ(32u, b.capacity);
    }
    {
        MemoryBuffer b(8);
        makeWrapped(b);
        b.discard(100);
        EXPECT_EQ(0u, b.size);
        EXPECT_EQ(b.data, b.head);
    }
    {
        // Sent in ring order, at most up to the end of the block per call.
        SocketPair pair;
        MemoryBuffer b(8);
        makeWrapped(b);
        b.setSocket(pair.fd[0]);
        EXPECT_EQ(2, b.ringSend(100));
        EXPECT_EQ(3, b.ringSend(100));
        EXPECT_EQ(0, b.ringSend(100)); // "null write?"
        EXPECT_EQ("abcde", pair.readAll());
    }
}

TEST(SocketBuffer, ReceiveCompactsAndStopsWhenFull)
{
    SocketPair pair;
    MemoryBuffer b(8);
    makeWrapped(b);
    b.discard(3); // "de" held at the end of the block
    b.setSocket(pair.fd[1]);
    ASSERT_EQ(6, send(pair.fd[0], "fghijk", 6, 0));
    EXPECT_EQ(6, b.lineRecv(100));
    EXPECT_EQ(b.data, b.head);
    EXPECT_EQ("defghijk", std::string(b.head, 8));
    EXPECT_EQ(0, b.lineRecv(100)); // "Buffer full."
}

TEST(SocketBuffer, CompressedPathsThroughTheStaging)
{
    SocketPair pair;
    CBuffer cbuffer = {};
    std::string inbuf(SocketBuffer::kCompressedInbufSize, '\0');
    cbuffer.inbuf = &inbuf[0];
    LZ4Compressor comp;
    ASSERT_EQ(0, comp.Initialize(65536));

    MemoryBuffer out(1024);
    out.compressor = &comp;
    out.cbuffer = &cbuffer;
    out.setSocket(pair.fd[0]);
    const std::string text = std::string(900, 'z') + makeContent(100, 1);
    out.copyFrom(text.data(), text.size());
    // The frame header goes first, alone; the held bytes stay.
    EXPECT_EQ(7, out.ringSend(65536));
    EXPECT_EQ(text.size(), out.size);
    EXPECT_GT(out.ringSend(65536), 0);
    EXPECT_EQ(0u, out.size);
    EXPECT_FALSE(out.hasPendingCompressedOutput());
    std::string wire = pair.readAll();

    // Receiving into a small buffer: the decompressed bytes that do not fit
    // stay pending and are delivered without reading the socket (result 1).
    LZ4Decompressor decomp;
    ASSERT_EQ(0, decomp.Initialize(65536));
    CBuffer rcb = {};
    rcb.inbuf = &inbuf[0];
    MemoryBuffer in(512);
    in.decompressor = &decomp;
    in.cbuffer = &rcb;
    in.setSocket(pair.fd[1]);
    ASSERT_LT(wire.size(), 512u);
    ASSERT_EQ(static_cast<ssize_t>(wire.size()), send(pair.fd[0], wire.data(), wire.size(), 0));
    EXPECT_EQ(static_cast<int>(wire.size()), in.lineRecv(65536));
    EXPECT_EQ(512u, in.size);
    EXPECT_FALSE(decomp.IsBufferEmpty());
    std::string got(in.head, in.size);
    in.clear();
    EXPECT_EQ(1, in.lineRecv(65536)); // the socket is empty: not read
    got.append(in.head, in.size);
    EXPECT_TRUE(got == text);
    EXPECT_TRUE(decomp.IsBufferEmpty());
}

TEST(SocketBuffer, CompressedBytesTheSocketRefusedGoOutFromAnEmptyRing)
{
    SocketPair pair;
    CompressingSender sender(pair.fd[0]);
    ASSERT_EQ(0, sender.initialized);
    MemoryBuffer& out = sender.out;
    const std::string text = makeContent(65536, 2);
    out.copyFrom(text.data(), text.size());
    ASSERT_EQ(7, out.ringSend(65536));
    // A whole block is taken and coded on the block threads: the first call
    // may find it not yet coded ("would block"); the next waits for it.
    int first = out.ringSend(65536);
    EXPECT_EQ(0u, out.size);
    if (first == ERROR_WOULD_BLOCK)
        first = out.ringSend(65536);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(out.hasPendingCompressedOutput());

    LZ4Decompressor decomp;
    ASSERT_EQ(0, decomp.Initialize(65536));
    std::string wire = pair.readAll();
    while (out.hasPendingCompressedOutput()) {
        int s = out.ringSend(65536);
        ASSERT_TRUE(s > 0 || errno == EAGAIN);
        wire += pair.readAll();
    }
    std::string plain;
    decomp.Update(wire.data(), wire.size());
    for (;;) {
        void* p = nullptr;
        size_t n = 0;
        ASSERT_EQ(0, decomp.Process(65536, &p, &n));
        if (!p)
            break;
        plain.append(static_cast<char*>(p), n);
    }
    EXPECT_TRUE(plain == text);
}

TEST(FileMappingBuffer, WindowGeometry)
{
    TempDir dir;
    const std::string content = makeContent(131072, 3);
    ASSERT_TRUE(writeFile(dir.file("f"), content));

    // Two full windows; the second is the final block.
    FileMappingBuffer reader(ustring(dir.file("f")), 131072, MAP_FOR_READ);
    ASSERT_EQ(0, reader.initialize(0));
    EXPECT_EQ(65536u, reader.capacity);
    EXPECT_FALSE(reader.isFinalBlock());
    EXPECT_EQ(0, memcmp(reader.head, content.data(), 65536));
    ASSERT_EQ(0, reader.shiftBlock());
    EXPECT_TRUE(reader.isFinalBlock());
    EXPECT_EQ(0, memcmp(reader.head, content.data() + 65536, 65536));

    // Receiving at an offset inside block 1 of a longer file: the bytes from
    // the block's start to the offset are read back.
    FileMappingBuffer writer(ustring(dir.file("f")), 200000, MAP_FOR_WRITE);
    ASSERT_EQ(0, writer.initialize(70000));
    EXPECT_EQ(1u, writer.block_number);
    EXPECT_EQ(65536u, writer.capacity);
    EXPECT_EQ(70000u - 65536u, writer.size);
    EXPECT_EQ(70000u, writer.progress());
    EXPECT_EQ(0, memcmp(writer.data, content.data() + 65536, writer.size));

    // An offset at the end loads no window.
    FileMappingBuffer at_end(ustring(dir.file("f")), 131072, MAP_FOR_READ);
    ASSERT_EQ(0, at_end.initialize(131072));
    EXPECT_EQ(0u, at_end.capacity);
    EXPECT_FALSE(at_end.isFinalBlock());
    ASSERT_TRUE(writeFile(dir.file("empty"), ""));
    FileMappingBuffer empty(ustring(dir.file("empty")), 0, MAP_FOR_READ);
    ASSERT_EQ(0, empty.initialize(0));
    EXPECT_TRUE(empty.isFinalBlock());
}

// A receiving window finished before it is full writes only what it received.
TEST(FileMappingBuffer, PartialWindowWritesOnlyReceivedBytes)
{
    TempDir dir;
    const std::string path = dir.file("partial");
    {
        FileMappingBuffer w(ustring(path), 100000, MAP_FOR_WRITE);
        ASSERT_EQ(0, w.initialize(0));
        w.copyFrom("hello", 5);
        ASSERT_EQ(0, w.finalize());
    }
    EXPECT_EQ("hello", readFile(path));
    {
        // Resumed at 3 and cut after 2 more bytes: the file holds 5 bytes.
        FileMappingBuffer w(ustring(path), 100000, MAP_FOR_WRITE);
        ASSERT_EQ(0, w.initialize(3));
        w.copyFrom("LO", 2);
    }
    EXPECT_EQ("helLO", readFile(path));
}

// A receiving window over a file it was handed writes into that file, not
// into whatever its path names by then.
TEST(FileMappingBuffer, AdoptedFileIsTheOneWritten)
{
    TempDir dir;
    const std::string created = dir.file("created");
    int fd = ::open(created.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::rename(created.c_str(), dir.file("moved").c_str()));
    {
        FileMappingBuffer w(ustring(created), 5, MAP_FOR_WRITE);
        w.adoptFile(fd);
        ASSERT_EQ(0, w.initialize(0));
        w.copyFrom("hello", 5);
        ASSERT_EQ(0, w.finalize());
        EXPECT_EQ(cross::INVALID_FILE_VALUE, w.file_handle);
    }
    EXPECT_EQ("hello", readFile(dir.file("moved")));
    EXPECT_NE(0, ::access(created.c_str(), F_OK));
}

// A file being received that the user removes (its folder emptied) fails
// its next window with ENOENT, written inline or by the writer thread; a
// file renamed meanwhile is still there and goes on.
TEST(FileMappingBuffer, ARemovedFileFailsItsNextWindow)
{
    const struct {
        const char* name;
        uint64_t size;  // from 1 MiB on, a thread writes the windows
        bool removed;
    } rows[] = {{"inline, removed", 300000, true},
                {"writer thread, removed", 4u << 20, true},
                {"inline, renamed", 300000, false},
                {"writer thread, renamed", 4u << 20, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.file("receiving");
        ASSERT_TRUE(writeFile(path, ""));
        FileMappingBuffer w(ustring(path), row.size, MAP_FOR_WRITE);
        ASSERT_EQ(0, w.initialize(0));
        const std::string block = makeContent(w.capacity, 7);
        w.copyFrom(block.data(), block.size());
        ASSERT_EQ(0, w.shiftBlock());
        if (row.removed)
            ASSERT_EQ(0, ::unlink(path.c_str()));
        else
            ASSERT_EQ(0, ::rename(path.c_str(), dir.file("moved").c_str()));
        w.copyFrom(block.data(), block.size());
        errno = 0;
        if (row.removed) {
            EXPECT_EQ(-1, w.shiftBlock());
            EXPECT_EQ(ENOENT, errno);
        } else {
            EXPECT_EQ(0, w.shiftBlock());
            EXPECT_EQ(0, w.finalize());
            EXPECT_EQ(block + block, readFile(dir.file("moved")));
        }
    }
}

TEST(FileMappingBuffer, ResumeBeyondTheFileIsRefused)
{
    TempDir dir;
    const std::string path = dir.file("short");
    ASSERT_TRUE(writeFile(path, std::string(10, 'x')));
    for (uint64_t offset : {uint64_t(11), uint64_t(65536), uint64_t(70000)}) {
        FileMappingBuffer w(ustring(path), offset + 100, MAP_FOR_WRITE);
        EXPECT_EQ(-1, w.initialize(offset)) << offset;
        EXPECT_EQ(EINVAL, errno);
    }
    EXPECT_EQ(std::string(10, 'x'), readFile(path));
}

TEST(FileMappingBuffer, MissingFileToSendFails)
{
    TempDir dir;
    FileMappingBuffer r(ustring(dir.file("none")), 10, MAP_FOR_READ);
    EXPECT_EQ(-1, r.initialize(0));
    EXPECT_EQ(0u, r.progress());
}

namespace {

// The receiving end of a compressed stream: a 64 KiB ring over the socket.
struct LZ4Receiver {
    explicit LZ4Receiver(int fd) : inbuf(SocketBuffer::kCompressedInbufSize, '\0'), in(65536)
    {
        cbuffer.inbuf = &inbuf[0];
        EXPECT_EQ(0, decomp.Initialize(65536));
        in.decompressor = &decomp;
        in.cbuffer = &cbuffer;
        in.setSocket(fd);
    }
    std::string inbuf;
    CBuffer cbuffer = {};
    LZ4Decompressor decomp;
    MemoryBuffer in;
};

std::string randomRun(size_t n, uint32_t seed)
{
    std::string out(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& ch : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        ch = static_cast<char>(x);
    }
    return out;
}

}  // namespace

// Runs of random bytes go as stored blocks straight out of the ring and back
// into it, between compressed ones: through a small socket buffer the stored
// blocks leave in pieces (some inside their size field), the wire is one
// frame the library's own decoder reads, and handed to the receiver in
// awkward pieces it comes out whole.
TEST(SocketBuffer, StoredBlocksGoStraightThroughTheRingBothWays)
{
    std::string text;
    while (text.size() < 3 * 65536)
        text += "alpha beta gamma " + std::to_string(text.size() % 977) + "\n";
    const std::string input = text + randomRun(6 * 65536 + 10, 1) + text + randomRun(5 * 65536, 2) +
                              text.substr(0, 1000) + randomRun(70000, 5);
    std::string wire;
    {
        SocketPair pair;
        CompressingSender sender(pair.fd[0]);
        ASSERT_EQ(0, sender.initialized);
        MemoryBuffer& out = sender.out;
        size_t pos = 0;
        for (int step = 0; step < 1000000 && (pos < input.size() || out.size > 0 || out.hasPendingCompressedOutput());
             ++step) {
            const size_t n = std::min(out.left(), input.size() - pos);
            out.copyFrom(input.data() + pos, n);
            pos += n;
            const int s = out.ringSend(65536);
            ASSERT_TRUE(s >= 0 || s == ERROR_WOULD_BLOCK || (s == ERROR_SOCKET && errno == EAGAIN)) << s;
            wire += pair.readAll();
        }
        ASSERT_EQ(input.size(), pos);
        ASSERT_EQ(0u, out.size);
        wire += pair.readAll();
    }

    ASSERT_NO_FATAL_FAILURE(expectFrameDecodesTo(wire, input));
    // The text compressed, at least at first; the random runs went stored.
    EXPECT_LT(wire.size(), input.size() - text.size() / 2);

    SocketPair pair;
    LZ4Receiver receiver(pair.fd[1]);
    MemoryBuffer& in = receiver.in;
    LZ4Decompressor& decomp = receiver.decomp;
    static const size_t chunks[] = {1, 3, 65539, 5, 4099, 2, 70001, 65540, 4};
    static const size_t rooms[] = {65536, 1000, 7, 65536, 65535};
    std::string got;
    size_t turn = 0;
    for (size_t pos = 0; pos < wire.size();) {
        const size_t n = std::min(chunks[turn % 9], wire.size() - pos);
        ASSERT_EQ(static_cast<ssize_t>(n), send(pair.fd[0], wire.data() + pos, n, 0));
        pos += n;
        for (;;) {
            const int rr = in.lineRecv(rooms[turn++ % 5]);
            if (rr == ERROR_SOCKET && errno == EAGAIN)
                break;
            ASSERT_GT(rr, 0) << "at wire offset " << pos;
            got.append(in.head, in.size);
            in.clear();
        }
    }
    EXPECT_TRUE(decomp.IsBufferEmpty());
    EXPECT_EQ(input.size(), got.size());
    EXPECT_TRUE(got == input);
}

// Stored blocks that follow each other in the ring leave several to a send,
// each behind its own size field; a socket that takes part of them (inside a
// field or a block) gets the rest next time, and the wire stays one exact
// frame. A ring whose size is no multiple of a block, or whose held bytes
// start off a block's boundary (input put in pieces of odd sizes), ends the
// run of blocks taken up to its end with a shorter one, whose field differs
// from the others of its send; a run of compressible bytes turns the blocks
// from stored to compressed and back in the middle of the ring.
TEST(SocketBuffer, StoredBlocksLeaveSeveralToASendAndStayExact)
{
    const std::string input = randomRun(48 * 65536 + 123, 7) + std::string(3 * 65536, 'x') + randomRun(9000, 8) +
                              randomRun(20 * 65536 + 5, 9);
    struct Case {
        size_t ring;
        int send_buffer;
        size_t piece;  // put into the ring at most this much at a time (0: all it has room for)
    };
    const Case cases[] = {
        {1 << 20, 4096, 0},
        {1 << 20, 1 << 20, 0},
        {1 << 20, 1 << 20, 70001},
        {(1 << 20) + 10000, 4096, 0},
        {(1 << 20) + 10000, 1 << 20, 0},
        {(1 << 20) + 10000, 1 << 20, 70001},
        {5 * 65536 + 4097, 1 << 20, 0},
        {5 * 65536 + 4097, 8192, 99999},
        {65536 + 1, 1 << 20, 0},
        {200000, 1 << 20, 3 * 65536 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("ring " + std::to_string(c.ring) + ", send buffer " + std::to_string(c.send_buffer) +
                     ", pieces of " + std::to_string(c.piece));
        std::string wire;
        int largest_send = 0;
        {
            SocketPair pair;
            CompressingSender sender(pair.fd[0], c.ring, c.send_buffer);
            ASSERT_EQ(0, sender.initialized);
            MemoryBuffer& out = sender.out;
            size_t pos = 0;
            for (int step = 0;
                 step < 1000000 && (pos < input.size() || out.size > 0 || out.hasPendingCompressedOutput()); ++step) {
                const size_t room = c.piece > 0 ? std::min(out.left(), c.piece) : out.left();
                const size_t n = std::min(room, input.size() - pos);
                out.copyFrom(input.data() + pos, n);
                pos += n;
                const int s = out.ringSend(1 << 20);
                ASSERT_TRUE(s >= 0 || s == ERROR_WOULD_BLOCK || (s == ERROR_SOCKET && errno == EAGAIN)) << s;
                largest_send = std::max(largest_send, s);
                wire += pair.readAll();
            }
            ASSERT_EQ(input.size(), pos);
            ASSERT_EQ(0u, out.size);
            wire += pair.readAll();
        }
        // Where the ring is filled whole and the socket takes several blocks.
        if (c.send_buffer > 65536 && c.ring > 2 * 65536 && c.piece == 0) {
            EXPECT_GT(largest_send, 2 * (65536 + 4)) << "stored blocks left one to a send";
        }
        // Every case is tried, whichever fails.
        EXPECT_NO_FATAL_FAILURE(expectFrameDecodesTo(wire, input));
        if (c.ring % 65536 != 0 || c.piece % 65536 != 0) {
            // The case the ring's size or the pieces are for: a short stored
            // block that does not end the input.
            const std::vector<qm_test::FrameBlock> blocks = qm_test::frameBlocks(wire);
            const bool short_stored = std::any_of(blocks.begin(), blocks.end() - 1, [](const qm_test::FrameBlock& b) {
                return b.stored && b.length < 65536;
            });
            EXPECT_TRUE(short_stored) << "no stored block ended a run at the ring's end: the case shows nothing";
        }
    }
}

namespace {

// A TCP connection on loopback, both ends non-blocking: only TCP tells how
// much of what was sent is still unsent. The receiving end's small buffer
// closes the window soon, so bytes its reader leaves back up in the
// sender's large one.
struct TcpPair {
    TcpPair()
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        const int small = 64 * 1024;
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        EXPECT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
        EXPECT_EQ(0, listen(listener, 1));
        EXPECT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len));
        fd[0] = socket(AF_INET, SOCK_STREAM, 0);
        const int large = 4 << 20;
        setsockopt(fd[0], SOL_SOCKET, SO_SNDBUF, &large, sizeof(large));
        EXPECT_EQ(0, connect(fd[0], reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
        fd[1] = accept(listener, nullptr, nullptr);
        close(listener);
        for (int s : fd)
            fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    }
    ~TcpPair()
    {
        close(fd[0]);
        close(fd[1]);
    }
    // Reads what has arrived, up to limit bytes.
    std::string read(size_t limit)
    {
        std::string out;
        char chunk[16384];
        ssize_t n;
        while (out.size() < limit &&
               (n = recv(fd[1], chunk, std::min(sizeof(chunk), limit - out.size()), 0)) > 0)
            out.append(chunk, static_cast<size_t>(n));
        return out;
    }
    int fd[2];
};

// Compressible text: lines that differ a little.
std::string textRun(size_t n)
{
    std::string out;
    out.reserve(n + 64);
    while (out.size() < n)
        out += "GET /files/report-" + std::to_string(out.size() % 7919) + ".txt 200 " +
               std::to_string(out.size() % 104729) + "\n";
    out.resize(n);
    return out;
}

// The input through a connection's sending ring that starts storing, on a
// clock that moves `step(block)` microseconds for each block taken, its
// reader taking `drain(block)` bytes after each send (all once the input is
// in): the wire.
std::string sendStartingStored(const std::string& input, const std::function<uint64_t(size_t)>& step,
                               const std::function<size_t(size_t)>& drain)
{
    TcpPair pair;
    CBuffer cbuffer = {};
    LZ4Compressor comp;
    EXPECT_EQ(0, comp.Initialize(65536));
    uint64_t now = 0;
    size_t blocks = 0;
    comp.UseClock([&] { return now += step(blocks++); });
    comp.StartStoring();
    MemoryBuffer out(1 << 20);
    out.compressor = &comp;
    out.cbuffer = &cbuffer;
    out.setSocket(pair.fd[0]);
    std::string wire;
    size_t pos = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pos < input.size() || out.size > 0 || out.hasPendingCompressedOutput()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the input did not leave within 60 s: " << pos << " of " << input.size() << " taken";
            break;
        }
        const size_t n = std::min(out.left(), input.size() - pos);
        out.copyFrom(input.data() + pos, n);
        pos += n;
        const int s = out.ringSend(1 << 20);
        if (!(s >= 0 || s == ERROR_WOULD_BLOCK || (s == ERROR_SOCKET && errno == EAGAIN))) {
            ADD_FAILURE() << "ringSend " << s;
            break;
        }
        wire += pair.read(pos < input.size() ? drain(blocks) : SIZE_MAX);
    }
    shutdown(pair.fd[0], SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (std::string more; std::chrono::steady_clock::now() < end;) {
        more = pair.read(SIZE_MAX);
        wire += more;
        if (more.empty() && recv(pair.fd[1], nullptr, 0, MSG_PEEK) == 0)
            break;
    }
    return wire;
}

}  // namespace

// A connection starts by storing its blocks; the first ones leave one to a
// send, each told the socket's backlog, so a link that backs up for 5 ms
// turns the connection to compressing within its first period.
TEST(SocketBuffer, AConnectionStartingToStoreCompressesOnceItsLinkBacksUp)
{
    const std::string input = textRun(16 << 20);
    // 100 us a block: faster than a slow link, so only the backlog tells.
    // The reader takes 16 KiB after each send: the socket backs up.
    const std::string wire = sendStartingStored(
        input, [](size_t) { return 100; }, [](size_t) { return 16384; });
    ASSERT_NO_FATAL_FAILURE(expectFrameDecodesTo(wire, input));
    const std::string kinds = qm_test::blockKinds(wire);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ('S', kinds[0]) << kinds;
    // Turned within the first period (200 blocks of 100 us), for good;
    // blocks taken behind the backlog before then are compressed already.
    const size_t last_stored = kinds.find_last_of('S');
    EXPECT_LT(last_stored, 200u) << kinds;
    EXPECT_GT(kinds.size(), last_stored + 50) << kinds;
}

// Once settled on storing, stored blocks leave several to a send; while a
// try of compressing is due each of them counts the backlog it went behind,
// so a link that turns slow gets compression back.
TEST(SocketBuffer, StoredBlocksTakenTogetherEachCountTheBacklog)
{
    const std::string input = textRun(32 << 20);
    // A fast first period (200 blocks), then 5 ms a block: periods of 16
    // blocks, a try of compressing due after 8 of them. The reader keeps up
    // until block 250, then takes 16 KiB a send.
    const std::string wire = sendStartingStored(
        input, [](size_t block) { return block < 200 ? 100 : 5000; },
        [](size_t block) { return block < 250 ? SIZE_MAX : 16384; });
    ASSERT_NO_FATAL_FAILURE(expectFrameDecodesTo(wire, input));
    const std::string kinds = qm_test::blockKinds(wire);
    EXPECT_GE(kinds.find('C'), 250u) << "compressed while the link kept up: " << kinds;
    EXPECT_NE(std::string::npos, kinds.find('C', 250)) << "compressing was never tried again: " << kinds;
}

// A stored block's size comes from the peer: one beyond the frame's block
// size is refused, whether its field arrives with the bytes before it or
// alone after a stored block.
TEST(SocketBuffer, OversizeStoredBlockIsRefused)
{
    LZ4Compressor comp;  // its header: independent blocks of 64 KB
    ASSERT_EQ(0, comp.Initialize(65536));
    void* h = nullptr;
    size_t h_len = 0;
    ASSERT_EQ(0, comp.Process(&h, &h_len));
    const std::string header(static_cast<char*>(h), h_len);
    const std::string small_stored = std::string("\x03\x00\x00\x80", 4) + "abc";
    const std::string oversize("\x01\x00\x01\x80", 4);  // stored, 65537 bytes
    for (bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        SocketPair pair;
        LZ4Receiver receiver(pair.fd[1]);
        MemoryBuffer& in = receiver.in;
        std::string first = header + small_stored;
        if (!apart)
            first += oversize + std::string(100, 'x');
        ASSERT_EQ(static_cast<ssize_t>(first.size()), send(pair.fd[0], first.data(), first.size(), 0));
        int r = in.lineRecv(65536);
        if (apart) {
            ASSERT_EQ(static_cast<int>(first.size()), r);
            EXPECT_EQ("abc", std::string(in.head, in.size));
            const std::string second = oversize + std::string(100, 'x');
            ASSERT_EQ(static_cast<ssize_t>(second.size()), send(pair.fd[0], second.data(), second.size(), 0));
            r = in.lineRecv(65536);
        }
        EXPECT_EQ(ERROR_SYSTEM, r);
    }
}

// Whatever the ring's size, the budget of a send and the pieces the ring is
// filled and the socket drained in, stored and compressed blocks leave as one
// frame of exactly the input: drawn cases (seeded, so a failure repeats),
// among them the rings the engine sends from (a protocol buffer of 16 KiB
// doubled, a file window of 64 KiB) and rings of odd sizes, with a
// connection that starts by storing or by compressing.
TEST(SocketBuffer, StoredBlocksStayOneFrameOnAnyRingBudgetAndDrain)
{
    const std::string input = randomRun(30 * 65536 + 77, 3) + textRun(5 * 65536) + randomRun(12 * 65536 + 1, 4);
    uint32_t x = 12345;
    const auto draw = [&x](uint32_t below) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<size_t>(x % below);
    };
    const size_t rings[] = {16384, 32768, 65536, 131072, 1 << 20, (1 << 20) + 10000, 65537, 5 * 65536 + 4097, 12345};
    const size_t kRings = sizeof rings / sizeof rings[0];
    for (size_t round = 0; round < 200; ++round) {
        const size_t ring = round < kRings ? rings[round] : (round % 3 == 0 ? rings[draw(kRings)] : 1000 + draw(1 << 21));
        const size_t piece = draw(3) == 0 ? 0 : 1 + draw(300000);  // 0: all the room there is
        const int send_buffer = draw(2) ? static_cast<int>(4096 + draw(1 << 20)) : 1 << 21;
        const size_t budget = draw(2) ? (1 << 20) : 1 + draw(200000);
        const bool starts_storing = draw(2) == 1;
        const std::string trace = "ring " + std::to_string(ring) + ", pieces of " + std::to_string(piece) +
                                  ", send buffer " + std::to_string(send_buffer) + ", budget " + std::to_string(budget) +
                                  (starts_storing ? ", starting to store" : "");
        SCOPED_TRACE(trace);
        SocketPair pair;
        CompressingSender sender(pair.fd[0], ring, send_buffer);
        ASSERT_EQ(0, sender.initialized);
        uint64_t now = 0;
        sender.comp.UseClock([&now] { return now += 100; });
        if (starts_storing)
            sender.comp.StartStoring();
        MemoryBuffer& out = sender.out;
        std::string wire;
        size_t pos = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pos < input.size() || out.size > 0 || out.hasPendingCompressedOutput()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the input did not leave within 60 s";
            const size_t room = piece > 0 ? std::min(out.left(), piece) : out.left();
            const size_t n = std::min(room, input.size() - pos);
            out.copyFrom(input.data() + pos, n);
            pos += n;
            const int s = out.ringSend(budget);
            ASSERT_TRUE(s >= 0 || s == ERROR_WOULD_BLOCK || (s == ERROR_SOCKET && errno == EAGAIN)) << s;
            // The reader takes what came, or now and then only some of it.
            if (draw(4) == 0) {
                char chunk[65536];
                const ssize_t got = recv(pair.fd[1], chunk, 1 + draw(sizeof chunk), 0);
                if (got > 0)
                    wire.append(chunk, static_cast<size_t>(got));
            } else {
                wire += pair.readAll();
            }
        }
        wire += pair.readAll();
        const qm_test::LibraryDecoding d = qm_test::decodeWithLibrary(wire, input.size() + 1);
        ASSERT_EQ("", d.error) << qm_test::blockKinds(wire);
        ASSERT_EQ(wire.size(), d.taken);
        ASSERT_TRUE(d.plain == input) << d.plain.size() << " bytes decoded of " << input.size();
    }
}
