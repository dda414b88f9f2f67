#pragma once

#include <cstdint>
#include <string>

#include "kavelin/bandwidth-calculator.h"
#include "kavelin/engine-clock.h"
#include "kavelin/task-lifecycle.h"
#include "kavelin/transfer.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
class LZ4Compressor;
class LZ4Decompressor;
class TcpTransfer;

// What a role reaches of its data connection, and nothing more: the
// connection's settings and socket, its two stream contexts and the TLS and
// LZ4 layers the handshake roles put on them, the pacing of its write side,
// and the engine it answers to (task store, controller, lifecycle owner).
// The pump, the events and the failure handling stay inside TcpTransfer.
class TcpRoleView {
public:
    explicit TcpRoleView(TcpTransfer& transfer) : m_transfer(transfer) {}
    TcpRoleView(const TcpRoleView&) = delete;
    TcpRoleView& operator=(const TcpRoleView&) = delete;

    // The connection's settings, as the handshake agreed them.
    cross::socket_t getSocket() const;
    TransferSide getTransferSide() const;
    uint64_t getPeerId() const;
    void setPeerId(uint64_t peer_id);
    bool isEncrypted() const;
    void setEncrypted(bool encrypted);
    bool isCompressed() const;
    void setCompressed(bool compressed);
    const std::string& getSSLSignature() const;
    uint64_t getTransferSeed() const;
    void setTransferSeed(uint64_t seed);
    int getConcurrent() const;
    bool isActivated() const;
    TransferUse getExpectedUse() const;
    void setExpectedUse(int use);
    // The connecting end's handshake agreed on the layers and set them up:
    // from here a drop before the link is proven is no peer out of reach.
    void layersSetUp();

    // The write side's wake-ups and the bandwidth share of either side.
    void controlWrite(bool enable, unsigned int us_wait);
    void adjustBandwidth(BandwidthType type, BandwidthAction action);

    // The streams, and the layers under them (owned by the connection).
    SocketStreamContext& readContext();
    SocketStreamContext& writeContext();
    SSL_CTX*& sslContext();
    SSL*& ssl();
    LZ4Compressor*& compressor();
    LZ4Decompressor*& decompressor();

    // The engine behind the connection, and its clock.
    VardoCoreManager* getManager();
    const EngineClock& clock() const;
    TransferController* getController();
    // Every change of a task's state goes through it.
    TaskLifecycle lifecycle();

private:
    TcpTransfer& m_transfer;
};
