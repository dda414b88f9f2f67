#include "psocket_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "encoded_map.h"
#include "protocol/stream-message.h"
#include "protocol/stream.h"
#include "psocket_stream_harness.h"
#include "support/lz4_frames.h"
#include "support/wait_until.h"

using namespace sockstream_test;

namespace {

const LinkMode kPlain = {"plain", false, false};

std::string hex(const std::string& bytes)
{
    return qm_test::toSpacedHex(bytes);
}

std::string unhex(const std::string& text)
{
    return qm_test::fromSpacedHex(text);
}

// Everything that arrived at the receiving end of the link's socket; the
// sending end is shut down first, so the end of the bytes is seen as EOF.
std::string drainRaw(Link& link)
{
    shutdown(link.senderFd(), SHUT_WR);
    std::string out;
    char chunk[65536];
    for (;;) {
        ssize_t n = recv(link.receiverFd(), chunk, sizeof(chunk), 0);
        if (n > 0) {
            out.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0)
            return out;
        pollfd p = {link.receiverFd(), POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return out + "<no EOF>";
    }
}

// Sends o (or its batch) through the plain link and returns the wire bytes.
std::string encode(const PObject& o, bool batch = false)
{
    Link link(kPlain);
    EXPECT_TRUE(link.ok()) << link.error();
    if (batch)
        link.sender().SetBatchSend(o);
    else
        link.sender().SetSend(o);
    for (int i = 0; i < 1000; ++i) {
        int r = link.sender().Send(65536);
        if (r == PSocketStream::ERR_OK)
            return drainRaw(link);
        EXPECT_EQ(PSocketStream::ERR_WOULD_BLOCK, r);
        if (r != PSocketStream::ERR_WOULD_BLOCK)
            break;
    }
    return "<send failed>";
}

PObject binaryOf(const std::string& path, uint64_t offset = 0)
{
    PObject::binary_type b;
    b.path = ustring(path);
    b.offset = offset;
    PObject o;
    o = b;
    return o;
}

} // namespace

TEST(PSocketStreamEncoding, WireBytesOfEachKind)
{
    PObject map_a1;
    map_a1["a"] = PObject::integer_type(1);
    PObject agent;
    agent["_agent"] = "x";
    PObject arr;
    arr.asArray().push_back(PObject::integer_type(1));
    arr.asArray().push_back(PObject());
    PObject empty_map;
    empty_map.asMap();

    struct Case {
        const char* name;
        PObject value;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"map a=1", map_a1, "42 10 00 01 61 01 01 01 40"},
        {"integer 65536", PObject(PObject::integer_type(65536)), "01 03 01 00 00"},
        {"integer 0", PObject(PObject::integer_type(0)), "01 01 00"},
        {"integer 255", PObject(PObject::integer_type(255)), "01 01 ff"},
        {"integer 256", PObject(PObject::integer_type(256)), "01 02 01 00"},
        {"integer max", PObject(~PObject::integer_type(0)), "01 08 ff ff ff ff ff ff ff ff"},
        {"null", PObject(), "00"},
        {"key kept whole", agent, "42 10 00 06 5f 61 67 65 6e 74 10 00 01 78 40"},
        {"array with null", arr, "41 01 01 01 00 40"},
        {"empty string", PObject(""), "10 00 00"},
        {"empty map", empty_map, "42 40"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, hex(encode(c.value))) << c.name;

    PObject batch;
    batch["array"].asArray().push_back(PObject::integer_type(1));
    batch["array"].asArray().push_back("x");
    EXPECT_EQ("01 01 01 10 00 01 78", hex(encode(batch, true)));
    PObject no_array;
    no_array["other"] = "y";
    EXPECT_EQ("", hex(encode(no_array, true)));
}

// Map keys are written straight from the map: the bytes are those of the
// blocking codec (which knows nothing of this stream), whether the object is
// copied, moved or taken in small pieces, for nested maps, an empty key
// and a key of the longest length the field carries, and the peer reads the
// same object back.
TEST(PSocketStreamEncoding, MapKeysGoOutAsTheBlockingCodecWritesThem)
{
    PObject header;
    header["token"] = PObject::integer_type(0x1122334455667788ull);
    header["command"] = PObject::integer_type(2);
    header["path"] = "/remote/a folder/file name that is longer than a short string";
    header["from_path"] = "/local/file";
    header["ea_size"] = PObject::integer_type(0);
    PObject nested;
    nested["outer"]["inner"]["x"] = "y";
    nested["outer"]["after"] = PObject::integer_type(7);
    nested[""] = "empty key";
    PObject longest_key;
    longest_key[std::string(65535, 'k')] = "v";

    // The longest key goes in pieces a loopback socket holds whole; a byte
    // at a time it would fill the socket with tiny segments.
    struct Case {
        const char* name;
        PObject value;
        size_t budget;
    };
    const std::vector<Case> cases = {
        {"header", header, 1}, {"nested maps", nested, 1}, {"key of 65535 bytes", longest_key, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PStream codec;
        std::string expected;
        ASSERT_EQ(PStream::ERR_OK, PStreamEncode(codec, c.value, expected));
        EXPECT_EQ(hex(expected), hex(encode(c.value)));

        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        link.sender().SetSend(PObject(c.value));
        int r = PSocketStream::ERR_WOULD_BLOCK;
        for (size_t i = 0; i <= expected.size() && r == PSocketStream::ERR_WOULD_BLOCK; ++i)
            r = link.sender().Send(c.budget);
        EXPECT_EQ(PSocketStream::ERR_OK, r);
        EXPECT_EQ(hex(expected), hex(drainRaw(link)));

        Link round(kPlain);
        ASSERT_TRUE(round.ok()) << round.error();
        PObject in;
        EXPECT_EQ("", transfer(round, c.value, in, Steps{{3, 65536}, {5, 65536}}));
        EXPECT_EQ(c.value.toString(), in.toString());
    }
}

TEST(PSocketStreamEncoding, BudgetOfOneSendsOneByteAtATime)
{
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    PObject o;
    o["a"] = PObject::integer_type(1);
    link.sender().SetSend(o);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(PSocketStream::ERR_WOULD_BLOCK, link.sender().Send(1)) << "byte " << i;
        EXPECT_EQ(1u, link.sender().GetLastTransferredBytes());
        EXPECT_TRUE(link.sender().IsTransferring());
    }
    EXPECT_EQ(PSocketStream::ERR_OK, link.sender().Send(1));
    EXPECT_EQ(1u, link.sender().GetLastTransferredBytes());
    EXPECT_FALSE(link.sender().IsTransferring());
    EXPECT_EQ("42 10 00 01 61 01 01 01 40", hex(drainRaw(link)));
}

namespace {

// A small upload as the sending role batches it: its header, then the file
// object whose payload is a 4 KiB file.
struct SmallUnit {
    TempDir dir;
    std::string payload;
    PObject header;
    PObject file;
    PObject batch;
    bool ok = false;

    // Bytes that differ along the file, so a piece lost or sent twice shows.
    // bare: the batch ends with the file's region itself, not with the
    // map around it, so no end tag follows the file's last piece.
    explicit SmallUnit(size_t bytes = 4096, bool bare = false)
    {
        for (size_t i = 0; i < bytes; ++i)
            payload.push_back(static_cast<char>('a' + (i * 7 + i / 251) % 26));
        ok = writeFile(dir.file("small"), payload);
        header["command"] = PObject::integer_type(2);
        header["path"] = "/remote/small";
        file["file"]["data"] = binaryOf(dir.file("small"));
        batch["array"].asArray().push_back(header);
        batch["array"].asArray().push_back(bare ? file["file"]["data"] : file);
    }
};

// Bytes the sending socket holds that it has not put on the link: on an idle
// loopback connection only bytes held back as if more followed at once.
int heldUnsent(int fd)
{
    int held = -1;
    return ioctl(fd, SIOCOUTQNSD, &held) == 0 ? held : -1;
}

// Waits (bounded) until the socket has bytes to read.
void waitReadable(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 1000);
}

}  // namespace

// The unit leaves whole in one step, and its bytes are those of the two
// objects sent one after the other.
TEST(PSocketStreamEncoding, SmallFileUnitLeavesInOneStepWithTheSameBytes)
{
    SmallUnit unit;
    ASSERT_TRUE(unit.ok);
    const std::string apart = encode(unit.header) + encode(unit.file);
    EXPECT_EQ("42 10 00 07 63 6f 6d 6d 61 6e 64 01 01 02", hex(apart.substr(0, 14)));
    EXPECT_EQ(unit.payload + unhex("40 40"), apart.substr(apart.size() - unit.payload.size() - 2));

    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    link.sender().SetBatchSend(unit.batch);
    ASSERT_EQ(PSocketStream::ERR_OK, link.sender().Send(1 << 20));
    EXPECT_EQ(apart.size(), link.sender().GetLastTransferredBytes());
    EXPECT_EQ(hex(apart), hex(drainRaw(link)));
}

