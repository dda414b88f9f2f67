#pragma once

#include <QObject>

class QSocketNotifier;

// Watches an idle control connection for the server's end of it. Control
// requests are strictly question and answer, so an idle connection that turns
// readable has either been closed by the server (end of stream, reset) or
// carries something no request asked for; both mean it can no longer be
// trusted, and waiting for the next heartbeat would leave a lost server
// unseen for up to a minute. Lives on the worker's thread.
class ConnectionWatch : public QObject {
    Q_OBJECT
public:
    explicit ConnectionWatch(QObject* parent);
    ~ConnectionWatch() override;

    // Starts watching `fd` (a negative one stops the watch).
    void arm(int fd);
    // Stops watching while a request owns the connection.
    void disarm();

signals:
    // The server ended the connection (or wrote to it unasked); reported once per arm.
    void sigConnectionEnded();

private:
    void onReadable();

    QSocketNotifier* m_notifier;
};
