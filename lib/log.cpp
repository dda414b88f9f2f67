#include "log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include "config.hpp"
#include "log-hold.h"
#include "log_text.h"
#include "ustring/ustring.h"

namespace {

// Rotation threshold: characters written by this process to the current file.
const long long kRotateAfterChars = 1048576;
const int kDefaultLevel = Logger::L_WARNING;
// The level file's key for every component it does not name, so that a
// capture of everything does not depend on knowing each module's name.
const char* const kEveryComponent = "all_components";
// A text argument is cut to this many bytes (UTF-8) or units (UTF-16): a
// name or value quoted from what a peer or a local stranger sent must not
// make one line megabytes long.
const size_t kMaxQuotedText = 4096;

struct LoggerState {
    // Thresholds by component; changed only by Initialize, read without the lock.
    std::map<std::string, int, std::less<>> log_level;
    // The highest of those thresholds (and of the default): a message above
    // it is refused without a search. Most checks are of debug lines, made
    // per channel read, and this is their whole cost.
    std::atomic<int> max_level{kDefaultLevel};
    std::atomic<Logger::Type> log_type{Logger::STDOUT_LOGGER};
    // Before Initialize the sink is standard error.
    std::atomic<FILE*> log_fp{stderr};
    std::atomic<bool> log_initialized{true};
    // Guards every write, flush, count and rotation; nothing is taken inside it.
    std::mutex log_lock;
    // The fields below are under log_lock.
    long long log_size = -1; // -1 for the sinks that are not counted
    int rotate_cnt = 50;
    std::string log_path;
    uint64_t log_rotated_count_shared = 0;
    uint64_t log_rotated_count_private = 0;
    // A failed rotation is reported on standard error once, not per message.
    bool rotate_failure_reported = false;
    // A rotation failed: the file is past its limit and takes nothing more
    // until a later rotation (tried after each limit's worth of messages)
    // succeeds. The lines not written meanwhile are counted.
    bool log_full = false;
    unsigned long long lines_not_written = 0;
    // What keeps the file from being written as it should, for the user;
    // "" when nothing does.
    std::string trouble;
};

// Never destroyed, so messages logged from destructors at exit still work.
LoggerState& state()
{
    static LoggerState* s = new LoggerState;
    return *s;
}

bool owns_stream(FILE* fp) { return fp && fp != stdout && fp != stderr; }

void (*t_before_fresh_open)(const std::string& path) = nullptr;

const int kLogOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// A log file this process may append to: a regular file of its own user
// with no other name. Any other (a hard link another user planted, so as to
// read what comes; a FIFO) is not written.
bool is_own_log(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Close-on-exec, so child processes never hold the log file open. A new
// file is its owner's alone: it names servers, users and files. A link in
// its place is not followed: whoever planted it chose where it leads. What
// is in the log's place and is not the user's own log is moved aside to
// "<path>.not-own" and a new file made (O_NONBLOCK: a FIFO there must not
// hold the open).
FILE* open_log_file(const std::string& path)
{
    int fd = ::open(path.c_str(), kLogOpenFlags, S_IRUSR | S_IWUSR);
    if (fd >= 0 && !is_own_log(fd)) {
        ::close(fd);
        fd = -1;
        errno = EEXIST;
    }
    if (fd < 0 && (errno == ELOOP || errno == EEXIST || errno == ENXIO)) {
        const std::string aside = path + ".not-own";
        if (std::rename(path.c_str(), aside.c_str()) != 0)
            return nullptr;
        if (t_before_fresh_open)
            t_before_fresh_open(path);
        // Made new: whatever someone put in the name since the move is theirs.
        fd = ::open(path.c_str(), kLogOpenFlags | O_EXCL, S_IRUSR | S_IWUSR);
    }
    if (fd < 0)
        return nullptr;
    ::fcntl(fd, F_SETFL, O_APPEND);
    FILE* fp = ::fdopen(fd, "a");
    if (!fp)
        ::close(fd);
    return fp;
}

std::string rotated_name(const std::string& path, int index) { return path + "_" + std::to_string(index); }

// "%b %d %H:%M:%S " with English month names whatever the process locale.
void append_time_prefix(std::string& out)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = std::time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local))
        std::memset(&local, 0, sizeof local);
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%s %02d %02d:%02d:%02d ", kMonths[local.tm_mon % 12],
                                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// The first rotated name (path_0 to path_(n-1)) that is there and is not a