namespace {

// Sends what the link's sender was set to in steps of budget bytes (at most
// max_steps of them, each moving a byte or more) and returns what arrived;
// the last step must end the object.
std::string sendInSteps(Link& link, size_t budget, size_t max_steps)
{
    std::string arrived;
    int r = PSocketStream::ERR_WOULD_BLOCK;
    for (size_t step = 0; step <= max_steps && r == PSocketStream::ERR_WOULD_BLOCK; ++step) {
        r = link.sender().Send(budget);
        char chunk[8192];
        for (ssize_t n; (n = recv(link.receiverFd(), chunk, sizeof(chunk), MSG_DONTWAIT)) > 0;)
            arrived.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_EQ(PSocketStream::ERR_OK, r);
    return arrived + drainRaw(link);
}

}  // namespace

// A header written straight in its wire form is the map's bytes, for every
// integer width and text length the wire carries; a text too long is refused
// with nothing written. Sent before a file object, it leaves as the batch of
// the map and the object does, in one step.
TEST(PSocketStreamEncoding, HeaderWrittenStraightIsTheMapsBytes)
{
    struct Case {
        uint64_t number;
        size_t text_bytes;
    };
    const Case cases[] = {{0, 0},          {1, 1},          {255, 300},        {256, 65535},
                          {65536, 17},     {0xFFFFFFFFu, 2}, {0x100000000ull, 5}, {~0ull, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + ", text of " + std::to_string(c.text_bytes));
        const std::string text(c.text_bytes, 't');
        PObject map;
        map["command"] = static_cast<uint32_t>(c.number & 0xFFFFFFFFu);
        map["ea_size"] = static_cast<uint32_t>(0);
        map["from_path"] = text;
        map["length"] = c.number;
        map["path"] = std::string("/a");
        map["token"] = c.number;
        std::string written = "left from before";
        EncodedMap straight(written);
        straight.number("command", c.number & 0xFFFFFFFFu);
        straight.number("ea_size", 0);
        ASSERT_TRUE(straight.text("from_path", text));
        straight.number("length", c.number);
        ASSERT_TRUE(straight.text("path", "/a"));
        straight.number("token", c.number);
        straight.end();
        const std::string expected = encode(map);
        EXPECT_TRUE(expected == written) << hex(expected.substr(0, 96)) << "\n" << hex(written.substr(0, 96));
    }

    std::string written;
    EncodedMap refused(written);
    const size_t opened = written.size();
    EXPECT_FALSE(refused.text("path", std::string(65536, 'x')));
    EXPECT_EQ(opened, written.size());
    // A key longer than the inline room is refused in every build, before
    // a byte of it is gathered or written.
    const std::string long_key(65, 'k');
    EXPECT_THROW(refused.number(long_key.c_str(), 1), std::length_error);
    EXPECT_THROW(refused.openMap(std::string(4096, 'k').c_str()), std::length_error);
    EXPECT_EQ(opened, written.size());
    // A key that fills the room exactly is taken, and written as the map's.
    const std::string full_key(64, 'k');
    std::string at_bound;
    EncodedMap fits(at_bound);
    EXPECT_NO_THROW(fits.number(full_key.c_str(), 7));
    fits.end();
    PObject with_full_key;
    with_full_key[full_key] = static_cast<uint64_t>(7);
    EXPECT_TRUE(encode(with_full_key) == at_bound) << hex(encode(with_full_key)) << "\n" << hex(at_bound);

    SmallUnit unit;
    ASSERT_TRUE(unit.ok);
    EncodedMap header(written);
    header.number("command", 2);
    ASSERT_TRUE(header.text("path", "/remote/small"));
    header.end();
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    ASSERT_TRUE(link.sender().SetSendAfterEncoded(written, PObject(unit.file)));
    ASSERT_EQ(PSocketStream::ERR_OK, link.sender().Send(1 << 20));
    const std::string apart = encode(unit.header) + encode(unit.file);
    EXPECT_EQ(apart.size(), link.sender().GetLastTransferredBytes());
    EXPECT_EQ(hex(apart), hex(drainRaw(link)));

    // The file object's maps written too, around its region alone: the same
    // bytes, whole or in steps of any budget (the ends wait for room).
    EncodedMap file(written, true);
    file.openMap("file");
    file.keyOnly("data");
    for (size_t budget : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        Link around(kPlain);
        ASSERT_TRUE(around.ok()) << around.error();
        ASSERT_TRUE(around.sender().SetSendEncodedAround(written, binaryOf(unit.dir.file("small")), EncodedMap::ends(2)));
        EXPECT_EQ(hex(apart), hex(sendInSteps(around, budget, apart.size())));
    }

    // Several headers written one after another go as the batch of their
    // maps, whole or in steps of any budget.
    PObject maps;
    std::string headers;
    for (uint64_t token : {uint64_t(0), uint64_t(300), ~uint64_t(0)}) {
        PObject map;
        map["path"] = std::string(token % 1000, 'p');
        map["token"] = token;
        maps["array"].asArray().push_back(map);
        EncodedMap straight(headers, true);
        ASSERT_TRUE(straight.text("path", std::string(token % 1000, 'p')));
        straight.number("token", token);
        straight.end();
    }
    const std::string batch = encode(maps, true);
    for (size_t budget : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
        SCOPED_TRACE("batch, budget " + std::to_string(budget));
        Link straight(kPlain);
        ASSERT_TRUE(straight.ok()) << straight.error();
        ASSERT_TRUE(straight.sender().SetSendEncoded(headers));
        EXPECT_EQ(hex(batch), hex(sendInSteps(straight, budget, batch.size())));
        EXPECT_FALSE(straight.sender().IsTransferring());
    }
}

// Under a rate limit a step may end anywhere in the unit: at the end of its
// budget, between pieces, or with nothing but the end tags left. Every byte
// a step sent reaches the peer without waiting for the next step (none is
// held back as if more followed at once), each step moves at least one
// byte, and the bytes are those of the unit sent whole.
TEST(PSocketStreamEncoding, GatheredUnitUnderASmallBudgetHoldsNothingBack)
{
    SmallUnit unit;
    ASSERT_TRUE(unit.ok);
    const std::string apart = encode(unit.header) + encode(unit.file);
    const size_t header_bytes = encode(unit.header).size();
    const size_t total = apart.size();
    const size_t budgets[] = {
        1,     2,    header_bytes, header_bytes + 1, header_bytes + 40, total - 4096, total - 3, total - 2, total - 1,
        total, 1024, 4096};
    for (size_t budget : budgets) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        // As the data connections are: no small segment waits for an ACK.
        int one = 1;
        ASSERT_EQ(0, setsockopt(link.senderFd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)));
        link.sender().SetBatchSend(unit.batch);
        std::string arrived;
        int r = PSocketStream::ERR_WOULD_BLOCK;
        for (size_t step = 0; step <= total && r == PSocketStream::ERR_WOULD_BLOCK; ++step) {
            r = link.sender().Send(budget);
            ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
            const size_t moved = link.sender().GetLastTransferredBytes();
            ASSERT_GT(moved, 0u) << "step " << step;
            ASSERT_LE(moved, budget) << "step " << step;
            ASSERT_EQ(0, heldUnsent(link.senderFd())) << "step " << step << ": bytes held back";
            // Taken as they come, as the peer does: a full receiver would
            // hold the sender back for reasons of its own.
            char chunk[8192];
            for (ssize_t n; (n = recv(link.receiverFd(), chunk, sizeof(chunk), MSG_DONTWAIT)) > 0;)
                arrived.append(chunk, static_cast<size_t>(n));
        }
        EXPECT_EQ(PSocketStream::ERR_OK, r);
        EXPECT_EQ(hex(apart), hex(arrived + drainRaw(link)));
    }
}

// Units sent back to back into a socket that keeps filling up: a unit's
// gathered pieces leave in part (the socket takes only some of them, or all
// of them and none of the last piece), and the rest goes first on a later
// step. The peer gets the bytes of the units sent one by one, in order, and
// the stream is done with a unit only once all its bytes have left. A file
// larger than the gather buffer leaves with the gathered header in one call
// that the socket may cut anywhere, in the header or in the file. A unit that
// ends with its file's region (no end tag behind it) ends its step with
// nothing left in the ring but gathered bytes the socket refused.
namespace {

struct UnitShape {
    size_t file_bytes;
    bool bare;
};

void PrintTo(const UnitShape& shape, std::ostream* os)
{
    *os << shape.file_bytes << " bytes" << (shape.bare ? ", ending in the file" : "");
}

}  // namespace

class GatheredUnitsThroughAFullSocket : public testing::TestWithParam<UnitShape> {};

