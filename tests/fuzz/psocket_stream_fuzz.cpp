// Feeds arbitrary bytes to a receiving PSocketStream through a real socket.
// The first byte picks the variant: bit 0 sends the rest through an LZ4
// frame (so the decompressor's portioning is exercised with valid frames),
// bit 1 gives a receive location so payloads are written to files instead of
// dropped, bit 2 takes the next 8 bytes (big-endian) as the length a header
// announced for the first payload; the second byte sets the Recv budget.
// Bit 3 reads every object into the one object, as a connection reads its
// headers (a header of the last one's keys is read into its members), and
// aborts unless each result, and each object read, is what a stream reading
// the same bytes into a fresh object for each gets (payloads dropped).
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
#include "lz4-compressor.h"
#include "lz4-decompressor.h"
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

// How one input is read: the variant bits of its first byte and its budget.
struct Reading {
    bool lz4 = false;
    bool to_files = false;
    bool announced = false;
    uint64_t announced_length = 0;
    size_t step = 1;
};

// The results other than "would block" of reading wire, up to the first
// failure or the end of the bytes; into one object for all (kept) or a
// fresh object each.
std::vector<Outcome> readAll(const std::string& wire, const Reading& how, bool kept)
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
        if (how.lz4)
            rx.SetDecompressor(&decomp);
        if (how.announced)
            rx.ExpectRecvPayload(how.announced_length);
        size_t written = 0;
        bool closed = false;
        PObject object;
        for (int rounds = 0; rounds < 1000000; ++rounds) {
            if (written < wire.size()) {
                ssize_t n = send(fd[0], wire.data() + written, wire.size() - written, MSG_NOSIGNAL);
                if (n > 0)
                    written += static_cast<size_t>(n);
            } else if (!closed) {
                shutdown(fd[0], SHUT_WR); // the end of input shows as the peer closing
                closed = true;
            }
            if (how.to_files)
                rx.SetRecvLocation(ustring(scratchDir() + "/sub/in"));
            if (!rx.HasMoreObjectToRead()) {
                int r = rx.Recv(how.step);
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
    if (how.to_files)
        FSRemove(ustring(scratchDir() + "/sub"));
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
    Reading how;
    how.lz4 = data[0] & 1;
    // Files are written under random temporary names, which the objects
    // carry: the comparison of bit 3 drops payloads instead.
    how.to_files = (data[0] & 2) && !(data[0] & 8);
    how.announced = data[0] & 4;
    how.step = 1 + data[1] * 257u;
    size_t head = 2;
    if (how.announced) {
        if (size < head + 8)
            return 0;
        for (int i = 0; i < 8; ++i)
            how.announced_length = (how.announced_length << 8) | data[head + i];
        head += 8;
    }
    const std::string wire = how.lz4 ? compress(data + head, size - head)
                                     : std::string(reinterpret_cast<const char*>(data + head), size - head);
    if (!(data[0] & 8)) {
        readAll(wire, how, false);
        return 0;
    }
    const std::vector<Outcome> kept = readAll(wire, how, true);
    const std::vector<Outcome> fresh = readAll(wire, how, false);
    if (kept.size() != fresh.size())
        abort();
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].code != fresh[i].code || kept[i].object != fresh[i].object)
            abort();
    return 0;
}
