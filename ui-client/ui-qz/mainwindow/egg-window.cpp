#include "egg-window.h"

#include <QFile>
#include <QString>

#include "client-core-manager.h"
#include "task-front.h"
#include "protocol/pobject.h"
#include "ui_path_manager.h"

namespace {

// Replaces the file with the dump's text. The text holds server paths in
// UTF-8: its bytes are written as they are, never re-encoded.
void writePObjectIntoFile(const PObject& object, const QString& path)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const std::string text = object.toPrettyString();
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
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