TEST_P(GatheredUnitsThroughAFullSocket, ArriveInOrder)
{
    const UnitShape shape = GetParam();
    SmallUnit unit(shape.file_bytes, shape.bare);
    ASSERT_TRUE(unit.ok);
    const std::string one = encode(unit.header) + encode(unit.batch["array"].asArray()[1]);
    Link link(kPlain, 8192);
    ASSERT_TRUE(link.ok()) << link.error();
    // Some 1.2 MB of units, and at least 30 of them.
    const int units = static_cast<int>(std::max<size_t>(30, 300 * 4096 / shape.file_bytes));
    // Taken in odd amounts, so the socket frees room at every offset of a unit.
    const size_t takes[] = {1021, 97, 4099, 13, 2048};
    size_t next_take = 0;
    std::string arrived;
    bool met_full_socket = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < units; ++i) {
        link.sender().SetBatchSend(unit.batch);
        for (;;) {
            const int r = link.sender().Send(1 << 20);
            if (r == PSocketStream::ERR_OK)
                break;
            ASSERT_EQ(PSocketStream::ERR_WOULD_BLOCK, r) << "unit " << i;
            ASSERT_TRUE(link.sender().IsTransferring()) << "unit " << i;
            met_full_socket = true;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "unit " << i << " still not sent";
            char chunk[8192];
            const ssize_t n =
                recv(link.receiverFd(), chunk, takes[next_take++ % (sizeof(takes) / sizeof(takes[0]))], MSG_DONTWAIT);
            if (n > 0)
                arrived.append(chunk, static_cast<size_t>(n));
            else
                waitReadable(link.receiverFd());
        }
        EXPECT_FALSE(link.sender().IsTransferring()) << "unit " << i;
        // Done means every byte of the unit is in the kernel: on loopback
        // in the sender's queue or in the receiver's (a byte the receiver
        // holds may be counted in both until it is acknowledged).
        int queued = -1, readable = -1;
        ASSERT_EQ(0, ioctl(link.senderFd(), SIOCOUTQ, &queued));
        ASSERT_EQ(0, ioctl(link.receiverFd(), SIOCINQ, &readable));
        ASSERT_LE((i + 1) * one.size(), arrived.size() + static_cast<size_t>(queued) + static_cast<size_t>(readable))
            << "unit " << i << " counted as sent while bytes of it still wait in the stream";
    }
    EXPECT_TRUE(met_full_socket) << "the socket never filled up: the test shows nothing";
    std::string expected;
    for (int i = 0; i < units; ++i)
        expected += one;
    const std::string got = arrived + drainRaw(link);
    ASSERT_EQ(expected.size(), got.size());
    EXPECT_TRUE(expected == got) << "first difference at byte "
                                 << std::distance(expected.begin(), std::mismatch(expected.begin(), expected.end(),
                                                                                  got.begin()).first);
}

INSTANTIATE_TEST_SUITE_P(FileBytes, GatheredUnitsThroughAFullSocket,
                         testing::Values(UnitShape{4096, false}, UnitShape{16 * 1024, false},
                                         UnitShape{40000, false}, UnitShape{64 * 1024, false},
                                         UnitShape{4096, true}, UnitShape{12000, true}),
                         [](const testing::TestParamInfo<UnitShape>& info) {
                             return "Of" + std::to_string(info.param.file_bytes) + (info.param.bare ? "EndingInIt" : "");
                         });

TEST(PSocketStreamEncoding, RefusesWhatHasNoEncoding)
{
    TempDir dir;
    writeFile(dir.file("ten"), "0123456789");
    PObject::binary_ex_type bx;
    bx.path = ustring(dir.file("ten"));
    PObject binary_ex;
    binary_ex = bx;
    PObject::buffer_type buf;
    buf.assign("ab", 2);

    PObject long_string(std::string(65536, 's'));
    PObject long_key;
    long_key[std::string(70000, 'k')] = PObject::integer_type(1);
    PObject without_path;
    without_path = PObject::binary_type();

    struct Case {
        const char* name;
        PObject value;
    };
    const std::vector<Case> cases = {
        {"string of 65536 bytes", long_string},
        {"key of 70000 bytes", long_key},
        {"binary without path", without_path},
        {"binary of a missing file", binaryOf(dir.file("missing"))},
        {"binary offset beyond the file", binaryOf(dir.file("ten"), 11)},
        {"binary_ex", binary_ex},
        {"buffer", PObject(buf)},
    };
    for (const Case& c : cases) {
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        link.sender().SetSend(c.value);
        EXPECT_EQ(PSocketStream::ERR_SYS, link.sender().Send(65536)) << c.name;
        // Nothing with a cut length field may reach the peer.
        std::string wire = drainRaw(link);
        EXPECT_LE(wire.size(), 1u) << c.name << ": " << hex(wire.substr(0, 16));
    }
}

TEST(PSocketStreamDecoding, BytesToObjects)
{
    PObject map_a1;
    map_a1["a"] = PObject::integer_type(1);
    PObject nested;
    nested["k"].asArray().push_back(PObject());
    nested["k"].asArray().push_back("s");
    nested["m"]["x"] = PObject::integer_type(2);

    struct Case {
        const char* name;
        std::string bytes;
        PObject expected;
    };
    const std::vector<Case> cases = {
        {"map a=1", "42 10 00 01 61 01 01 01 40", map_a1},
        {"integer in 3 bytes", "01 03 01 00 00", PObject(PObject::integer_type(65536))},
        {"integer of length 0", "01 00", PObject(PObject::integer_type(0))},
        {"null", "00", PObject()},
        {"nested", "42 10 00 01 6b 41 00 10 00 01 73 40 10 00 01 6d 42 10 00 01 78 01 01 02 40 40",
         nested},
    };
    for (const Case& c : cases) {
        // Whole, and one byte per Recv: a split at every boundary.
        for (size_t step : {size_t(65536), size_t(1)}) {
            Link link(kPlain);
            ASSERT_TRUE(link.ok()) << link.error();
            PObject got;
            ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, unhex(c.bytes), got, step))
                << c.name << " step " << step;
            EXPECT_TRUE(got == c.expected) << c.name << ": " << got.toString();
        }
    }
}

// A member whose bytes are all in is taken whole, one still arriving goes
// through the steps: both give the same object, keep the first member of a
// repeated key, and refuse what the steps refuse.
TEST(PSocketStreamDecoding, MembersTakenWholeOrStepByStepAlike)
{
    PObject widths;
    for (size_t width = 1; width <= 8; ++width)
        widths["w" + std::to_string(width)] = PObject::integer_type(1) << (8 * width - 1);
    widths["text"] = std::string(300, 't');
    widths["empty"] = "";
    widths["nested"]["inner"] = PObject::integer_type(7);
    widths["list"].asArray().push_back("x");
    PStream codec;
    std::string widths_bytes;
    ASSERT_EQ(PStream::ERR_OK, PStreamEncode(codec, widths, widths_bytes));
    PObject repeated;
    repeated["a"] = PObject::integer_type(2);
    repeated["b"] = "s";
    PObject zero_width;
    zero_width["a"] = PObject::integer_type(0);

    struct Case {
        const char* name;
        std::string bytes;
        int code;
        PObject expected;
    };
    const std::vector<Case> cases = {
        {"every width, texts, nested values", widths_bytes, PSocketStream::ERR_OK, widths},
        {"repeated key", unhex("42 10 00 01 61 01 01 01 10 00 01 62 10 00 01 73 10 00 01 61 01 01 02 40"),
         PSocketStream::ERR_OK, repeated},
        {"integer of width 0", unhex("42 10 00 01 61 01 00 40"), PSocketStream::ERR_OK, zero_width},
        {"integer of 9 bytes", unhex("42 10 00 01 61 01 09 07 00 00 00 00 00 00 01 02 40"), PSocketStream::ERR_SYS,
         PObject()},
        {"buffer tag for a value", unhex("42 10 00 01 61 20 00 00 00 00 40"), PSocketStream::ERR_SYS, PObject()},
    };
    for (const Case& c : cases) {
        for (size_t step : {size_t(65536), size_t(1)}) {
            Link link(kPlain);
            ASSERT_TRUE(link.ok()) << link.error();
            PObject got;
            ASSERT_EQ(c.code, receiveRaw(link, c.bytes, got, step)) << c.name << " step " << step;
            if (c.code == PSocketStream::ERR_OK) {
                EXPECT_TRUE(got == c.expected) << c.name << " step " << step << ": " << got.toString();
            }
        }
    }
}

