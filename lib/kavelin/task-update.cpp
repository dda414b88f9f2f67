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

TaskUpdate TaskUpdate::fromPObject(const PObject& object)
{
    return read(object, false);
}

TaskUpdate TaskUpdate::fromOwnerPObject(const PObject& object)
{
    return read(object, true);
}

TaskUpdate TaskUpdate::read(const PObject& object, bool owner)
{
    TaskUpdate update;
    if (owner) {
        if (object.hasMember("local_state"))
            update.setLocalState(object["local_state"].asInt32());
        if (object.hasMember("token"))
            update.setToken(object["token"].asUInt64());
        if (object.hasMember("mtime"))
            update.setMtime(object["mtime"].asUInt64());
    }
    if (object.hasMember("resume_id"))
        update.setResumeId(object["resume_id"].asUInt64());
    if (object.hasMember("peer_id"))
        update.setPeerId(object["peer_id"].asUInt64());
    if (object.hasMember("total"))
        update.setTotal(object["total"].asUInt64());
    if (object.hasMember("temp_path"))
        update.setTempPath(object["temp_path"].asString());
    if (object.hasMember("remote_state"))
        update.setRemoteState(object["remote_state"].asInt32());
    if (object.hasMember("user_action"))
        update.setUserAction(object["user_action"].asInt32());
    if (object.hasMember("error"))
        update.setError(object["error"].asInt32());
    if (object.hasMember("progress"))
        update.setProgress(object["progress"].asUInt64());
    if (object.hasMember("fragments")) {
        const PObject::array_type& elements = object["fragments"].asArray();
        std::vector<FileFragment> fragments;
        fragments.reserve(elements.size());
        for (const PObject& element : elements)
            fragments.push_back(FileFragment{element["begin"].asUInt64(), element["end"].asUInt64()});
        update.setFragments(std::move(fragments));
    }
    // Only a non-zero "handed_over" hands over; zero or absent changes nothing.
    if (object.hasMember("handed_over"))
        update.setHandedOver(object["handed_over"].asUInt64() != 0);
    if (object.hasMember("given_up"))
        update.setGivenUp(object["given_up"].asBool());
    return update;
}

void TaskUpdate::addIntoPObject(PObject& object) const
{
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
    if (m_set & USER_ACTION)
        object["user_action"] = m_user_action;
    if (m_set & ERROR_CODE)
        object["error"] = m_error;
    if (m_set & PROGRESS)
        setUInt(object["progress"], m_progress);
    if (m_set & FRAGMENTS) {
        PObject::array_type& list = object["fragments"].asArray();
        list.clear();
        for (const FileFragment& fragment : m_fragments) {
            PObject item;
            setUInt(item["begin"], fragment.begin);
            setUInt(item["end"], fragment.end);
            list.push_back(std::move(item));
        }
    }
    if (m_set & HANDED_OVER)
        setUInt(object["handed_over"], m_handed_over ? 1 : 0);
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
    if (m_set & TEMP_PATH)
        task.temp_path = ustring(m_temp_path);
    if (m_set & LOCAL_STATE)
        task.local_state = static_cast<ResumeInfo::State>(m_local_state);
    if (m_set & REMOTE_STATE)
        task.remote_state = static_cast<ResumeInfo::State>(m_remote_state);
    if (m_set & USER_ACTION)
        task.user_action = static_cast<ResumeInfo::UserAction>(m_user_action);
    if (m_set & ERROR_CODE)
        task.error = m_error;
    if (m_set & PROGRESS)
        task.progress = m_progress;
    if (m_set & GIVEN_UP)
        task.given_up = m_given_up;
    if (m_set & MTIME)
        task.mtime = m_mtime;
}
