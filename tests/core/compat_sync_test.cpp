// Named mutexes and shared memory over POSIX: per-user names, ownership
// checks, waits, and a holder that died.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "compat/sync.h"
#include "shellext_env.h"

namespace {

// Base names for the channel's mutex and shared block. compat::ipcName makes per-user, per-test
// names from them, as the first test shows.
const char16_t kMutex[] = u"VexoDndShellExtMutex";
const char16_t kBlock[] = u"VexoDndShellExtMapping";

class CompatSync : public ::testing::Test {
protected:
    harness::ShellExtEnv env;
};

// Creates a raw object under the name, as someone else might.
int rawObject(const char16_t* name, off_t size, mode_t mode)
{
    // O_EXCL makes the call fail when the name already exists. The mode is set afterwards with
    // fchmod because the mode passed to open is masked by the umask and fchmod's is not.
    const int fd = open(compat::ipcPath(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        // On failure the descriptor is closed and -1 returned. Otherwise the object has the
        // requested size and mode.
        if (ftruncate(fd, size) != 0 || fchmod(fd, mode) != 0) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

// Waits up to ms for the process to end; its exit code, 128 + the signal
// that ended it, or -1 when it was still running (it is then killed).
int exitWithin(pid_t pid, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    // Polls without blocking every 5 ms. A process killed by SIGTERM, for example, gives 128 + 15
    // = 143.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Killed and then reaped, so a process that timed out does not stay behind as a
            // zombie.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs body in a child process that has a /run/user of its own: an empty
// one, mounted where only the child and its children see it, so nothing of
// the machine's is touched. What the body reports ("" when all held); with
// *skipped set instead when no such /run/user can be made here.
std::string withOwnRunUser(const std::function<std::string()>& body, std::string* skipped)
{
    // The child reports through this pipe. A prefix tells the parent "skip:" from "done:".
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string said;
        // A new mount namespace, with / made private recursively, keeps the tmpfs on /run/user
        // from spreading to the rest of the machine. Any failing step turns into a skip with the
        // error text.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/run/user", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
            said = std::string("skip:") + std::strerror(errno);
        else
            said = "done:" + body();
        // The child exits 0 only if the whole report went out in one write, and 1 otherwise.
        const ssize_t written = write(out[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    // Closing the write end here means the read below sees end-of-file once the child exits. It
    // happens before the fork check, so it runs even when the fork failed.
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        return "no child";
    }
    std::string said;
    // One 30 s deadline covers the whole read. Each poll waits only for the milliseconds that are
    // left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        // End-of-file or an error ends the report.
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // The child is given 5 s to exit once its report has ended; after that it is killed.
    const int code = exitWithin(child, 5000);
    // rfind with position 0 checks only whether the report starts with the prefix.
    if (said.rfind("skip:", 0) == 0) {
        *skipped = "no /run/user of the test's own can be mounted here (" + said.substr(5) +
                   "): needs root and mount namespaces";
        return std::string();
    }
    // A "done:" report from a child that still exited non-zero means the write was cut short.
    if (said.rfind("done:", 0) != 0 || code != 0)
        return "the child never reported (exit " + std::to_string(code) + ")";
    // Drops "done:". An empty rest means every check in the body held.
    return said.substr(5);
}

} // namespace

TEST_F(CompatSync, NamesArePerUserAndCarryTheSuffix)
{
    // With euid 1000 and pid 4321 the expected name is /VexoDndShellExtMutex-1000-test4321: one
    // leading slash, then the user id and the process id.
    const std::string name = compat::ipcName(kMutex);
    EXPECT_EQ(name, "/VexoDndShellExtMutex-" + std::to_string(geteuid()) + "-test" + std::to_string(getpid()));
}

TEST_F(CompatSync, MutexIsSharedByNameAndRecursive)
{
    HANDLE first = CreateMutexW(nullptr, FALSE, kMutex);
    ASSERT_NE(first, nullptr);
    // The first creation under the name reports ERROR_SUCCESS, and a second one reports
    // ERROR_ALREADY_EXISTS while still returning a handle.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutexW(nullptr, FALSE, kMutex);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // A timeout of 0 tries once. The mutex is free, so this thread takes it.
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0); // the owner may take it again

    DWORD other_thread = 0xDEAD;
    // Another thread waits 20 ms through the second handle. It times out because this thread holds
    // the mutex twice.
    std::thread waiter([&] { other_thread = WaitForSingleObject(second, 20); });
    waiter.join();
    EXPECT_EQ(other_thread, WAIT_TIMEOUT);
    // Two releases match the two waits, so the mutex ends up free before the handles close.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    // Closing an already closed handle fails.
    EXPECT_FALSE(CloseHandle(second));
}

TEST_F(CompatSync, HolderThatDiedGivesAnAbandonedWait)
{
    // Made before the fork, so the child opens the existing mutex rather than making its own.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutex);
    ASSERT_NE(mutex, nullptr);
    const pid_t child = fork();
    if (child == 0) {
        HANDLE held = CreateMutexW(nullptr, FALSE, kMutex);
        // The child takes the mutex and exits without releasing it.
        _exit(held && WaitForSingleObject(held, INFINITE) == WAIT_OBJECT_0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent inherits the dead holder's mutex: it owns it, and the wait says so with
    // WAIT_ABANDONED.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
    // Succeeds only because the abandoned wait handed ownership over. The wait after it shows the
    // mutex was left usable.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(CompatSync, ObjectsOpenToOthersAreRefused)
{
    // A mutex object readable and writable by everyone is refused, not joined.
    const int fd = rawObject(kMutex, 4096, 0666);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, kMutex), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    close(fd);

    // Readable by others only, not writable. That alone is enough for both the open and the create
    // to refuse it.
    const int block = rawObject(kBlock, 525, 0644);
    ASSERT_GE(block, 0);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kBlock), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Creating under the name also fails rather than replacing the existing object.
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 525, kBlock), nullptr);
    close(block);
}

// The well-known name in /dev/shm made first by a stranger (another user
// where the test runs as root; else an object open to everyone): the
// channel is made where only the user can make it, works, and never
// touches the stranger's object.
TEST_F(CompatSync, StrangersObjectUnderTheNameNeitherBreaksNorReadsTheChannel)
{
    const std::string squatted = compat::ipcName(kBlock);
    // shm_open places the name in /dev/shm, the spot the registry-free channel must not depend on.
    const int fd = shm_open(squatted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 525), 0);
    // As root the object is given to another uid. Otherwise it is opened to everyone.
    ASSERT_EQ(geteuid() == 0 ? fchown(fd, 65534, 65534) : fchmod(fd, 0666), 0);
    BYTE* theirs = static_cast<BYTE*>(mmap(nullptr, 525, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(theirs, MAP_FAILED);
    // The fill byte shows up if the channel ever reads the stranger's memory.
    memset(theirs, 0x5A, 525);

    // The channel's path must lie outside /dev/shm, or it would meet the object made above.
    EXPECT_EQ(compat::ipcPath(kBlock).rfind("/dev/shm/", 0), std::string::npos) << compat::ipcPath(kBlock);
    HANDLE created = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 525, kBlock);
    ASSERT_NE(created, nullptr);
    BYTE* ours = static_cast<BYTE*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 525));
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours[1], 0);  // nothing of theirs is read
    ours[1] = 1;
    // A second open by name must reach the channel's own block, as the byte written through ours
    // shows.
    HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kBlock);
    ASSERT_NE(opened, nullptr);
    const BYTE* other = static_cast<const BYTE*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 525));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other[1], 1);
    EXPECT_EQ(theirs[1], 0x5A);  // nor written
    // The mutex can still be made beside the stranger's object.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutex);
    EXPECT_NE(mutex, nullptr);
    CloseHandle(mutex);
    UnmapViewOfFile(other);
    UnmapViewOfFile(ours);
    CloseHandle(opened);
    CloseHandle(created);
    munmap(theirs, 525);
    close(fd);
    // Removes the stranger's object so later tests start without it.
    shm_unlink(squatted.c_str());
}

