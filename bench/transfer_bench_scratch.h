#pragma once
// Where transfer_bench keeps its files, and their removal however it ends.
#include <string>

// Makes a fresh folder "qm-bench-XXXXXX" under base, or, with base empty,
// under /dev/shm where it exists (tmpfs: what a file system costs is then
// not what is measured), else under $TMPDIR or /tmp. Empty on failure.
std::string makeScratchRoot(const std::string& base);

// Runs the rest of the program in a child process and waits for it here;
// however the child ends (returns, fails, crashes, Ctrl-C), removes root
// and exits with the child's status. Returns in the child only. Ctrl-C
// reaches the child from the terminal; SIGTERM and SIGHUP sent to this
// process are passed on to it.
void removeRootWhenDone(const std::string& root);

// The kind of file system path is on ("tmpfs", "ext4", ...).
const char* fileSystemName(const std::string& path);
