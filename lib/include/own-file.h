#pragma once
// Files the client keeps in its own folders (databases, their journals, the
// working copy of an upgrade) are used only when they are regular files of
// this user's own with no other name. Anything else at such a name may have
// been put there by someone else while the folder was open to them: a link
// that leads to a file elsewhere, a second name of a file they can reach
// through another folder, a FIFO that would hold an open, a folder, a file of
// theirs. Such a thing is never opened or followed: it is moved out of the
// way, and a new file is made in its place.

#include <string>

#include <sys/stat.h>

// The names SQLite keeps beside a database file: its rollback journal, its
// write-ahead log and that log's index.
extern const char* const kDatabaseCompanionSuffixes[3];

// Suffix of the name what is set aside is moved to.
extern const char* const kNotOwnSuffix;

// "" when st is a regular file of this user's own with one name; else what
// it is instead ("a symbolic link", "a folder", "another user's file", ...).
std::string whyNotOwnFile(const struct stat& st);

// The same for what stands at path, which is never followed. "" also when
// nothing is there.
std::string whyNotOwnFileAt(const std::string& path);

// When what stands at path is not the user's own file, moves it to path +
// ".not-own" (replacing what an earlier run set aside there) without opening
// or following it, and says so in message ("<path> is <what>; set aside as
// <aside>", or why it could not be moved). True when path is now the user's
// own file or free; false when a stranger's thing is still there.
bool setAsideIfNotOwn(const std::string& path, std::string& message);

// Makes a new file at path for its owner alone (0600 whatever the umask),
// never over what stands there and never through a link. The descriptor
// (close-on-exec), or -1 with errno (EEXIST when the name is taken).
int createOwnFile(const std::string& path, int access_flags);

// Takes every right of group and others from path when it is the user's
// own regular file; anything else is left alone.
void tightenOwnFile(const std::string& path);

// Made ready for SQLite to open: what stands at a companion name of the
// database (kDatabaseCompanionSuffixes) and is not the user's own is set
// aside, each logged by name under component. With create_missing a missing
// database file is made new and private, so that neither SQLite nor the
// journals, which take its mode, are ever readable by others. "" when the
// database may be opened; else what is wrong, by name (a database that is
// not the user's own is left where it is, for the caller to refuse or set
// aside).
std::string prepareOwnDatabase(const std::string& db_path, bool create_missing, const char* component);
