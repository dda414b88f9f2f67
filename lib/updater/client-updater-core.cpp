#include "client-updater-core.h"

#include "client-schema-updater.h"
#include "client-updater-sequence.h"
#include "file-op.h"
#include "log.h"
#include "own-file.h"

namespace {
const char* const kComponent = "client_updater_core";
}

#define CORE_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] client-updater-core(%d): " fmt L"\n", ##__VA_ARGS__)
#define CORE_INFO(fmt, ...) \
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] client-updater-core(%d): " fmt L"\n", ##__VA_ARGS__)

ClientUpdaterCore::ClientUpdaterCore(const std::string& user_data_path) : m_user_data_path(user_data_path) {}

int ClientUpdaterCore::Update()
{
    CORE_INFO("ClientUpdaterCore::Update start");
    // Nothing is opened before the live file and its journals are known to
    // be the user's own: another user's database would become the user's,
    // their journal would be rolled back into it.
    const std::string db = m_user_data_path + "/sys-db.sqlite";
    m_cannot_write.clear();
    m_problem = prepareOwnDatabase(db, false, kComponent);
    if (!m_problem.empty()) {
        CORE_ERROR("%s: not upgraded", m_problem);
        return -1;
    }
    // A missing file is created at the current version by SystemDB::initialize.
    if (!IsFileExist(ustring(db), false))
        return 0;
    ClientUpdaterSequence sequence;
    sequence.appendUpdater(new ClientUpdaterV20(m_user_data_path));
    sequence.appendUpdater(new ClientUpdaterV21(m_user_data_path));
    sequence.appendUpdater(new ClientUpdaterV22(m_user_data_path));
    if (!sequence.update()) {
        CORE_ERROR("Fail to finish updater sequence");
        m_cannot_write = sequence.cannotWrite();
        return -1;
    }
    CORE_INFO("ClientUpdaterCore::Update finished");
    return 0;
}
