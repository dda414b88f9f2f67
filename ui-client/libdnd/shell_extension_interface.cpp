/*
 * Creates the shared block for each drag and reads back the destination the shell extension writes
 * into it, holding the named mutex around every read and write of the block. The mutex lives from
 * constructor to destructor. InitDrag replaces any earlier block, fills it and unmaps its view,
 * keeping only the mapping handle. GetTarget maps it again, copies the path and sets the state to
 * idle, so a second call returns "" unless the extension writes again. Without the mutex no block
 * is made and GetTarget returns "".
 */
#include "shell_extension_interface.h"

#include <cstring>

#include "dnd_shared_block.h"
#include "log.h"

namespace {

const char kComponent[] = "dnd_debug";

// WAIT_ABANDONED still grants ownership; a timeout or a failed wait does not.
bool obtained(DWORD wait)
{
    // An abandoned mutex is ours now; the block is rewritten or checked anyway.
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

} // namespace

CShellExtensionInterface::CShellExtensionInterface()
    : m_hMutex(CreateMutexW(nullptr, FALSE, dnd_block::kMutexName)), m_hMapping(nullptr)
{
    if (!m_hMutex)
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] shell_extension_interface(%d): CreateMutexW: Error code = %d\n",
               static_cast<int>(::GetLastError()));
}

CShellExtensionInterface::~CShellExtensionInterface()
{
    DropBlock();
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

void CShellExtensionInterface::DropBlock()
{
    // When there is no block yet, or the last one failed, the name is left alone.
    if (!m_hMapping)
        return;
    CloseHandle(m_hMapping);
    m_hMapping = nullptr;
    compat::unlinkNamedObject(dnd_block::kName);
}

void CShellExtensionInterface::InitDrag()
{
    DropBlock();
    if (!m_hMutex)
        return;
    // If a block of this name already exists, the call opens it rather than making a new one.
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    static_cast<DWORD>(dnd_block::kSize), dnd_block::kName);
    if (!m_hMapping) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] shell_extension_interface(%d): CreateFileMappingW: Error code = %d\n",
               static_cast<int>(::GetLastError()));
        return;
    }
    BYTE* block = static_cast<BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, dnd_block::kSize));
    if (!block) {
        // Without a view the mapping is given up, so GetTarget returns "" for this drag.
        CloseHandle(m_hMapping);
        m_hMapping = nullptr;
        return;
    }
    if (obtained(WaitForSingleObject(m_hMutex, dnd_block::kClientWaitMs))) {
        // The whole block: one left by a client that died keeps an old path
        // past the placeholder, and a later read must never see it.
        std::memset(block, 0, dnd_block::kSize);
        block[dnd_block::kVersionOffset] = dnd_block::kVersion;
        block[dnd_block::kStateOffset] = dnd_block::kStateDragging;
        std::memcpy(block + dnd_block::kPathOffset, dnd_block::kPlaceholder, sizeof(dnd_block::kPlaceholder));
        ReleaseMutex(m_hMutex);
    } else {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] shell_extension_interface(%d): block mutex busy before the drag\n");
    }
    // The mapping handle alone keeps the block alive until DropBlock.
    UnmapViewOfFile(block);
}

QString CShellExtensionInterface::GetTarget()
{
    if (!m_hMutex || !m_hMapping)
        return QString();
    BYTE* block = static_cast<BYTE*>(MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, dnd_block::kSize));
    if (!block) {
        DropBlock();
        return QString();
    }
    if (!obtained(WaitForSingleObject(m_hMutex, dnd_block::kClientWaitMs))) {
        QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] shell_extension_interface(%d): block mutex busy after the drag\n");
        UnmapViewOfFile(block);
        return QString();
    }
    QString path;
    // Any other state gives "" but is still reset to idle below.
    if (block[dnd_block::kStateOffset] == dnd_block::kStateTargetWritten) {
        block[dnd_block::kSpareOffset] = 0;
        // Never past the field's 260 units, whatever the block holds.
        for (size_t i = 0; i < dnd_block::kPathUnits; ++i) {
            char16_t unit;
            // memcpy reads each unit without assuming the offset is aligned; a 5-unit path stops
            // at the zero unit at i = 5.
            std::memcpy(&unit, block + dnd_block::kPathOffset + 2 * i, sizeof(unit));
            if (!unit)
                break;
            path += QChar(unit);
        }
    }
    block[dnd_block::kStateOffset] = dnd_block::kStateIdle;
    ReleaseMutex(m_hMutex);
    UnmapViewOfFile(block);
    return path;
}
