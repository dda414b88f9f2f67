#include "kavelin/resume-info.h"

#include <string>

#include "kavelin/error-code.h"
#include "protocol/pobject.h"

namespace {

void setUInt(PObject& object, uint64_t value)
{
    object = static_cast<PObject::integer_type>(value);
}

// Signed 32-bit fields travel sign-extended and come back as the low bits.
void setInt32(PObject& object, int32_t value)
{
    object = static_cast<PObject::integer_type>(static_cast<int64_t>(value));
}

int32_t readInt32(const PObject& object)
{
    return static_cast<int32_t>(static_cast<uint32_t>(object.asUInt64()));
}

void setPath(PObject& object, const path_t& path)
{
    object = std::string(path.c_str_utf8());
}

} // namespace

ResumeInfo::ResumeInfo()
    : token(0), resume_id(0), peer_id(0), command(static_cast<Command>(0)), is_udp(false),
      mtime(0), total(0), progress(0), update_time(0), last_progress(0), last_update_time(0),
      error(ProjectVardo::ERR_OK), local_state(RI_WAITING), remote_state(RI_WAITING),
      user_action(UA_NONE), start_time(0), finish_time(0), elapsed_time(0), given_up(false),
      started_again(false)
{
}

void addResumeInfoIntoPObject(const ResumeInfo& info, PObject& object)
{
    // Members go in in key order with an end hint: every page and every
    // batch of tasks passes through here, and a search per key would cost
    // more than the insertion itself.
    PObject form;
    PObject::map_type& members = form.asMap();
    auto put = [&members](const char* key) -> PObject& {
        return members.emplace_hint(members.end(), key, PObject())->second;
    };
    setInt32(put("command"), info.command);
    setUInt(put("elapsed_time"), info.elapsed_time);
    setInt32(put("error"), info.error);
    setUInt(put("finish_time"), info.finish_time);
    // Only a given-up task carries the key: every other record keeps the
    // form its readers have always seen, and a form without it reads as
    // not given up.
    if (info.given_up)
        put("given_up") = true;
    PObject::array_type& fragments = put("fragments").asArray();
    fragments.resize(info.fragments.size());
    for (size_t i = 0; i < info.fragments.size(); ++i) {
        PObject::map_type& fragment = fragments[i].asMap();
        setUInt(fragment.emplace_hint(fragment.end(), "begin", PObject())->second, info.fragments[i].begin);
        setUInt(fragment.emplace_hint(fragment.end(), "end", PObject())->second, info.fragments[i].end);
    }
    put("is_udp") = info.is_udp;
    setUInt(put("last_progress"), info.last_progress);
    setUInt(put("last_update_time"), info.last_update_time);
    setInt32(put("local_state"), info.local_state);
    setUInt(put("mtime"), info.mtime);
    setPath(put("path_from"), info.path_from);
    setPath(put("path_to"), info.path_to);
    setUInt(put("peer_id"), info.peer_id);
    setUInt(put("progress"), info.progress);
    setInt32(put("remote_state"), info.remote_state);
    setUInt(put("resume_id"), info.resume_id);
    setUInt(put("start_time"), info.start_time);
    setPath(put("temp_path"), info.temp_path);
    setUInt(put("token"), info.token);
    setUInt(put("total"), info.total);
    setUInt(put("update_time"), info.update_time);
    setInt32(put("user_action"), info.user_action);
    object.swap(form);
}

void getResumeInfoFromPObject(const PObject& object, ResumeInfo& info)
{
    ResumeInfo read;
    read.token = object["token"].asUInt64();
    read.resume_id = object["resume_id"].asUInt64();
    read.peer_id = object["peer_id"].asUInt64();
    read.command = static_cast<Command>(readInt32(object["command"]));
    read.is_udp = object["is_udp"].asBool();
    read.path_from = ustring(object["path_from"].asString());
    read.path_to = ustring(object["path_to"].asString());
    read.temp_path = ustring(object["temp_path"].asString());
    read.mtime = object["mtime"].asUInt64();
    read.total = object["total"].asUInt64();
    read.progress = object["progress"].asUInt64();
    read.update_time = object["update_time"].asUInt64();
    read.last_progress = object["last_progress"].asUInt64();
    read.last_update_time = object["last_update_time"].asUInt64();
    read.error = readInt32(object["error"]);
    read.local_state = static_cast<ResumeInfo::State>(readInt32(object["local_state"]));
    read.remote_state = static_cast<ResumeInfo::State>(readInt32(object["remote_state"]));
    read.user_action = static_cast<ResumeInfo::UserAction>(readInt32(object["user_action"]));
    read.start_time = object["start_time"].asUInt64();
    read.finish_time = object["finish_time"].asUInt64();
    read.elapsed_time = object["elapsed_time"].asUInt64();
    read.given_up = object["given_up"].asBool();
    const PObject& fragments = object["fragments"];
    if (fragments.isArray()) {
        const PObject::array_type& elements = fragments.asArray();
        read.fragments.reserve(elements.size());
        for (const PObject& element : elements)
            read.fragments.push_back({element["begin"].asUInt64(), element["end"].asUInt64()});
    }
    info = std::move(read);
}

