#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavelin/resume-info.h"

class PObject;

// A partial update of one stored task, typed: the task's resume id and the
// fields to change, each applied only when set. Its map form ("resume_id"
// and the field keys, as a partial update's request carries them) reads and
// writes the same fields, so both roads to the store change a task alike.
class TaskUpdate {
public:
    TaskUpdate() = default;
    explicit TaskUpdate(uint64_t resume_id) : m_resume_id(resume_id), m_has_resume_id(true) {}

    // The fields the map form names; a key missing from the map leaves its
    // field unset, and keys it does not know are not read. "local_state" is
    // not read: a task's state moves only through the steps of its owner
    // (TaskLifecycle), checked against its table of moves.
    static TaskUpdate fromPObject(const PObject& object);
    // The owner's own map form, as the store's front sends a typed step to
    // an implementation reached by request maps: every field addIntoPObject
    // writes, "local_state", "token" and "mtime" included.
    static TaskUpdate fromOwnerPObject(const PObject& object);
    // Adds the set fields (and "resume_id" when set) to object.
    void addIntoPObject(PObject& object) const;

    bool hasResumeId() const { return m_has_resume_id; }
    uint64_t resumeId() const { return m_resume_id; }
    TaskUpdate& setResumeId(uint64_t id);

    TaskUpdate& setPeerId(uint64_t value) { return set(PEER_ID, m_peer_id, value); }
    TaskUpdate& setTotal(uint64_t value) { return set(TOTAL, m_total, value); }
    TaskUpdate& setTempPath(std::string value);
    TaskUpdate& setLocalState(int32_t value) { return set(LOCAL_STATE, m_local_state, value); }
    TaskUpdate& setRemoteState(int32_t value) { return set(REMOTE_STATE, m_remote_state, value); }
    TaskUpdate& setUserAction(int32_t value) { return set(USER_ACTION, m_user_action, value); }
    TaskUpdate& setError(int32_t value) { return set(ERROR_CODE, m_error, value); }
    TaskUpdate& setProgress(uint64_t value) { return set(PROGRESS, m_progress, value); }
    TaskUpdate& setFragments(std::vector<FileFragment> value);
    // This end's part of the running task is on the link (see the store).
    TaskUpdate& setHandedOver(bool value) { return set(HANDED_OVER, m_handed_over, value); }
    // The task spent a retry budget (see ResumeInfo::given_up).
    TaskUpdate& setGivenUp(bool value) { return set(GIVEN_UP, m_given_up, value); }
    // Typed only, for the owner's whole-transfer steps (a receipt that
    // registers, a restart with a fresh token): the map form carries neither.
    TaskUpdate& setToken(uint64_t value) { return set(TOKEN, m_token, value); }
    TaskUpdate& setMtime(uint64_t value) { return set(MTIME, m_mtime, value); }
    bool hasToken() const { return (m_set & TOKEN) != 0; }
    uint64_t token() const { return m_token; }
    bool hasUserAction() const { return (m_set & USER_ACTION) != 0; }
    // Takes the user's action out of the update: only the user's side sets it.
    void dropUserAction() { m_set &= ~static_cast<uint32_t>(USER_ACTION); }

    // Changes the set fields of task (not its times, nor its token or its
    // fragments, which the store checks and indexes first) in the order the
    // store has always applied them.
    void applyFields(ResumeInfo& task) const;
    bool hasFragments() const { return (m_set & FRAGMENTS) != 0; }
    const std::vector<FileFragment>& fragments() const { return m_fragments; }
    bool handedOver() const { return (m_set & HANDED_OVER) != 0 && m_handed_over; }

private:
    static TaskUpdate read(const PObject& object, bool owner);

    enum Field : uint32_t {
        PEER_ID = 1u << 0,
        TOTAL = 1u << 1,
        TEMP_PATH = 1u << 2,
        LOCAL_STATE = 1u << 3,
        REMOTE_STATE = 1u << 4,
        USER_ACTION = 1u << 5,
        ERROR_CODE = 1u << 6,
        PROGRESS = 1u << 7,
        FRAGMENTS = 1u << 8,
        HANDED_OVER = 1u << 9,
        GIVEN_UP = 1u << 10,
        TOKEN = 1u << 11,
        MTIME = 1u << 12,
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
    int32_t m_user_action = 0;
    int32_t m_error = 0;
    uint64_t m_progress = 0;
    std::vector<FileFragment> m_fragments;
    bool m_handed_over = false;
    bool m_given_up = false;
    uint64_t m_token = 0;
    uint64_t m_mtime = 0;
};
