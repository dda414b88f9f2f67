#pragma once

class EngineFront;
class TransferService;
class VardoCoreManager;

// The engine's two process-wide objects, the task store and the transfer
// service built on it, and the front the windows and the application core
// reach them through. Each is made on first use, from any thread, and lives
// to the end of the process (the service goes before the store). The store
// and the service are named for the engine's owner and its tests: their
// headers are the engine's, which neither the windows nor the application
// core see.
class ClientCoreManager {
public:
    ClientCoreManager() = default;

    static EngineFront* getEngineFront();
    static VardoCoreManager* getCoreManager();
    static TransferService* getTransferService();
};
