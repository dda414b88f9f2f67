#pragma once

#include <sys/stat.h>

#include <deque>
#include <vector>

#include "kavelin/tcp-helper.h"

// The sending role: takes the peer's next waiting task, writes its header
// and, for an upload (C_PUSH), the file from its first missing byte; a
// download (C_PULL) is a header only, answered on a receiving connection.
class TcpActiveHelper : public TcpHelper {
public:
    explicit TcpActiveHelper(TcpTransfer* transfer);
    ~TcpActiveHelper() override;

    bool isIdle() override;
    int handleWrite() override;
    // Puts the tasks this connection started and that still run back to
    // waiting; always 0.
    int preAbort() override;
    int processHeader() override;

    // The part of a task's file its next unit announces: from the first
    // hole the receiver left, or none (at the end) when it must be asked.
    struct Region {
        uint64_t offset;
        uint64_t length;
    };
    static Region regionToSend(const ResumeInfo& info);
    void makeWriteObjects(const ResumeInfo& info);
    // A task's header map in its wire form, at the end of out (append) or in
    // place of what it held; false, out as it was, when a path is too long
    // for the wire.
    static bool encodeHeader(std::string& out, bool append, const ResumeInfo& info, uint64_t offset,
                             uint64_t length);
    // The download requests the next unit carries in their wire form (the
    // first one's written by makeWriteObjects, the rest by the gathering),
    // or empty when the first one's map was built instead.
    std::string encodedPulls() const { return m_pulls_encoded ? m_pull_bytes : std::string(); }
    // The header makeWriteObjects wrote straight in its wire form (a small
    // push's), or empty when it built m_write_header instead.
    std::string encodedHeader() const
    {
        return m_header_encoded ? m_header_bytes.substr(0, m_header_size) : std::string();
    }
    // A small upload's header into m_header_bytes; false when a path is too
    // long for the wire (the map is built instead).
    bool encodeSmallPushHeader(const ResumeInfo& info, uint64_t offset, uint64_t length);
    static PObject::binary_type fileRegion(const ResumeInfo& info, uint64_t offset, uint64_t length);
    int writeFile();
    bool isTokenRunning(token_t token, ResumeInfo& info);
    bool isTokenRunning(token_t token);

private:
    // The peer's next waiting task whose file can be sent; uploads whose
    // file is gone fail on the way (no such file) without a byte sent.
    bool takeNextTask(ResumeInfo& next);
    // Whether an upload's file is there as a regular file. It is opened to
    // be looked at, and kept open for its send: the one look at it before
    // its bytes are read (they are checked against it once read).
    bool openSource(const ResumeInfo& info);
    void closeSource();
    // Makes fd (m_source_stat its status) the current source.
    void adoptSource(int fd);
    // Fails an upload whose file is gone, taken but not sent: its token goes
    // back if this attempt took it, else the other end learns of the failure.
    void failGoneSource(const ResumeInfo& upload);
    // Publishes the position reached in the file as the task's progress;
    // all_sent: the last byte is in the link, so the task hands its slot over.
    // sent_in_one_step: every byte of the push left in this step, so all of
    // them may still wait in the socket (the socket is not asked).
    void publishSent(uint64_t position, bool force, bool all_sent, bool sent_in_one_step);
    // Tells the store the downloads' requests in the header are on the link.
    void markHandedOver();
    // After a download's request: the other requests waiting now join it in
    // one batch; an upload taken meanwhile is kept for the next unit.
    void gatherPulls();

    // Uploads up to this many bytes send their header and file object as one
    // batch, so the stream can gather the whole unit into one step.
    static constexpr uint64_t kGatheredPushBytes = 64 * 1024;
    // Download requests sent in one batch at most (a few KiB of headers).
    static constexpr size_t kMaxPullsPerSend = 32;
    // No more requests join once their bytes reach this (long paths): the
    // protocol buffer holds the whole unit.
    static constexpr size_t kPullBytesPerSend = 16 * 1024;
    // Steps one header or batch of requests may take in one call.
    static constexpr int kMaxHeaderSteps = 4;

    PObject m_write_file;
    // The region the current task's header announces.
    uint64_t m_write_offset = 0;
    uint64_t m_write_length = 0;
    // The next writeFile starts with the header in front of the file object.
    bool m_header_with_file = false;
    // A small upload's header in its wire form (m_write_header stays empty),
    // built straight from the task; its room is kept for the next.
    // The file object's bytes up to its region follow the header's
    // m_header_size bytes there.
    std::string m_header_bytes;
    size_t m_header_size = 0;
    bool m_header_encoded = false;
    std::deque<token_t> m_processed_tokens;
    // The last push is out and its task waits for the receiver's word: its
    // progress goes on growing with the acknowledgements until then.
    bool m_acked_watch = false;
    // The progress shown for the current push so far: it starts at what the
    // receiver confirmed and only grows.
    uint64_t m_push_shown = 0;
    // The current upload's file, opened by openSource (-1: none, the stream
    // looks for it by name), with its stat taken once open.
    int m_source_fd = -1;
    struct stat m_source_stat {};
    // The downloads whose requests the header being sent carries.
    std::vector<uint64_t> m_pulls_in_header;
    // The requests of the next unit in their wire form; its room is kept.
    std::string m_pull_bytes;
    bool m_pulls_encoded = false;
    // A task taken while gathering requests that is none: the next unit.
    ResumeInfo m_taken_ahead;
    // What the next task is copied into: its paths take the copy in the room
    // an earlier task's left, without an allocation per file.
    ResumeInfo m_spare_info;
    bool m_has_taken_ahead = false;
};
