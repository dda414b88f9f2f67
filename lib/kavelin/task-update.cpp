/*
 * Collects optional field changes for one task. Each setter stores its value, marks a bit in m_set
 * (the resume id has its own flag) and returns the update for chaining. addIntoPObject writes only
 * the marked fields into a protocol object, and applyFields copies marked fields into a
 * ResumeInfo.
 */
#include "kavelin/task-update.h"

#include "protocol/pobject.h"

namespace {

void setUInt(PObject& object, uint64_t value)
{
    object = static_cast<PObject::integer_type>(value);
}

} // namespace

TaskUpdate& TaskUpdate::setResumeId(uint64_t id)
{
    m_resume_id = id;
    m_has_resume_id = true;
    return *this;
}

TaskUpdate& TaskUpdate::setTempPath(std::string value)
{
    m_temp_path = std::move(value);
    m_set |= TEMP_PATH;
    return *this;
}

TaskUpdate& TaskUpdate::setFragments(std::vector<FileFragment> value)
{
    m_fragments = std::move(value);
    m_set |= FRAGMENTS;
    return *this;
}

void TaskUpdate::addIntoPObject(PObject& object) const
{
    // The resume id is written only here; applyFields leaves a task's id, fragments, handed-over,
    // being-finished and token untouched.
    if (m_has_resume_id)
        setUInt(object["resume_id"], m_resume_id);
    if (m_set & PEER_ID)
        setUInt(object["peer_id"], m_peer_id);
    if (m_set & TOTAL)
        setUInt(object["total"], m_total);
    if (m_set & TEMP_PATH)
        object["temp_path"] = m_temp_path;
    if (m_set & LOCAL_STATE)
        object["local_state"] = m_local_state;
    if (m_set & REMOTE_STATE)
        object["remote_state"] = m_remote_state;
    if (m_set & ERROR_CODE)
        object["error"] = m_error;
    if (m_set & PROGRESS)
        setUInt(object["progress"], m_progress);
    if (m_set & FRAGMENTS) {
        PObject::array_type& list = object["fragments"].asArray();
        // Clearing first makes the written list exactly m_fragments even when the object already
        // held a fragments array.
        list.clear();
        for (const FileFragment& fragment : m_fragments) {
            PObject item;
            setUInt(item["begin"], fragment.begin);
            setUInt(item["end"], fragment.end);
            list.push_back(std::move(item));
        }
    }
    // Flags go out as the integers 0 or 1.
    if (m_set & HANDED_OVER)
        setUInt(object["handed_over"], m_handed_over ? 1 : 0);
    if (m_set & BEING_FINISHED)
        setUInt(object["being_finished"], m_being_finished ? 1 : 0);
    if (m_set & GIVEN_UP)
        object["given_up"] = m_given_up;
    if (m_set & TOKEN)
        setUInt(object["token"], m_token);
    if (m_set & MTIME)
        setUInt(object["mtime"], m_mtime);
}

void TaskUpdate::applyFields(ResumeInfo& task) const
{
    if (m_set & PEER_ID)
        task.peer_id = m_peer_id;
    if (m_set & TOTAL)
        task.total = m_total;
    // The path kept as std::string becomes the task's ustring.
    if (m_set & TEMP_PATH)
        task.temp_path = ustring(m_temp_path);
    // States are kept as plain integers and cast back to ResumeInfo::State as they are.
    if (m_set & LOCAL_STATE)
        task.local_state = static_cast<ResumeInfo::State>(m_local_state);
    if (m_set & REMOTE_STATE)
        task.remote_state = static_cast<ResumeInfo::State>(m_remote_state);
    if (m_set & ERROR_CODE)
        task.error = m_error;
    if (m_set & PROGRESS)
        task.progress = m_progress;
    if (m_set & GIVEN_UP)
        task.given_up = m_given_up;
    if (m_set & MTIME)
        task.mtime = m_mtime;
}