// regular file of this user's: a rotation would fail on it (in a sticky
// folder another user's name can be neither replaced nor moved) after it
// had shifted the older files, each try losing one. "" when none.
std::string foreign_rotated_name(const std::string& path, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::string name = rotated_name(path, i);
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_uid == ::geteuid()))
            return name;
    }
    return std::string();
}

// A rotation failed: the file takes no more past its limit, and the user is
// told once, on standard error and through Logger::FileTrouble().
void report_rotation_failure(LoggerState& s, const std::string& why)
{
    s.log_full = true;
    if (s.rotate_failure_reported)
        return;
    s.rotate_failure_reported = true;
    s.trouble = "The log file " + s.log_path + " cannot be rotated (" + why +
                "): it is not written past its limit of 1 MB until a rotation succeeds.";
    std::fprintf(stderr, "Logger: %s\n", s.trouble.c_str());
    std::fflush(stderr);
}

} // namespace

// ---- argument widening ----

Logger::Reaper::~Reaper()
{
    for (wchar_t* p : save)
        std::free(p);
}

wchar_t* Logger::Reaper::request(int n)
{
    wchar_t* p = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (n > 0 ? n : 1)));
    if (!p)
        throw std::bad_alloc();
    save.push_back(p);
    return p;
}

namespace {

// What stands after a cut text: how long it was.
std::wstring cut_note(size_t length, const char* unit)
{
    return L"...(cut, " + std::to_wstring(length) + L" " + std::wstring(unit, unit + std::strlen(unit)) + L")";
}

wchar_t* with_note(wchar_t* out, size_t n, const std::wstring& note)
{
    std::wmemcpy(out + n, note.c_str(), note.size() + 1);
    return out;
}

// A quoted text, escaped (escape_controls) and then cut to kMaxQuotedText
// bytes of UTF-8 at a whole character and a whole escape: what it holds is
// shown, and the line stays a few kilobytes however many control characters
// it had. wide holds the text's first characters, enough for the bound
// (each input byte or unit becomes at least one byte); cut says whether the
// text went on beyond them.
wchar_t* quoted(std::wstring& wide, bool cut, size_t length, const char* unit, Logger::Reaper& reaper)
{
    logtext::escape_controls(wide);
    std::string escaped;
    logtext::append_utf8(wide.data(), wide.size(), escaped);
    const size_t kept = logtext::escaped_cut(escaped, kMaxQuotedText);
    const std::wstring note = cut || kept < escaped.size() ? cut_note(length, unit) : std::wstring();
    wchar_t* out = reaper.request(static_cast<int>(kept + note.size() + 1));
    const size_t n = logtext::utf8_to_wide(escaped.data(), kept, out, kept + 1);
    return with_note(out, n, note);
}

// Input read past the bound: one escape's worth, so the cut sees it.
const size_t kQuotedInput = kMaxQuotedText + 8;

} // namespace

wchar_t* Logger::widen(const char* utf8, Reaper& reaper)
{
    if (!utf8)
        utf8 = "(null)";
    const size_t len = std::strlen(utf8);
    const size_t taken = std::min(len, kQuotedInput);
    std::wstring wide(taken + 1, L'\0');
    wide.resize(logtext::utf8_to_wide(utf8, taken, &wide[0], taken + 1));
    return quoted(wide, taken < len, len, "bytes", reaper);
}

