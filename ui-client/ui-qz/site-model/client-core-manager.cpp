#include "client-core-manager.h"

#include "kavelin/transfer-service.h"
#include "kavelin/vardo-core-manager-impl-lock.h"
#include "kavelin/vardo-core-manager.h"
#include "task-front.h"

TaskFront* ClientCoreManager::getTaskFront()
{
    static TaskFront front(getCoreManager(), getTransferService());
    return &front;
}

VardoCoreManager* ClientCoreManager::getCoreManager()
{
    // The store takes ownership of its implementation. The engine's one
    // clock is made here, and the store's front hands it on.
    static VardoCoreManager manager(new VardoCoreManagerImplLock(), EngineClock());
    return &manager;
}

TransferService* ClientCoreManager::getTransferService()
{
    // Built after the store, so destroyed before it.
    static TransferService service(getCoreManager());
    return &service;
}
