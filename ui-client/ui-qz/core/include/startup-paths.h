#pragma once

#include <QString>

#include <string>

// The folders start-up records in the path manager ("application_path",
// "resource_path", "user_data_path", "log_path"), all cleaned:
// - resource: the program's folder + "/../resource", where the build stages
//   the resources;
// - user data and log: where user-folders.h says, below the user's home
//   (the password database's when HOME is unset) unless the environment
//   names them. Neither ever lies beside the program.

// The user data folder from the environment alone ("" without a home);
// start-up keys the single-instance check by it before the application
// object exists.
QString userDataFolderFromEnvironment();
QString logFolderFromEnvironment();
// Where the settings (the registry stand-in's user root) are kept.
QString settingsFolderFromEnvironment();
// The default folder of downloads: the user's own below the home; "" (and
// a warning in the log) when it is not a folder of the user's own.
QString defaultDownloadFolder();

// Sets the four named folders, checks that the data, log and settings
// folders are the user's own that no one else may write (each folder on the
// way to them too), and creates the user data and log folders for their
// owner alone (0700), tightening the files already in them to their owner
// too. "" when the program can go on; else why not, for the user, naming the
// folder and its owner; nothing was read or made there then. Needs the
// application object (for the program's folder).
QString initializePaths();

// "" when the user data folder exists (made now if missing) and takes new
// files; else why not, for the user. Every database and settings file lives
// there, so a start that cannot write it cannot run.
QString checkUserDataFolder();

// Moves "sys-db.sqlite" to "sys-db.sqlite.broken", replacing an older one.
// 0, or -1 (logged) when the old backup cannot be removed or the move fails.
int backupBrokenDb();

// Takes every right of group and others from the regular file at path (a
// file the client wrote into the data or log folder).
void makePrivateFile(const std::string& path);