// Task headers one after another, in receive steps that cut them anywhere.
TEST(PSocketStreamDecoding, HeadersInARowArriveIntactInAnyCut)
{
    std::string bytes;
    std::vector<PObject> headers;
    for (int i = 0; i < 3000; ++i) {
        PObject header;
        header["token"] = PObject::integer_type(0x0123456789abcdefull + static_cast<uint64_t>(i));
        header["command"] = PObject::integer_type(1 + i % 2);
        header["length"] = PObject::integer_type(static_cast<uint64_t>(i) * 977);
        header["path"] = "/share/folder/file number " + std::to_string(i);
        header["from_path"] = std::string(static_cast<size_t>(i % 97), 'f');
        PStream codec;
        std::string one;
        ASSERT_EQ(PStream::ERR_OK, PStreamEncode(codec, header, one));
        bytes += one;
        headers.push_back(header);
    }
    for (size_t step : {size_t(65536), size_t(1021)}) {
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        size_t written = 0;
        PSocketStream& rx = link.receiver();
        for (size_t i = 0; i < headers.size(); ++i) {
            PObject got;
            int r = PSocketStream::ERR_WOULD_BLOCK;
            while (r == PSocketStream::ERR_WOULD_BLOCK) {
                if (written < bytes.size()) {
                    const ssize_t n =
                        send(link.senderFd(), bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
                    if (n > 0)
                        written += static_cast<size_t>(n);
                }
                if (!rx.HasMoreObjectToRead()) {
                    pollfd p = {link.receiverFd(), POLLIN, 0};
                    ASSERT_EQ(1, poll(&p, 1, 5000)) << "header " << i << " never came";
                    ASSERT_EQ(PSocketStream::ERR_OK, rx.Recv(step));
                }
                r = rx.GetNextAvailibleReceivedObject(got);
            }
            ASSERT_EQ(PSocketStream::ERR_OK, r) << "header " << i << " step " << step;
            ASSERT_TRUE(got == headers[i]) << "header " << i << " step " << step << ": " << got.toString();
        }
    }
}

// The limits of one object count a member taken whole as the steps do:
// bytes up to the limit pass, one member more fails; so does a value past
// the count of values.
TEST(PSocketStreamDecoding, MembersTakenWholeKeepTheObjectLimits)
{
    auto repeatedMember = [](size_t count, const std::string& value_bytes) {
        std::string bytes = unhex("42");
        const std::string member = unhex("10 00 01 61") + value_bytes;
        bytes.reserve(2 + count * member.size());
        for (size_t i = 0; i < count; ++i)
            bytes += member;
        return bytes + unhex("40");
    };
    // Texts short enough to come whole in one receive: a member of 1,007
    // bytes; 16,660 of them and the map's two tags stay within 16 MiB, one
    // more goes beyond.
    std::string text_value = unhex("10 03 e8");
    text_value += std::string(1000, 'v');
    const uint64_t member_bytes = 4 + text_value.size();
    ASSERT_LE(2 + 16660 * member_bytes, PSocketStream::kMaxObjectBytes);
    ASSERT_GT(2 + 16661 * member_bytes, PSocketStream::kMaxObjectBytes);
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    const std::vector<Case> cases = {
        {"bytes at the limit", repeatedMember(16660, text_value), PSocketStream::ERR_OK},
        {"bytes past the limit", repeatedMember(16661, text_value), PSocketStream::ERR_SYS},
        // The map is a value too.
        {"values at the limit", repeatedMember(PSocketStream::kMaxObjectValues - 1, unhex("01 01 05")),
         PSocketStream::ERR_OK},
        {"values past the limit", repeatedMember(PSocketStream::kMaxObjectValues, unhex("01 01 05")),
         PSocketStream::ERR_SYS},
    };
    for (const Case& c : cases) {
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        PObject got;
        EXPECT_EQ(c.code, receiveRaw(link, c.bytes, got, 65536)) << c.name;
    }
}

TEST(PSocketStreamDecoding, TwoObjectsFromOneRecv)
{
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    const std::string bytes = unhex("01 01 05 10 00 02 68 69");
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
              send(link.senderFd(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
    pollfd p = {link.receiverFd(), POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 5000));
    PSocketStream& rx = link.receiver();
    ASSERT_EQ(PSocketStream::ERR_OK, rx.Recv(65536));
    PObject first, second;
    ASSERT_EQ(PSocketStream::ERR_OK, rx.GetNextAvailibleReceivedObject(first));
    EXPECT_EQ(5u, first.asInteger());
    EXPECT_TRUE(rx.HasMoreObjectToRead());
    ASSERT_EQ(PSocketStream::ERR_OK, rx.GetNextAvailibleReceivedObject(second));
    EXPECT_EQ("hi", second.asString());
    EXPECT_FALSE(rx.HasMoreObjectToRead());
}

namespace {

// A connection's headers: a download's request and a report, in the wire
// form the sending end writes them.
PObject requestHeader(uint64_t token, const std::string& path)
{
    PObject header;
    header["command"] = PObject::integer_type(1);
    header["ea_size"] = PObject::integer_type(0);
    header["from_path"] = path;
    header["length"] = PObject::integer_type(token >> 7);
    header["mtime"] = PObject::integer_type(1500000000123456ull);
    header["offset"] = PObject::integer_type(0);
    header["path"] = "/tmp/" + path;
    header["token"] = PObject::integer_type(token);
    return header;
}

PObject reportHeader(uint64_t token)
{
    PObject header;
    header["command"] = PObject::integer_type(7);
    header["report"]["status"] = PObject::integer_type(0);
    header["report"]["token"] = PObject::integer_type(token);
    return header;
}

// What a receiving stream makes of bytes that all arrived, decoding into
// object as it holds it: the first result other than "would block" (or
// "would block" when the bytes end inside an object).
int decodeArrived(const std::string& bytes, PObject& object)
{
    Link link(kPlain);
    if (!link.ok())
        return -100;
    if (send(link.senderFd(), bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        return -101;
    PSocketStream& rx = link.receiver();
    size_t arrived = 0;
    while (arrived < bytes.size()) {
        pollfd p = {link.receiverFd(), POLLIN, 0};
        if (poll(&p, 1, 5000) != 1)
            return -102;
        const int r = rx.Recv(65536);
        if (r != PSocketStream::ERR_OK)
            return r;
        arrived += rx.GetLastTransferredBytes();
        const int got = rx.GetNextAvailibleReceivedObject(object);
        if (got != PSocketStream::ERR_WOULD_BLOCK)
            return got;
    }
    return PSocketStream::ERR_WOULD_BLOCK;
}

}  // namespace

// A header of the same keys as the last one of its connection is read into
// that one's members; whatever the bytes, the outcome is the steps' own
// (into a fresh object): every cut, every byte changed to a tag, a length or
// a letter, the same result code and, when it is read, the same object.
TEST(PSocketStreamDecoding, HeaderReadIntoTheLastOnesMembersIsTheStepsDecoding)
{
    struct Template {
        const char* name;
        PObject last;
        PObject next;
    };
    const Template templates[] = {
        {"request", requestHeader(0x1234, "share/a"), requestHeader(0xFEDCBA9876543210ull, "share/f\xc3\xa4-next")},
        {"report", reportHeader(0x1234), reportHeader(0xFEDCBA98ull)},
    };
    for (const Template& t : templates) {
        std::string bytes;
        PStream codec;
        ASSERT_EQ(PStream::ERR_OK, PStreamEncode(codec, t.next, bytes));
        std::vector<std::pair<std::string, std::string>> inputs;
        inputs.push_back({"whole", bytes});
        inputs.push_back({"whole, then more", bytes + bytes.substr(0, 5)});
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            inputs.push_back({"cut at " + std::to_string(cut), bytes.substr(0, cut)});
        for (size_t at = 0; at < bytes.size(); ++at) {
            for (unsigned char to : {0x00, 0x01, 0x02, 0x08, 0x09, 0x10, 0x20, 0x30, 0x40, 0x41, 0x42, 0x43, 0x61, 0xFF}) {
                if (static_cast<unsigned char>(bytes[at]) == to)
                    continue;
                std::string changed = bytes;
                changed[at] = static_cast<char>(to);
                // Room for a length grown by the change to be met.
                inputs.push_back({"byte " + std::to_string(at) + " to " + std::to_string(to),
                                  changed + std::string(300, '\x40')});
            }
        }
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(t.name) + ", " + input.first);
            PObject into_last = t.last;
            PObject fresh;
            const int steps = decodeArrived(input.second, fresh);
            ASSERT_GT(steps, -100) << "link";
            EXPECT_EQ(steps, decodeArrived(input.second, into_last));
            if (steps == PSocketStream::ERR_OK) {
                EXPECT_TRUE(fresh == into_last) << fresh.toString() << "\n" << into_last.toString();
            }
        }
        PObject into_last = t.last;
        ASSERT_EQ(PSocketStream::ERR_OK, decodeArrived(bytes, into_last));
        EXPECT_TRUE(t.next == into_last) << into_last.toString();
    }
}

// Headers in a row read into one object, as a connection reads them: each is
// exactly its own map, with nothing left of the one before (fewer keys, more
// keys, a text where a number was, a map where a text was), also where one
// is cut by the end of what a read took in.
TEST(PSocketStreamDecoding, HeadersReadIntoOneObjectKeepNothingOfTheLast)
{
    std::vector<PObject> headers;
    for (uint64_t round = 0; round < 60; ++round) {
        const uint64_t t = round << 32;
        for (const PObject& header : {requestHeader(t + 1, "a"), requestHeader(t + 2, std::string(300, 'b')),
                                      requestHeader(t + 3, ""), reportHeader(t + 4), reportHeader(t + 5)})
            headers.push_back(header);
        PObject fewer = requestHeader(t + 6, "c");
        fewer.asMap().erase("ea_size");
        PObject retyped = requestHeader(t + 7, "d");
        retyped["token"] = "seven";
        PObject nested = reportHeader(t + 8);
        nested["report"] = "flat";
        PObject more = reportHeader(t + 9);
        more["report"]["extra"] = PObject::integer_type(1);
        for (const PObject& header : {fewer, requestHeader(t + 10, std::string(round, 'e')), retyped,
                                      requestHeader(t + 11, "f"), nested, reportHeader(t + 12), more,
                                      reportHeader(t + 13)})
            headers.push_back(header);
    }
    std::string bytes;
    for (const PObject& header : headers) {
        PStream codec;
        std::string one;
        ASSERT_EQ(PStream::ERR_OK, PStreamEncode(codec, header, one));
        bytes += one;
    }
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    size_t written = 0;
    PSocketStream& rx = link.receiver();
    PObject object;
    for (size_t i = 0; i < headers.size(); ++i) {
        int r = PSocketStream::ERR_WOULD_BLOCK;
        while (r == PSocketStream::ERR_WOULD_BLOCK) {
            if (written < bytes.size()) {
                const ssize_t n = send(link.senderFd(), bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
                if (n > 0)
                    written += static_cast<size_t>(n);
            }
            if (!rx.HasMoreObjectToRead()) {
                pollfd p = {link.receiverFd(), POLLIN, 0};
                ASSERT_EQ(1, poll(&p, 1, 5000)) << "header " << i << " never came";
                ASSERT_EQ(PSocketStream::ERR_OK, rx.Recv(65536));
            }
            r = rx.GetNextAvailibleReceivedObject(object);
        }
        ASSERT_EQ(PSocketStream::ERR_OK, r) << "header " << i;
        EXPECT_TRUE(headers[i] == object) << "header " << i << ": " << object.toString();
    }
}

TEST(PSocketStreamDecoding, MalformedStreamsFail)
{
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "41 ";
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    const std::vector<Case> cases = {
        {"buffer tag", "20 00 00 00 00", PSocketStream::ERR_SYS},
        {"binary_ex tag", "43 40", PSocketStream::ERR_SYS},
        {"end tag for a value", "40", PSocketStream::ERR_SYS},
        {"unknown tag", "7f", PSocketStream::ERR_SYS},
        {"buffer tag in an array", "41 20 00 00 00 00 40", PSocketStream::ERR_SYS},
        {"binary_ex tag in an array", "41 43", PSocketStream::ERR_SYS},
        {"end tag for a map value", "42 10 00 01 61 40", PSocketStream::ERR_SYS},
        {"map key not a string", "42 01 01 01 00 40", PSocketStream::ERR_SYS},
        {"nesting too deep", deep, PSocketStream::ERR_SYS},
        {"integer of 9 bytes", "01 09 07 00 00 00 00 00 00 01 02", PSocketStream::ERR_SYS},
        {"payload too long to drop", "30 00 00 00 00 06 40 00 01", PSocketStream::ERR_DROP_LARGE},
    };
    for (const Case& c : cases) {
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        PObject got;
        EXPECT_EQ(c.code, receiveRaw(link, unhex(c.bytes), got, 65536)) << c.name;
    }
}

// One stream pair carries a sequence of objects of every kind, file payloads
// at the block boundaries and a large one, in odd step sizes, in each mode.
class PSocketStreamModes : public ::testing::TestWithParam<LinkMode> {};

TEST_P(PSocketStreamModes, ObjectsAndPayloadsArriveIntact)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ok()) << link.error();
    TempDir dir;
    const Steps steps = {{1, 7, 4093, 65536, 3, 250000, 65535}, {5, 65536, 1, 1000, 131072, 13}};

    // Values of every kind, integers of every width.
    PObject values;
    PObject::array_type& ints = values["ints"].asArray();
    for (int bytes = 0; bytes <= 8; ++bytes) {
        uint64_t v = bytes == 0 ? 0 : (bytes == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1);
        ints.push_back(PObject::integer_type(v));
        ints.push_back(PObject::integer_type(v + 1));
    }
    values["_key"] = "kept";
    values["nested"]["list"].asArray().push_back(PObject());
    values["nested"]["list"].asArray().push_back("text");
    values["nested"]["empty"].asMap();
    values["long"] = std::string(65535, 'L');
    for (int round = 0; round < 2; ++round) {
        PObject got;
        ASSERT_EQ("", transfer(link, values, got, steps));
        EXPECT_TRUE(got == values) << got.toString().substr(0, 300);
    }

    // File payloads into temporary files next to a receive location.
    for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537),
                        size_t(24u << 20)}) {
        SCOPED_TRACE(size);
        const std::string source = dir.file("src-" + std::to_string(size));
        const std::string content = makeContent(size, static_cast<uint32_t>(size));
        ASSERT_TRUE(writeFile(source, content));
        PObject out;
        out["file"] = binaryOf(source);
        out["name"] = "payload";
        link.receiver().SetRecvLocation(ustring(dir.file("in/recv")));
        PObject got;
        ASSERT_EQ("", transfer(link, out, got, steps));
        const PObject::binary_type& b = got["file"].asBinary();
        ASSERT_FALSE(b.path.empty());
        EXPECT_EQ(0u, std::string(b.path.c_str_utf8()).find(dir.file("in/recv-")));
        EXPECT_EQ(size, b.length);
        EXPECT_EQ(sha256Hex(content), sha256OfFile(b.path.c_str_utf8()));
        EXPECT_EQ("payload", got["name"].asString());
    }

    // Payloads up to the limit for memory are kept whole, with no file made,
    // the others still go to files; the limit holds for the next object only.
    for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(4096)}) {
        SCOPED_TRACE("in memory " + std::to_string(size));
        const std::string source = dir.file("mem-src-" + std::to_string(size));
        const std::string content = makeContent(size, static_cast<uint32_t>(size) + 7);
        ASSERT_TRUE(writeFile(source, content));
        PObject out;
        out["file"] = binaryOf(source);
        out["name"] = "payload";
        const bool limited = size != 4096;
        link.receiver().SetRecvLocation(ustring(dir.file("mem/recv")));
        if (limited)
            link.receiver().SetRecvInMemoryUpTo(65536);
        PObject got;
        ASSERT_EQ("", transfer(link, out, got, steps));
        const PObject::binary_type& b = got["file"].asBinary();
        EXPECT_EQ(size, b.length);
        EXPECT_EQ("payload", got["name"].asString());
        std::string kept;
        if (limited && size <= 65536) {
            EXPECT_TRUE(b.path.empty()) << b.path.c_str_utf8();
            ASSERT_TRUE(link.receiver().TakeReceivedBytes(kept));
            EXPECT_EQ(sha256Hex(content), sha256Hex(kept));
            EXPECT_FALSE(link.receiver().TakeReceivedBytes(kept)) << "taken twice";
            EXPECT_NE(0, ::access(dir.file("mem").c_str(), F_OK)) << "a file was made for it";
        } else {
            EXPECT_FALSE(link.receiver().TakeReceivedBytes(kept));
            ASSERT_FALSE(b.path.empty());
            EXPECT_EQ(sha256Hex(content), sha256OfFile(b.path.c_str_utf8()));
            ASSERT_EQ(0, ::unlink(b.path.c_str_utf8()));
            ASSERT_EQ(0, ::rmdir(dir.file("mem").c_str()));
        }
    }

    // A payload resumed at an offset inside the second block.
    const std::string content = makeContent(300000, 99);
    const std::string source = dir.file("resume-src");
    const std::string target = dir.file("resume-dst");
    ASSERT_TRUE(writeFile(source, content));
    ASSERT_TRUE(writeFile(target, content.substr(0, 70000)));
    {
        PObject out;
        out["file"] = binaryOf(source, 70000);
        PObject tmpl;
        tmpl["file"] = binaryOf(target, 70000);
        link.receiver().SetRecv(tmpl);
        PObject got;
        ASSERT_EQ("", transfer(link, out, got, steps));
        EXPECT_EQ(300000u, got["file"].asBinary().length);
        EXPECT_EQ(sha256Hex(content), sha256OfFile(target));
    }

    // Nothing left to resume: a zero-length payload at the end completes at once.
    {
        PObject out;
        out["file"] = binaryOf(source, 300000);
        PObject tmpl;
        tmpl["file"] = binaryOf(target, 300000);
        link.receiver().SetRecv(tmpl);
        PObject got;
        ASSERT_EQ("", transfer(link, out, got, steps));
        EXPECT_EQ(300000u, got["file"].asBinary().offset);
        EXPECT_EQ(sha256Hex(content), sha256OfFile(target));
    }

    // A small upload's unit, its header and file object sent as one batch
    // (whose pieces leave gathered), arrives as the two objects.
    for (size_t step : {size_t(1), size_t(150), size_t(4096), size_t(65536)}) {
        SCOPED_TRACE("batch step " + std::to_string(step));
        const std::string small = dir.file("small-src");
        const std::string small_content = makeContent(4096, 7);
        ASSERT_TRUE(writeFile(small, small_content));
        PObject header;
        header["command"] = PObject::integer_type(2);
        header["path"] = "/remote/small";
        PObject file;
        file["file"]["data"] = binaryOf(small);
        PObject batch;
        batch["array"].asArray().push_back(header);
        batch["array"].asArray().push_back(file);
        link.sender().SetBatchSend(batch);
        std::vector<PObject> got;
        bool sent = false;
        for (const qm_test::Deadline deadline; (!sent || got.size() < 2) && !deadline.expired();) {
            if (!sent) {
                const int r = link.sender().Send(step);
                ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
                sent = r == PSocketStream::ERR_OK;
            }
            if (!link.receiver().HasMoreObjectToRead()) {
                const int r = link.receiver().Recv(65536);
                ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
            }
            PObject object;
            const int r = link.receiver().GetNextAvailibleReceivedObject(object);
            ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
            if (r == PSocketStream::ERR_OK) {
                got.push_back(object);
                // As the receiving role does once it has read the header;
                // the objects after this unit go nowhere again.
                link.receiver().SetRecvLocation(got.size() == 1 ? ustring(dir.file("in/small")) : ustring());
            } else if (sent && !link.receiverHasBuffered())
                waitReadable(link.receiverFd());
        }
        ASSERT_TRUE(sent);
        ASSERT_EQ(2u, got.size());
        EXPECT_TRUE(got[0] == header) << got[0].toString();
        const PObject::binary_type& b = static_cast<const PObject&>(got[1])["file"]["data"].asBinary();
        EXPECT_EQ(4096u, b.length);
        EXPECT_EQ(sha256Hex(small_content), sha256OfFile(b.path.c_str_utf8()));
    }

    // No template and no location: the payload is read and dropped, and the
    // stream goes on with the next object.
    {
        PObject out;
        out["file"] = binaryOf(source);
        out["after"] = PObject::integer_type(7);
        PObject got;
        ASSERT_EQ("", transfer(link, out, got, steps));
        EXPECT_TRUE(got["file"].asBinary().path.empty());
        EXPECT_EQ(7u, got["after"].asInteger());
        PObject next;
        ASSERT_EQ("", transfer(link, values, next, steps));
        EXPECT_TRUE(next == values);
    }
}

