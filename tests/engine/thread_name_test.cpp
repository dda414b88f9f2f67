// Names of the engine's threads: what a per-thread CPU reading picks the
// receiving end's threads by.
#include <pthread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kavelin/thread-name.h"
#include "support/thread_cpu.h"
#include "transfer_e2e_support.h"

namespace {

std::string ownName()
{
    // 16 bytes hold the kernel's 15-character thread name plus its terminator.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

std::vector<std::string> allThreadNames()
{
    std::vector<std::string> names;
    // Only the name half of each entry is kept.
    for (const auto& thread : qm_test::threadNames())
        names.push_back(thread.second);
    return names;
}

bool hasThread(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ThreadNameTest, NamesKeepTheEndWithinTheKernelsFifteenCharacters)
{
    struct Case {
        const char* role;
        const char* end;
        const char* expected;
    } const cases[] = {
        {"svc", "cli", "qm-svc-cli"},
        {"finish", "srv", "qm-finish-srv"},
        {"averyverylongrole", "srv", "qm-averyver-srv"},  // the role is cut, not the end
        {"averyverylongrole", "", "qm-averyverylon"},
    };
    // "qm-" plus the role cut to 8 characters ("averyver") plus "-srv" makes 3+8+4 = 15. With no
    // end, the role gets 12 characters: "qm-averyverylon".
    for (const Case& c : cases) {
        const std::string name = kavelin::engineThreadName(c.role, c.end);
        EXPECT_EQ(c.expected, name) << c.role << " " << c.end;
        EXPECT_LE(name.size(), 15u);
    }
}

TEST(ThreadNameTest, AThreadStartedByAnEngineThreadCarriesItsEnd)
{
    // The test's own thread is no engine thread: no end to inherit.
    EXPECT_EQ("qm-sync", kavelin::engineThreadName("sync"));
    std::string parent_name, child_name;
    std::thread parent([&] {
        kavelin::nameEngineThread(pthread_self(), "svc", kavelin::kServerEnd);
        parent_name = ownName();
        std::promise<void> named;
        // The child blocks on the future until its name has been read, so its handle stays valid
        // while it is named and read.
        std::thread child([&] { named.get_future().wait(); });
        // No end is given here; the expected "-srv" is taken from the calling thread, which was
        // just named with the server's end.
        kavelin::nameEngineThread(child.native_handle(), "sync");
        char name[16] = {};
        pthread_getname_np(child.native_handle(), name, sizeof(name));
        child_name = name;
        named.set_value();
        child.join();
    });
    parent.join();
    EXPECT_EQ("qm-svc-srv", parent_name);
    EXPECT_EQ("qm-sync-srv", child_name);
}

TEST(ThreadNameTest, BothEndsOfALoopbackTransferNameTheirThreads)
{
    e2e::Loopback loop({"plain", false, false}, 3);
    ASSERT_TRUE(loop.connected());
    e2e::writeRandomFile(loop.sharePath("file"), 100000, 3);
    std::vector<ResumeInfo> done;
    ASSERT_TRUE(loop.waitDone(loop.download({"file"}), done));
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(ResumeInfo::RI_DONE, done[0].local_state);
    const std::vector<std::string> names = allThreadNames();
    EXPECT_TRUE(hasThread(names, "qm-svc-cli"));
    EXPECT_TRUE(hasThread(names, "qm-svc-srv"));
    // The client received the file: its finisher started from its service
    // thread and carries the client's end.
    EXPECT_TRUE(hasThread(names, "qm-finish-cli"));
    // The server only sent the file, so no finisher thread carries its end.
    EXPECT_FALSE(hasThread(names, "qm-finish-srv"));
}

}  // namespace
