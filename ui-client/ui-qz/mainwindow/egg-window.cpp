#include "egg-window.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "client-core-manager.h"
#include "own-file.h"
#include "task-front.h"
#include "protocol/pobject.h"
#include "ui_path_manager.h"

namespace {

// Replaces the file with the dump's text. The text holds server paths in
// UTF-8: its bytes are written as they are, never re-encoded. The dumps lie
// beside the log and are read as it is: seeds, tokens and keys are masked,
// and the file is made new, for its owner alone, never through a link.
void writePObjectIntoFile(const PObject& object, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    const int fd = createOwnFile(name.toStdString(), O_WRONLY);
    if (fd < 0)
        return;
    const std::string text = object.toPrettyLogString();
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

QString logFolder()
{
    return UIPathManager::getInstance()->getPath(QStringLiteral("log_path"));
}

}  // namespace

void EggWindow::genDebug()
{
    // The folder is read here; the dumps are taken and written on the
    // front's thread, which waits for the engine's answer in its stead.
    const QString folder = logFolder();
    ClientCoreManager::getTaskFront()->dumpLater(
        [folder](const PObject& dump) { writePObjectIntoFile(dump, folder + QStringLiteral("/vcm.log")); },
        [folder](const PObject& dump) { writePObjectIntoFile(dump, folder + QStringLiteral("/tt.log")); });
}