// Large payloads go through the file threads (a writer on the receiving
// end, a reader ahead on the sending end). Resumed inside a block, both
// start mid-file; refused by the file system in the middle, the payload
// ends with the file's own reason and the file keeps only a prefix.
TEST_P(PSocketStreamModes, LargePayloadResumedInsideABlockArrivesWhole)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide windows" : "narrow windows");
        Link link(GetParam());
        ASSERT_TRUE(link.ok()) << link.error();
        TempDir dir;
        const Steps steps = {{65536, 250000, 7, 600000}, {131072, 65536, 4093, 600000}};
        const std::string content = makeContent(3u << 20, 41);
        const size_t offset = (1u << 20) + 70000;
        const std::string source = dir.file("src");
        const std::string target = dir.file("dst");
        ASSERT_TRUE(writeFile(source, content));
        ASSERT_TRUE(writeFile(target, content.substr(0, offset)));
        PObject out;
        out["file"] = binaryOf(source, offset);
        PObject tmpl;
        tmpl["file"] = binaryOf(target, offset);
        link.sender().SetWideFileWindows(wide);
        link.receiver().SetWideFileWindows(wide);
        link.receiver().SetRecv(tmpl);
        PObject got;
        ASSERT_EQ("", transfer(link, out, got, steps));
        EXPECT_EQ(content.size(), got["file"].asBinary().length);
        EXPECT_EQ(sha256Hex(content), sha256OfFile(target));
    }
}

