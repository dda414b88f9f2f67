#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kavelin/error-code.h"
#include "kavelin/resume-info.h"
#include "kavelin/transfer.h"
#include "protocol/pobject.h"

class TcpRoleView;
class TcpTransfer;

// The role of a data connection: decides what the bytes of each read and
// write step mean. Steps return a negative value on failure (m_error_code
// says why), 0 when a unit of work is done or there was nothing to do, and
// otherwise the bytes the stream moved (at least 1).
class TcpHelper {
public:
    enum InitState : int32_t {
        INIT_START = 0,
        INIT_WAITING_HANDSHAKE = 1,
        INIT_HANDSHAKING = 2,
        INIT_ACTIVATE = 3,
        INIT_DONE = 4,
    };

    // Maps a path named by the other end to a local path; false refuses it.
    // Only the server side consults it; the client never trusts wire paths.
    // A mapper asked for `opened` (reading only) may open the file it found
    // for reading, never through a link, and hand the descriptor over there;
    // it leaves -1 when it did not.
    typedef std::function<bool(const std::string& wire_path, bool writing, ustring& local_path, int* opened)>
        PathMapper;

    explicit TcpHelper(TcpTransfer* transfer);
    virtual ~TcpHelper();
    TcpHelper(const TcpHelper&) = delete;
    TcpHelper& operator=(const TcpHelper&) = delete;

    virtual bool isIdle();
    virtual int handleRead();
    virtual int handleWrite();
    // 0: the connection may be aborted now.
    virtual int preAbort();
    // Whatever the reads so far finished is made durable and announced
    // before this returns: before a failure is handled, before a task is
    // aborted and before the role changes.
    virtual void announceFinished() {}
    // When a read wake-up ends: whatever it finished goes to be made
    // durable while the connection reads on; it is announced once it is.
    virtual void handOverFinished() {}
    virtual int verifyToken();
    virtual int processHeader() = 0;

    void setSocket(cross::socket_t socket);
    void setSpeed(uint64_t kib_per_second);
    TransferUse getTransferUse() const { return m_type; }
    ProjectVardo::ErrorCode getError() const { return m_error_code; }
    // The last header was refused for naming a task of this end that ended
    // lately (the other end asking again after a word was lost): a normal
    // event on a link with faults, logged as such.
    bool refusedAnEndedTask() const { return m_refused_an_ended_task; }
    ResumeInfo& getCachedResumeInfo() { return m_cached_info; }
    // The file contents this role has sent so far: what a rate limit
    // counts. Headers and requests are not counted, so that a limit moves
    // as many file bytes with small files as with large ones.
    uint64_t fileBytesMoved() const { return m_file_bytes_moved; }
    // The wire bytes of the headers (and dropped objects) read so far, each
    // counted once the whole object is in: a read pass's bytes less these are
    // the file bytes a rate limit counts. 0 on a compressed stream, whose
    // decoder does not count in wire bytes.
    uint64_t headerBytesRead() const { return m_header_bytes_read; }
    // The other end's download requests this role has taken as files to
    // send (the server's, one per pull header).
    uint64_t requestsTaken() const { return m_requests_taken; }

    int readHeader();
    int writeHeader();
    // The connection's TLS session on its end's shared context; -1 when the
    // context cannot be had (logged with the file and OpenSSL's reason).
    int createSsl();
    // 0 done, 1 in progress, -1 failed.
    int doSslHandshake();
    // The last handshake step stopped for the peer's bytes: the connection
    // waits on its read event and leaves the write event unarmed.
    bool handshakeWaitsForRead() const { return m_handshake_waits_for_read; }
    int destroySsl();
    int initializeCompressors();
    void updateResumeInfoProgress(SocketStreamContext& context, uint64_t progress, uint64_t begin,
                                  uint64_t end, bool force);
    // Writes the cached task's progress, temporary path and fragments to the
    // store: when forced, or at most once per second of the context.
    void publishProgress(SocketStreamContext& context, bool force);

    // The server side's TLS key and chain; the defaults are the installed paths.
    // They are read once for all data connections, and again when the paths
    // change or a file at them is replaced or rewritten.
    static void setServerCertificatePaths(const std::string& key_path, const std::string& chain_path);
    // Installed by a process that runs the server side (process-wide).
    static void setServerPathMapper(PathMapper mapper);
    // Maps a wire path on the server side; identity when no mapper is set.
    // `opened` as the mapper's; -1 when nothing was opened.
    static bool mapServerPath(const std::string& wire_path, bool writing, ustring& local_path,
                              int* opened = nullptr);

protected:
    // Lets a role consume a complete object that is no header (the contents
    // of a refused file) before the token check; true drops it.
    virtual bool skipObject() { return false; }
    // Whether the next object read is the first the other end sends after
    // the handshake, in the layers it agreed to: an undecodable one then
    // means the two ends disagree on a layer (see failStream). The
    // connecting end's working roles, until they read an object.
    virtual bool readsFirstObjectAfterHandshake() const;
    // A failed read or decode of the stream. When it is the first object
    // after the handshake and the bytes came but made no sense in the
    // agreed layers, the layer was changed on the way: ERR_HANDSHAKE_CHANGED.
    int failRead(const wchar_t* what, const PSocketStream& stream, int stream_error);
    // A failed send, or a read that says nothing of the layers: the
    // stream's own code (or the payload file's errno); -1.
    int failStream(const wchar_t* what, const PSocketStream& stream, int stream_error);
    // The other end's first bytes after the handshake are not in the layers
    // agreed: logs which layer and sets ERR_HANDSHAKE_CHANGED; -1.
    int layerChangedOnTheWay(const char* layer, const char* seen);
    // For the handshake roles, which share the stream set-up: one TLS
    // handshake step (-1 failed, 1 more to do, 0 done), and the layers put
    // on both streams once it is done: TLS first, then LZ4 when compressed.
    int sslHandshakeStep();
    int attachStreamLayers();
    // The wall clock's second (the connection's clock) in which progress is
    // published, as a context's last_update_time keeps it.
    time_t progressSecond() const;
    // A file's region begins; then its bytes moved so far, counted from its
    // start (fileBytesMoved grows by what is new).
    void beginFileRegion() { m_region_counted = 0; }
    void countFileRegion(uint64_t moved);
    // A whole object was read: a header (or a dropped object), or a file's.
    void objectRead(bool header);

    // The connection as far as a role may reach it.
    TcpRoleView* m_transfer;
    TransferUse m_type;
    PObject m_read_header;
    PObject m_write_header;
    // Whether the header being sent is followed by its file (a push).
    bool m_header_then_file = false;
    SocketStreamContext& m_read_context;
    SocketStreamContext& m_write_context;
    ResumeInfo m_cached_info;
    ProjectVardo::ErrorCode m_error_code;
    bool m_handshake_waits_for_read = false;
    bool m_refused_an_ended_task = false;
    // The TLS handshake failed on bytes of no TLS, or on an orderly end.
    bool m_handshake_met_no_tls = false;
    // fileBytesMoved, and how much of the current file's region it holds.
    uint64_t m_file_bytes_moved = 0;
    uint64_t m_region_counted = 0;
    // headerBytesRead.
    uint64_t m_header_bytes_read = 0;
    // requestsTaken.
    uint64_t m_requests_taken = 0;
    // Where the last whole object read ended, in the stream's bytes.
    uint64_t m_object_read_end = 0;
};
