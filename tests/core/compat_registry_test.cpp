// The file-backed registry: one key whatever the letter case, the merged
// classes view, read-only roots, corrupt files, and concurrent writers.
#include <gtest/gtest.h>

#include <grp.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "compat/registry.h"
#include "compat/text.h"
#include "compat/trace.h"
#include "shellext_env.h"
#include "support/temp_dir.h"

namespace {

class CompatRegistry : public ::testing::Test {
protected:
    harness::ShellExtEnv env;
};

// Lists the direct sub-keys of root\path as UTF-8, in the order RegEnumKeyExW gives them. An empty
// vector comes back when the key cannot be opened for reading, so callers see a missing key and a
// key without sub-keys alike.
std::vector<std::string> subkeys(HKEY root, const std::u16string& path)
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    // There is no count to fetch first: the loop asks index by index and stops at the first call
    // that fails, normally the first index past the last sub-key.
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Reset on every pass because the call reads units as the capacity of name, 256 units, and
        // overwrites it with the length of the name it wrote.
        DWORD units = 256;
        if (RegEnumKeyExW(key, i, name, &units, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // compat::toUtf8 turns the UTF-16 name into the narrow text that the expected vectors
        // hold.
        names.push_back(compat::toUtf8(name));
    }
    // Closed only after the loop. The early return above has no handle to close, because the open
    // failed.
    RegCloseKey(key);
    return names;
}

} // namespace

// Writes one key twice, with each path part in another letter case. It then reads both values back
// under yet other casings, so a key or value name that matched only in its exact case would fail a
// read.
TEST_F(CompatRegistry, KeysAndNamesMeetWhateverTheirCase)
{
    // This first write fixes the stored spelling of every part it creates, including Directory and
    // Hook, which the listings below expect.
    ASSERT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\Directory\\shellex\\CopyHookHandlers\\Hook", u"",
                              u"first"));
    // Differs from the first path at Software, directory and HOOK. It must reuse the existing key
    // and add Extra beside the default value, not make a sibling key.
    ASSERT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\directory\\shellex\\CopyHookHandlers\\HOOK",
                              u"Extra", u"second"));
    // The empty value name is the key's default value, the one the first write set.
    EXPECT_EQ(env.getString(HKEY_LOCAL_MACHINE, u"software\\classes\\DIRECTORY\\SHELLEX\\copyhookhandlers\\hook", u""),
              "first");
    // Value names match without regard to case as well: EXTRA finds the value written as Extra.
    EXPECT_EQ(env.getString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\CLASSES\\Directory\\shellex\\CopyHookHandlers\\Hook",
                            u"EXTRA"),
              "second");
    // One key, with the spelling it was created with.
    EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, u"Software\\Classes"), std::vector<std::string>{"Directory"});
    // Hook, not HOOK: writing to the key in another case does not rename it.
    EXPECT_EQ(subkeys(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Directory\\shellex\\CopyHookHandlers"),
              std::vector<std::string>{"Hook"});
}

// HKEY_CLASSES_ROOT is a joined view of the machine's and the user's Software\Classes. Where both
// hold a key, even one spelled in another case, the user's value is read.
TEST_F(CompatRegistry, ClassesRootMergesTheUserOverTheMachine)
{
    ASSERT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{A}", u"", u"machine"));
    ASSERT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{B}", u"", u"machine"));
    // {a} differs from the machine's {A} only in case, so the two are one key in the joined view
    // and the user's value shadows the machine's.
    ASSERT_TRUE(env.setString(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{a}", u"", u"user"));
    ASSERT_TRUE(env.setString(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{C}", u"", u"user"));
    EXPECT_EQ(env.getString(HKEY_CLASSES_ROOT, u"CLSID\\{A}", u""), "user");
    EXPECT_EQ(env.getString(HKEY_CLASSES_ROOT, u"CLSID\\{B}", u""), "machine");
    EXPECT_EQ(env.getString(HKEY_CLASSES_ROOT, u"CLSID\\{C}", u""), "user");
    // Three names, not four, because {A} and {a} merge and are listed with the user's spelling.
    // The expected order lists the user's two keys first, then {B}, which only the machine has.
    EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT, u"CLSID"), (std::vector<std::string>{"{a}", "{C}", "{B}"}));
}

TEST_F(CompatRegistry, ReadOnlyRootRefusesEveryWrite)
{
    ASSERT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"Software\\Test", u"Name", u"kept"));
    // From here on every write to the machine root must fail. Values written before this call stay
    // readable.
    env.setReadOnly(HKEY_LOCAL_MACHINE);
    // Snapshot of the file's bytes, taken after the root became read-only. The final comparison
    // catches a refused call that still rewrote the file, even with the same content in another
    // layout.
    const std::string before = qm_test::readFile(compat::registryFile(HKEY_LOCAL_MACHINE));
    HKEY key = nullptr;
    // Creating a new key fails at once. key is not expected to receive a handle here.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Other", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // Asking for KEY_WRITE on an existing key is refused when the key is opened, before any write
    // is tried.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Test", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    // Read access is still granted. This handle stays open across the delete attempt and is closed
    // after it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The key exists and is readable, but deleting it counts as a write and is refused.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Test"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // The value written before setReadOnly survives every refused call above.
    EXPECT_EQ(env.getString(HKEY_LOCAL_MACHINE, u"Software\\Test", u"Name"), "kept");
    EXPECT_EQ(qm_test::readFile(compat::registryFile(HKEY_LOCAL_MACHINE)), before);
}

