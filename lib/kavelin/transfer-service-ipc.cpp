/*
 * Builds the command objects sent to the transfer engine's control port, each a map whose "action"
 * string names the command, plus that command's arguments. Commands aimed at one peer start from
 * peerCommand, and the two that carry a connect address share fillPeerAddress, so those commands
 * use the same key names. Nothing here sends anything; the caller stamps and delivers the returned
 * object.
 */
#include "kavelin/transfer-service-ipc.h"

namespace {

// Common start of every per-peer command: the action plus the unsigned id cast to the object's
// integer type.
PObject peerCommand(const char* action, uint64_t peer_id)
{
    PObject cmd;
    cmd["action"] = action;
    cmd["peer_id"] = static_cast<PObject::integer_type>(peer_id);
    return cmd;
}

// Side, method and port are stored as 32-bit integers; a null ip becomes an empty string, so the
// "ip" key is present even when no address is given.
void fillPeerAddress(PObject& cmd, TransferSide side, ConnectMethod method, const char* ip, int port)
{
    cmd["transfer_side"] = static_cast<int32_t>(side);
    cmd["connect_method"] = static_cast<int32_t>(method);
    cmd["ip"] = ip ? ip : "";
    cmd["port"] = static_cast<int32_t>(port);
}

} // namespace

PObject TransferServiceIpc::addPeerCommand(uint64_t peer_id, TransferSide side, ConnectMethod method,
                                           const char* ip, int port)
{
    PObject cmd = peerCommand("add_peer", peer_id);
    fillPeerAddress(cmd, side, method, ip, port);
    return cmd;
}

// Rate limits keep the wide integer type while "concurrent" is narrowed to 32 bits; a null
// signature is stored as an empty string.
PObject TransferServiceIpc::setPeerCommand(uint64_t peer_id, int concurrent, uint64_t max_upload,
                                           uint64_t max_download, uint64_t min_upload,
                                           uint64_t min_download, bool encrypted, bool compressed,
                                           const char* ssl_signature)
{
    PObject cmd = peerCommand("set_peer", peer_id);
    cmd["concurrent"] = static_cast<int32_t>(concurrent);
    cmd["max_upload"] = static_cast<PObject::integer_type>(max_upload);
    cmd["max_download"] = static_cast<PObject::integer_type>(max_download);
    cmd["min_upload"] = static_cast<PObject::integer_type>(min_upload);
    cmd["min_download"] = static_cast<PObject::integer_type>(min_download);
    cmd["encrypted"] = encrypted;
    cmd["compressed"] = compressed;
    cmd["ssl_signature"] = ssl_signature ? ssl_signature : "";
    return cmd;
}

PObject TransferServiceIpc::setPeerMtuCommand(uint64_t peer_id, int mtu)
{
    PObject cmd = peerCommand("set_peer_mtu", peer_id);
    cmd["mtu"] = static_cast<int32_t>(mtu);
    return cmd;
}

// Global limits take no peer id, and use the keys "upload" and "download" rather than the max_
// names of set_peer.
PObject TransferServiceIpc::setTotalBandwidthCommand(uint64_t max_upload, uint64_t max_download)
{
    PObject cmd;
    cmd["action"] = "set_bandwidth";
    cmd["upload"] = static_cast<PObject::integer_type>(max_upload);
    cmd["download"] = static_cast<PObject::integer_type>(max_download);
    return cmd;
}

PObject TransferServiceIpc::removePeerCommand(uint64_t peer_id, bool remove_info)
{
    PObject cmd = peerCommand("remove_peer", peer_id);
    cmd["remove_info"] = remove_info;
    return cmd;
}

PObject TransferServiceIpc::reconnectPeerCommand(uint64_t peer_id, TransferSide side,
                                                 ConnectMethod method, const char* ip, int port)
{
    PObject cmd = peerCommand("reconnect_peer", peer_id);
    fillPeerAddress(cmd, side, method, ip, port);
    return cmd;
}

PObject TransferServiceIpc::notifyNewCommand(uint64_t peer_id) { return peerCommand("notify_new", peer_id); }

// Keyed by resume_id instead of peer_id, so it is built without peerCommand.
PObject TransferServiceIpc::updateTaskStatusCommand(uint64_t resume_id)
{
    PObject cmd;
    cmd["action"] = "update_task_status";
    cmd["resume_id"] = static_cast<PObject::integer_type>(resume_id);
    return cmd;
}

PObject TransferServiceIpc::checkConnectionCommand(uint64_t peer_id)
{
    return peerCommand("check_connection", peer_id);
}

PObject TransferServiceIpc::countDataConnectionsCommand(uint64_t peer_id)
{
    return peerCommand("count_data_connections", peer_id);
}

// Carries only the action, with no arguments.
PObject TransferServiceIpc::debugTransferServiceCommand()
{
    PObject cmd;
    cmd["action"] = "debug_transfer_service";
    return cmd;
}

PObject TransferServiceIpc::RemoveAllConnectionsCommand()
{
    PObject cmd;
    cmd["action"] = "remove_all_connections";
    return cmd;
}
