/*
 * TcpRoleView passes each call to the TcpTransfer held as m_transfer. Getters and setters delegate
 * to the transfer's own methods. The reference-returning accessors expose the transfer's private
 * contexts and its SSL, SSL_CTX and LZ4 pointers, so a caller can install or replace these
 * pointers in place. The view's methods keep no state of their own; each one acts on the transfer.
 */
#include "kavelin/tcp-role-view.h"

#include "kavelin/tcp-transfer.h"

cross::socket_t TcpRoleView::getSocket() const
{
    return m_transfer.getSocket();
}

TransferSide TcpRoleView::getTransferSide() const
{
    return m_transfer.getTransferSide();
}

uint64_t TcpRoleView::getPeerId() const
{
    return m_transfer.getPeerId();
}

void TcpRoleView::setPeerId(uint64_t peer_id)
{
    m_transfer.setPeerId(peer_id);
}

bool TcpRoleView::isEncrypted() const
{
    return m_transfer.isEncrypted();
}

void TcpRoleView::setEncrypted(bool encrypted)
{
    m_transfer.setEncrypted(encrypted);
}

bool TcpRoleView::isCompressed() const
{
    return m_transfer.isCompressed();
}

void TcpRoleView::setCompressed(bool compressed)
{
    m_transfer.setCompressed(compressed);
}

const std::string& TcpRoleView::getSSLSignature() const
{
    return m_transfer.getSSLSignature();
}

uint64_t TcpRoleView::getTransferSeed() const
{
    return m_transfer.getTransferSeed();
}

void TcpRoleView::setTransferSeed(uint64_t seed)
{
    m_transfer.setTransferSeed(seed);
}

int TcpRoleView::getConcurrent() const
{
    return m_transfer.getConcurrent();
}

bool TcpRoleView::isActivated() const
{
    return m_transfer.isActivated();
}

TransferUse TcpRoleView::getExpectedUse() const
{
    return m_transfer.getExpectedUse();
}

void TcpRoleView::setExpectedUse(int use)
{
    m_transfer.setExpectedUse(use);
}

void TcpRoleView::layersSetUp()
{
    // Sets the transfer's flag directly, with no setter and no check, and nothing here ever clears
    // it.
    m_transfer.m_layers_set_up = true;
}

void TcpRoleView::controlWrite(bool enable, unsigned int us_wait)
{
    m_transfer.controlWrite(enable, us_wait);
}

void TcpRoleView::adjustBandwidth(BandwidthType type, BandwidthAction action)
{
    m_transfer.adjustBandwidth(type, action);
}

SocketStreamContext& TcpRoleView::readContext()
{
    return m_transfer.m_read_context;
}

SocketStreamContext& TcpRoleView::writeContext()
{
    return m_transfer.m_write_context;
}

// Returns a reference to the pointer itself, so assigning through it replaces the transfer's
// SSL_CTX pointer; ssl, compressor and decompressor work the same way.
SSL_CTX*& TcpRoleView::sslContext()
{
    return m_transfer.m_ssl_ctx;
}

SSL*& TcpRoleView::ssl()
{
    return m_transfer.m_ssl;
}

LZ4Compressor*& TcpRoleView::compressor()
{
    return m_transfer.m_compressor;
}

LZ4Decompressor*& TcpRoleView::decompressor()
{
    return m_transfer.m_decompressor;
}

VardoCoreManager* TcpRoleView::getManager()
{
    return m_transfer.getManager();
}

TransferController* TcpRoleView::getController()
{
    return m_transfer.getController();
}

const EngineClock& TcpRoleView::clock() const
{
    return m_transfer.m_clock;
}

TaskLifecycle TcpRoleView::lifecycle()
{
    // Builds a new TaskLifecycle from the transfer's manager on each call.
    return TaskLifecycle(m_transfer.getManager());
}
