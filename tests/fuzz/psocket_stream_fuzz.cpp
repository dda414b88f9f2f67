// Feeds arbitrary bytes to a receiving PSocketStream through a real socket.
// The first byte picks the variant: bit 0 sends the rest through an LZ4
// frame (so the decompressor's portioning is exercised with valid frames),
// bit 1 gives a receive location so payloads are written to files instead of
// dropped, bit 2 takes the next 8 bytes (big-endian) as the length a header
// announced for the first payload; the second byte sets the Recv budget.
// Bit 3 reads every object into the one object, as a connection reads its
// headers (a header of the last one's keys is read into its members), and
// aborts unless each result, and each object read, is what a stream reading
// the same bytes into a fresh object for each gets.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "file-op.h"
#include "fuzz_scratch.h"
#include "log.h"
#include "lz4-processor.h"
#include "psocket_stream.h"

namespace {

std::string compress(const uint8_t* data, size_t size)
{
    LZ4Compressor comp;
    if (comp.Initialize(65536) != 0)
        abort();
    std::string wire;
    size_t pos = 0;
    for (;;) {
        void* out = nullptr;
        size_t len = 0;
        if (comp.Process(&out, &len) != 0)
            abort();
        if (out) {
            wire.append(static_cast<char*>(out), len);
            continue;
        }
        if (pos == size)
            return wire;
        size_t n = size - pos < 65536 ? size - pos : 65536;
        comp.Update(data + pos, n);
        pos += n;
    }
}

const std::string& scratchDir()
{
    return fuzz_scratch::folder("psocket-stream");
}

struct Outcome {
    int code;
    PObject object;
};

// The results other than "would block" of reading wire, in Recv steps of
// step bytes, up to the first failure or the end of the bytes; into one
// object for all (kept) or a fresh object each.
std::vector<Outcome> readAll(const std::string& wire, size_t step, bool lz4, bool announced,
                             uint64_t announced_length, bool kept)
{
    std::vector<Outcome> outcomes;
    int fd[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
        abort();
    for (int s : fd)
        fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    LZ4Decompressor decomp;
    if (decomp.Initialize(65536) != 0)
        abort();
    {
        PSocketStream rx;
        rx.SetSocket(fd[1]);
        if (lz4)
            rx.SetDecompressor(&decomp);
        if (announced)
            rx.ExpectRecvPayload(announced_length);
        size_t written = 0;
        bool closed = false;
        PObject object;
        for (int rounds = 0; rounds < 1000000; ++rounds) {
            if (written < wire.size()) {
                ssize_t n = send(fd[0], wire.data() + written, wire.size() - written, MSG_NOSIGNAL);
                if (n > 0)
                    written += static_cast<size_t>(n);
            } else if (!closed) {
                shutdown(fd[0], SHUT_WR);
                closed = true;
            }
            if (!rx.HasMoreObjectToRead()) {
                int r = rx.Recv(step);
                if (r != PSocketStream::ERR_OK && r != PSocketStream::ERR_WOULD_BLOCK) {
                    outcomes.push_back({r, PObject()});
                    break;
                }
            }
            if (!kept)
                object = PObject();
            int r = rx.GetNextAvailibleReceivedObject(object);
            if (r == PSocketStream::ERR_WOULD_BLOCK)
                continue;
            outcomes.push_back({r, r == PSocketStream::ERR_OK ? object : PObject()});
            if (r != PSocketStream::ERR_OK)
                break;
        }
    }
    close(fd[0]);
    close(fd[1]);
    return outcomes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Quiet: hostile input makes the decoder log every refusal.
    Logger::Destroy();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool lz4 = data[0] & 1;
    const bool to_files = data[0] & 2;
    const bool announced = data[0] & 4;
    const size_t step = 1 + data[1] * 257u;
    size_t head = 2;
    uint64_t announced_length = 0;
    if (announced) {
        if (size < head + 8)
            return 0;
        for (int i = 0; i < 8; ++i)
            announced_length = (announced_length << 8) | data[head + i];
        head += 8;
    }
    const std::string wire = lz4 ? compress(data + head, size - head)
                                 : std::string(reinterpret_cast<const char*>(data + head), size - head);
    if (data[0] & 8) {
        const std::vector<Outcome> kept = readAll(wire, step, lz4, announced, announced_length, true);
        const std::vector<Outcome> fresh = readAll(wire, step, lz4, announced, announced_length, false);
        if (kept.size() != fresh.size())
            abort();
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].code != fresh[i].code || kept[i].object != fresh[i].object)
                abort();
        return 0;
    }

    int fd[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0)
        abort();
    for (int s : fd)
        fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);

    LZ4Decompressor decomp;
    if (decomp.Initialize(65536) != 0)
        abort();
    {
        PSocketStream rx;
        rx.SetSocket(fd[1]);
        if (lz4)
            rx.SetDecompressor(&decomp);
        if (announced)
            rx.ExpectRecvPayload(announced_length);
        size_t written = 0;
        bool closed = false;
        for (int rounds = 0; rounds < 1000000; ++rounds) {
            if (written < wire.size()) {
                ssize_t n = send(fd[0], wire.data() + written, wire.size() - written, MSG_NOSIGNAL);
                if (n > 0)
                    written += static_cast<size_t>(n);
            } else if (!closed) {
                shutdown(fd[0], SHUT_WR); // the end of input shows as the peer closing
                closed = true;
            }
            if (to_files)
                rx.SetRecvLocation(ustring(scratchDir() + "/sub/in"));
            if (!rx.HasMoreObjectToRead()) {
                int r = rx.Recv(step);
                if (r != PSocketStream::ERR_OK && r != PSocketStream::ERR_WOULD_BLOCK)
                    break;
            }
            PObject object;
            int r = rx.GetNextAvailibleReceivedObject(object);
            if (r != PSocketStream::ERR_OK && r != PSocketStream::ERR_WOULD_BLOCK)
                break;
        }
    }
    close(fd[0]);
    close(fd[1]);
    if (to_files)
        FSRemove(ustring(scratchDir() + "/sub"));
    return 0;
}