// A runtime folder others may enter is not the user's own: not used.
TEST_F(CompatSync, RuntimeFolderOpenToOthersIsNotUsed)
{
    const std::string open_folder = env.file("runtime");
    // Made 0700 and then opened with chmod, because mkdir's mode is masked by the umask and would
    // not give 0777 reliably.
    ASSERT_EQ(mkdir(open_folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
    const char* before = getenv("XDG_RUNTIME_DIR");
    const std::string kept = before ? before : "";
    setenv("XDG_RUNTIME_DIR", open_folder.c_str(), 1);
    // A runtime folder open to everyone is not used.
    EXPECT_EQ(compat::ipcPath(kBlock).rfind(open_folder, 0), std::string::npos);
    ASSERT_EQ(chmod(open_folder.c_str(), 0700), 0);
    // Once the folder is 0700 it is used. ipcName starts with a slash, so the folder is joined to
    // it without adding a separator.
    EXPECT_EQ(compat::ipcPath(kBlock), open_folder + compat::ipcName(kBlock));
    // Restores the variable exactly, unsetting it when it was not set before.
    if (before)
        setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// A creator that died before it finished leaves an object that is made anew.
TEST_F(CompatSync, HalfMadeMutexIsMadeAgain)
{
    // A zero-size object stands for a creator that died before setting it up. CreateMutexW must
    // rebuild it, and the wait must then succeed.
    const int fd = rawObject(kMutex, 0, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutex);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(CompatSync, MappingsAreZeroAndNeverMappedPastTheirEnd)
{
    // Nothing has been created yet, so opening fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kBlock), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // INVALID_HANDLE_VALUE asks for memory not backed by a file. The size is given as high and low
    // parts, here 0 and 525.
    HANDLE created = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 525, kBlock);
    ASSERT_NE(created, nullptr);
    BYTE* view = static_cast<BYTE*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 525));
    ASSERT_NE(view, nullptr);
    for (size_t i = 0; i < 525; ++i)
        ASSERT_EQ(view[i], 0) << i;
    view[7] = 42;

    HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kBlock);
    ASSERT_NE(opened, nullptr);
    BYTE* other = static_cast<BYTE*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 525));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other[7], 42);
    // One byte past the 525 the block holds is refused with ERROR_ACCESS_DENIED.
    EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 526), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(UnmapViewOfFile(other));
    // A view that was already unmapped cannot be unmapped twice.
    EXPECT_FALSE(UnmapViewOfFile(other));
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(opened);
    CloseHandle(created);

    // The name is cleared so a raw 100-byte object can take it. Opening then succeeds, but mapping
    // 525 bytes from it must fail.
    ASSERT_TRUE(compat::unlinkNamedObject(kBlock));
    const int fd = rawObject(kBlock, 100, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kBlock);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 525), nullptr);
    CloseHandle(opened);
}

