// The copy hook against the block: which copies it takes as the drop, what it
// writes, and how it behaves when the block or its mutex misbehave.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compat/sync.h"
#include "hook_fixture.h"

using namespace hook_test;

namespace {

// One row of the table: the block's version byte and state before the call, the shell operation,
// its source, the destination length, and what the hook must answer and leave behind.
struct HookCase {
    const char* name;
    uint8_t version;
    uint8_t state;
    UINT operation;
    const char16_t* source;
    size_t destination_units; // 0: an ordinary destination
    UINT answer;
    // The state the block must have after the call.
    uint8_t state_after;
    // When false, the block's placeholder must be left intact.
    bool path_written;
};

// The destination is padded with 'x' to exactly `units` UTF-16 units: 6 gives "/d/xxx", and 260
// gives "/d/" plus 257 x's. Zero gives kDestination, and any value below 3 still yields "/d/".
std::u16string destinationOf(size_t units)
{
    if (!units)
        return kDestination;
    std::u16string text = u"/d/";
    while (text.size() < units)
        text += u'x';
    return text;
}

// Google Test prints a case by this overload, so a failure shows the row's name instead of its raw
// bytes.
void PrintTo(const HookCase& c, std::ostream* os)
{
    *os << c.name;
}

class HookTable : public HookFixture, public ::testing::WithParamInterface<HookCase> {};

} // namespace

TEST_P(HookTable, Answer)
{
    const HookCase& c = GetParam();
    block.prepare(c.version, c.state);
    const std::u16string destination = destinationOf(c.destination_units);
    EXPECT_EQ(copy(c.operation, c.source, destination), c.answer);
    EXPECT_EQ(block.state(), c.state_after);
    if (c.path_written) {
        EXPECT_EQ(block.path(), destination);
        // Bytes 522 and 523 must be zero whatever the path's length, even for a destination of 260
        // units.
        EXPECT_EQ(block.bytes()[522], 0);
        EXPECT_EQ(block.bytes()[523], 0);
    } else {
        EXPECT_TRUE(block.placeholderIntact());
    }
    // The version byte is left as it was in every case, whether the hook took the copy or not.
    EXPECT_EQ(block.bytes()[0], c.version);
}

// As the rows show, IDNO means the hook took the copy as the drop and set state 2, and IDYES lets
// the shell go on. Only versions 1 to 127, state 1 and copy or move are taken. Marker sources
// match with a trailing slash or backslashes, but not with a suffix. At 261 units the copy is
// still taken, yet the path is not written.
INSTANTIATE_TEST_SUITE_P(
    Block, HookTable,
    ::testing::Values(HookCase{"version0", 0, 1, FO_COPY, kMarkerSource, 0, IDYES, 1, false},
                      HookCase{"version1", 1, 1, FO_COPY, kMarkerSource, 0, IDNO, 2, true},
                      HookCase{"version127", 127, 1, FO_COPY, kMarkerSource, 0, IDNO, 2, true},
                      HookCase{"version128", 128, 1, FO_COPY, kMarkerSource, 0, IDYES, 1, false},
                      HookCase{"version255", 255, 1, FO_COPY, kMarkerSource, 0, IDYES, 1, false},
                      HookCase{"state0", 1, 0, FO_COPY, kMarkerSource, 0, IDYES, 0, false},
                      HookCase{"state2", 1, 2, FO_COPY, kMarkerSource, 0, IDYES, 2, false},
                      HookCase{"move", 1, 1, FO_MOVE, kMarkerSource, 0, IDNO, 2, true},
                      HookCase{"delete", 1, 1, FO_DELETE, kMarkerSource, 0, IDYES, 1, false},
                      HookCase{"rename", 1, 1, FO_RENAME, kMarkerSource, 0, IDYES, 1, false},
                      HookCase{"destination260", 1, 1, FO_COPY, kMarkerSource, 260, IDNO, 2, true},
                      HookCase{"destination261", 1, 1, FO_COPY, kMarkerSource, 261, IDNO, 2, false},
                      HookCase{"usersOwnFolder", 1, 1, FO_COPY, u"/home/user/Photos", 0, IDYES, 1, false},
                      HookCase{"markerLookalike", 1, 1, FO_COPY, u"/home/user/qzdragfolderQZDF.old", 0, IDYES, 1, false},
                      HookCase{"markerTrailingSlash", 1, 1, FO_COPY, u"/data/qzdragfolderQZDF/", 0, IDNO, 2, true},
                      HookCase{"markerBackslashes", 1, 1, FO_COPY, u"C:\\data\\qzdragfolderQZDF", 0, IDNO, 2, true}),
    [](const ::testing::TestParamInfo<HookCase>& info) { return std::string(info.param.name); });