TEST_F(CompatRegistry, CorruptFileFailsAndIsNeverOverwritten)
{
    // The header and key line are well formed, but the value line's type field is not a known
    // type. The whole root must then be treated as unreadable, not just that value.
    const std::string corrupt = "QMREG 1\nK\tSoftware\\Test\nV\tName\tnot-a-type\t00\n";
    // Written straight to the user root's file, around the registry calls, so the registry first
    // meets it already corrupt.
    ASSERT_TRUE(qm_test::writeFile(compat::registryFile(HKEY_CURRENT_USER), corrupt));
    HKEY key = nullptr;
    // A read of the very key the file names fails with ERROR_REGISTRY_CORRUPT, not with a
    // not-found code.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
    // Even a key the file never mentions cannot be created. Creating one would mean rewriting a
    // file that could not be parsed, which would lose whatever the file holds.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_REGISTRY_CORRUPT);
    // Byte-for-byte unchanged after both failed calls.
    EXPECT_EQ(qm_test::readFile(compat::registryFile(HKEY_CURRENT_USER)), corrupt);
    // Another root is not affected.
    EXPECT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"Software\\Test", u"", u"fine"));
}

TEST_F(CompatRegistry, ValuesAndKeys)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One handle with both rights serves the writes and the queries below. The single call makes
    // both A and B, which the delete order at the end relies on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    // REG_CREATED_NEW_KEY, since nothing under Software\A existed before this test.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const char16_t text[] = u"a longer text";
    // sizeof counts bytes and includes the terminating zero: 13 characters plus one gives 14
    // char16_t units, so 28 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)), ERROR_SUCCESS);
    const DWORD number = 0x01020304;
    // A REG_DWORD is stored as exactly 4 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);

    BYTE small[4];
    DWORD size = sizeof(small), type = 0;
    // A 4-byte buffer cannot hold 28 bytes. The call reports ERROR_MORE_DATA and sets size to the
    // 28 bytes needed.
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof(text));
    char ansi[64];
    size = sizeof(ansi);
    // The narrow query, here with a lowercase name, converts the stored UTF-16 text and includes a
    // terminator, which EXPECT_STREQ needs in order to read ansi.
    ASSERT_EQ(RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(ansi), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(ansi, "a longer text");
    DWORD read_number = 0;
    // size must be set again: the previous query overwrote it with the length it returned.
    size = 4;
    ASSERT_EQ(RegQueryValueExW(key, u"NUMBER", nullptr, &type, reinterpret_cast<BYTE*>(&read_number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read_number, number);
    // No data buffer is given, so only the lookup matters, and a value that was never set gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Both start at 9, so the expected 0 and 2 can only come from the query writing them.
    DWORD subkeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 2u);
    // Deleting also matches names without regard to case. The second delete of the same name finds
    // nothing.
    EXPECT_EQ(RegDeleteValueW(key, u"text"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"text"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\A"), ERROR_ACCESS_DENIED); // it has a sub-key
    // Deleting the child first leaves A without sub-keys, so A's delete on the next line now
    // succeeds.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\A"), ERROR_SUCCESS);
    EXPECT_FALSE(env.keyExists(HKEY_CURRENT_USER, u"Software\\A"));
    // A null root handle and a made-up handle value are both rejected with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0), u"Software", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
}

// Every change is a read-modify-write under the root's lock: none is lost.
TEST_F(CompatRegistry, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> writers;
    // Four threads write 25 distinct value names each. Names carry the thread number, so none
    // collide, and exactly 100 values must survive if no write is lost.
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
                // The result is not checked per call. The final count of values is what shows
                // whether a write was lost.
                env.setString(HKEY_CURRENT_USER, u"Software\\Many", compat::toUtf16(name), u"x");
            }
        });
    }
    // All writers must finish before the count is read, or the test would race its own threads.
    for (std::thread& writer : writers)
        writer.join();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Many", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // 4 threads times 25 names each.
    EXPECT_EQ(values, 100u);
}

