// The least a file-to-file copy over one loopback TCP connection costs on
// this machine, with none of the engine: what any design of the data path
// is held against. One sending and one receiving thread; each way moves
// --size MiB in 64 KiB blocks (the engine's file window):
//   socket    send and recv from one buffer each, no files (one iperf3
//             stream does this)
//   file      the sender preads each block and sends it; the receiver
//             recvs a whole block and pwrites it (the engine's two copies
//             more, with no thread between the file and the socket)
//   splice    as file, but the receiver moves the bytes socket -> pipe ->
//             file with splice(2): no copy through the process
//   sendfile  as file, but the sender hands the file's pages to the socket
//             with sendfile(2) (a bound only: the engine must not, as the
//             socket would still read pages a later write could change)
//   threads   as file, with the engine's four threads: a reader thread
//             preads blocks ahead of the sending one, a writer thread
//             pwrites what the receiving one took (16 blocks in flight on
//             each side); each end's CPU is that of its two threads
// --block KiB sets the block size, --sockbuf KiB both ends' socket
// buffers (default: the system's), --mode one mode alone. Each mode first
// runs once untimed (a warm-up: the source's pages, the destination's
// first allocation, the threads' first start), and the modes' order turns
// round every other repetition, so that neither a cold start nor a change
// in the machine's load falls on one mode more than another. Prints, per
// mode and repetition, MiB/s and each end's CPU per MiB (ms). Run it
// pinned and under the bench lock, e.g. with two of four cores taken:
//   /work/bin/qbench taskset -c 0-3 build/bench/file_pipe_floor_bench --size 1024 --reps 3
// Files go to /dev/shm (tmpfs, as transfer_bench's) or --tmp DIR.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// The block size (--block KiB); the engine's file window is 64 KiB.
size_t kBlock = 65536;
// Both ends' SO_SNDBUF and SO_RCVBUF (--sockbuf KiB); 0: the system's.
int g_socket_buffer = 0;

void setSocketBuffers(int fd)
{
    if (g_socket_buffer <= 0)
        return;
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &g_socket_buffer, sizeof(g_socket_buffer)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &g_socket_buffer, sizeof(g_socket_buffer)) != 0)
        die("socket buffers");
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A connected loopback pair: [0] sends, [1] receives.
void tcpPair(int fds[2])
{
    // Set before listen and connect: the window scale is agreed in the
    // handshake. Accepted sockets take the listener's.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener >= 0)
        setSocketBuffers(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        die("listen");
    fds[0] = socket(AF_INET, SOCK_STREAM, 0);
    if (fds[0] >= 0)
        setSocketBuffers(fds[0]);
    if (fds[0] < 0 || connect(fds[0], reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        die("connect");
    fds[1] = accept(listener, nullptr, nullptr);
    if (fds[1] < 0)
        die("accept");
    close(listener);
}

void writeRandomFile(const std::string& path, uint64_t bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        die("create");
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(kBlock / sizeof(uint64_t));
    for (uint64_t done = 0; done < bytes; done += kBlock) {
        for (uint64_t& word : block)
            word = random();
        if (write(fd, block.data(), kBlock) != static_cast<ssize_t>(kBlock))
            die("write");
    }
    close(fd);
}

struct Result {
    double seconds = 0;
    double sender_ms = 0;
    double receiver_ms = 0;
};

void sendAll(int sock, const char* bytes, size_t len)
{
    while (len > 0) {
        const ssize_t r = send(sock, bytes, len, MSG_NOSIGNAL);
        if (r <= 0)
            die("send");
        bytes += r;
        len -= static_cast<size_t>(r);
    }
}

// Blocks handed from one thread to the other: `depth` buffers go round,
// full ones in order one way and spent ones back.
class Handover {
public:
    explicit Handover(size_t depth)
    {
        for (size_t i = 0; i < depth; ++i) {
            m_storage.emplace_back(kBlock);
            m_free.push_back(m_storage.back().data());
        }
    }
    char* takeFree() { return take(m_free); }
    void putFull(char* block) { put(m_full, block); }
    char* takeFull() { return take(m_full); }
    void putFree(char* block) { put(m_free, block); }

private:
    char* take(std::deque<char*>& from)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return !from.empty(); })) {
            errno = ETIMEDOUT;
            die("hand-over");
        }
        char* block = from.front();
        from.pop_front();
        return block;
    }
    void put(std::deque<char*>& to, char* block)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        to.push_back(block);
        m_changed.notify_all();
    }

    std::vector<std::vector<char>> m_storage;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<char*> m_free;
    std::deque<char*> m_full;
};

