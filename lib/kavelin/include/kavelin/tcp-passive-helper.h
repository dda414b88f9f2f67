#pragma once

#include <sys/stat.h>

#include <string>

#include <cstdint>
#include <vector>

#include "kavelin/finished-file-batch.h"
#include "kavelin/tcp-helper.h"

// The receiving role: reads task headers from the other end's sending role.
// A push header announces a file that follows on this connection; it is
// received into a temporary file beside the destination and renamed over it
// when complete. A pull header (server side only) becomes a local sending task.
//
// On the client side the other end is not trusted: a push is accepted only
// for a download task this client created, and written only to that task's
// own destination; a pull header only restarts an upload of ours, from its
// own source file.
class TcpPassiveHelper : public TcpHelper {
public:
    // FAT keeps at most 4 GiB minus one byte in a file.
    static constexpr uint64_t kFatMaxFileSize = 4294967295ull;

    // A file of exactly the FAT maximum fits; only larger ones are refused.
    static bool fitsOnVolume(uint64_t total, bool fat);

    // Serving end: tells the sender which parts of the token's file, of the
    // version it asked about (mtime, total), are held here.
    static void answerHeld(TransferController* controller, uint64_t peer_id, token_t token, uint64_t mtime,
                           uint64_t total);

    explicit TcpPassiveHelper(TcpTransfer* transfer);
    ~TcpPassiveHelper() override;

    bool isIdle() override;
    int handleRead() override;
    // Records what a push cut short by an abort left in the file; always 0.
    int preAbort() override;
    void announceFinished() override;
    void handOverFinished() override;
    int verifyToken() override;
    int processHeader() override;

    int processPushHeader();
    int processPullHeader();
    // A new download's file may come back opened by its path check (the
    // caller owns `opened`; -1 when it was not).
    int makeResumeInfo(ResumeInfo& info, int* opened = nullptr);
    int makeReceivingInfo();
    int makePushInfo();
    // The version to send: of the file opened (-1: of the entry at its path).
    int fillMtimeSize(ResumeInfo& info, int opened, struct stat& st);
    int updatePeeked(bool done);
    int readFile();
    // failRead for the payload being received; its temporary file found
    // removed is the task's ERR_TEMP_LOST.
    int failPayload(const wchar_t* what, int stream_error);
    int processFile();
    int checkQuotaSpace(const ustring& path, uint64_t size);
    // The connection ends in the middle of a file: writes what the stream
    // holds to the file, records that in the store at once, and, on the
    // server side when the connection failed, tells the sender what this end
    // holds so that its next push starts at the first hole.
    void endShort(bool connection_failed);

protected:
    bool skipObject() override;

private:
    bool isClientSide() const;
    // Refuses the current header for one task; the connection stays open.
    int refuse(ProjectVardo::ErrorCode code, const wchar_t* why);
    // Points the read stream at the task's temporary file for a region at offset.
    int prepareReceiveTarget(uint64_t offset);
    // The token's file came whole on this connection in this wake-up, or
    // is with the finisher: not yet in place, its task not yet done.
    bool isBeingFinished(token_t token) const;
    // Undoes prepareReceiveTarget: the next payload is dropped.
    void dropReceiveTarget();
    // How many bytes a fresh receipt's file may be to stay in memory until
    // the finisher makes it: the largest kept in memory, or 0 while the
    // files held so reach the finisher's bound (or there is no finisher).
    uint64_t inMemoryRoom() const;
    // Client side: a pull header may only restart an upload of ours.
    int resumeOwnUpload();
    // The file the stream wrote the completed object's payload into, still
    // open, when it is the task's temporary file; -1 otherwise.
    int takeReceivedFile();
    // The two ends of processFile: a file still missing bytes tells the
    // other end what is held; a whole one goes to the finisher, which puts
    // it in place and finishes or fails its task.
    void reportPartialFile(int received, bool in_memory, PObject report);
    void handOverFinishedFile(int received, bool in_memory, PObject report);

    // Serving end: a push for a task of a session the pusher's replaced
    // (the client logged in again) whose receipt is still under way on a
    // connection of that session ends that receipt, keeping what it got,
    // so the task goes on here; true when its file is whole and being put
    // in place there instead (this push is dropped: that finish answers).
    bool endFormerReceipt(token_t token);
    // Serving end: the push's file is whole and in place here under the
    // pusher's session or one it replaced: the pusher hears "done" rather
    // than a refusal, which would send it again from byte 0.
    bool answerWhole(token_t token);
    // A push of no bytes past the file's start asks what this end holds;
    // true when it was answered "nothing" because the task's receipt holds
    // no file (its file object is dropped).
    bool answerNothingHeld(token_t token);

    // The dropped file of a push set aside is answered with what is held,
    // once the receipt it crossed ended.
    void answerSetAside();
    // Tells the other end, now, which parts of the token's file are held here.
    void reportHeld(token_t token, const std::vector<FileFragment>& held);

    PObject m_read_file;
    // A push header was refused: the file object that follows is dropped.
    bool m_drop_next_file;
    // The push header just read was answered "done" (answerWhole).
    bool m_answered_whole = false;
    // A push set aside while another receipt of its token ran: its version.
    struct SetAside {
        token_t token = 0;
        uint64_t mtime = 0;
        uint64_t total = 0;
    } m_set_aside;
    // Files finished in this wake-up, announced once they are synced, in
    // place, and their folders synced; and the tokens of those files.
    FinishedFileBatch m_finished;
    std::vector<uint64_t> m_finished_tokens;
    // The file of the object just received, whole in memory (the stream
    // kept it so): its temporary file is made by the finisher.
    bool m_received_in_memory = false;
    std::string m_received_bytes;
};
