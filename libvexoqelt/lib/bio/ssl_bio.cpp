#include "bio/ssl_bio.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>
#include <sys/socket.h>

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
};

// Private controls of the coalescing BIO; others answer 0 to them.
const int kCtrlBeginReadPass = 0x5100;
const int kCtrlEndReadPass = 0x5101;

Coalescer* coalescerOf(BIO* bio)
{
    return static_cast<Coalescer*>(BIO_get_data(bio));
}

// Sends what is held until it is gone or the socket would block. 1 when
// nothing is left, else -1 (a retry when the socket would block).
int sendHeld(BIO* bio, Coalescer& c)
{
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

int coalescingRead(BIO* bio, char* data, int len)
{
    BIO_clear_retry_flags(bio);
    Coalescer& c = *coalescerOf(bio);
    if (c.read_pass && c.found_empty) {
        BIO_set_retry_read(bio);
        return -1;
    }
    ssize_t r = ::recv(c.fd, data, static_cast<size_t>(len), 0);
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

long coalescingCtrl(BIO* bio, int cmd, long, void* ptr)
{
    Coalescer& c = *coalescerOf(bio);
    switch (cmd) {
    case BIO_CTRL_FLUSH:
        BIO_clear_retry_flags(bio);
        return sendHeld(bio, c);
    case BIO_CTRL_WPENDING:
        return static_cast<long>(c.end - c.start);
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    case BIO_C_GET_FD:
        if (ptr)
            *static_cast<int*>(ptr) = c.fd;
        return c.fd;
    case kCtrlBeginReadPass:
        c.read_pass = true;
        c.found_empty = false;
        return 1;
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

BIO_METHOD* coalescingMethod()
{
    static BIO_METHOD* m = [] {
        BIO_METHOD* method =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "qelt coalescing socket");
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
