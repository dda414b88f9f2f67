/*
 * Makes sure the copy-hook handler is registered under one root, in two steps: the copy-hook key's
 * default value must hold the class ID, then the class's InProcServer32 default value must hold
 * ShellExtensionPath(). Each step reads first and writes only on a mismatch; any failed write
 * returns -1 at once. An Explorer restart is asked for only when the server path was written.
 */
#include "test_windows.h"

#include <atomic>

#include "log.h"
#include "ui_path_manager.h"

namespace {

const char kComponent[] = "dnd_debug";
const char kCopyHookKey[] = "SOFTWARE\\Classes\\Directory\\shellex\\CopyHookHandlers\\QuillmarCopyHook.FileManager";
const char kServerKey[] = "SOFTWARE\\Classes\\CLSID\\{61359716-007D-4490-A3AE-CBE0E414BD28}\\InProcServer32";
const char kClassId[] = "{61359716-007D-4490-A3AE-CBE0E414BD28}";

std::atomic<int> g_restarts{0};

// Exact comparison, with no case folding or trimming of either text.
bool sameText(ustring const& a, ustring const& b)
{
    return a.size() == b.size() && std::string(a.c_str_utf8(), a.size()) == std::string(b.c_str_utf8(), b.size());
}

} // namespace

ustring ShellExtensionPath()
{
    const QString program = UIPathManager::getInstance()->getPath(QStringLiteral("application_path"));
    const char* arch = sizeof(void*) == 8 ? "x64" : "x86";
    const QString tail = QStringLiteral("/VexoDndShellExt/0/%1/VexoDndShellExt.so").arg(QLatin1String(arch));
    return ustring((program + tail).toUtf8().toStdString());
}

void RestartExplorer()
{
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] test_windows(%d): restarting explorer...\n");
    // Atomic, so the count stays right if this is called from several threads.
    g_restarts.fetch_add(1);
}

int ExplorerRestartCount()
{
    return g_restarts.load();
}

int TestWindows(WindowsRegistry::HKEY_ROOT root)
{
    {
        WindowsRegistry hook;
        // A missing key, a failed read (ReadString gives "") or another class ID all lead to the
        // write.
        if (hook.OpenRead(root, kCopyHookKey) != 0 || !sameText(hook.ReadString(""), kClassId)) {
            WindowsRegistry writer;
            if (writer.OpenWrite(root, kCopyHookKey) != 0 || writer.WriteString("", kClassId) != 0) {
                QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] test_windows(%d): copy hook key: %s\n",
                       writer.GetLastError());
                return -1;
            }
        }
    }

    const ustring dll_path = ShellExtensionPath();
    {
        WindowsRegistry server;
        // Case matters: a path differing only in letter case is written again.
        if (server.OpenRead(root, kServerKey) == 0 && sameText(server.ReadString(""), dll_path))
            return 0;
    }
    WindowsRegistry writer;
    // The writes stop at the first failure, so the key can be left with a new path but no
    // ThreadingModel.
    if (writer.OpenWrite(root, kServerKey) != 0 || writer.WriteString("", dll_path) != 0 ||
        writer.WriteString("ThreadingModel", "Apartment") != 0) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] test_windows(%d): InProcServer32 key: %s\n", writer.GetLastError());
        return -1;
    }
    RestartExplorer();
    return 0;
}