// Asked for, a large file of a plain link leaves through wide windows, and
// arrives through wide ones wherever the socket holds a wide window's bytes
// already (a received window counts as held only once full, so a window
// that waited on a slow link would hold the progress back), each receive
// then taking up to a whole one. Through TLS or LZ4 the windows stay at 64
// KiB, the size their records and blocks are made for, as they do on every
// link where wide windows are not asked for.
TEST_P(PSocketStreamModes, ALargeFilesWindowsAreWideOnlyOnAPlainLink)
{
    struct Row {
        const char* name;
        bool asked;
        bool burst;  // the sender sends all it can before each receive; else 64 KiB
    };
    const Row rows[] = {
        {"asked, the socket full", true, true},
        {"asked, the bytes read as they come", true, false},
        {"not asked: the default", false, true},
    };
    const bool plain = !GetParam().tls && !GetParam().lz4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Buffers that hold the whole file, so a burst can fill the socket.
        Link link(GetParam(), 4 << 20);
        ASSERT_TRUE(link.ok()) << link.error();
        TempDir dir;
        const std::string content = makeContent((3u << 20) + 777, 47);
        const std::string source = dir.file("src");
        ASSERT_TRUE(writeFile(source, content));
        PObject out;
        out["file"] = binaryOf(source);
        PSocketStream& tx = link.sender();
        PSocketStream& rx = link.receiver();
        rx.SetRecvLocation(ustring(dir.file("recv")));
        if (row.asked) {
            tx.SetWideFileWindows(true);
            rx.SetWideFileWindows(true);
        }
        tx.SetSend(out);
        // A step as the engine takes it without a rate limit: a window, 64
        // KiB at least.
        const auto step = [](const PSocketStream& stream) {
            return std::max<size_t>(65536, stream.FileWindowBytes());
        };
        size_t send_window = 0;
        size_t recv_window = 0;
        size_t largest_recv = 0;
        bool sent = false;
        PObject got;
        const qm_test::Deadline deadline(qm_test::scaledMs(30000));
        for (;;) {
            ASSERT_FALSE(deadline.expired()) << "the file did not arrive";
            for (bool more = !sent; more;) {
                const int r = tx.Send(row.burst ? step(tx) : 65536);
                ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
                sent = r == PSocketStream::ERR_OK;
                send_window = std::max(send_window, tx.FileWindowBytes());
                more = row.burst && !sent && tx.GetLastTransferredBytes() > 0;
            }
            // After a burst one receive; else all the socket holds.
            bool arrived = false;
            for (bool more = true; more && !arrived;) {
                more = false;
                if (!rx.HasMoreObjectToRead()) {
                    const int r = rx.Recv(step(rx));
                    ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
                    if (r == PSocketStream::ERR_OK)
                        largest_recv = std::max(largest_recv, rx.GetLastTransferredBytes());
                    more = !row.burst && r == PSocketStream::ERR_OK;
                }
                recv_window = std::max(recv_window, rx.FileWindowBytes());
                const int r = rx.GetNextAvailibleReceivedObject(got);
                ASSERT_TRUE(r == PSocketStream::ERR_OK || r == PSocketStream::ERR_WOULD_BLOCK) << r;
                arrived = r == PSocketStream::ERR_OK;
                recv_window = std::max(recv_window, rx.FileWindowBytes());
            }
            if (arrived)
                break;
        }
        const size_t wide = PSocketStream::kPlainLargeFileWindow;
        EXPECT_EQ(plain && row.asked ? wide : 65536u, send_window);
        const bool wide_in = plain && row.asked && row.burst;
        EXPECT_EQ(wide_in ? wide : 65536u, recv_window);
        if (wide_in) {
            EXPECT_GT(largest_recv, 65536u) << "no receive took more than a narrow window";
        }
        EXPECT_EQ(sha256Hex(content), sha256OfFile(got["file"].asBinary().path.c_str_utf8()));
    }
}

// Small kernel buffers: the sender meets a full socket again and again, in
// the middle of records and of blocks sent as they are (their size field
// included), and every retry must go on where the last attempt stopped.
TEST_P(PSocketStreamModes, LargePayloadThroughAFullSocketArrivesWhole)
{
    Link link(GetParam(), 8192);
    ASSERT_TRUE(link.ok()) << link.error();
    TempDir dir;
    const Steps steps = {{65536, 4093, 250000, 1}, {65536, 7, 131072}};
    const std::string content = makeContent((2u << 20) + 4321, 43);
    const std::string source = dir.file("src");
    ASSERT_TRUE(writeFile(source, content));
    PObject out;
    out["file"] = binaryOf(source);
    link.receiver().SetRecvLocation(ustring(dir.file("recv")));
    PObject got;
    ASSERT_EQ("", transfer(link, out, got, steps));
    EXPECT_EQ(content.size(), got["file"].asBinary().length);
    EXPECT_EQ(sha256Hex(content), sha256OfFile(got["file"].asBinary().path.c_str_utf8()));
}

TEST_P(PSocketStreamModes, LargePayloadRefusedMidFileSaysWhy)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ok()) << link.error();
    TempDir dir;
    const Steps steps = {{65536}, {65536}};
    const std::string content = makeContent(6u << 20, 42);
    const std::string source = dir.file("src");
    ASSERT_TRUE(writeFile(source, content));
    ASSERT_EQ(0, ::mkdir(dir.file("in").c_str(), 0755));
    // The process's file size limit stands in for a full disk: the write
    // that crosses it fails with EFBIG, in the middle of the payload.
    const rlim_t limit = (2u << 20) + 1000;
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit capped = saved;
    capped.rlim_cur = limit;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &capped));
    PObject out;
    out["file"] = binaryOf(source);
    link.receiver().SetRecvLocation(ustring(dir.file("in/recv")));
    PObject got;
    const std::string result = transfer(link, out, got, steps);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    EXPECT_EQ("GetNextAvailibleReceivedObject returned " + std::to_string(PSocketStream::ERR_FBIG), result);
    EXPECT_EQ(EFBIG, link.receiver().GetLastFileError());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("in")))
        files.push_back(entry.path().string());
    ASSERT_EQ(1u, files.size());
    const std::string kept = readFile(files[0]);
    EXPECT_LE(kept.size(), limit);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_TRUE(kept == content.substr(0, kept.size()));
}

