#pragma once

#include <cstddef>

#include "file-op-ex.h"
#include "ustring/ustring.h"

// Received payloads without a file of their own go to temporary names next
// to a receive location. Such a name is ours only if we create the file: an
// existing file or a link planted under that name must never be opened.

// Told of every temporary file made here, as soon as it exists and before a
// byte is in it: its path and descriptor. A receiving side that keeps a
// record of its temporary files sets it; nullptr: nobody is told. The
// witness may be called on any thread that makes one.
typedef void (*TemporaryFileWitness)(const char* path, int fd);
void setTemporaryFileWitness(TemporaryFileWitness witness);

// Creates path for reading and writing, failing (errno EEXIST) when anything,
// a dangling link included, already has that name. The descriptor, or
// INVALID_FILE_VALUE with errno set.
cross::file_type openNewFile(const ustring& path);

// Creates a new file under a fresh temporary name of location (the location,
// "-", eight random characters, ".vexofm"), trying another name when one is
// taken. The descriptor and the name in path, or INVALID_FILE_VALUE with
// errno set (path then holds the last name tried).
cross::file_type openNewTemporaryFile(const ustring& location, ustring& path);

// The same, making the location's folder (and its parents) when it is
// missing, as a receipt into a folder removed meanwhile needs.
cross::file_type openNewTemporaryFileMakingFolder(const ustring& location, ustring& path);

// A new temporary file of location (made as above) holding the length bytes
// at bytes: the descriptor and its name in path, or INVALID_FILE_VALUE with
// errno set, path empty and nothing left under any name.
cross::file_type writeNewTemporaryFile(const ustring& location, const char* bytes, size_t length, ustring& path);
