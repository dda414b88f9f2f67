#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavelin/resume-info.h"

class PObject;

// The key to a stored task's fields that only the steps of TaskLifecycle
// write: only TaskLifecycle can make one. A task's state and give-up mark,
// and the token and version a whole-transfer step registers, are set on an
// update with it, and every write of an update or a whole record into the
// store asks for it, so a role that sets a state, or writes to the store
// past the lifecycle's steps, does not compile. (The user's action has a
// door of its own: VardoCoreManager::setUserAction.)
class TaskStepKey {
    friend class TaskLifecycle;
    TaskStepKey() {}

public:
    TaskStepKey(const TaskStepKey&) = delete;
    TaskStepKey& operator=(const TaskStepKey&) = delete;
};

// A partial update of one stored task, typed: the task's resume id and the
// fields to change, each applied only when set. A role fills in what it
// knows (what the receiver holds, the other end's word on the task) and hands
// it to a step of TaskLifecycle, which adds the state and writes it.
class TaskUpdate {
public:
    TaskUpdate() = default;
    explicit TaskUpdate(uint64_t resume_id) : m_resume_id(resume_id), m_has_resume_id(true) {}

    // Adds the set fields (and "resume_id" when set) to object, as the
    // store's debug trace shows them.
    void addIntoPObject(PObject& object) const;

    bool hasResumeId() const { return m_has_resume_id; }
    uint64_t resumeId() const { return m_resume_id; }
    TaskUpdate& setResumeId(uint64_t id);

    TaskUpdate& setPeerId(uint64_t value) { return set(PEER_ID, m_peer_id, value); }
    TaskUpdate& setTotal(uint64_t value) { return set(TOTAL, m_total, value); }
    TaskUpdate& setTempPath(std::string value);
    // The other end's word on its part of the task.
    TaskUpdate& setRemoteState(ResumeInfo::State value) { return set(REMOTE_STATE, m_remote_state, int32_t(value)); }
    TaskUpdate& setError(int32_t value) { return set(ERROR_CODE, m_error, value); }
    TaskUpdate& setProgress(uint64_t value) { return set(PROGRESS, m_progress, value); }
    TaskUpdate& setFragments(std::vector<FileFragment> value);
    // This end's part of the running task is on the link (see the store).
    TaskUpdate& setHandedOver(bool value) { return set(HANDED_OVER, m_handed_over, value); }
    // Its file came whole and is being put in place (see the store).
    TaskUpdate& setBeingFinished(bool value) { return set(BEING_FINISHED, m_being_finished, value); }

    // The lifecycle's alone: the state a step leads to, the give-up mark
    // (see ResumeInfo::given_up), and the token and version of a
    // whole-transfer step (a receipt that registers, a restart with a fresh
    // token).
    TaskUpdate& setLocalState(const TaskStepKey&, ResumeInfo::State value)
    {
        return set(LOCAL_STATE, m_local_state, int32_t(value));
    }
    TaskUpdate& setGivenUp(const TaskStepKey&, bool value) { return set(GIVEN_UP, m_given_up, value); }
    TaskUpdate& setToken(const TaskStepKey&, uint64_t value) { return set(TOKEN, m_token, value); }
    TaskUpdate& setMtime(const TaskStepKey&, uint64_t value) { return set(MTIME, m_mtime, value); }
    bool hasToken() const { return (m_set & TOKEN) != 0; }
    uint64_t token() const { return m_token; }

    // Changes the set fields of task (not its times, nor its token or its
    // fragments, which the store checks and indexes first) in the order the
    // store has always applied them.
    void applyFields(ResumeInfo& task) const;
    bool hasFragments() const { return (m_set & FRAGMENTS) != 0; }
    const std::vector<FileFragment>& fragments() const { return m_fragments; }
    bool handedOver() const { return (m_set & HANDED_OVER) != 0 && m_handed_over; }
    bool beingFinished() const { return (m_set & BEING_FINISHED) != 0 && m_being_finished; }

private:
    enum Field : uint32_t {
        PEER_ID = 1u << 0,
        TOTAL = 1u << 1,
        TEMP_PATH = 1u << 2,
        LOCAL_STATE = 1u << 3,
        REMOTE_STATE = 1u << 4,
        ERROR_CODE = 1u << 6,
        PROGRESS = 1u << 7,
        FRAGMENTS = 1u << 8,
        HANDED_OVER = 1u << 9,
        GIVEN_UP = 1u << 10,
        TOKEN = 1u << 11,
        MTIME = 1u << 12,
        BEING_FINISHED = 1u << 13,
    };
    template <typename T> TaskUpdate& set(Field field, T& slot, T value)
    {
        slot = value;
        m_set |= field;
        return *this;
    }

    uint64_t m_resume_id = 0;
    bool m_has_resume_id = false;
    uint32_t m_set = 0;
    uint64_t m_peer_id = 0;
    uint64_t m_total = 0;
    std::string m_temp_path;
    int32_t m_local_state = 0;
    int32_t m_remote_state = 0;
    int32_t m_error = 0;
    uint64_t m_progress = 0;
    std::vector<FileFragment> m_fragments;
    bool m_handed_over = false;
    bool m_being_finished = false;
    bool m_given_up = false;
    uint64_t m_token = 0;
    uint64_t m_mtime = 0;
};
