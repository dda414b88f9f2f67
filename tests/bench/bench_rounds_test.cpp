// What the data path table's figures rest on: each mode as often before as
// after plain, the median and quartiles of a round's ratios, copies checked
// over every byte, and the table's parser pooling rows from several runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transfer_bench_rounds.h"

namespace {

TEST(BenchRounds, EveryModeLeadsAndFollowsAsOften)
{
    EXPECT_EQ(roundOrder(3, 0), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(roundOrder(3, 1), (std::vector<size_t>{2, 1, 0}));
    EXPECT_EQ(roundOrder(3, 2), (std::vector<size_t>{0, 1, 2}));
    // Over two rounds, a mode runs before plain once and after it once.
    int before = 0;
    for (int round = 0; round < 2; ++round) {
        const std::vector<size_t> order = roundOrder(2, round);
        before += order[0] == 1;
    }
    EXPECT_EQ(before, 1);
}

TEST(BenchRounds, SpreadGivesMedianQuartilesAndExtremes)
{
    struct Case {
        std::vector<double> values;
        double median, q1, q3, min, max;
    };
    const Case cases[] = {
        {{1.0}, 1.0, 1.0, 1.0, 1.0, 1.0},
        {{1.2, 0.8}, 1.0, 0.9, 1.1, 0.8, 1.2},
        // Unsorted, odd count: quartiles fall between values.
        {{0.9, 1.1, 1.0, 0.7, 1.4}, 1.0, 0.9, 1.1, 0.7, 1.4},
        {{4, 1, 3, 2}, 2.5, 1.75, 3.25, 1, 4},
    };
    for (const Case& c : cases) {
        const Spread s = spreadOf(c.values);
        EXPECT_EQ(s.count, c.values.size());
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.q1, c.q1);
        EXPECT_DOUBLE_EQ(s.q3, c.q3);
        EXPECT_DOUBLE_EQ(s.min, c.min);
        EXPECT_DOUBLE_EQ(s.max, c.max);
    }
    EXPECT_EQ(spreadOf({}).count, 0u);
    EXPECT_EQ(describeSpread(spreadOf({1.2, 0.8})), "1.00 (interquartile 0.90-1.10, 0.80-1.20 in 2 rounds)");
}

TEST(BenchRounds, QuarterDigestsTellAChangeInAnyQuarter)
{
    qm_test::TempDir dir;
    const size_t size = (8u << 20) + 3;  // large enough for four threads, not a multiple of four
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir.path() + "/" + name, std::ios::binary) << content;
        return dir.path() + "/" + name;
    };
    const std::string original = quarterDigests(write("a", bytes));
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(quarterDigests(write("b", bytes)), original);
    for (size_t at : {size_t{0}, size / 4 + 1, size / 2 + 7, size - 1}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 1);
        EXPECT_NE(quarterDigests(write("c", changed)), original) << "byte " << at;
    }
    EXPECT_NE(quarterDigests(write("d", bytes.substr(0, size - 1))), original);
    // A small file: one digest of the whole, the same for equal contents.
    EXPECT_EQ(quarterDigests(write("e", "small")), quarterDigests(write("f", "small")));
    EXPECT_EQ(quarterDigests(write("e", "small")).size(), 64u);
    EXPECT_EQ(quarterDigests(dir.path() + "/missing"), "");
}

// Runs the table's parser over rows as two runs of transfer_bench print
// them; the table's lines, by work.
std::string tableOf(const std::string& rows)
{
    qm_test::TempDir dir;
    const std::string input = dir.path() + "/rows.txt";
    std::ofstream(input) << rows;
    const std::string command =
        "awk -F'\\t' -v reps=2 -v rounds=3 -v fs=tmpfs -v secs=9 -v cores='taskset -c 0-3' "
        "-v load='1 1 1 before, 2 2 2 after' -v cmd=check -v machine='8 cores' -f " +
        std::string(QM_SOURCE_DIR) + "/bench/data_path_table.awk " + input;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof(buffer), pipe))
        out += buffer;
    if (pipe)
        ::pclose(pipe);
    return out;
}

TEST(BenchRounds, TablePoolsEveryRunsRoundsIntoMedianAndSpread)
{
    const std::string table = tableOf(
        "row\tloopback plain up random MB/s\t1000\n"
        "row\tloopback lz4 up random MB/s\t900\n"
        "row\tloopback lz4 up random x plain\t0.9\n"
        "row\tloopback lz4 up random x rsync\t2.0\n"
        "some other line\n"
        "row\tloopback lz4 up random x plain\t1.1\n"
        "row\tloopback lz4 up random MB/s\t1100\n"
        "row\tloopback lz4 up random x rsync\t3.0\n"
        // The second run.
        "row\tloopback lz4 up random x plain\t1.0\n"
        "row\tloopback lz4 up random x plain\t0.8\n"
        "row\tloopback lz4 up random MB/s\t800\n"
        "row\tloopback 100 small up files/s\t5000\n"
        "row\tloopback 100 small up x rsync\t1.4\n"
        "row\tloopback 100 small up x rsync\t1.6\n"
        "row\tloopback 100 small up receiver CPU us/file\t20\n"
        // Ten rounds: the median's 95 % range runs from the 2nd to the 9th.
        "row\tloopback tls up random x plain\t0.97\n"
        "row\tloopback tls up random x plain\t0.91\n"
        "row\tloopback tls up random x plain\t0.99\n"
        "row\tloopback tls up random x plain\t0.93\n"
        "row\tloopback tls up random x plain\t1.00\n"
        "row\tloopback tls up random x plain\t0.92\n"
        "row\tloopback tls up random x plain\t0.95\n"
        "row\tloopback tls up random x plain\t0.94\n"
        "row\tloopback tls up random x plain\t0.98\n"
        "row\tloopback tls up random x plain\t0.96\n");
    EXPECT_NE(table.find("Cores: taskset -c 0-3 (machine: 8 cores); load average (1, 5, 15 min): 1 1 1 before, 2 2 2 "
                         "after"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("Command: check"), std::string::npos) << table;
    // Rates: the median of every run; the ratio to plain: the median of
    // the four rounds, with their quartiles, extremes and count.
    EXPECT_NE(table.find("| loopback plain up random | 1000 MB/s |  |  |  |"), std::string::npos) << table;
    EXPECT_NE(table.find("| loopback lz4 up random | 900 MB/s | 0.95 | 2.50 | 0.88-1.02; 0.80-1.10; 4 |"),
              std::string::npos)
        << table;
    // Without a ratio to plain, the spread is the ratio to rsync's.
    EXPECT_NE(table.find("| loopback 100 small up | 5000 files/s |  | 1.50 | 1.45-1.55; 1.40-1.60; 2 |"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("| loopback 100 small up receiver CPU | 20 us/file |  |  |  |"), std::string::npos) << table;
    EXPECT_NE(table.find("| loopback tls up random |  | 0.95 |  | 0.93-0.98; 0.91-1.00; 10; 0.92-0.99 |"),
              std::string::npos)
        << table;
    EXPECT_EQ(table.find("some other line"), std::string::npos) << table;
}

}  // namespace