const size_t kHandoverDepth = 16;

void threadedSender(int sock, int src, uint64_t bytes, double& cpu)
{
    Handover blocks(kHandoverDepth);
    double reader_ms = 0;
    std::thread reader([&] {
        const double start = threadCpuMs();
        for (uint64_t at = 0; at < bytes; at += kBlock) {
            char* block = blocks.takeFree();
            if (pread(src, block, kBlock, static_cast<off_t>(at)) != static_cast<ssize_t>(kBlock))
                die("pread");
            blocks.putFull(block);
        }
        reader_ms = threadCpuMs() - start;
    });
    const double start = threadCpuMs();
    for (uint64_t at = 0; at < bytes; at += kBlock) {
        char* block = blocks.takeFull();
        sendAll(sock, block, kBlock);
        blocks.putFree(block);
    }
    const double own_ms = threadCpuMs() - start;
    reader.join();
    cpu = own_ms + reader_ms;
}

void threadedReceiver(int sock, int dst, uint64_t bytes, double& cpu)
{
    Handover blocks(kHandoverDepth);
    double writer_ms = 0;
    std::thread writer([&] {
        const double start = threadCpuMs();
        for (uint64_t at = 0; at < bytes; at += kBlock) {
            char* block = blocks.takeFull();
            if (pwrite(dst, block, kBlock, static_cast<off_t>(at)) != static_cast<ssize_t>(kBlock))
                die("pwrite");
            blocks.putFree(block);
        }
        writer_ms = threadCpuMs() - start;
    });
    const double start = threadCpuMs();
    for (uint64_t at = 0; at < bytes; at += kBlock) {
        char* block = blocks.takeFree();
        for (size_t got = 0; got < kBlock;) {
            const ssize_t r = recv(sock, block + got, kBlock - got, 0);
            if (r <= 0)
                die("recv");
            got += static_cast<size_t>(r);
        }
        blocks.putFull(block);
    }
    const double own_ms = threadCpuMs() - start;
    writer.join();
    cpu = own_ms + writer_ms;
}

void sender(const std::string& mode, int sock, int src, uint64_t bytes, double& cpu)
{
    if (mode == "threads")
        return threadedSender(sock, src, bytes, cpu);
    const double start = threadCpuMs();
    std::vector<char> block(kBlock);
    for (uint64_t at = 0; at < bytes; at += kBlock) {
        if (mode == "socket") {
            sendAll(sock, block.data(), kBlock);
        } else if (mode == "sendfile") {
            off_t offset = static_cast<off_t>(at);
            for (size_t left = kBlock; left > 0;) {
                const ssize_t r = sendfile(sock, src, &offset, left);
                if (r <= 0)
                    die("sendfile");
                left -= static_cast<size_t>(r);
            }
        } else {
            if (pread(src, block.data(), kBlock, static_cast<off_t>(at)) != static_cast<ssize_t>(kBlock))
                die("pread");
            sendAll(sock, block.data(), kBlock);
        }
    }
    cpu = threadCpuMs() - start;
}