// A peer that falls silent in the middle of a large payload: the receiver
// is told "would block" at once, and letting the payload go (as a failed
// connection does) waits only for the writer's blocks, which leaves every
// byte received in the file, in order.
TEST(PSocketStreamPayload, SilentPeerInALargePayloadLeavesWhatCame)
{
    TempDir dir;
    const std::string content = makeContent(4u << 20, 43);
    const size_t sent = (3u << 19) + 12345;
    ASSERT_EQ(0, ::mkdir(dir.file("in").c_str(), 0755));
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    link.receiver().SetRecvLocation(ustring(dir.file("in/recv")));
    const std::string wire = unhex("30 00 00 00 00 00 40 00 00") + content.substr(0, sent);
    PObject got;
    ASSERT_EQ(PSocketStream::ERR_WOULD_BLOCK, receiveRaw(link, wire, got, 65536));
    EXPECT_EQ(sent, link.receiver().GetTransferredBytes());
    EXPECT_LE(link.receiver().GetWrittenBytes(), sent);
    link.receiver().ClearState();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("in")))
        files.push_back(entry.path().string());
    ASSERT_EQ(1u, files.size());
    EXPECT_TRUE(readFile(files[0]) == content.substr(0, sent));
}

// Numbered cases whose value prints as the mode's name: the test runner
// then lists them as ".../plain", ".../tls_lz4" instead of a byte dump.
INSTANTIATE_TEST_SUITE_P(AllModes, PSocketStreamModes, ::testing::ValuesIn(allLinkModes()));

// Payload bytes that arrive together with the header can be more than the
// first window has room for; they belong to the following windows, in order.
TEST(PSocketStreamPayload, BytesBeyondTheFirstWindowGoToTheNext)
{
    TempDir dir;
    const std::string content = makeContent(65630, 5);

    // Resumed 6 bytes before the end of a block: the window has room for 6.
    {
        const std::string target = dir.file("near-end");
        ASSERT_TRUE(writeFile(target, content.substr(0, 65530)));
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        PObject tmpl = binaryOf(target, 65530);
        link.receiver().SetRecv(tmpl);
        std::string wire = unhex("30 00 00 00 00 00 00 00 64") + content.substr(65530) +
                           unhex("01 01 07");
        PObject got;
        ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, wire, got, 65536));
        EXPECT_EQ(65630u, got.asBinary().length);
        EXPECT_TRUE(readFile(target) == content);
        PObject next;
        ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, "", next, 65536));
        EXPECT_EQ(7u, next.asInteger());
    }

    // A protocol buffer grown by a long string, then filled by one large
    // Recv holding a whole payload of more than one block.
    {
        const std::string big = makeContent(70000, 6);
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        std::string wire = unhex("10 ea 60") + std::string(60000, 'q');
        wire += unhex("30 00 00 00 00 00 01 11 70") + big + unhex("00");
        PObject first;
        ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, wire, first, 65536));
        EXPECT_EQ(60000u, first.asString().size());
        link.receiver().SetRecvLocation(ustring(dir.file("grown")));
        PObject second;
        ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, "", second, 65536));
        ASSERT_FALSE(second.asBinary().path.empty());
        EXPECT_TRUE(readFile(second.asBinary().path.c_str_utf8()) == big);
        PObject third(PObject::integer_type(1));
        ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, "", third, 65536));
        EXPECT_TRUE(third.isNull());
    }
}

TEST(PSocketStreamPayload, ResumeBeyondTheEndOfTheFileIsRefused)
{
    TempDir dir;
    const std::string target = dir.file("short");
    ASSERT_TRUE(writeFile(target, "0123456789"));
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    link.receiver().SetRecv(binaryOf(target, 1000));
    PObject got;
    EXPECT_EQ(PSocketStream::ERR_SYS,
              receiveRaw(link, unhex("30 00 00 00 00 00 00 00 03") + "abc", got, 65536));
    EXPECT_EQ("0123456789", readFile(target));
}

// A payload must be as long as the header before it announced: a longer one
// would run past the announced region, a shorter one leave a hole that
// counts as data. Either is refused before a byte of it is written.
TEST(PSocketStreamPayload, PayloadOfAnotherLengthThanAnnouncedIsRefused)
{
    struct Case {
        const char* name;
        uint64_t announced;
        bool resumed;  // into a held file at an offset, or a new temporary file
    };
    const Case cases[] = {
        {"one_byte_longer_new", 9, false},     {"one_byte_shorter_new", 11, false},
        {"one_byte_longer_resumed", 9, true},  {"one_byte_shorter_resumed", 11, true},
        {"as_announced_new", 10, false},       {"as_announced_resumed", 10, true},
    };
    const std::string payload = "abcdefghij";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string held = dir.file("held");
        ASSERT_TRUE(writeFile(held, "0123"));
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        PObject tmpl;
        if (c.resumed) {
            tmpl["f"] = binaryOf(held, 4);
            link.receiver().SetRecv(tmpl);
        } else {
            link.receiver().SetRecvLocation(ustring(dir.file("new")));
        }
        link.receiver().ExpectRecvPayload(c.announced);
        const std::string wire = unhex("42 10 00 01 66 30 00 00 00 00 00 00 00 0a") + payload + unhex("40");
        PObject got;
        const int r = receiveRaw(link, wire, got, 65536);
        if (c.announced == payload.size()) {
            ASSERT_EQ(PSocketStream::ERR_OK, r);
            const std::string path = got["f"].asBinary().path.c_str_utf8();
            EXPECT_EQ(c.resumed ? "0123" + payload : payload, readFile(path));
            continue;
        }
        EXPECT_EQ(PSocketStream::ERR_INPUT, r);
        EXPECT_EQ("0123", readFile(held));
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(1u, entries) << "a temporary file was made for a refused payload";
    }
}