namespace {

// What the registry told its trace sink last, on this process.
std::string g_told;
// Has the shape compat::setTraceSink takes, and ignores the level. Only the last message is kept,
// so a test sees the final thing the registry said during the call it checks.
void keepTold(compat::TraceLevel, const char* message) { g_told = message; }

// Scoped capture: it clears the last message and installs the sink, and its destructor installs
// nullptr again. It must be alive around the call whose message is checked.
struct TraceCapture {
    TraceCapture()
    {
        // Cleared first, so a message left over from an earlier case cannot satisfy the next
        // case's check.
        g_told.clear();
        compat::setTraceSink(&keepTold);
    }
    ~TraceCapture() { compat::setTraceSink(nullptr); }
};

// Points the registry at another folder for the test's time.
struct RegistryAt {
    // Sets QM_REGISTRY_DIR for the object's lifetime and remembers the earlier value so the
    // destructor can restore it.
    explicit RegistryAt(const std::string& dir)
    {
        const char* was = getenv("QM_REGISTRY_DIR");
        // Copied before setenv runs, because setenv may replace the string that getenv's pointer
        // refers to.
        old = was ? was : "";
        setenv("QM_REGISTRY_DIR", dir.c_str(), 1);
    }
    ~RegistryAt() { setenv("QM_REGISTRY_DIR", old.c_str(), 1); }
    std::string old;
};

// The folder every user shares is one for the whole machine: the tests
// that plant it or look for it take turns, with each other and with other
// runs of this suite, or one would remove what the other planted.
class SharedFolderTurn {
public:
    // Waits for an exclusive flock on a fixed lock file, trying without blocking every 20 ms for
    // up to 120 s. On timeout the descriptor is closed and set to -1, so taken() reports false.
    // O_NOFOLLOW makes the open fail if the name is a symbolic link. If the open fails, the loop
    // never runs.
    SharedFolderTurn()
    {
        m_fd = ::open("/tmp/qm-test-shared-config.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::close(m_fd);
                m_fd = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Closing the descriptor releases the flock, which lets the next test or run take its turn.
    ~SharedFolderTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // No copies, so exactly one object closes the descriptor and ends the turn.
    SharedFolderTurn(const SharedFolderTurn&) = delete;
    SharedFolderTurn& operator=(const SharedFolderTurn&) = delete;
    bool taken() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads the whole file as text. A file that cannot be opened reads as empty, which fails the
// callers' comparisons against the expected line.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The user's settings stay out of a folder someone else could write, with a
// message that says why; in a folder of their own, no name planted there is
// written through.
TEST_F(CompatRegistry, SettingsAreKeptOnlyInAFolderOfTheUsersOwn)
{
    // Stands for the user's own data. Every planted link points here, and its single line must
    // survive each write attempt.
    const std::string victim = env.file("victim");
    // Each row plants one arrangement in a fresh 0700 settings folder. told is the phrase the
    // trace message must contain, and below names a sub-folder to point the registry at instead of
    // the planted one.
    struct Row {
        const char* name;
        bool needs_root;
        std::function<void(const std::string& dir)> plant;
        const char* told;  // empty: the write succeeds
        const char* below = ""; // the settings folder, below the one planted
    };
    const std::vector<Row> rows = {
        {"open to all", false, [](const std::string& dir) { ::chmod(dir.c_str(), 0777); },
         "may be written by other users"},
        {"open to its group", false, [](const std::string& dir) { ::chmod(dir.c_str(), 0770); },
         "may be written by other users"},
        // Whoever may write the folder above may swap the settings folder.
        {"in a folder others may write", false,
         [](const std::string& dir) {
             // An ASSERT inside the lambda only ends the lambda. gtest still records the failure
             // against the test.
             ASSERT_EQ(0, ::chmod(dir.c_str(), 0777));
             // inner is private, but its parent is writable by all. The row points the registry at
             // inner, so only the parent's mode makes the folder unacceptable.
             ASSERT_EQ(0, ::mkdir((dir + "/inner").c_str(), 0700));
         },
         "may be written by other users", "/inner"},
        {"another user's", true, [](const std::string& dir) { ASSERT_EQ(0, ::chown(dir.c_str(), 65534, 65534)); },
         "belongs to another user"},
        {"a link to a folder", false,
         [&](const std::string& dir) {
             // The settings folder is replaced by a link to the test's own folder. The target
             // belongs to the user, so only the link itself gives a reason to refuse.
             ASSERT_EQ(0, ::rmdir(dir.c_str()));
             ASSERT_EQ(0, ::symlink(env.dir().c_str(), dir.c_str()));
         },
         "is not a folder"},
        {"links at the temporary and lock names", false,
         [&](const std::string& dir) {
             // Links at the names a write would use for its temporary file, which carry this
             // process's id, and for its lock, both pointing at victim. The folder is otherwise
             // acceptable, so the write must succeed without following either link.
             const std::string tmp = dir + "/HKCU.reg.tmp-" + std::to_string(getpid());
             ASSERT_EQ(0, ::symlink(victim.c_str(), tmp.c_str()));
             ASSERT_EQ(0, ::symlink(victim.c_str(), (dir + "/HKCU.lock").c_str()));
         },
         ""},
    };
    // Numbers the rows, so each row plants into a folder no earlier row touched.
    int case_number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && ::geteuid() != 0) {
            std::printf("SKIP   : %s needs root to give a folder to another user\n", row.name);
            continue;
        }
        // Rewritten on every row, so the check after the write reflects only this row.
        std::ofstream(victim) << "the user's file\n";
        const std::string dir = env.file("settings-" + std::to_string(++case_number));
        ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
        row.plant(dir);
        // Declared before TraceCapture, so on each pass the capture is torn down first and the
        // registry folder is restored after it.
        RegistryAt at(dir + row.below);
        TraceCapture told;
        const bool written = env.setString(HKEY_CURRENT_USER, u"Software\\Test", u"Name", u"value");
        // Checked on every row, both refused and accepted, because a write that follows a link
        // would change victim either way.
        EXPECT_EQ("the user's file\n", fileText(victim)) << "written through";
        // A non-empty told means the write must be refused and the message must give the reason.
        if (*row.told) {
            EXPECT_FALSE(written);
            EXPECT_NE(std::string::npos, g_told.find(row.told)) << g_told;
            // The message must name the folder. For the inner row, a message naming dir/inner also
            // contains dir, so either path passes.
            EXPECT_NE(std::string::npos, g_told.find(dir)) << g_told;
        } else {
            EXPECT_TRUE(written) << g_told;
            // The accepted write must also be readable back under the same folder.
            EXPECT_EQ("value", env.getString(HKEY_CURRENT_USER, u"Software\\Test", u"Name"));
        }
    }
}

// The machine's settings name the libraries a file manager loads as copy
// hooks and the file the extension logs to: they are read only from a folder
// no other user may write, in a file no other user may write, or whoever
// could would choose what runs in the user's file manager.
TEST_F(CompatRegistry, MachineSettingsAreReadOnlyWhereNoOtherUserMayWrite)
{
    // Rows that change the machine folder after a good value has been written. told is the phrase
    // expected when the read is refused.
    struct Row {
        const char* name;
        bool needs_root;
        std::function<void(const std::string& dir)> plant;
        const char* told; // empty: the value is read
    };
    const std::vector<Row> rows = {
        {"a folder of the user's own", false, [](const std::string&) {}, ""},
        {"open to all", false, [](const std::string& dir) { ASSERT_EQ(0, ::chmod(dir.c_str(), 0777)); },
         "may be written by other users"},
        {"open to its group", false, [](const std::string& dir) { ASSERT_EQ(0, ::chmod(dir.c_str(), 0770)); },
         "may be written by other users"},
        {"in a folder others may write", false,
         [](const std::string& dir) { ASSERT_EQ(0, ::chmod((dir + "/..").c_str(), 0777)); },
         "may be written by other users"},
        {"a file others may write", false,
         [](const std::string& dir) { ASSERT_EQ(0, ::chmod((dir + "/HKLM.reg").c_str(), 0666)); },
         "may be written by other users"},
        {"another user's folder", true,
         [](const std::string& dir) { ASSERT_EQ(0, ::chown(dir.c_str(), 65534, 65534)); },
         "belongs to another user"},
    };
    int case_number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && ::geteuid() != 0)
            continue; // a folder is given to another user by root only
        // above stands in for the folder over the settings folder, so a row can change its mode
        // without touching the test's own folder.
        const std::string above = env.file("machine-" + std::to_string(++case_number));
        const std::string dir = above + "/registry";
        ASSERT_EQ(0, ::mkdir(above.c_str(), 0700));
        // 0755 is readable by others but writable only by the owner, and the first row expects
        // this to be accepted.
        ASSERT_EQ(0, ::mkdir(dir.c_str(), 0755));
        RegistryAt at(dir);
        // The value is written while everything is private. Only the later plant makes the read
        // unacceptable.
        ASSERT_TRUE(env.setString(HKEY_LOCAL_MACHINE, u"Software\\Test", u"Hook", u"/usr/lib/the-right.so"));
        row.plant(dir);
        TraceCapture told;
        const std::string read = env.getString(HKEY_LOCAL_MACHINE, u"Software\\Test", u"Hook");
        if (*row.told) {
            // A refused read gives getString's "<missing>" result rather than the stored path.
            EXPECT_EQ("<missing>", read);
            EXPECT_NE(std::string::npos, g_told.find(row.told)) << g_told;
        } else {
            EXPECT_EQ("/usr/lib/the-right.so", read) << g_told;
        }
        ::chmod(above.c_str(), 0700);
    }
}

