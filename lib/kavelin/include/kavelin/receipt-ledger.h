#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VardoCoreManager;

// The record, on disk, of the temporary files a receiving side makes under
// its folders. A run can end without removing one of them (it is stopped
// or dies in the middle of a receipt); the next run, and this one at its
// clean stop, remove exactly the files the record names that are still the
// ones made: a regular file of this user at a temporary name, with the
// device, inode, generation and birth time it had when it was made (a file
// made later may get a freed inode's number, not its generation where the
// file system keeps one), reached without a link. A
// user's file of that shape, a link, another user's file and a file a task
// still receives into are never removed.
class ReceiptLedger {
public:
    struct Swept {
        size_t removed = 0;
        size_t held = 0;  // kept for a task that receives into them
    };

    // Opens the record in folder (made 0700 when missing; a folder of this
    // user's that others cannot write, not a link) for the temporaries made
    // under roots (absolute folders, as the receiving side names them).
    // What a former run recorded is read, to be swept. nullptr and error
    // when the folder or the record is not safely this user's, or when
    // another run holds the record.
    static std::unique_ptr<ReceiptLedger> open(const std::string& folder, const std::vector<std::string>& roots,
                                               std::string& error);
    ~ReceiptLedger();
    ReceiptLedger(const ReceiptLedger&) = delete;
    ReceiptLedger& operator=(const ReceiptLedger&) = delete;

    // Removes the recorded files under the roots that are still
    // temporaries made here and that no task of manager (may be null)
    // holds; the record then names only the held ones, and those a run over
    // other folders made. Called while this ledger does not record.
    Swept sweep(VardoCoreManager* manager);
    // Every temporary file made under the roots from now on is recorded,
    // until stopRecording (or the ledger goes).
    void startRecording();
    void stopRecording();

    // Files named by the record now.
    size_t entries() const;

    // The record is rewritten with the files that still exist when it names
    // this many, or twice as many as it kept at its last rewrite: it stays
    // in proportion to the temporaries that exist, however long the run.
    static constexpr size_t kRewriteAt = 4096;
    static constexpr const char* kFileName = "receipt-temporaries";

private:
    // Who a file is: its device, inode, the inode's generation and its
    // birth time (the last two 0 where the file system keeps none).
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t generation = 0;
        int64_t born_s = 0;
        uint32_t born_ns = 0;
        bool operator==(const Identity& other) const
        {
            return device == other.device && inode == other.inode && generation == other.generation &&
                   born_s == other.born_s && born_ns == other.born_ns;
        }
    };
    struct Entry {
        Identity identity;
        std::string path;
    };

    ReceiptLedger(int fd, std::vector<std::string> roots);
    static void witness(const char* path, int fd);
    bool isUnderRoots(const std::string& path) const;
    // Whether the recorded file was removed; held: a task receives into it.
    bool removeIfStillOurs(const Entry& entry, VardoCoreManager* manager, bool& held) const;
    // Under the recording lock.
    void append(const char* path, int fd);
    void rewrite(const std::vector<Entry>& entries);
    void dropVanished();
    void noteWriteFailure(int error);

    int m_fd;
    const std::vector<std::string> m_roots;
    std::vector<Entry> m_entries;  // under the recording lock
    uint64_t m_size = 0;           // the record's bytes
    size_t m_rewrite_at = kRewriteAt;
    bool m_write_failed = false;
};
