#pragma once

#include <cstddef>

#include <openssl/bio.h>

namespace qelt {

// Whether the BIO answers BIO_CTRL_EOF as the stock socket BIO does (OpenSSL
// then fails a read cut without close_notify with SSL_ERROR_SSL, "unexpected
// eof") or stays silent (the cut shows as SSL_ERROR_SYSCALL with an empty
// error queue, which the qelt TLS streams rely on).
enum class SocketBioEof { Silent, Report };

// An OpenSSL BIO over a socket descriptor that sends with MSG_NOSIGNAL: the
// stock socket BIO writes with write(2), which raises SIGPIPE on a closed
// peer. The descriptor is not closed with the BIO; BIO_get_fd (and so
// SSL_get_fd) reports it.
BIO* newSocketBio(int fd, SocketBioEof eof = SocketBioEof::Silent);

// As newSocketBio with the end of input reported, but what TLS writes is
// held (up to capacity bytes) and sent in one go on BIO_flush or when the
// room runs out, so that a write of many records costs a few sends instead
// of one per record. BIO_wpending tells what is still held; BIO_flush sends
// it, 1 once all is gone, else a retry while the socket would block. Whoever
// writes must flush, and must not count its bytes as gone before that.
BIO* newCoalescingSocketBio(int fd, size_t capacity);

// A read pass over a coalescing socket BIO: once one of its recv calls came
// back shorter than asked or would block (the socket held no more then), its
// later reads answer "retry" without asking the socket, which would only
// meet "would block". Whoever opens a pass waits for the socket's read event
// after it. endSocketReadPass closes it (reads ask the socket again) and
// tells whether the socket was found empty. On any other BIO both do nothing
// and the socket is never said to be empty.
void beginSocketReadPass(BIO* bio);
bool endSocketReadPass(BIO* bio);

} // namespace qelt