wchar_t* Logger::widen(const char16_t* utf16, Reaper& reaper)
{
    if (!utf16)
        return widen(static_cast<const char*>(nullptr), reaper);
    size_t len = 0;
    while (utf16[len])
        ++len;
    const size_t taken = std::min(len, kQuotedInput);
    std::wstring wide(taken + 1, L'\0');
    wide.resize(logtext::utf16_to_wide(utf16, taken, &wide[0], taken + 1));
    return quoted(wide, taken < len, len, "units", reaper);
}

wchar_t* Logger::widen(const std::string& utf8, Reaper& reaper) { return widen(utf8.c_str(), reaper); }

wchar_t* Logger::widen(const ustring& text, Reaper& reaper) { return widen(text.c_str_utf8(), reaper); }

// ---- set-up ----

int Logger::Initialize(Type type, const std::string& path, const std::string& level_file_path, int rotate_count)
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> guard(s.log_lock);

    // A second Initialize must not leak the file of the first.
    FILE* previous = s.log_fp.exchange(stderr);
    if (owns_stream(previous))
        std::fclose(previous);

    s.log_level["default_component"] = kDefaultLevel;
    if (!level_file_path.empty()) {
        Config levels;
        levels.read(level_file_path); // a missing or invalid file gives no entries
        bool every = false, names_default = false;
        for (Config::iterator it = levels.begin(); it != levels.end(); ++it) {
            every = every || it->first == kEveryComponent;
            names_default = names_default || it->first == "default_component";
            // As a stream reads an int: 0 when no number, clamped when out of range.
            std::istringstream in(it->second);
            int level = 0;
            in >> level;
            s.log_level[it->first] = level;
        }
        // "all_components" covers "default_component" too unless the file names it.
        if (every && !names_default)
            s.log_level["default_component"] = s.log_level[kEveryComponent];
    }

    int highest = kDefaultLevel;
    for (const auto& entry : s.log_level)
        highest = std::max(highest, entry.second);
    s.max_level = highest;

    s.log_rotated_count_shared = 0;
    s.log_rotated_count_private = 0;
    s.rotate_failure_reported = false;
    s.log_full = false;
    s.lines_not_written = 0;
    s.trouble.clear();

    switch (type) {
    case SYSLOG_LOGGER:
    case STDOUT_LOGGER:
    case STDERR_LOGGER:
        s.log_type = type;
        s.log_fp = type == SYSLOG_LOGGER ? nullptr : type == STDOUT_LOGGER ? stdout : stderr;
        s.log_path.clear();
        s.log_size = -1;
        s.log_initialized = true;
        return 0;
    default:
        break;
    }

    errno = 0;
    FILE* fp = path.empty() ? nullptr : open_log_file(path);
    if (!fp) {
        // Nothing is lost: messages go on to standard error with the prefix,
        // and the user is told why the file has none.
        const int error = errno;
        s.trouble = "The log file " + path + " cannot be opened (" +
                    (path.empty() ? std::string("no path") : std::string(std::strerror(error))) +
                    "): messages go to standard error.";
        std::fprintf(stderr, "Logger: %s\n", s.trouble.c_str());
        std::fflush(stderr);
        s.log_type = STDERR_LOGGER;
        s.log_fp = stderr;
        s.log_path.clear();
        s.log_size = -1;
        s.log_initialized = true;
        return -1;
    }
    s.log_type = type;
    s.log_fp = fp;
    s.log_size = 0;
    s.log_path = path;
    s.rotate_cnt = rotate_count < 1 ? 1 : rotate_count;
    s.log_initialized = true;
    // Said now, at start-up, rather than when the first rotation fails.
    const std::string foreign = foreign_rotated_name(path, s.rotate_cnt);
    if (!foreign.empty()) {
        s.rotate_failure_reported = true;
        s.trouble = "The log file " + path + " cannot be rotated: " + foreign +
                    " is not the log's own (a link, a folder or another user's file); the log stops at 1 MB.";
        std::fprintf(stderr, "Logger: %s\n", s.trouble.c_str());
        std::fflush(stderr);
    }
    return 0;
}

std::string Logger::FileTrouble()
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> guard(s.log_lock);
    return s.trouble;
}

