// The stage between the socket and TLS: what one read brought goes to TLS
// a record at a time, never past a record's end, whatever cuts the socket
// made in the records and their headers.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bio/tls_record_stage.h"

namespace {

// Records of these body lengths, each a 5-byte header (type, version, the
// length in the last two bytes) and a body of its own bytes; their ends on
// the wire in ends.
std::string records(const std::vector<size_t>& bodies, std::vector<size_t>& ends)
{
    std::string wire;
    for (size_t i = 0; i < bodies.size(); ++i) {
        wire += static_cast<char>(23);
        wire += static_cast<char>(3);
        wire += static_cast<char>(3);
        wire += static_cast<char>(bodies[i] >> 8);
        wire += static_cast<char>(bodies[i] & 0xFF);
        for (size_t j = 0; j < bodies[i]; ++j)
            wire += static_cast<char>((i * 37 + j * 11) & 0xFF);
        ends.push_back(wire.size());
    }
    return wire;
}

} // namespace

TEST(QeltTlsRecordStage, HandsOutUpToEachRecordsEndAcrossEveryCut)
{
    struct Case {
        const char* name;
        std::vector<size_t> reads;  // what each read of the socket brings, cycled
        size_t ask;                 // what TLS asks for at a time
    } const cases[] = {
        {"all in one read", {1 << 20}, 1 << 20},
        {"header cut after 1 and 4 bytes", {1, 4, 16400, 3, 2}, 1 << 20},
        {"record cut mid-body", {9000, 30000, 7}, 1 << 20},
        {"byte at a time", {1}, 1 << 20},
        {"TLS asks less than a record", {1 << 20}, 1000},
        {"stage smaller than a record", {1 << 20}, 1 << 20},
    };
    const std::vector<size_t> bodies = {16401, 0, 1, 700, 16401, 255, 256, 65535, 3};
    std::vector<size_t> ends;
    const std::string wire = records(bodies, ends);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qelt::TlsRecordStage stage(std::string(c.name) == "stage smaller than a record" ? 4000 : 256 * 1024);
        std::string out;
        size_t read_at = 0, turn = 0;
        std::vector<char> into(c.ask);
        while (out.size() < wire.size()) {
            if (stage.held() == 0) {
                size_t room = 0;
                char* at = stage.room(&room);
                ASSERT_NE(nullptr, at);
                const size_t n = std::min({c.reads[turn++ % c.reads.size()], room, wire.size() - read_at});
                std::copy(wire.data() + read_at, wire.data() + read_at + n, at);
                stage.filled(n);
                read_at += n;
            }
            size_t none = 1;
            EXPECT_EQ(nullptr, stage.room(&none)) << "read into while it holds bytes";
            EXPECT_EQ(0u, none);
            const size_t held = stage.held();
            const size_t n = stage.handOut(into.data(), into.size());
            ASSERT_GT(n, 0u);
            out.append(into.data(), n);
            // Each hand-out ends at a record's end, or where the bytes read so
            // far or the room asked for end.
            const bool at_record_end = std::find(ends.begin(), ends.end(), out.size()) != ends.end();
            EXPECT_TRUE(at_record_end || n == held || n == into.size()) << "ended at " << out.size();
            const auto next_end = std::upper_bound(ends.begin(), ends.end(), out.size() - n);
            ASSERT_NE(ends.end(), next_end);
            EXPECT_LE(out.size(), *next_end) << "a hand-out ran past a record's end";
        }
        EXPECT_EQ(wire, out);
        EXPECT_EQ(0u, stage.held());
    }
}
