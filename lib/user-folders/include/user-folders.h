#pragma once

// The folders the program keeps the user's files in, and the one check a
// folder must pass before anything is read or written there.
//
// The home is $HOME when it is an absolute path, else the home the password
// database names for the effective user (a job or a service runs without
// HOME; "/" is never taken for it), else none.
//   data:     $QUILLMAR_DATA_DIR, else $XDG_DATA_HOME (home/.local/share)
//             + "/quillmar-file-manager"
//   log:      $QUILLMAR_LOG_DIR, else $XDG_STATE_HOME (home/.local/state)
//             + "/quillmar-file-manager/log"
//   settings: $QM_REGISTRY_DIR, else $XDG_CONFIG_HOME (home/.config)
//             + "/quillmar/registry"
// An XDG variable that is not an absolute path is ignored, as the XDG rules
// say. Each answer is "" when it would need a home and there is none.

#include <sys/types.h>

#include <string>

namespace userfolders {

std::string passwordDatabaseHome();
std::string home();

std::string dataFolder();
std::string logFolder();
std::string settingsFolder();

// Why the user's files may not be kept in folder, for the user: "" when
// folder is fit. Fit: every folder on the way to it (links followed) is the
// user's or the system's (root's) and no one else may write it (a folder of
// root's with the sticky bit, as /tmp, is passed through), and folder itself
// is a folder of the user's own, not a link, that neither its group nor
// others may write. The folders above the password database's home are the
// system's concern and are not judged. Only the part of the path that exists
// is judged: what is missing below it is made by the user alone. A file
// where a folder should be is left to the step that makes the folder (it
// fails there, with a message of its own).
std::string whyNotOwnFolder(const std::string& folder);

// "name (uid N)" of the user uid, or "uid N" without an entry.
std::string describeUser(uid_t uid);

} // namespace userfolders
