#include "bio/ssl_bio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <sys/socket.h>

#include "bio/socket_reader.h"
#include "bio/socket_sender.h"
#include "bio/tls_record_stage.h"

namespace qelt {

namespace {

int descriptorOf(BIO* bio)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

bool isRetryable(int e)
{
    return e == EAGAIN || e == EWOULDBLOCK || e == EINTR;
}

int socketWrite(BIO* bio, const char* data, int len)
{
    BIO_clear_retry_flags(bio);
    ssize_t r = ::send(descriptorOf(bio), data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (r < 0 && isRetryable(errno))
        BIO_set_retry_write(bio);
    return static_cast<int>(r);
}

int socketRead(BIO* bio, char* data, int len)
{
    BIO_clear_retry_flags(bio);
    ssize_t r = ::recv(descriptorOf(bio), data, static_cast<size_t>(len), 0);
    if (r < 0 && isRetryable(errno))
        BIO_set_retry_read(bio);
    if (r == 0 && len > 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return static_cast<int>(r);
}

long socketCtrl(BIO* bio, int cmd, long, void* ptr)
{
    switch (cmd) {
    case BIO_CTRL_FLUSH:
        // Sends go straight to the socket, so a flush has nothing to do.
        return 1;
    case BIO_C_GET_FD: {
        // Lets SSL_get_fd and friends find the descriptor, as with the stock socket BIO.
        int fd = descriptorOf(bio);
        if (ptr)
            *static_cast<int*>(ptr) = fd;
        return fd;
    }
    default:
        return 0;
    }
}

// As the stock socket BIO: the peer's end of input is reported, so that TLS
// tells a connection cut without close_notify from a plain system error.
long socketCtrlWithEof(BIO* bio, int cmd, long num, void* ptr)
{
    if (cmd == BIO_CTRL_EOF)
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    return socketCtrl(bio, cmd, num, ptr);
}

int socketCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* makeMethod(const char* name, long (*ctrl)(BIO*, int, long, void*))
{
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, name);
    BIO_meth_set_write(m, socketWrite);
    BIO_meth_set_read(m, socketRead);
    BIO_meth_set_ctrl(m, ctrl);
    BIO_meth_set_create(m, socketCreate);
    return m;
}

// The coalescing BIO's own state: records written during a TLS write wait
// here and leave in as few sends as the room allows.
struct Coalescer {
    int fd;
    std::vector<char> bytes;
    size_t start = 0;  // first byte not yet sent
    size_t end = 0;    // one past the last byte held
    bool read_pass = false;   // reads belong to a pass (beginSocketReadPass)
    bool found_empty = false; // a read of the pass emptied the socket
    SocketReader* reader = nullptr; // reads go through it (attachSocketReader)
    // Made at the first engagement, kept until the BIO ends; while engaged,
    // records go to its buffers instead of bytes.
    std::unique_ptr<SocketSender> sender;
    bool engaged = false;
    // Reads of the socket go through it (stageSocketBioReads).
    std::unique_ptr<TlsRecordStage> stage;
};

// Private controls of the coalescing BIO; others answer 0 to them.
const int kCtrlBeginReadPass = 0x5100;
const int kCtrlEndReadPass = 0x5101;
const int kCtrlAttachReader = 0x5102;
const int kCtrlReaderHoldsInput = 0x5103;
const int kCtrlEngageSender = 0x5110;    // num: on; ptr: the thread's name
const int kCtrlSenderWakeFd = 0x5111;
const int kCtrlWaitForSender = 0x5112;
const int kCtrlDrainSenderWake = 0x5113;
const int kCtrlEndSender = 0x5114;       // num: ms to finish sending first
const int kCtrlBacklog = 0x5115;         // what the loop holds, plus one
const int kCtrlStageReads = 0x5120;      // num: the stage's bytes

// The sender thread's buffers, each the size of one gather: a waiting
// writer is woken when half of them are free. Where the two ends share a
// few cores the thread often waits for one; a deeper queue lets the loop
// go on encrypting meanwhile instead of stalling with it.
const size_t kSenderBuffers = 12;

Coalescer* coalescerOf(BIO* bio)
{
    return static_cast<Coalescer*>(BIO_get_data(bio));
}

// A sender thread's failure is reported with its errno; bytes it still
// holds go before any the loop sends itself. 0 when the loop may send, else
// -1 (a retry while the thread holds bytes).
int senderFirst(BIO* bio, Coalescer& c)
{
    if (!c.sender)
        return 0;
    if (const int e = c.sender->error()) {
        errno = e;
        return -1;
    }
    if (c.sender->filling() > 0 || c.sender->held() > 0) {
        BIO_set_retry_write(bio);
        return -1;
    }
    return 0;
}

// Engaged: records go into the sender's buffers, a full one leaves at
// once. With every buffer held, a retry: the loop waits for the sender's
// wake descriptor, not for the socket.
int senderWrite(BIO* bio, Coalescer& c, const char* data, size_t n)
{
    if (const int e = c.sender->error()) {
        errno = e;
        return -1;
    }
    size_t room = 0;
    char* at = c.sender->fillRoom(&room);
    if (!at) {
        BIO_set_retry_write(bio);
        return -1;
    }
    const size_t taken = std::min(n, room);
    std::memcpy(at, data, taken);
    c.sender->filled(taken);
    if (taken == room)
        c.sender->submit();
    return static_cast<int>(taken);
}

// Engaged: what is being filled goes to the thread; 1 once the thread has
// sent everything, else a retry (its bytes still wait).
int senderFlush(BIO* bio, Coalescer& c)
{
    c.sender->submit();
    if (const int e = c.sender->error()) {
        errno = e;
        return -1;
    }
    if (c.sender->held() > 0) {
        BIO_set_retry_write(bio);
        return -1;
    }
    return 1;
}

long engageSender(Coalescer& c, bool on, const std::string* name)
{
    if (!on) {
        // What is being filled leaves behind what the thread holds; the
        // loop's own sends wait until the thread has sent it all.
        if (c.sender)
            c.sender->submit();
        c.engaged = false;
        return 0;
    }
    if (c.engaged)
        return 1;
    // Records the loop holds leave first, from the loop.
    if (c.start < c.end)
        return 0;
    if (!c.sender) {
        c.sender.reset(new SocketSender(c.fd, kSenderBuffers, c.bytes.size(), name ? *name : std::string()));
        if (!c.sender->isRunning()) {
            c.sender.reset();
            return 0;
        }
    }
    if (c.sender->error())
        return 0;
    c.engaged = true;
    return 1;
}

// Sends what is held until it is gone or the socket would block. 1 when
// nothing is left, else -1 (a retry when the socket would block).
int sendHeld(BIO* bio, Coalescer& c)
{
    if (senderFirst(bio, c) < 0)
        return -1;
    while (c.start < c.end) {
        ssize_t r = ::send(c.fd, c.bytes.data() + c.start, c.end - c.start, MSG_NOSIGNAL);
        if (r < 0) {
            if (isRetryable(errno))
                BIO_set_retry_write(bio);
            return -1;
        }
        c.start += static_cast<size_t>(r);
    }
    c.start = c.end = 0;
    return 1;
}

int coalescingWrite(BIO* bio, const char* data, int len)
{
    BIO_clear_retry_flags(bio);
    Coalescer& c = *coalescerOf(bio);
    const size_t n = static_cast<size_t>(len);
    if (c.engaged)
        return senderWrite(bio, c, data, n);
    if (c.end + n > c.bytes.size() && c.start > 0 && c.end - c.start + n <= c.bytes.size()) {
        std::memmove(c.bytes.data(), c.bytes.data() + c.start, c.end - c.start);
        c.end -= c.start;
        c.start = 0;
    }
    if (c.end + n > c.bytes.size()) {
        if (sendHeld(bio, c) < 0)
            return -1;
        if (n > c.bytes.size()) {
            // Larger than the room: straight out, as the plain socket BIO.
            ssize_t r = ::send(c.fd, data, n, MSG_NOSIGNAL);
            if (r < 0 && isRetryable(errno))
                BIO_set_retry_write(bio);
            return static_cast<int>(r);
        }
    }
    std::memcpy(c.bytes.data() + c.end, data, n);
    c.end += n;
    return len;
}

// Staged: what the stage holds goes first, a record at a time; an empty
// stage is filled by one read of the socket, which answers as below. The
// receive thread's ring is read as it is: its reads cost no system call.
int stagedRead(BIO* bio, Coalescer& c, char* data, int len)
{
    if (c.stage->held() == 0) {
        if (c.read_pass && c.found_empty) {
            BIO_set_retry_read(bio);
            return -1;
        }
        size_t room = 0;
        char* at = c.stage->room(&room);
        const ssize_t r = ::recv(c.fd, at, room, 0);
        if (r <= 0) {
            if (r < 0 && isRetryable(errno)) {
                BIO_set_retry_read(bio);
                c.found_empty = c.read_pass && errno != EINTR;
            }
            if (r == 0)
                BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
            return static_cast<int>(r);
        }
        if (static_cast<size_t>(r) < room)
            c.found_empty = c.read_pass;
        c.stage->filled(static_cast<size_t>(r));
    }
    return static_cast<int>(c.stage->handOut(data, static_cast<size_t>(len)));
}

int coalescingRead(BIO* bio, char* data, int len)
{
    BIO_clear_retry_flags(bio);
    Coalescer& c = *coalescerOf(bio);
    // A receive thread that ran once stays attached: once it has stopped
    // and its ring is empty, the socket is the stage's again, or every
    // record after a fast spell would be moved as before. While it runs
    // its ring is read without asking (the ring's lock is the thread's).
    if (c.stage && len > 0 &&
        (c.stage->held() > 0 || !c.reader || (!c.reader->started() && !c.reader->holdsInput())))
        return stagedRead(bio, c, data, len);
    if (c.read_pass && c.found_empty) {
        BIO_set_retry_read(bio);
        return -1;
    }
    // The reader answers as the socket would, its thread's bytes first: an
    // empty ring is "would block" and ends the pass as an empty socket does.
    ssize_t r = c.reader ? c.reader->read(data, static_cast<size_t>(len))
                         : ::recv(c.fd, data, static_cast<size_t>(len), 0);
    if (r < 0 && isRetryable(errno)) {
        BIO_set_retry_read(bio);
        c.found_empty = c.read_pass && errno != EINTR;
    }
    if (r == 0 && len > 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    // A stream socket that gave less than asked had no more at that moment.
    if (r > 0 && r < len)
        c.found_empty = c.read_pass;
    return static_cast<int>(r);
}

long coalescingCtrl(BIO* bio, int cmd, long num, void* ptr)
{
    Coalescer& c = *coalescerOf(bio);
    switch (cmd) {
    case BIO_CTRL_FLUSH:
        BIO_clear_retry_flags(bio);
        return c.engaged ? senderFlush(bio, c) : sendHeld(bio, c);
    case BIO_CTRL_WPENDING:
        // Bytes with the sender thread wait as much as the loop's own.
        return static_cast<long>(c.end - c.start + (c.sender ? c.sender->filling() + c.sender->held() : 0));
    case kCtrlBacklog:
        return static_cast<long>(c.end - c.start + (c.sender ? c.sender->filling() : 0)) + 1;
    case kCtrlEngageSender:
        return engageSender(c, num != 0, static_cast<const std::string*>(ptr));
    case kCtrlSenderWakeFd:
        return c.sender ? c.sender->wakeFd() : -1;
    case kCtrlWaitForSender:
        return c.sender && c.sender->wakeLoopWhenFreed() ? 1 : 0;
    case kCtrlDrainSenderWake:
        if (c.sender)
            c.sender->drainWake();
        return 1;
    case kCtrlEndSender: {
        if (!c.sender)
            return 1;
        const bool all_sent = num > 0 && c.sender->finish(static_cast<unsigned int>(num));
        c.sender.reset();
        c.engaged = false;
        return all_sent ? 1 : 0;
    }
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    case BIO_CTRL_PENDING:
        // Read from the socket, not yet taken by TLS.
        return c.stage ? static_cast<long>(c.stage->held()) : 0;
    case kCtrlStageReads:
        if (!c.stage && num > 0)
            c.stage.reset(new TlsRecordStage(static_cast<size_t>(num)));
        return 1;
    case BIO_C_GET_FD:
        if (ptr)
            *static_cast<int*>(ptr) = c.fd;
        return c.fd;
    case kCtrlBeginReadPass:
        c.read_pass = true;
        c.found_empty = false;
        return 1;
    case kCtrlAttachReader:
        c.reader = static_cast<SocketReader*>(ptr);
        return 1;
    case kCtrlReaderHoldsInput:
        return c.reader && c.reader->holdsInput() ? 1 : 0;
    case kCtrlEndReadPass: {
        const bool found_empty = c.read_pass && c.found_empty;
        c.read_pass = false;
        c.found_empty = false;
        return found_empty ? 1 : 0;
    }
    default:
        return 0;
    }
}

int coalescingDestroy(BIO* bio)
{
    delete coalescerOf(bio);
    BIO_set_data(bio, nullptr);
    return 1;
}

int coalescingType()
{
    static const int type = BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR;
    return type;
}

bool isCoalescing(BIO* bio)
{
    return bio && BIO_method_type(bio) == coalescingType();
}

BIO_METHOD* coalescingMethod()
{
    static BIO_METHOD* m = [] {
        BIO_METHOD* method = BIO_meth_new(coalescingType(), "qelt coalescing socket");
        BIO_meth_set_write(method, coalescingWrite);
        BIO_meth_set_read(method, coalescingRead);
        BIO_meth_set_ctrl(method, coalescingCtrl);
        BIO_meth_set_create(method, socketCreate);
        BIO_meth_set_destroy(method, coalescingDestroy);
        return method;
    }();
    return m;
}

BIO_METHOD* socketMethod(SocketBioEof eof)
{
    static BIO_METHOD* silent = makeMethod("qelt socket", socketCtrl);
    static BIO_METHOD* reporting = makeMethod("qelt socket (eof)", socketCtrlWithEof);
    return eof == SocketBioEof::Report ? reporting : silent;
}

} // namespace

void beginSocketReadPass(BIO* bio)
{
    if (bio)
        BIO_ctrl(bio, kCtrlBeginReadPass, 0, nullptr);
}

bool endSocketReadPass(BIO* bio)
{
    return bio && BIO_ctrl(bio, kCtrlEndReadPass, 0, nullptr) == 1;
}

bool stageSocketBioReads(BIO* bio, size_t capacity)
{
    return isCoalescing(bio) && capacity > 0 &&
           BIO_ctrl(bio, kCtrlStageReads, static_cast<long>(std::min<size_t>(capacity, 0x7FFFFFFF)), nullptr) == 1;
}

bool attachSocketReader(BIO* bio, SocketReader* reader)
{
    return bio && BIO_ctrl(bio, kCtrlAttachReader, 0, reader) == 1;
}

bool socketReaderHoldsInput(BIO* bio)
{
    return bio && BIO_ctrl(bio, kCtrlReaderHoldsInput, 0, nullptr) == 1;
}

bool engageSocketBioSender(BIO* bio, bool on, const std::string& thread_name)
{
    return isCoalescing(bio) && BIO_ctrl(bio, kCtrlEngageSender, on ? 1 : 0, const_cast<std::string*>(&thread_name)) == 1;
}

int socketBioSenderWakeFd(BIO* bio)
{
    if (!isCoalescing(bio))
        return -1;
    return static_cast<int>(BIO_ctrl(bio, kCtrlSenderWakeFd, 0, nullptr));
}

bool waitForSocketBioSender(BIO* bio)
{
    return isCoalescing(bio) && BIO_ctrl(bio, kCtrlWaitForSender, 0, nullptr) == 1;
}

void drainSocketBioSenderWake(BIO* bio)
{
    if (isCoalescing(bio))
        BIO_ctrl(bio, kCtrlDrainSenderWake, 0, nullptr);
}

bool endSocketBioSender(BIO* bio, unsigned int finish_ms)
{
    if (!isCoalescing(bio))
        return true;
    const long ms = static_cast<long>(std::min(finish_ms, 0x7FFFFFFFu));
    return BIO_ctrl(bio, kCtrlEndSender, ms, nullptr) != 0;
}

long socketBioBacklog(BIO* bio)
{
    if (!isCoalescing(bio))
        return bio ? static_cast<long>(BIO_wpending(bio)) : 0;
    return BIO_ctrl(bio, kCtrlBacklog, 0, nullptr) - 1;
}

BIO* newSocketBio(int fd, SocketBioEof eof)
{
    BIO* bio = BIO_new(socketMethod(eof));
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    return bio;
}

BIO* newCoalescingSocketBio(int fd, size_t capacity)
{
    BIO* bio = BIO_new(coalescingMethod());
    if (!bio)
        return nullptr;
    Coalescer* c = new Coalescer;
    c->fd = fd;
    c->bytes.resize(capacity);
    BIO_set_data(bio, c);
    return bio;
}

} // namespace qelt