// The client started in the session (XDG_RUNTIME_DIR set) and the file
// manager's plug-in started without the variable meet in the session's
// runtime folder: the plug-in finds the client's block and mutex.
TEST_F(CompatSync, SidesWithAndWithoutTheRuntimeVariableMeet)
{
    std::string skipped;
    const std::string failed = withOwnRunUser(
        [this]() -> std::string {
            // Inside the private tmpfs, the per-user session folder can be made 0700 by the test.
            const std::string session = "/run/user/" + std::to_string(geteuid());
            if (mkdir(session.c_str(), 0700) != 0)
                return "cannot make " + session;
            // HOME points at the test's folder, so any fallback stays within it.
            setenv("HOME", env.dir().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
            HANDLE created = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 525, kBlock);
            BYTE* view = created ? static_cast<BYTE*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 525)) : nullptr;
            HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutex);
            if (!view || !mutex)
                return "the client could not make its block and mutex";
            // A marker byte the plug-in must see through its own view.
            view[3] = 0x33;
            const pid_t plugin = fork();
            if (plugin == 0) {
                // The plug-in side runs without the variable and must still find the session
                // folder by the user id.
                unsetenv("XDG_RUNTIME_DIR");
                HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kBlock);
                if (!opened)
                    _exit(2);
                const BYTE* seen = static_cast<const BYTE*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 525));
                if (!seen || seen[3] != 0x33)
                    _exit(3);
                HANDLE theirs = CreateMutexW(nullptr, FALSE, kMutex);
                // ERROR_ALREADY_EXISTS shows the plug-in joined the client's mutex.
                _exit(theirs && GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS) ? 0 : 4);
            }
            // The plug-in gets 20 s. The codes below match its exit codes.
            const int code = exitWithin(plugin, 20000);
            switch (code) {
            case 0:
                return std::string();
            case 2:
                return "the plug-in found no block (the client's is " + compat::ipcPath(kBlock) + ")";
            case 3:
                return "the plug-in's block is not the client's";
            case 4:
                return "the plug-in made a mutex of its own";
            default:
                return "the plug-in ended with " + std::to_string(code);
            }
        },
        &skipped);
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
    EXPECT_EQ(failed, "");
}