TEST_F(HookFixture, SecondCallWithin100msGoesThrough)
{
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
    block.prepare(1, 1);
    // A tick of 50099 still counts as a repeat of the first call and 50100 no longer does, so the
    // window is 100 ticks from the first call's tick as the fixture sets it.
    fakeTick() = 50099;
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDYES));
    EXPECT_EQ(block.state(), 1);
    fakeTick() = 50100;
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
    EXPECT_EQ(block.state(), 2);
}

TEST_F(HookFixture, TickThatWrappedIsNotARepeat)
{
    // By unsigned difference, 0x10 - 0xFFFFFFF0 is 32 ticks, inside the window, yet the second
    // copy is taken: a tick lower than the last one is not counted as a repeat.
    fakeTick() = 0xFFFFFFF0u;
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
    block.prepare(1, 1);
    fakeTick() = 0x10;
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
}

TEST_F(HookFixture, EachObjectKeepsItsOwnTick)
{
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
    block.prepare(1, 1);
    // A second hook object has no tick of its own yet, so its call right after the first object's
    // is taken.
    ICopyHookW* other = makeHook();
    ASSERT_NE(other, nullptr);
    const std::u16string source = kMarkerSource, destination = kDestination;
    EXPECT_EQ(other->CopyCallback(nullptr, FO_COPY, 0, source.c_str(), 0x10, destination.c_str(), 0x10),
              static_cast<UINT>(IDNO));
    other->Release();
}

TEST_F(HookFixture, NoBlockLetsTheCopyGo)
{
    // With no named object there is no block, and the copy is never held back.
    ASSERT_TRUE(compat::unlinkNamedObject(u"VexoDndShellExtMapping"));
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDYES));
}

// An object shorter than the block (caught between its creation and its
// sizing, or someone else's) is never mapped: touching it would raise SIGBUS.
TEST_F(HookFixture, ShortBlockIsNotMapped)
{
    ASSERT_TRUE(compat::unlinkNamedObject(u"VexoDndShellExtMapping"));
    const std::string path = compat::ipcPath(u"VexoDndShellExtMapping");
    // O_EXCL makes sure the object is the one this test makes.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The object is 100 bytes, shorter than kBlockSize.
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDYES));
}

// A block others may write, or that another user made, is not ours to trust.
TEST_F(HookFixture, ForeignBlockIsRefused)
{
    ASSERT_TRUE(compat::unlinkNamedObject(u"VexoDndShellExtMapping"));
    const std::string path = compat::ipcPath(u"VexoDndShellExtMapping");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kBlockSize), 0);
    BYTE* view = static_cast<BYTE*>(mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(view, MAP_FAILED);
    view[0] = 1;
    view[1] = 1;
    // A world-writable block is refused, and its state byte must stay 1.
    ASSERT_EQ(fchmod(fd, 0666), 0);
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDYES));
    EXPECT_EQ(view[1], 1);
    if (geteuid() == 0) {
        // As root the test can also play another user's object.
        ASSERT_EQ(fchmod(fd, 0600), 0);
        // 65534 is used only as a uid and gid that differ from root.
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        // The tick moves on 1000 so that the answer below cannot come from the 100-tick repeat
        // window.
        fakeTick() += 1000;
        EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDYES));
        EXPECT_EQ(view[1], 1);
    }
    munmap(view, kBlockSize);
    close(fd);
}

TEST_F(HookFixture, MutexHeldByAnotherProcessLetsTheCopyGo)
{
    harness::ChildProcess holder({QM_SHELLEXT_HARNESS, "hold-mutex", "VexoDndShellExtMutex"});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.readLine(), "held");
    // While another process holds the mutex the hook does not wait: the copy goes on, and the
    // block's state and placeholder stay untouched.
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDYES));
    EXPECT_EQ(block.state(), 1);
    EXPECT_TRUE(block.placeholderIntact());
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    // Once the holder has exited, a call outside the repeat window takes the drop again.
    fakeTick() += 1000;
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
}

TEST_F(HookFixture, HolderKilledDoesNotBlockForEver)
{
    harness::ChildProcess holder({QM_SHELLEXT_HARNESS, "hold-mutex", "VexoDndShellExtMutex"});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.readLine(), "held");
    // The holder dies still holding the mutex. The hook must then take the drop and write the path
    // instead of waiting for a release that never comes.
    holder.kill(SIGKILL);
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
    // 128 + SIGKILL is how the harness reports a child killed by that signal.
    EXPECT_EQ(copy(FO_COPY, kMarkerSource, kDestination), static_cast<UINT>(IDNO));
    EXPECT_EQ(block.state(), 2);
    EXPECT_EQ(block.path(), kDestination);
}
