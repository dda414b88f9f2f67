#pragma once

#include "kavelin/tcp-helper.h"

// The accepting end of a data connection's handshake: resolves the
// presented transfer seed to its peer, adopts the requested use (mirrored),
// encryption and compression, answers, and waits for the activation.
class TcpServerInitHelper : public TcpHelper {
public:
    explicit TcpServerInitHelper(TcpTransfer* transfer);
    ~TcpServerInitHelper() override;

    bool isIdle() override;
    int handleRead() override;
    int handleWrite() override;
    int verifyToken() override;
    int processHeader() override;

    int finalize();
    int setTcpKeepAlive();

    InitState getState() const { return m_state; }

protected:
    // The activation, in the layers just agreed, is the first object after
    // the handshake.
    bool readsFirstObjectAfterHandshake() const override { return m_state == INIT_ACTIVATE; }

private:
    int handshakeStep();
    // The activation; one in a layer this end did not agree to (on a
    // connection without TLS) is answered with a refusal in this end's
    // layers before the connection ends.
    int readActivation();
    // Tells the connecting end its request or activation was refused as
    // changed on the way ({"error_code": 21}, plain or as one LZ4 frame),
    // before this end closes.
    void sendRefusal(bool in_lz4);

    InitState m_state;
};