// A file the caller opened is sent from that descriptor and kept to the
// stat taken when it was opened: a change after opening still fails the
// payload, a file renamed over the path sends the version opened, whole, and
// an offer for another path is not used.
TEST(PSocketStreamPayload, AnOfferedFileIsTheVersionSentAndKeptTo)
{
    enum class After { nothing, grown, replaced, other_path };
    struct Case {
        const char* name;
        After after;
        int result;
        const char* payload;  // what the wire's payload must be
    };
    const Case cases[] = {
        {"unchanged", After::nothing, PSocketStream::ERR_OK, "version one"},
        {"grown_after_opening", After::grown, PSocketStream::ERR_CHANGED, nullptr},
        {"replaced_after_opening", After::replaced, PSocketStream::ERR_OK, "version one"},
        {"offered_for_another_path", After::other_path, PSocketStream::ERR_OK, "version one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("source");
        const std::string other = dir.file("other");
        ASSERT_TRUE(writeFile(path, "version one"));
        ASSERT_TRUE(writeFile(other, "another file"));
        const int fd = ::open((c.after == After::other_path ? other : path).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat opened;
        ASSERT_EQ(0, ::fstat(fd, &opened));
        if (c.after == After::grown) {
            ASSERT_TRUE(writeFile(path, "version one, and more"));
        }
        if (c.after == After::replaced) {
            ASSERT_TRUE(writeFile(dir.file("new"), "version two!"));
            ASSERT_EQ(0, ::rename(dir.file("new").c_str(), path.c_str()));
        }
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        link.sender().SetSend(binaryOf(path));
        link.sender().OfferSendFile(ustring(c.after == After::other_path ? other : path), fd, opened);
        int r = PSocketStream::ERR_WOULD_BLOCK;
        for (int i = 0; i < 1000 && r == PSocketStream::ERR_WOULD_BLOCK; ++i)
            r = link.sender().Send(65536);
        ASSERT_EQ(c.result, r);
        if (c.payload) {
            const std::string raw = drainRaw(link);
            ASSERT_GE(raw.size(), 9u);
            EXPECT_EQ(c.payload, raw.substr(9));
        }
    }
}

// What stands at a binary's path when it is sent decides the payload: a
// link goes as an empty payload unless a file was promised, and a promised
// file must still be the version promised.
TEST(PSocketStreamPayload, WhatStandsAtThePathDecidesThePayload)
{
    struct Case {
        const char* name;
        bool link;
        int promise;  // 0 none, 1 the file's own size, 2 another size
        int result;
        const char* payload_hex;  // the wire after the tag, when it is sent
    };
    const Case cases[] = {
        {"link_not_promised", true, 0, PSocketStream::ERR_OK, "00 00 00 00 00 00 00 00"},
        {"link_promised", true, 1, PSocketStream::ERR_CHANGED, nullptr},
        {"file_as_promised", false, 1, PSocketStream::ERR_OK, "00 00 00 00 00 00 00 03 61 62 63"},
        {"file_of_another_size", false, 2, PSocketStream::ERR_CHANGED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("file");
        ASSERT_TRUE(writeFile(file, "abc"));
        std::string path = file;
        if (c.link) {
            path = dir.file("link");
            ASSERT_EQ(0, ::symlink(file.c_str(), path.c_str()));
        }
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        link.sender().SetSend(binaryOf(path));
        if (c.promise != 0)
            link.sender().ExpectSendFile(c.promise == 1 ? 3 : 4, 0);
        int r = PSocketStream::ERR_WOULD_BLOCK;
        for (int i = 0; i < 1000 && r == PSocketStream::ERR_WOULD_BLOCK; ++i)
            r = link.sender().Send(65536);
        ASSERT_EQ(c.result, r);
        const std::string raw = drainRaw(link);
        if (c.payload_hex)
            EXPECT_EQ("30 " + std::string(c.payload_hex), hex(raw));
        else
            EXPECT_LE(raw.size(), 1u) << hex(raw.substr(0, 16));
    }
}

// A payload whose file cannot be made or addressed is refused at its length,
// with nothing written.
TEST(PSocketStreamPayload, PayloadWithNoFileToGoIntoIsRefused)
{
    TempDir dir;
    const std::string plain = dir.file("plain");
    ASSERT_TRUE(writeFile(plain, "0123"));
    const std::string payload = unhex("30 00 00 00 00 00 00 00 03") + "abc";
    {
        SCOPED_TRACE("end past any offset");
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        link.receiver().SetRecv(binaryOf(plain, UINT64_MAX - 1));
        PObject got;
        EXPECT_EQ(PSocketStream::ERR_SYS, receiveRaw(link, payload, got, 65536));
    }
    {
        SCOPED_TRACE("location under a file");
        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        link.receiver().SetRecvLocation(ustring(plain + "/sub/new"));
        PObject got;
        EXPECT_EQ(PSocketStream::ERR_SYS, receiveRaw(link, payload, got, 65536));
    }
    EXPECT_EQ("0123", readFile(plain));
}

TEST(PSocketStreamPayload, DropsUpToTheLimit)
{
    Link link(kPlain);
    ASSERT_TRUE(link.ok()) << link.error();
    const uint64_t limit = PSocketStream::kMaxDropSize;
    std::string header = unhex("42 10 00 01 66 30");
    for (int shift = 56; shift >= 0; shift -= 8)
        header += static_cast<char>((limit >> shift) & 0xFF);
    std::string wire = header + std::string(static_cast<size_t>(limit), '\0') + unhex("40");
    PObject got;
    ASSERT_EQ(PSocketStream::ERR_OK, receiveRaw(link, wire, got, 1 << 20));
    EXPECT_TRUE(got["f"].isBinary());
}

// The last compressed block may still sit in the staging buffer when the
// ring has run empty; Send must not report the object done before it left,
// or the receiver waits for bytes nobody sends (the harness stops calling
// Send after ERR_OK and reports the stall). A payload ends with a whole
// compressed window, which small socket buffers cannot take at once.
TEST(PSocketStreamCompression, SendIsDoneOnlyWhenCompressedBytesHaveLeft)
{
    const LinkMode lz4 = {"lz4", false, true};
    Link link(lz4, 8192);
    ASSERT_TRUE(link.ok()) << link.error();
    TempDir dir;
    const std::string content = makeContent(3 * 65536, 23); // incompressible
    ASSERT_TRUE(writeFile(dir.file("src"), content));
    link.receiver().SetRecvLocation(ustring(dir.file("dst")));
    PObject got;
    ASSERT_EQ("", transfer(link, binaryOf(dir.file("src")), got, Steps{{65536}, {65536}}));
    EXPECT_EQ(sha256Hex(content), sha256OfFile(got.asBinary().path.c_str_utf8()));
}

namespace {

// Log lines that compress well, so each block goes to the block threads.
std::string logText(size_t size)
{
    std::string text;
    for (size_t line = 0; text.size() < size; ++line)
        text += "2026-12-13 01:50:" + std::to_string(line % 60) + " worker " + std::to_string(line % 7) +
                " moved block " + std::to_string(line) + " of the queue\n";
    text.resize(size);
    return text;
}

} // namespace

// A file large enough to be read ahead is coded from the read-ahead's own
// blocks, several taken per step: whatever the step's budget (whole
// windows, windows in parts, more than a window), it arrives whole.
TEST(PSocketStreamCompression, ReadAheadBlocksCodedInPlaceArriveWhole)
{
    TempDir dir;
    const std::string content = logText(3 * 1024 * 1024 + 12345);
    ASSERT_TRUE(writeFile(dir.file("src"), content));
    for (const LinkMode& mode : allLinkModes()) {
        if (!mode.lz4)
            continue;
        for (size_t budget : {size_t{65536}, size_t{50000}, size_t{1} << 20}) {
            SCOPED_TRACE(std::string(mode.name) + ", budget " + std::to_string(budget));
            Link link(mode);
            ASSERT_TRUE(link.ok()) << link.error();
            const std::string dst = dir.file("dst-" + std::string(mode.name) + std::to_string(budget));
            link.receiver().SetRecvLocation(ustring(dst));
            PObject got;
            ASSERT_EQ("", transfer(link, binaryOf(dir.file("src")), got, Steps{{budget}, {65536}}));
            EXPECT_EQ(sha256Hex(content), sha256OfFile(got.asBinary().path.c_str_utf8()));
        }
    }
}

// A file that shrinks while it is sent fails the payload as changed at the
// first block it no longer fills, though later blocks were being coded:
// what left before is the file's own bytes in order, and nothing beyond.
TEST(PSocketStreamCompression, AFileThatShrinksFailsWhereItEndsInOrder)
{
    const LinkMode lz4 = {"lz4", false, true};
    Link link(lz4, 8192);
    ASSERT_TRUE(link.ok()) << link.error();
    TempDir dir;
    const std::string src = dir.file("src");
    const std::string content = logText(4 * 1024 * 1024);
    ASSERT_TRUE(writeFile(src, content));
    const uint64_t kCut = 2 * 1024 * 1024 + 100;
    link.sender().SetSend(binaryOf(src));
    std::string wire;
    char chunk[65536];
    auto pull = [&] {
        ssize_t n;
        while ((n = recv(link.receiverFd(), chunk, sizeof(chunk), MSG_DONTWAIT)) > 0)
            wire.append(chunk, static_cast<size_t>(n));
    };
    bool cut = false;
    int r = PSocketStream::ERR_WOULD_BLOCK;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r == PSocketStream::ERR_WOULD_BLOCK && std::chrono::steady_clock::now() < deadline) {
        r = link.sender().Send(65536);
        pull();
        if (!cut && link.sender().GetTransferredBytes() >= 256 * 1024) {
            ASSERT_EQ(0, ::truncate(src.c_str(), static_cast<off_t>(kCut)));
            cut = true;
        }
    }
    ASSERT_TRUE(cut) << "the payload was sent before the file could shrink";
    EXPECT_EQ(PSocketStream::ERR_CHANGED, r) << "the sender did not finish within 60 s";
    wire += drainRaw(link);
    // The frame may lack its end: the sender stopped inside it.
    const qm_test::LibraryDecoding decoded = qm_test::decodeWithLibrary(wire, content.size() + 64);
    EXPECT_EQ("", decoded.error);
    const std::string& plain = decoded.plain;
    ASSERT_GT(plain.size(), 9u);
    const std::string payload = plain.substr(9);
    EXPECT_GE(payload.size(), 65536u);
    EXPECT_LE(payload.size(), kCut);
    EXPECT_TRUE(payload == content.substr(0, payload.size())) << "bytes other than the file's own were sent";
}

// The blocking codec, the command port's frame scanner and the data
// connections' codec read integers the same way: any width up to 8 bytes,
// none beyond (a wider one would lose its high bytes).
TEST(WireFormat, EveryReaderTakesTheSameIntegerWidths)
{
    for (unsigned width : {0u, 1u, 3u, 8u, 9u, 16u, 255u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::string bytes = unhex("42 10 00 01 6e 01");
        bytes += static_cast<char>(width);
        for (unsigned i = 0; i < width; ++i)
            bytes += static_cast<char>(i == width - 1 ? 7 : 0);
        bytes += unhex("40");
        const bool valid = width <= 8;
        const uint64_t value = width == 0 ? 0 : 7;

        PStreamMessageScanner scanner;
        size_t used = 0;
        EXPECT_EQ(valid ? PStreamMessageScanner::COMPLETE : PStreamMessageScanner::MALFORMED,
                  scanner.Feed(bytes.data(), bytes.size(), used));

        PStream blocking;
        PObject decoded;
        const int blocking_result = PStreamDecode(blocking, bytes, decoded);
        EXPECT_EQ(valid, blocking_result == PStream::ERR_OK) << blocking_result;
        if (valid) {
            EXPECT_EQ(value, decoded["n"].asUInt64());
        }

        Link link(kPlain);
        ASSERT_TRUE(link.ok()) << link.error();
        PObject received;
        const int result = receiveRaw(link, bytes, received, 65536);
        EXPECT_EQ(valid, result == PSocketStream::ERR_OK) << result;
        if (valid) {
            EXPECT_EQ(value, received["n"].asUInt64());
        }
    }
}