// Without HOME (a job, a service), the settings go to the home the password
// database names, never to a folder every user shares, where another one
// could make the settings folder first and plant links in it. Runs as a
// user made for the test, whose home is a temporary folder.
TEST_F(CompatRegistry, WithoutHomeTheSettingsGoToThePasswordDatabasesHome)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a user to run as";
    }
    // A new account per process id, so parallel runs do not collide over one user name.
    const std::string user = "qmreg" + std::to_string(getpid());
    const std::string home = env.file("home");
    ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
    ASSERT_EQ(0, std::system(("useradd --system --no-create-home --shell /usr/sbin/nologin --home-dir '" + home +
                              "' " + user + " >/dev/null 2>&1")
                                 .c_str()));
    // Its destructor removes the account on every exit from the test, including an ASSERT that
    // returns early.
    struct Userdel {
        std::string user;
        ~Userdel() { std::system(("userdel " + user + " >/dev/null 2>&1").c_str()); }
    } userdel{user};
    const passwd* entry = ::getpwnam(user.c_str());
    ASSERT_NE(nullptr, entry);
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    ASSERT_EQ(0, ::chown(home.c_str(), uid, gid));
    // Lets the new user pass through the test's folder to reach its home and victim, which lie
    // inside it.
    ASSERT_EQ(0, ::chmod(env.dir().c_str(), 0755));

    // The shared place of old, planted: a folder anyone may write with a
    // link at every name the write could take.
    SharedFolderTurn turn;
    // Without the turn, another test or run could remove or plant /tmp/.config while this one uses
    // it.
    ASSERT_TRUE(turn.taken()) << "no turn at /tmp/.config within 120 s";
    const std::string shared = "/tmp/.config/quillmar/registry";
    // Links are planted only when /tmp/.config did not exist, and the test then removes the folder
    // itself. A folder that was already there is left untouched.
    const bool planted = ::access("/tmp/.config", F_OK) != 0;
    const std::string victim = env.file("victim");
    std::ofstream(victim) << "the user's file\n";
    // Owned by the new user, so a write that followed a link would succeed and show up in victim.
    ASSERT_EQ(0, ::chown(victim.c_str(), uid, gid));

    // The child waits on this pipe for one byte. That gives the parent time to plant the
    // temporary-file link, whose name needs the child's process id, before the child writes.
    int go[2];
    ASSERT_EQ(0, ::pipe(go));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        ::close(go[1]);
        // If the parent closes the pipe without writing, for instance after a failed ASSERT, the
        // child exits with 3 and writes nothing.
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(3);
        // With HOME, XDG_CONFIG_HOME and QM_REGISTRY_DIR unset, the password database is the only
        // place left to learn the home.
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("QM_REGISTRY_DIR");
        // The order matters: groups and gid are changed while still root, since after setuid the
        // process can no longer change them. Any failure exits with 4.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(4);
        HKEY key = nullptr;
        // Exit codes: 5 when the key cannot be created, 6 when the value cannot be set, 0 when the
        // setting was written.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            ::_exit(5);
        const char16_t value[] = u"value";
        const LONG rc = RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
        RegCloseKey(key);
        ::_exit(rc == ERROR_SUCCESS ? 0 : 6);
    }
    ::close(go[0]);
    if (planted) {
        ASSERT_EQ(0, std::system(("mkdir -p -m 777 " + shared).c_str()));
        // Covers the settings file, its lock and the temporary name the child's write would use.
        for (const std::string& name :
             std::vector<std::string>{"HKCU.reg", "HKCU.lock", "HKCU.reg.tmp-" + std::to_string(child)})
            EXPECT_EQ(0, ::symlink(victim.c_str(), (shared + "/" + name).c_str()));
    }
    // Lets the child go only after the links exist.
    EXPECT_EQ(1, ::write(go[1], "g", 1));
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // Removed only when this test made it, and only after the child has finished.
    if (planted)
        std::system("rm -rf /tmp/.config");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed: " << status;
    EXPECT_EQ("the user's file\n", fileText(victim)) << "written through a planted link";
    // The setting must be found under the home that useradd recorded, which is the only home the
    // child could learn.
    EXPECT_NE(std::string::npos, fileText(home + "/.config/quillmar/registry/HKCU.reg").find("Test"))
        << "the settings are not in the home the password database names";
}

