/*
 * Turns an idle socket becoming readable into a sigConnectionEnded signal. arm installs or
 * re-enables a read notifier, disarm pauses it, and onReadable peeks to tell a wake for nothing
 * from real input or a closed connection.
 */
#include "connection-watch.h"

#include <QSocketNotifier>

#include <cerrno>

#include <sys/socket.h>

ConnectionWatch::ConnectionWatch(QObject* parent) : QObject(parent), m_notifier(nullptr) {}

ConnectionWatch::~ConnectionWatch() = default;

void ConnectionWatch::arm(int fd)
{
    // Re-arming the same descriptor only re-enables the notifier it already has.
    if (m_notifier && m_notifier->socket() == fd) {
        m_notifier->setEnabled(true);
        return;
    }
    delete m_notifier;
    m_notifier = nullptr;
    if (fd < 0)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ConnectionWatch::onReadable);
}

void ConnectionWatch::disarm()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void ConnectionWatch::onReadable()
{
    // Level-triggered: left enabled, unread bytes would wake us without end.
    m_notifier->setEnabled(false);
    char byte;
    // MSG_PEEK leaves any byte unread for the next request; a byte, 0 (end of stream) or a hard
    // error all end the connection.
    const ssize_t got = ::recv(static_cast<int>(m_notifier->socket()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        m_notifier->setEnabled(true);  // woken for nothing
        return;
    }
    emit sigConnectionEnded();
}