void Logger::setBeforeFreshOpenForTest(void (*hook)(const std::string& path))
{
    t_before_fresh_open = hook;
}

void Logger::Destroy()
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> guard(s.log_lock);
    s.log_initialized = false;
    FILE* fp = s.log_fp.exchange(nullptr);
    if (owns_stream(fp))
        std::fclose(fp);
    s.log_path.clear();
    s.log_size = -1;
}

// ---- level checks ----

int Logger::GetCompLevel(const char* component)
{
    const auto& levels = state().log_level;
    auto it = levels.find(component);
    if (it != levels.end())
        return it->second;
    it = levels.find(kEveryComponent);
    return it == levels.end() ? kDefaultLevel : it->second;
}

bool Logger::IsNeedToLog(Level level, const char* component)
{
    const LoggerState& s = state();
    return s.log_initialized && static_cast<int>(level) <= s.max_level.load(std::memory_order_relaxed) &&
           static_cast<int>(level) <= GetCompLevel(component);
}

bool Logger::IsNeedToLog(Level level, const std::string& component) { return IsNeedToLog(level, component.c_str()); }

// ---- writing ----

void Logger::LogMsg(Level level, const std::string& component, const xchar* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteMessage(level, component.c_str(), format, args);
    va_end(args);
}

void Logger::LogMsg2(Level level, const std::string& component, const xchar* format, va_list args)
{
    WriteMessage(level, component.c_str(), format, args);
}

void LogMSG_c(int level, char* component, const wchar_t* format, va_list args)
{
    Logger::LogMsg2(static_cast<Logger::Level>(level), std::string(component ? component : ""), format, args);
}

void Logger::WriteMessage(Level level, const char* component, const xchar* format, va_list args)
{
    LoggerState& s = state();
    if (!s.log_initialized || !format)
        return;
    const Type type = s.log_type;
    if (type != SYSLOG_LOGGER && !s.log_fp.load())
        return;
    if (static_cast<int>(level) > GetCompLevel(component))
        return;

    // Format outside the lock; only the write is serialised.
    std::wstring translated, message;
    logtext::translate_format(format, translated);
    int count = logtext::format_wide(translated.c_str(), args, message);
    if (count < 0) {
        // Keep the caller's text rather than lose the message.
        message = format;
    }
    // Whatever a quoted text holds, it never starts a line of its own.
    logtext::escape_controls(message);
    if (LogLineHold::take(level, component, message))
        return;
    count = static_cast<int>(message.size());
    const bool prefixed = type == STDOUT_LOGGER || type == STDERR_LOGGER || type == FILE_LOGGER;
    std::string line;
    if (prefixed)
        append_time_prefix(line);
    const int prefix_chars = static_cast<int>(line.size()); // the prefix is ASCII
    logtext::append_utf8(message.data(), message.size(), line);

    std::lock_guard<std::mutex> guard(s.log_lock);
    if (s.log_rotated_count_shared != s.log_rotated_count_private) {
        ReloadLogFile();
        s.log_rotated_count_private = s.log_rotated_count_shared;
    }
    if (type == FILE_LOGGER && s.log_full) {
        // The file is at its limit: a rotation is tried again once the lines
        // it did not take would have filled a file; this one goes to the new
        // file if that succeeds.
        s.log_size += prefix_chars + count;
        if (s.log_size > kRotateAfterChars) {
            s.log_size = 0;
            Rotate();
        }
        if (s.log_full) {
            ++s.lines_not_written;
            return;
        }
    }
    long long written = 0;
    if (prefixed) {
        FILE* fp = s.log_fp.load();
        if (!fp)
            return;
        const bool ok = std::fwrite(line.data(), 1, line.size(), fp) == line.size() && std::fflush(fp) == 0;
        written = ok ? prefix_chars + count : -1;
    } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (type == FILE_LOGGER && written >= 0 && s.log_size >= 0) {
        s.log_size += written;
        // The message that passes the threshold is the last one of the old file.
        if (s.log_size > kRotateAfterChars) {
            Rotate();
            s.log_size = 0;
        }
    }
}

