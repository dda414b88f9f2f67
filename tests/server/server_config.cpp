/*
 * Turns the test server's command line into a ServerConfig and stops at the first bad option with
 * a message in `error`. ParseCommandLine walks argv once. The two flags set booleans, and every
 * other option takes the next argument as its value. Accounts and one-time codes come only from
 * private files, read by ReadSecretLines, so option order matters: --otp-file can attach codes
 * only to accounts added by an earlier --user-file. Colon-separated values are cut by SplitColons,
 * so only the last field may itself hold colons.
 */
#include "server_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_server {

namespace {

// Splits "a:b:c" at the first `parts - 1` colons; the last part keeps the rest.
std::vector<std::string> SplitColons(const std::string& text, size_t parts)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The loop stops once parts - 1 fields are cut or no colon is left. For example, ("x:y:z:w",
    // 3) gives "x", "y" and then "z:w". Text with fewer colons gives fewer parts, so every caller
    // checks the size.
    while (out.size() + 1 < parts) {
        size_t colon = text.find(':', start);
        if (colon == std::string::npos)
            break;
        out.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    // Text without a colon, even empty text, still yields one field.
    out.push_back(text.substr(start));
    return out;
}

bool ParseNumber(const std::string& text, uint32_t& value)
{
    // Signs, spaces and empty text are refused, and leading zeros are accepted. Ten digits at most
    // keeps strtoull far from overflow, so the range check below is the only bound needed:
    // "4294967295" passes and "4294967296" fails.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
        return false;
    unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseFault(const std::string& text, ActionFault& out)
{
    // Four parts, so a REASON may hold colons: "auth:error:7:bad:x" gives code 7 with reason
    // "bad:x". On a false return `out` may be half filled; the caller discards it.
    std::vector<std::string> f = SplitColons(text, 4);
    if (f.size() < 2 || f[0].empty())
        return false;
    out.action = f[0];
    const std::string& kind = f[1];
    if (kind == "keep_alive" || kind == "delay") {
        out.fault.kind = kind == "delay" ? Fault::DELAY : Fault::KEEP_ALIVE;
        // Exactly one argument: "list:delay:50" is taken, while "list:delay" and "list:delay:50:x"
        // are refused.
        return f.size() == 3 && ParseNumber(f[2], out.fault.count);
    }
    if (kind == "drop" || kind == "close") {
        out.fault.kind = kind == "drop" ? Fault::DROP : Fault::CLOSE;
        // drop and close take no argument, so any extra field refuses the fault.
        return f.size() == 2;
    }
    if (kind == "error") {
        if (f.size() < 3)
            return false;
        // Without a fourth field the reason is "test error", as in "auth:error:none", which
        // becomes ERROR_NO_CODE.
        out.fault.reason = f.size() == 4 ? f[3] : "test error";
        if (f[2] == "none") {
            out.fault.kind = Fault::ERROR_NO_CODE;
            return true;
        }
        out.fault.kind = Fault::ERROR;
        // The error code is kept in `count`, the field an ERROR answer reads its code from.
        return ParseNumber(f[2], out.fault.count);
    }
    return false;
}

bool AddAccount(const std::string& text, ServerConfig& config)
{
    // The cut is at the first colon only, so a password may contain colons and may be empty
    // ("alice:"). Only the name must be non-empty.
    std::vector<std::string> f = SplitColons(text, 2);
    if (f.size() != 2 || f[0].empty())
        return false;
    // A repeated name is appended again, not merged, and its one-time code starts empty.
    config.accounts.push_back(Account{f[0], f[1], ""});
    return true;
}

// The lines of a file of secrets (passwords, one-time codes), so that none
// is seen in the process list. A file others may read or write is refused:
// its secrets are no secret, or not ours. `what` names it in errors.
bool ReadSecretLines(const std::string& path, const char* what, std::vector<std::string>& lines, std::string& error)
{
    // With O_NOFOLLOW the open fails when the last path component is a link. Every later check is
    // made on this descriptor, so it is the file that is read that gets checked.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = std::string("cannot open the ") + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // A directory, device or pipe is refused before any of it is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = std::string("the ") + what + " " + path + " is not a regular file";
        return false;
    }
    // Any group or other permission bit (mask 077) refuses the file, as does an owner other than
    // the effective user.
    if ((info.st_mode & 077) != 0 || info.st_uid != ::geteuid()) {
        ::close(fd);
        char mode[8];
        // The mode is printed in octal with four digits, e.g. "0644", so the message shows which
        // bits to clear.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        error = std::string("the ") + what + " " + path + " (mode " + mode +
                ") must belong to this user and be readable by nobody else (chmod 600)";
        return false;
    }
    // Such a file is a few lines; a bigger one is not ours.
    const off_t kMaxBytes = 64 * 1024;
    std::string text;
    // The size is checked before reading so that a huge file costs nothing.
    if (info.st_size > kMaxBytes) {
        ::close(fd);
        error = std::string("the ") + what + " " + path + " is too large";
        return false;
    }
    char buffer[4096];
    ssize_t got = 0;
    // The loop also stops once the text passes the limit, in case the file grew after fstat. The
    // check below turns that case, or a read error, into a failure.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && static_cast<off_t>(text.size()) <= kMaxBytes)
        text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    if (got < 0 || static_cast<off_t>(text.size()) > kMaxBytes) {
        error = std::string("cannot read the ") + what + " " + path;
        return false;
    }
    // Each '\n' ends a line, and a final newline adds no empty line. Blank lines are kept as empty
    // strings, so "x\n\ny" gives "x", "", "y" and line numbers in callers match the file.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A CRLF file reads like an LF one: "a\r\nb" gives "a" and "b".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// Accounts from a file, one NAME:PASSWORD a line.
bool ReadAccountFile(const std::string& path, ServerConfig& config, std::string& error)
{
    std::vector<std::string> lines;
    if (!ReadSecretLines(path, "account file", lines, error))
        return false;
    // i + 1 is the line's number in the file, since blank lines stay in `lines` and are only
    // skipped here.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        if (!AddAccount(lines[i], config)) {
            // The line itself holds a password: only its number is told.
            error = "the account file " + path + ", line " + std::to_string(i + 1) + ": expected NAME:PASSWORD";
            return false;
        }
    }
    return true;
}

// One-time codes from a file, one NAME:CODE a line, each for an account
// named before (in an account file).
bool ReadOtpFile(const std::string& path, ServerConfig& config, std::string& error)
{
    std::vector<std::string> lines;
    if (!ReadSecretLines(path, "one-time code file", lines, error))
        return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        // A code may contain colons, since only the first one splits.
        std::vector<std::string> f = SplitColons(lines[i], 2);
        bool found = false;
        for (Account& account : config.accounts) {
            // There is no break, so every account of that name gets the code. A line without a
            // colon or with an empty code never matches and fails below.
            if (f.size() == 2 && !f[1].empty() && account.name == f[0]) {
                account.otp = f[1];
                found = true;
            }
        }
        // A name not yet added, for example by a --user-file given after this option, fails here
        // as well.
        if (!found) {
            // Only the line's number: it holds a code.
            error = "the one-time code file " + path + ", line " + std::to_string(i + 1) +
                    ": expected NAME:CODE of an account of --user-file, given before it";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string UsageText()
{
    // The defaults named here (port 3362, build 3000, project, listen address) repeat
    // ServerConfig's initializers; changing one means changing the other.
    return "usage: quillmar-test-server --cert FILE --key FILE --user-file FILE --share NAME:PATH [options]\n"
           "\n"
           "A small file server for trying and testing the client. It speaks the control\n"
           "protocol over TCP, switched to TLS after \"encrypt_channel\".\n"
           "\n"
           "  --listen IP              address to listen on (default 127.0.0.1)\n"
           "  --port N                 control port (default 3362; 0 picks a free port)\n"
           "  --cert FILE --key FILE   PEM certificate and private key of the server\n"
           "  --user-file FILE         accounts, one NAME:PASSWORD a line, from a file only\n"
           "                           this user may read (mode 0600; repeatable)\n"
           "  --otp-file FILE          one-time codes, one NAME:CODE a line, from a file as\n"
           "                           private: each demanded at NAME's password logins\n"
           "                           (NAME of an account file given before it)\n"
           "  --share NAME:PATH[:PRIV] serve a local folder; PRIV is rw (default), ro or denied\n"
           "  --build N                server build number reported at login (default 3000)\n"
           "  --project TEXT           answer to \"encrypt_channel\" (default quillmar-file-manager)\n"
           "  --allow-plain            also serve clients that skip the TLS upgrade\n"
           "  --fault ACTION:KIND[:ARG[:REASON]]\n"
           "                           misbehave on ACTION, for tests: keep_alive:N, delay:MS,\n"
           "                           drop, close, error:CODE[:REASON], error:none[:REASON]\n"
           "  --verbose                log each request to standard error\n"
           "  --log FILE               write the log to FILE (never through a link), started\n"
           "                           anew after 1 MiB, keeping 4 older files (FILE_0 to\n"
           "                           FILE_3); without it the log goes to standard error\n"
           "  --state DIR              keep the record of the temporary files uploads are\n"
           "                           received into in DIR (a folder of this user's, made\n"
           "                           0700; default $XDG_STATE_HOME/quillmar-test-server or\n"
           "                           ~/.local/state/quillmar-test-server): each run removes\n"
           "                           those a former run left\n"
           "\n"
           "When ready it prints \"listening on IP:PORT\" on standard output.\n";
}

bool ParseCommandLine(int argc, char** argv, ServerConfig& config, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--allow-plain") {
            config.allow_plain = true;
            continue;
        }
        if (option == "--verbose") {
            config.verbose = true;
            continue;
        }
        // Every option except the two flags needs a value. An unknown option in the last place is
        // therefore reported by this message rather than as unknown.
        if (i + 1 >= argc) {
            error = "unknown option or missing value: " + option;
            return false;
        }
        // The next argument is taken whatever it looks like, so "--listen --verbose" sets
        // listen_ip to "--verbose".
        std::string value = argv[++i];
        uint32_t number = 0;
        if (option == "--listen") {
            config.listen_ip = value;
        } else if (option == "--port") {
            // Port 0 passes, leaving the port to the system.
            if (!ParseNumber(value, number) || number > 65535) {
                error = "bad port: " + value;
                return false;
            }
            config.port = number;
        } else if (option == "--log") {
            config.log_path = value;
        } else if (option == "--state") {
            config.state_dir = value;
        } else if (option == "--cert") {
            config.cert_path = value;
        } else if (option == "--key") {
            config.key_path = value;
        } else if (option == "--build") {
            if (!ParseNumber(value, number)) {
                error = "bad build number: " + value;
                return false;
            }
            config.build = number;
        } else if (option == "--project") {
            config.project = value;
        } else if (option == "--user" || option == "--otp") {
            // Any local user reads a process's arguments: no secret may be one.
            const bool user = option == "--user";
            error = option + " is refused: it would put " + (user ? "a password" : "a one-time code") +
                    " in the process list, where any local user reads it; give it in a file of " +
                    (user ? "NAME:PASSWORD lines with --user-file FILE" : "NAME:CODE lines with --otp-file FILE") +
                    " (mode 0600)";
            return false;
        } else if (option == "--user-file") {
            // The reader has already written the message into `error`.
            if (!ReadAccountFile(value, config, error))
                return false;
        } else if (option == "--otp-file") {
            if (!ReadOtpFile(value, config, error))
                return false;
        } else if (option == "--share") {
            // Three parts, so a PATH containing a colon is read as PATH:PRIV. "n:/a:b" becomes
            // path "/a" with privilege "b" and is refused.
            std::vector<std::string> f = SplitColons(value, 3);
            if (f.size() < 2 || f[0].empty() || f[1].empty()) {
                error = "expected --share NAME:PATH[:PRIV]";
                return false;
            }
            // Without a third field the privilege is "rw".
            ShareConfig share{f[0], f[1], f.size() == 3 ? f[2] : "rw"};
            if (share.priv != "rw" && share.priv != "ro" && share.priv != "denied") {
                error = "share privilege must be rw, ro or denied: " + share.priv;
                return false;
            }
            config.shares.push_back(share);
        } else if (option == "--fault") {
            ActionFault fault;
            if (!ParseFault(value, fault)) {
                error = "bad --fault: " + value;
                return false;
            }
            config.faults.push_back(fault);
        } else {
            error = "unknown option: " + option;
            return false;
        }
    }
    // The check comes after the loop, so --cert and --key may appear anywhere. Only their presence
    // is checked here, not whether the files can be read.
    if (config.cert_path.empty() || config.key_path.empty()) {
        error = "--cert and --key are required";
        return false;
    }
    return true;
}

}  // namespace test_server