// With neither HOME nor an entry in the password database there is no home:
// the settings are not kept (and the user is told), never put in a folder
// every user shares. Runs as a user id the password database does not know.
TEST_F(CompatRegistry, WithoutAnyHomeTheSettingsAreNotKept)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run as a user without an entry";
    }
    // The starting id depends on the process id so parallel runs tend to start apart. The loop
    // then moves past every id the password database knows.
    uid_t uid = 54000 + static_cast<uid_t>(getpid() % 1000);
    while (::getpwuid(uid))
        ++uid;
    SharedFolderTurn turn;
    ASSERT_TRUE(turn.taken()) << "no turn at /tmp/.config within 120 s";
    // Recorded so the test can tell afterwards whether the registry made the shared folder.
    const bool shared_there = ::access("/tmp/.config", F_OK) == 0;
    const std::string told_path = env.file("told");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Nothing is planted here, so the child needs no go-ahead pipe and starts at once.
    if (child == 0) {
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("QM_REGISTRY_DIR");
        // The gid equals the id chosen above, so the group has no entry to rely on either.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(4);
        // g_told lives in the child's memory, so the child checks the message itself and reports
        // the result through its exit code.
        TraceCapture told;
        HKEY key = nullptr;
        const LONG rc =
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS) {
            const char16_t value[] = u"value";
            const LONG set = RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
            RegCloseKey(key);
            // Any write that succeeds is a failure of the test, reported as exit 5.
            if (set == ERROR_SUCCESS)
                ::_exit(5);
        }
        ::_exit(g_told.find("no home folder for user " + std::to_string(uid)) == std::string::npos ? 6 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "4 switch user, 5 the settings were kept, 6 not told: " << status;
    // If the folder was absent before, it must still be absent. It is removed regardless, so a
    // failure here does not carry over to later runs.
    if (!shared_there) {
        EXPECT_NE(0, ::access("/tmp/.config", F_OK)) << "a folder every user shares was made";
        std::system("rm -rf /tmp/.config");
    }
}
