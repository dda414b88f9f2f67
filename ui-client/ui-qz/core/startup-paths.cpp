#include "startup-paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <vector>

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file-op.h"
#include "log.h"
#include "ui_path_manager.h"
#include "user-folders.h"

namespace {

QString fromLocal(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// "" when the user's files may be kept in folder (only what exists of it is
// judged: what is missing is made by the user alone); else why not.
QString whyNotUsable(const QString& kind, const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral(
                   "There is no %1 folder: HOME is unset and the password database names no home "
                   "folder for user %2. Set HOME.")
            .arg(kind)
            .arg(::geteuid());
    const std::string why = userfolders::whyNotOwnFolder(QFile::encodeName(folder).toStdString());
    if (why.empty())
        return QString();
    return QStringLiteral(
               "The %1 folder %2 is not used: %3. The program keeps the user's files only in "
               "folders of the user's own that no one else may write.")
        .arg(kind, QDir::toNativeSeparators(folder), fromLocal(why));
}

// The data and log folders hold the user's servers, user names, file names
// and transfers, and remembered passwords: they are for their owner alone.
const mode_t kPrivateFolderMode = S_IRWXU;

// Makes path and every missing folder above it for the owner alone,
// whatever the umask: a parent made under umask 000 would be open to all,
// and another user could swap the folder below it for one of their own.
// Folders that exist already keep their modes.
void makeFolderPathPrivate(const QByteArray& path)
{
    std::vector<QByteArray> missing;
    QByteArray at = path;
    struct stat st;
    while (!at.isEmpty() && ::lstat(at.constData(), &st) != 0 && errno == ENOENT) {
        missing.push_back(at);
        const int slash = at.lastIndexOf('/');
        if (slash <= 0)
            break;
        at = at.left(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->constData(), kPrivateFolderMode) == 0)
            ::chmod(it->constData(), kPrivateFolderMode); // an umask may take even the owner's bits
    }
}

// Makes folder (with missing parents) private, and every file of the
// user's own directly in it. A link is left as it is: what it leads to is
// not the client's; so is a file someone else owns (the logger sets it
// aside).
void makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    makeFolderPathPrivate(path);
    ::chmod(path.constData(), kPrivateFolderMode);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray file = path + '/' + entry->d_name;
        struct stat st;
        if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::chmod(file.constData(), st.st_mode & S_IRWXU);
    }
    ::closedir(dir);
}

}  // namespace

void makePrivateFile(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
}

QString userDataFolderFromEnvironment()
{
    const std::string folder = userfolders::dataFolder();
    return folder.empty() ? QString() : QDir::cleanPath(fromLocal(folder));
}

QString logFolderFromEnvironment()
{
    const std::string folder = userfolders::logFolder();
    return folder.empty() ? QString() : QDir::cleanPath(fromLocal(folder));
}

QString settingsFolderFromEnvironment()
{
    const std::string folder = userfolders::settingsFolder();
    return folder.empty() ? QString() : QDir::cleanPath(fromLocal(folder));
}

QString defaultDownloadFolder()
{
    // Qt finds the user's own name for it below $HOME; without HOME it would
    // take "/" for the home.
    QString folder;
    if (qEnvironmentVariableIsEmpty("HOME")) {
        const std::string home = userfolders::home();
        if (!home.empty())
            folder = QDir::cleanPath(fromLocal(home) + QStringLiteral("/Downloads"));
    } else {
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    }
    // Downloads are not put where someone else could read or swap them: the
    // user then chooses a folder per connection.
    const std::string why =
        folder.isEmpty() ? std::string() : userfolders::whyNotOwnFolder(QFile::encodeName(folder).toStdString());
    if (!why.empty()) {
        QM_LOG(Logger::L_WARNING, "default_component",
               L"[WARNING] startup-paths(%d): No default download folder: %s.\n", why);
        return QString();
    }
    return folder;
}

QString initializePaths()
{
    UIPathManager* paths = UIPathManager::getInstance();
    const QString application = QDir::cleanPath(QCoreApplication::applicationDirPath());
    paths->setPath(QStringLiteral("application_path"), application);
    paths->setPath(QStringLiteral("resource_path"),
                   QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../resource")));
    const QString user_data = userDataFolderFromEnvironment();
    paths->setPath(QStringLiteral("user_data_path"), user_data);
    const QString log = logFolderFromEnvironment();
    paths->setPath(QStringLiteral("log_path"), log);
    // Another user's folder, or one they may write, is refused before
    // anything is read or made there: they could have planted a database of
    // theirs, or links for the program's files to be written through.
    const struct {
        const char* kind;
        QString folder;
    } folders[] = {{"data", user_data}, {"log", log}, {"settings", settingsFolderFromEnvironment()}};
    for (const auto& folder : folders) {
        const QString why = whyNotUsable(QLatin1String(folder.kind), folder.folder);
        if (!why.isEmpty())
            return why;
    }
    // Made private before anything is written there; files left by an older
    // run are tightened too.
    makePrivateFolder(user_data);
    makePrivateFolder(log);
    // What was made is judged again: the folders themselves now exist.
    for (int i = 0; i < 2; ++i) {
        const QString why = whyNotUsable(QLatin1String(folders[i].kind), folders[i].folder);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QString checkUserDataFolder()
{
    const QString folder = UIPathManager::getInstance()->getPath(QStringLiteral("user_data_path"));
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return QCoreApplication::translate("global", "The data folder %1 does not exist and cannot be created.")
            .arg(QDir::toNativeSeparators(folder));
    // Permission bits do not tell the whole story (read-only mounts, ACLs):
    // a file is made and removed again.
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    if (!probe.open())
        return QCoreApplication::translate("global", "The data folder %1 cannot be written to (%2).")
            .arg(QDir::toNativeSeparators(folder), probe.errorString());
    return QString();
}

int backupBrokenDb()
{
    const std::string folder = UIPathManager::getInstance()->getPath(QStringLiteral("user_data_path")).toUtf8().toStdString();
    const std::string db = folder + "/sys-db.sqlite";
    const std::string backup = folder + "/sys-db.sqlite.broken";
    if (FSRemove(ustring(backup)) != 0) {
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] startup-paths(%d): Failed to remove bkp system DB at [%s].\n",
               backup);
        return -1;
    }
    if (FSRename(ustring(db), ustring(backup), false) != 0) {
        QM_LOG(Logger::L_ERR, "default_component",
               L"[ERROR] startup-paths(%d): Failed to rename sys.sqlite to sys.sqlite.broken \n.\n");
        return -1;
    }
    // Whatever mode the damaged file had, its copy holds what the live file
    // held.
    makePrivateFile(backup);
    // A journal left beside the broken file belongs to it: the new database
    // must not roll it back into itself.
    const std::string journal = db + "-journal";
    if (IsFileExist(ustring(journal), false) &&
        (FSRemove(ustring(backup + "-journal")) != 0 || FSRename(ustring(journal), ustring(backup + "-journal"), false) != 0)) {
        QM_LOG(Logger::L_ERR, "default_component", L"[ERROR] startup-paths(%d): Failed to move the journal %s aside.\n",
               journal);
        return -1;
    }
    makePrivateFile(backup + "-journal");
    return 0;
}
