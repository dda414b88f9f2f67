#pragma once

#include <cstdint>
#include <string>

#include "kavelin/transfer-types.h"
#include "protocol/pobject.h"

// The engine's command set: builders of the command maps. They go out
// through TransferService's senders, which add the engine's key.
class TransferServiceIpc {
public:
    // The engine's answer to check_connection while a peer's data
    // connections are still being made, or the peer is gone.
    static constexpr const char* kDataChannelNotReady = "Data channel not ready";

    static PObject addPeerCommand(uint64_t peer_id, TransferSide side, ConnectMethod method,
                                  const char* ip, int port);
    static PObject setPeerCommand(uint64_t peer_id, int concurrent, uint64_t max_upload,
                                  uint64_t max_download, uint64_t min_upload, uint64_t min_download,
                                  bool encrypted, bool compressed, const char* ssl_signature);
    static PObject setPeerMtuCommand(uint64_t peer_id, int mtu);
    static PObject setTotalBandwidthCommand(uint64_t max_upload, uint64_t max_download);
    static PObject removePeerCommand(uint64_t peer_id, bool remove_info);
    static PObject reconnectPeerCommand(uint64_t peer_id, TransferSide side, ConnectMethod method,
                                        const char* ip, int port);
    static PObject notifyNewCommand(uint64_t peer_id);
    static PObject updateTaskStatusCommand(uint64_t resume_id);
    static PObject checkConnectionCommand(uint64_t peer_id);
    static PObject countDataConnectionsCommand(uint64_t peer_id);
    static PObject debugTransferServiceCommand();
    static PObject RemoveAllConnectionsCommand();
};