// ---- holding a step's lines ----

namespace {

// The hold of the step this thread is in, if any.
thread_local LogLineHold* t_hold = nullptr;

} // namespace

LogLineHold::LogLineHold() : m_outer(t_hold) { t_hold = this; }

LogLineHold::~LogLineHold()
{
    t_hold = m_outer;
    // Written again as they were: escaping and the level check hold for
    // escaped text too.
    for (const Held& held : m_lines)
        Logger::LogMsg(held.level, held.component, L"%s", held.message.c_str());
    if (m_not_kept > 0)
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] log(%d): %llu more line(s) of one step not kept\n",
               static_cast<unsigned long long>(m_not_kept));
}

void LogLineHold::drop()
{
    m_lines.clear();
    m_not_kept = 0;
}

bool LogLineHold::take(Logger::Level level, const char* component, const std::wstring& message)
{
    LogLineHold* hold = t_hold;
    if (!hold)
        return false;
    if (hold->m_lines.size() < kMaxHeldLines)
        hold->m_lines.push_back(Held{level, component, message});
    else
        ++hold->m_not_kept;
    return true;
}

// ---- rotation (called with log_lock held) ----

// ui.log -> ui.log_0 -> ... -> ui.log_(N-2); the file that would become
// ui.log_(N-1) is removed. POSIX lets an open file be renamed, so the current
// stream is kept until the new file is open. When a step fails the file
// takes no more (it is at its limit) and the failure is reported once; a
// name that is not the log's own is found before anything is moved.
int Logger::Rotate()
{
    LoggerState& s = state();
    const int n = s.rotate_cnt;
    const std::string foreign = foreign_rotated_name(s.log_path, n);
    if (!foreign.empty()) {
        report_rotation_failure(s, foreign + " is not the log's own: a link, a folder or another user's file");
        return -1;
    }
    for (int i = n - 2; i >= 0; --i)
        std::rename(rotated_name(s.log_path, i).c_str(), rotated_name(s.log_path, i + 1).c_str());
    std::remove(rotated_name(s.log_path, n - 1).c_str());

    if (std::rename(s.log_path.c_str(), rotated_name(s.log_path, 0).c_str()) != 0) {
        report_rotation_failure(s, std::string("rename: ") + std::strerror(errno));
        return -1;
    }
    FILE* fresh = open_log_file(s.log_path);
    if (!fresh) {
        const int error = errno;
        // The stream we keep now writes to ui.log_0; give the file its name
        // back, or later rotations would shift it along with the old files
        // and finally delete it.
        std::rename(rotated_name(s.log_path, 0).c_str(), s.log_path.c_str());
        report_rotation_failure(s, std::string("reopen: ") + std::strerror(error));
        return -1;
    }
    FILE* old = s.log_fp.exchange(fresh);
    if (owns_stream(old))
        std::fclose(old);
    ++s.log_rotated_count_shared;
    ++s.log_rotated_count_private;
    if (s.lines_not_written > 0) {
        std::string note;
        append_time_prefix(note);
        note += "[ERROR] log: " + std::to_string(s.lines_not_written) +
                " line(s) not written while the log could not be rotated\n";
        std::fwrite(note.data(), 1, note.size(), fresh);
        std::fflush(fresh);
    }
    s.rotate_failure_reported = false;
    s.log_full = false;
    s.lines_not_written = 0;
    s.trouble.clear();
    return 0;
}

// Follows a rotation made by another writer sharing the generation count.
void Logger::ReloadLogFile()
{
    LoggerState& s = state();
    const Type type = s.log_type;
    if (type != FILE_LOGGER && type != ANDROID_LOGGER)
        return;
    FILE* fresh = open_log_file(s.log_path);
    if (!fresh)
        return; // keep the stream we have
    FILE* old = s.log_fp.exchange(fresh);
    if (owns_stream(old))
        std::fclose(old);
    s.log_size = 0;
}