void addResumeFilterIntoPObject(const ResumeFilter& filter, PObject& object)
{
    PObject form;
    setInt32(form["offset"], filter.offset);
    setInt32(form["limit"], filter.limit);
    if (filter.check_peer_id) {
        // The key's presence is what carries check_peer_id, so write it
        // even for an empty list.
        PObject::array_type& peers = form["peer_ids"].asArray();
        peers.resize(filter.peer_ids.size());
        for (size_t i = 0; i < filter.peer_ids.size(); ++i)
            setUInt(peers[i], filter.peer_ids[i]);
    }
    object.swap(form);
}

void getResumeFilterFromPObject(const PObject& object, ResumeFilter& filter)
{
    ResumeFilter read;
    read.offset = readInt32(object["offset"]);
    read.limit = readInt32(object["limit"]);
    if (object.hasMember("peer_ids")) {
        read.check_peer_id = true;
        for (const PObject& peer : object["peer_ids"].asArray())
            read.peer_ids.push_back(peer.asUInt64());
    }
    filter = std::move(read);
}

namespace {

// A stretch grows to at least this before its base moves on, so it always
// holds more than one of the engine's records.
const uint64_t kSpeedStepMs = 2000;

void startSpeedStretch(ResumeInfo& info, uint64_t progress, uint64_t at_ms)
{
    info.speed_base_progress = info.speed_next_progress = progress;
    info.speed_base_time = info.speed_next_time = at_ms;
}

}  // namespace

void noteResumeInfoProgress(ResumeInfo& info, uint64_t before, uint64_t before_ms, uint64_t now_ms)
{
    if (info.progress == before)
        return;
    // Gone back (begun again) or a clock set back: nothing to measure over.
    if (info.progress < before || now_ms < info.speed_next_time) {
        startSpeedStretch(info, info.progress, now_ms);
        info.moved_time = 0;
        return;
    }
    const bool stalled = info.moved_time == 0 || now_ms - info.moved_time > kResumeInfoSpeedHoldMs;
    if (info.speed_base_time == 0 || stalled) {
        // Measured from the record before, when the task held `before`.
        if (before_ms == 0 || before_ms >= now_ms) {
            startSpeedStretch(info, info.progress, now_ms);
            info.moved_time = 0;
            return;
        }
        startSpeedStretch(info, before, before_ms);
    }
    info.moved_time = now_ms;
    if (now_ms - info.speed_next_time >= kSpeedStepMs) {
        info.speed_base_progress = info.speed_next_progress;
        info.speed_base_time = info.speed_next_time;
        info.speed_next_progress = info.progress;
        info.speed_next_time = now_ms;
    }
}

uint64_t getResumeInfoEstimatedSpeed(const ResumeInfo& info, uint64_t now_ms)
{
    if (info.moved_time == 0 || info.moved_time <= info.speed_base_time || info.progress <= info.speed_base_progress)
        return 0;
    // Unsigned on purpose: growth stamped in the future also gives 0.
    const uint64_t since = now_ms - info.moved_time;
    if (since > kResumeInfoSpeedHoldMs)
        return 0;
    const uint64_t speed =
        (info.progress - info.speed_base_progress) * 1000 / (info.moved_time - info.speed_base_time);
    // A whole file waits only for its receiver's word: its bytes stopped.
    if (info.total == info.progress)
        return since >= 1000 ? 0 : speed * (1000 - since) / 1000;
    return speed;
}

bool isResumeInfoPassFilter(const ResumeInfo& info, const ResumeFilter& filter)
{
    if (filter.check_peer_id) {
        bool listed = false;
        for (uint64_t peer : filter.peer_ids) {
            if (peer == info.peer_id) {
                listed = true;
                break;
            }
        }
        if (!listed)
            return false;
    }
    return info.user_action != ResumeInfo::UA_ABORT;
}
