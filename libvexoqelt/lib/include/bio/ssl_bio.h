#pragma once

#include <cstddef>
#include <string>

#include <openssl/bio.h>

namespace qelt {

class SocketReader;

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

// From now on a coalescing socket BIO reads the socket in reads of up to
// capacity bytes and hands them to TLS a record at a time (TlsRecordStage),
// as many system calls as reading ahead costs and none of its moves.
// BIO_pending tells what it holds that TLS has not taken: whoever looks for
// records held inside TLS (SSL_has_pending) must look there too. Only for a
// connection that speaks nothing but TLS from then on: the stage takes in
// whatever comes. False on any other BIO.
bool stageSocketBioReads(BIO* bio, size_t capacity);

// Reads of a coalescing socket BIO go through reader (null: the socket
// again), which hands out its thread's bytes before the socket's. The
// reader must outlive the BIO or be detached first. False on any other BIO.
bool attachSocketReader(BIO* bio, SocketReader* reader);
// The attached reader holds bytes, or the end or failure behind them, that
// a read would hand out without the socket. False without a reader.
bool socketReaderHoldsInput(BIO* bio);
// A sender thread behind a coalescing socket BIO (SocketSender): while
// engaged, gathered records go to the thread's buffers and the thread sends
// them, so that the thread writing TLS records does not run the socket's
// system calls. A write meeting every buffer held is a retry; the writer
// then asks waitForSocketBioSender and, if true, waits for the wake
// descriptor (socketBioSenderWakeFd) to become readable rather than for the
// socket. BIO_wpending counts the thread's bytes and BIO_flush hands the
// gathered records over and answers 1 only once the thread has sent
// everything; a failed send is reported by the next write or flush with
// its errno. Disengaged, the BIO sends on the caller's thread again once
// the thread's bytes have left. Only ciphertext crosses; the TLS state
// stays with the caller. Any other BIO answers false, -1 or does nothing.
//
// Engages (made at the first call with on) or disengages; true while
// engaged. Records the BIO holds itself must have left first.
bool engageSocketBioSender(BIO* bio, bool on, const std::string& thread_name);
int socketBioSenderWakeFd(BIO* bio);
// The sender holds bytes and will make the wake descriptor readable once a
// buffer frees or a send fails.
bool waitForSocketBioSender(BIO* bio);
void drainSocketBioSenderWake(BIO* bio);
// Ends the thread, first sending what it holds for at most finish_ms (0:
// drop it); true when nothing was dropped.
bool endSocketBioSender(BIO* bio, unsigned int finish_ms);
// What the caller's thread must still hand on (flush): the BIO's own bytes,
// without those a sender thread already has. BIO_wpending on any other BIO.
long socketBioBacklog(BIO* bio);

} // namespace qelt