// Without the variable, /run/user/<uid> is taken only when it is a folder
// of the user's own that no one else may write; it is never made. A runtime
// folder the variable names is kept whatever /run/user holds.
TEST_F(CompatSync, SessionRuntimeFolderIsTakenOnlyWhenItIsTheUsers)
{
    std::string skipped;
    const std::string failed = withOwnRunUser(
        [this]() -> std::string {
            const std::string session = "/run/user/" + std::to_string(geteuid());
            // Path under HOME expected whenever the session folder is not taken.
            const std::string own_home = env.dir() + "/.vexo-ipc";
            const std::string chosen = env.file("chosen");
            // chosen is the folder the variable names in the last case. elsewhere is the target of
            // the link case.
            if (mkdir(chosen.c_str(), 0700) != 0 || mkdir(env.file("elsewhere").c_str(), 0700) != 0)
                return "cannot make the test's folders";
            setenv("HOME", env.dir().c_str(), 1);
            const struct {
                const char* name;
                std::function<bool()> make;  // the session folder as the case has it
                const char* variable;
                std::string expected;
            } cases[] = {
                {"absent", [] { return true; }, nullptr, own_home},
                {"written by its group", [&] { return mkdir(session.c_str(), 0700) == 0 && chmod(session.c_str(), 0770) == 0; },
                 nullptr, own_home},
                {"another user's", [&] { return mkdir(session.c_str(), 0700) == 0 && chown(session.c_str(), geteuid() + 1, 0) == 0; },
                 nullptr, own_home},
                {"a link to a folder of the user's own",
                 [&] { return symlink(env.file("elsewhere").c_str(), session.c_str()) == 0; }, nullptr, own_home},
                {"the user's own", [&] { return mkdir(session.c_str(), 0700) == 0; }, nullptr, session},
                {"the user's own, another chosen", [&] { return mkdir(session.c_str(), 0700) == 0; }, chosen.c_str(),
                 chosen},
            };
            std::string failures;
            for (const auto& c : cases) {
                // Each case starts with no session folder, since the previous one was cleared.
                if (!c.make())
                    return std::string("cannot make the case ") + c.name;
                // Only the last case sets the variable, which must win over a good session folder.
                if (c.variable)
                    setenv("XDG_RUNTIME_DIR", c.variable, 1);
                else
                    unsetenv("XDG_RUNTIME_DIR");
                const std::string path = compat::ipcPath(kBlock);
                if (path != c.expected + compat::ipcName(kBlock))
                    failures += std::string(c.name) + ": " + path + "; ";
                struct stat st {};
                // lstat, not stat, so a link is seen as a link and is removed with unlink rather
                // than followed.
                const bool there = lstat(session.c_str(), &st) == 0;
                // The absent case must not have made the folder: the session folder is never
                // created.
                if (std::string(c.name) == "absent" && there)
                    failures += "absent: it was made; ";
                // Cleared after every case so the next case's make finds no folder in the way.
                if (there && (S_ISLNK(st.st_mode) ? unlink(session.c_str()) : rmdir(session.c_str())) != 0)
                    return "cannot clear " + session;
            }
            // Failures from all cases are joined, so one run reports every case that went wrong.
            return failures;
        },
        &skipped);
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
    EXPECT_EQ(failed, "");
}
