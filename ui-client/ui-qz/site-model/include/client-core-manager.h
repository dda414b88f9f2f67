#pragma once

class TaskFront;
class TransferService;
class VardoCoreManager;

// The engine's two process-wide objects, the task store and the transfer
// service built on it, and the front the windows reach them through (the
// application core's steps on peers and sessions are EngineControl's). Each is made on first use, from any thread, and lives
// to the end of the process (the service goes before the store). The store
// and the service are named for the engine's owner and its tests: their
// headers are the engine's, which neither the windows nor the application
// core see.
class ClientCoreManager {
public:
    ClientCoreManager() = default;

    static TaskFront* getTaskFront();
    static VardoCoreManager* getCoreManager();
    static TransferService* getTransferService();
};
