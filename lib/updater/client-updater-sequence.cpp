/*
 * Runs the upgrade steps in the order they were appended. Each step is first asked for the live
 * file's status and is run only when the file is at its source version. The first error status or
 * failed step ends the run, and that step's cannotWrite reason is kept. The list owns the steps
 * and deletes them on destruction.
 */
#include "client-updater-sequence.h"

#include "log.h"

namespace {
const char* const kComponent = "client_updater_core";
}

#define SEQ_ERROR(fmt, ...) \
    QM_LOG(Logger::L_ERR, kComponent, L"[ERROR] client-updater-sequence(%d): " fmt L"\n", ##__VA_ARGS__)

ClientUpdaterSequence::~ClientUpdaterSequence()
{
    for (ClientSingleUpdater* updater : m_updater_list)
        delete updater;
}

void ClientUpdaterSequence::appendUpdater(ClientSingleUpdater* updater)
{
    m_updater_list.push_back(updater);
}

bool ClientUpdaterSequence::update()
{
    m_cannot_write.clear();
    for (ClientSingleUpdater* updater : m_updater_list) {
        // The status is read again for each step, after the earlier steps ran, so a step that just
        // upgraded the file puts the next step at NEED_UPDATE.
        switch (updater->getClientStatus()) {
        case ClientSingleUpdater::STATUS_ERROR:
            SEQ_ERROR("Update failed: unexpect status of database.");
            m_cannot_write = updater->cannotWrite();
            return false;
        case ClientSingleUpdater::STATUS_NEED_UPDATE:
            if (!updater->update()) {
                SEQ_ERROR("Client updater failed");
                m_cannot_write = updater->cannotWrite();
                return false;
            }
            break;
        case ClientSingleUpdater::STATUS_NO_NEED_UPDATE:
            break;
        }
    }
    return true;
}
