#pragma once

#include <cstdint>
#include <string>

struct ResumeInfo;

// What the windows and the signal hub see of one transfer task: a copy
// taken when it was read, in their own words, with no door back into the
// engine (its token and temporary file stay there). Made by the engine
// access (TaskFront) from the engine's record.
class TaskView {
public:
    enum State {
        TV_WAITING = 0,  // waiting for a slot (or for its peer to come back)
        TV_RUNNING = 1,
        TV_PAUSED = 2,
        TV_FAILED = 3,  // failed; the user may start it again
        TV_DONE = 4,
    };
    // The last action the user asked for that the engine has not yet acted on.
    enum Asked {
        TV_ASKED_NONE = 0,
        TV_ASKED_START = 1,
        TV_ASKED_PAUSE = 2,
        TV_ASKED_CLEAR = 3,
    };

    // What a waiting task waits for.
    enum Wait {
        TV_WAIT_TURN = 0,         // a free slot: the link to its server works
        TV_WAIT_CONNECTING = 1,   // data connections are being made (a handshake unanswered)
        TV_WAIT_UNREACHABLE = 2,  // data connections failed; the engine tries again after a while
        TV_WAIT_NEW_SESSION = 3,  // the server lost the session; a new one is being made
        TV_WAIT_LOGIN = 4,        // the site was lost; the application logs in again by itself
        TV_WAIT_LINK_BREAKS = 5,  // the link breaks each data connection right after it opens
    };

    // The view's content, as the engine access or a test fills it.
    struct Fields {
        uint64_t resume_id = 0;
        uint64_t peer_id = 0;
        bool download = false;
        std::string path_from;  // UTF-8
        std::string path_to;    // UTF-8
        uint64_t total = 0;     // bytes
        uint64_t progress = 0;  // bytes
        uint64_t update_time = 0;       // milliseconds since 1970, of the latest progress record
        uint64_t last_progress = 0;     // progress at the record before
        uint64_t last_update_time = 0;  // milliseconds since 1970, of the record before
        uint64_t speed = 0;             // bytes per second, as the store measured it over a few seconds
        int32_t error = 0;              // the engine's code of the failure; 0 none
        State state = TV_WAITING;
        Asked asked = TV_ASKED_NONE;
        bool given_up = false;     // failed after its retries ran out; waits for the user's start
        bool started_again = false;  // a server's restart sent it back to byte 0
        uint64_t start_time = 0;   // milliseconds since 1970
        uint64_t finish_time = 0;  // milliseconds since 1970
        uint64_t elapsed_time = 0;  // milliseconds spent running
        Wait wait = TV_WAIT_TURN;   // read only while it waits
    };

    TaskView() = default;
    explicit TaskView(const Fields& fields) : m_fields(fields) {}
    // The view of the engine's record; wait: what its peer's link makes a
    // waiting task wait for.
    // A task cut off that waits as such when its peer's link says why
    // (other than TV_WAIT_TURN): the engine runs it again by itself.
    static TaskView of(const ResumeInfo& task, Wait wait = TV_WAIT_TURN);
    // Failed only because its peer's data connections did (not given up).
    static bool isCutOff(const ResumeInfo& task);

    uint64_t resumeId() const { return m_fields.resume_id; }
    uint64_t peerId() const { return m_fields.peer_id; }
    bool isDownload() const { return m_fields.download; }
    const std::string& pathFrom() const { return m_fields.path_from; }
    const std::string& pathTo() const { return m_fields.path_to; }
    uint64_t total() const { return m_fields.total; }
    uint64_t progress() const { return m_fields.progress; }
    uint64_t updateTime() const { return m_fields.update_time; }
    uint64_t lastProgress() const { return m_fields.last_progress; }
    uint64_t lastUpdateTime() const { return m_fields.last_update_time; }
    uint64_t speed() const { return m_fields.speed; }
    int32_t error() const { return m_fields.error; }
    State state() const { return m_fields.state; }
    Asked asked() const { return m_fields.asked; }
    bool isGivenUp() const { return m_fields.given_up && m_fields.state == TV_FAILED; }
    bool startedAgain() const { return m_fields.started_again; }
    uint64_t startTime() const { return m_fields.start_time; }
    uint64_t finishTime() const { return m_fields.finish_time; }
    uint64_t elapsedTime() const { return m_fields.elapsed_time; }
    // What it waits for; TV_WAIT_TURN unless it waits with no action of the user pending.
    Wait waitsFor() const
    {
        return m_fields.asked == TV_ASKED_NONE && m_fields.state == TV_WAITING ? m_fields.wait : TV_WAIT_TURN;
    }
    // Running, with no action of the user pending.
    bool isRunning() const { return m_fields.asked == TV_ASKED_NONE && m_fields.state == TV_RUNNING; }

private:
    Fields m_fields;
};

// The string table's id of the reason for the engine's failure code, or -1
// for a code without a reason of its own.
int taskErrorTextId(int32_t error);
// The string table's id of what a waiting task waits for, or -1 for its
// plain turn.
int taskWaitTextId(TaskView::Wait wait);