void receiver(const std::string& mode, int sock, int dst, uint64_t bytes, double& cpu)
{
    if (mode == "threads")
        return threadedReceiver(sock, dst, bytes, cpu);
    const double start = threadCpuMs();
    std::vector<char> block(kBlock);
    int pipe_fds[2] = {-1, -1};
    if (mode == "splice") {
        if (pipe(pipe_fds) != 0)
            die("pipe");
        fcntl(pipe_fds[1], F_SETPIPE_SZ, static_cast<int>(kBlock));
    }
    for (uint64_t at = 0; at < bytes; at += kBlock) {
        size_t got = 0;
        if (mode == "splice") {
            loff_t offset = static_cast<loff_t>(at);
            while (got < kBlock) {
                const ssize_t in = splice(sock, nullptr, pipe_fds[1], nullptr, kBlock - got, SPLICE_F_MOVE);
                if (in <= 0)
                    die("splice in");
                for (ssize_t left = in; left > 0;) {
                    const ssize_t out = splice(pipe_fds[0], nullptr, dst, &offset, static_cast<size_t>(left),
                                               SPLICE_F_MOVE);
                    if (out <= 0)
                        die("splice out");
                    left -= out;
                }
                got += static_cast<size_t>(in);
            }
            continue;
        }
        while (got < kBlock) {
            const ssize_t r = recv(sock, block.data() + got, kBlock - got, 0);
            if (r <= 0)
                die("recv");
            got += static_cast<size_t>(r);
        }
        if (mode != "socket" && pwrite(dst, block.data(), kBlock, static_cast<off_t>(at)) != static_cast<ssize_t>(kBlock))
            die("pwrite");
    }
    if (pipe_fds[0] >= 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }
    cpu = threadCpuMs() - start;
}

Result run(const std::string& mode, const std::string& src_path, const std::string& dst_path, uint64_t bytes)
{
    int fds[2];
    tcpPair(fds);
    const int src = open(src_path.c_str(), O_RDONLY);
    const int dst = open(dst_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (src < 0 || dst < 0)
        die("open");
    Result result;
    const auto start = std::chrono::steady_clock::now();
    std::thread in([&] { receiver(mode, fds[1], dst, bytes, result.receiver_ms); });
    sender(mode, fds[0], src, bytes, result.sender_ms);
    in.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(src);
    close(dst);
    close(fds[0]);
    close(fds[1]);
    unlink(dst_path.c_str());
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t mib = 1024;
    int reps = 3;
    std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::vector<std::string> modes = {"socket", "file", "splice", "sendfile", "threads"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc)
            mib = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--reps" && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (arg == "--sockbuf" && i + 1 < argc)
            g_socket_buffer = std::atoi(argv[++i]) * 1024;
        else if (arg == "--block" && i + 1 < argc)
            kBlock = static_cast<size_t>(std::strtoull(argv[++i], nullptr, 10)) * 1024;
        else if (arg == "--mode" && i + 1 < argc)
            modes = {argv[++i]};
        else if (arg == "--tmp" && i + 1 < argc)
            folder = argv[++i];
        else {
            std::fprintf(stderr, "Usage: file_pipe_floor_bench [--size MiB] [--reps N] [--block KiB] [--sockbuf KiB] "
                                 "[--mode socket|file|splice|sendfile|threads] [--tmp DIR]\n");
            return 2;
        }
    }
    if (mib == 0 || reps < 1 || kBlock == 0 || (mib * 1024 * 1024) % kBlock != 0) {
        std::fprintf(stderr, "--size, --reps and --block take positive numbers, the size a whole number of blocks\n");
        return 2;
    }
    const uint64_t bytes = mib * 1024 * 1024;
    const std::string tag = std::to_string(getpid());
    const std::string src = folder + "/qm-floor-src-" + tag;
    const std::string dst = folder + "/qm-floor-dst-" + tag;
    writeRandomFile(src, bytes);
    // The warm-up, untimed: a smaller copy of each mode.
    const uint64_t warm_up = std::min<uint64_t>(bytes, std::max<uint64_t>(kBlock, 64ull * 1024 * 1024 / kBlock * kBlock));
    for (const std::string& mode : modes)
        run(mode, src, dst, warm_up);
    std::printf("mode\trep\tMiB/s\tsender CPU ms/MiB\treceiver CPU ms/MiB\n");
    // The modes alternate within each repetition, and their order turns
    // round every other one, so a change in the machine's load falls on
    // all of them alike.
    for (int rep = 1; rep <= reps; ++rep) {
        std::vector<std::string> order = modes;
        if (rep % 2 == 0)
            std::reverse(order.begin(), order.end());
        for (const std::string& mode : order) {
            const Result r = run(mode, src, dst, bytes);
            std::printf("%s\t%d\t%.0f\t%.3f\t%.3f\n", mode.c_str(), rep, static_cast<double>(mib) / r.seconds,
                        r.sender_ms / static_cast<double>(mib), r.receiver_ms / static_cast<double>(mib));
            std::fflush(stdout);
        }
    }
    unlink(src.c_str());
    return 0;
}
