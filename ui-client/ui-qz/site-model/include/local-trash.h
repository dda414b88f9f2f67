#pragma once

#include <QString>

// The desktop's trash for files of this computer, as QFile::moveToTrash
// keeps it (the freedesktop.org layout): the user's own trash for the home
// volume, a ".Trash/<uid>" or ".Trash-<uid>" folder at the top of another.

// True when the entry at `path` can be moved to a trash: its volume is the
// home volume, or the top of its volume holds a trash folder for this user
// or lets one be made. The question before a removal says what will happen
// from this, and the removal itself follows the same answer.
bool canMoveToTrash(const QString& path);

// Moves the entry to the trash; false (nothing changed) when it could not.
bool moveEntryToTrash(const QString& path);
