/*
 * Makes the bench's scratch folder and removes it however the run ends. makeScratchRoot picks a
 * base and makes a unique folder there. removeRootWhenDone forks: the parent waits for the child,
 * walks root depth-first to delete it, and exits with the child's status, while passOn forwards
 * SIGTERM and SIGHUP to the child through g_child. fileSystemName reports the kind of file system
 * a path lies on.
 */
#include "transfer_bench_scratch.h"

#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Written before the handlers are installed and read inside passOn, so it is a volatile
// sig_atomic_t.
volatile sig_atomic_t g_child = 0;

void passOn(int signal)
{
    if (g_child > 0)
        ::kill(g_child, signal);
}

// Returns 0 for every entry, so nftw walks on past any entry it cannot remove. With FTW_DEPTH a
// folder comes after its contents, so remove finds it empty.
int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    ::remove(path);
    return 0;
}

bool isWritableFolder(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

}  // namespace

std::string makeScratchRoot(const std::string& base)
{
    std::string folder = base;
    if (folder.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        // /dev/shm wins over $TMPDIR, and an empty TMPDIR counts as unset.
        folder = isWritableFolder("/dev/shm") ? "/dev/shm" : tmpdir && *tmpdir ? tmpdir : "/tmp";
    }
    std::string pattern = folder + "/qm-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable copy that ends in NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        std::fprintf(stderr, "transfer_bench: cannot make a folder under %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return std::string();
    }
    return buffer.data();
}

void removeRootWhenDone(const std::string& root)
{
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("transfer_bench: fork");
        return;  // runs unguarded: the folder is removed only on a normal end
    }
    if (child == 0)
        return;
    g_child = child;
    // Ctrl-C goes to the whole foreground group: the child stops on it, and
    // this process stays to clean up after it.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    struct sigaction forward {};
    forward.sa_handler = passOn;
    ::sigaction(SIGTERM, &forward, nullptr);
    ::sigaction(SIGHUP, &forward, nullptr);
    int status = 0;
    pid_t waited;
    // waitpid is tried again while a forwarded signal interrupts it. Then root is walked without
    // following symbolic links, whatever way the child ended.
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (waited == child && WIFSIGNALED(status)) {
        std::fprintf(stderr, "transfer_bench: ended by signal %d; removed %s\n", WTERMSIG(status), root.c_str());
        // Exits with 128 plus the signal number, as shells report it; e.g. a child killed by
        // SIGINT (2) gives 130.
        std::exit(128 + WTERMSIG(status));
    }
    // A child that could not be waited for gives exit status 1.
    std::exit(waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

const char* fileSystemName(const std::string& path)
{
    struct statfs fs;
    // When statfs fails the result is "unknown"; a type missing from the list gives "other".
    if (statfs(path.c_str(), &fs) != 0)
        return "unknown";
    switch (fs.f_type) {
    case 0x01021994:
        return "tmpfs";
    case 0xEF53:
        return "ext4";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794C7630:
        return "overlayfs";
    default:
        return "other";
    }
}
