// The task store's life cycle, its request dispatcher and its debug dump.
#include "kavelin/vardo-core-manager-impl-default.h"

#include <algorithm>
#include <string>

#include "file-op.h"
#include "log.h"

namespace {

// Unsigned answers are written into the object's integer type through this cast; the loops that
// build id arrays repeat the same cast inline.
void setUInt(PObject& object, uint64_t value)
{
    object = static_cast<PObject::integer_type>(value);
}

// Reads each element as an unsigned 64-bit id and keeps the array's order; an empty array gives an
// empty list.
std::vector<uint64_t> readIds(const PObject& array)
{
    std::vector<uint64_t> ids;
    const PObject::array_type& elements = array.asArray();
    ids.reserve(elements.size());
    for (const PObject& element : elements)
        ids.push_back(element.asUInt64());
    return ids;
}

// "success", and the result under its key only when there is one.
void answerUInt(PObject& response, bool success, const char* key, uint64_t value)
{
    response["success"] = success;
    if (success)
        setUInt(response[key], value);
}

// Like answerUInt but for a task: the task form goes under "resume_info" only on success, so a
// failed lookup answers with "success" alone.
void answerTask(PObject& response, bool success, const ResumeInfo& info)
{
    response["success"] = success;
    if (success)
        addResumeInfoIntoPObject(info, response["resume_info"]);
}

// Resizing first makes the array exactly as long as the list and drops any elements it held beyond
// that; each slot is then filled by index.
void writeTaskForms(const std::vector<ResumeInfo>& infos, PObject& array)
{
    PObject::array_type& forms = array.asArray();
    forms.resize(infos.size());
    for (size_t i = 0; i < infos.size(); ++i)
        addResumeInfoIntoPObject(infos[i], forms[i]);
}

} // namespace

// The peer seed generator is first seeded from the member clock as it stands at construction;
// setClock seeds it again whenever another clock is handed in.
VardoCoreManagerImplDefault::VardoCoreManagerImplDefault()
    : m_next_resume_id(1), m_next_peer_id(1)
{
    seedPeerSeeds();
}

void VardoCoreManagerImplDefault::seedPeerSeeds()
{
    // Calendar seconds as a signed 32-bit value widened with its sign: two
    // stores started in the same second draw the same peer seeds.
    const int32_t seconds = static_cast<int32_t>(static_cast<int64_t>(m_clock.wallMs() / 1000));
    // Example: 5000 ms gives 5 seconds and the seed 5. A second count past the signed 32-bit range
    // wraps to a negative value on two's-complement conversion, and widening it with its sign
    // gives a seed with its top 32 bits set.
    m_peer_seed_generator.seed(static_cast<uint64_t>(static_cast<int64_t>(seconds)));
}

VardoCoreManagerImplDefault::~VardoCoreManagerImplDefault()
{
    // Only tasks still in the priority queue are visited, and m_done_tasks is not. For each queued
    // task whose whole record is present and names a temp path, the file at that path is removed.
    for (const TaskNode& node : m_resume_priority_queue) {
        if (node.whole() && !node.whole()->temp_path.empty())
            FSRemove(node.whole()->temp_path);
    }
}

void VardoCoreManagerImplDefault::setClock(EngineClock clock)
{
    m_clock = std::move(clock);
    // The store's start is the second the clock handed to it says.
    seedPeerSeeds();
}

// Wall time in milliseconds from the store's clock, which is the one setClock last installed or
// the default one.
uint64_t VardoCoreManagerImplDefault::now() const
{
    return m_clock.wallMs();
}

void VardoCoreManagerImplDefault::request(const PObject& request, PObject& response)
{
    // The level test guards each log line, so the pretty string is built only when debug logging
    // for this tag is on. The request is logged before handling and the filled response after it.
    if (Logger::IsNeedToLog(Logger::L_DEBUG, "vcm_impl_default_debug")) {
        Logger::tLogLine(Logger::L_DEBUG, "vcm_impl_default_debug", __LINE__,
                         L"[DEBUG] vardo-core-manager-impl-default(%d): request %s\n", request.toPrettyLogString());
    }
    handle(request, response);
    if (Logger::IsNeedToLog(Logger::L_DEBUG, "vcm_impl_default_debug")) {
        Logger::tLogLine(Logger::L_DEBUG, "vcm_impl_default_debug", __LINE__,
                         L"[DEBUG] vardo-core-manager-impl-default(%d): response %s\n", response.toPrettyLogString());
    }
}

void VardoCoreManagerImplDefault::handle(const PObject& request, PObject& response)
{
    // Each group answers only the names it knows; an unknown name leaves the
    // response empty.
    const std::string action = request["action"].asString();
    // Each handler returns true once it has matched the action and written its answer, so the
    // first match ends the search. The last handler's result is not read because nothing follows
    // it.
    if (handlePeerRequest(action, request, response))
        return;
    if (handleTokenRequest(action, request, response))
        return;
    if (handleTaskLookup(action, request, response))
        return;
    handleTaskRequest(action, request, response);
}

bool VardoCoreManagerImplDefault::handlePeerRequest(const std::string& action, const PObject& request,
                                                    PObject& response)
{
    if (action == "get_next_peer_id") {
        // Unlike answerUInt, "next_peer_id" is written even when the store fails. It then holds
        // whatever the store left in peer_id, which starts at 0.
        uint64_t peer_id = 0;
        response["success"] = getNextPeerId(peer_id);
        setUInt(response["next_peer_id"], peer_id);
    } else if (action == "check_peer") {
        response["success"] = checkPeer(request["peer_id"].asUInt64());
    } else if (action == "generate_peer_seed") {
        uint64_t seed = 0;
        const bool success = generatePeerSeed(request["peer_id"].asUInt64(), seed);
        answerUInt(response, success, "seed", seed);
    } else if (action == "set_peer_seed") {
        response["success"] = setPeerSeed(request["peer_id"].asUInt64(), request["seed"].asUInt64());
    } else if (action == "find_peer_id_by_peer_seed") {
        uint64_t peer_id = 0;
        const bool success = findPeerIdByPeerSeed(request["peer_seed"].asUInt64(), peer_id);
        answerUInt(response, success, "peer_id", peer_id);
    } else if (action == "remove_peer") {
        response["success"] = removePeer(request["peer_id"].asUInt64());
    } else if (action == "update_disconnected_info") {
        response["success"] = updateDisconnectedInfo(request["peer_id"].asUInt64());
    } else if (action == "reset_peer") {
        response["success"] = resetPeer(request["peer_id"].asUInt64());
    } else if (action == "take_transfer_seed") {
        uint64_t transfer_seed = 0;
        const bool success = takeTransferSeed(request["peer_id"].asUInt64(), transfer_seed);
        answerUInt(response, success, "transfer_seed", transfer_seed);
    } else if (action == "find_peer_id_by_transfer_seed") {
        uint64_t peer_id = 0;
        const bool success = findPeerIdByTransferSeed(request["transfer_seed"].asUInt64(), peer_id);
        answerUInt(response, success, "peer_id", peer_id);
    } else if (action == "mark_transfer_seed_sent") {
        response["success"] = markTransferSeedSent(request["transfer_seed"].asUInt64());
    } else if (action == "mark_transfer_seed_refused") {
        response["success"] = markTransferSeedRefused(request["transfer_seed"].asUInt64());
    } else if (action == "confirm_transfer_seed") {
        response["success"] = confirmTransferSeed(request["transfer_seed"].asUInt64());
    } else if (action == "release_transfer_seed") {
        response["success"] = releaseTransferSeed(request["transfer_seed"].asUInt64());
    } else if (action == "remove_transfer") {
        response["success"] = removeTransfer(request["transfer_seed"].asUInt64());
    } else if (action == "set_disconnected_peers") {
        // The store's list is replaced whole, and the answer is always success.
        setDisconnectedPeers(readIds(request["peer_ids"]));
        response["success"] = true;
    } else if (action == "get_disconnected_peers") {
        // The ids come straight from the store's own m_disconnected_peers, in its iteration order.
        PObject::array_type& ids = response["peer_ids"].asArray();
        for (uint64_t peer_id : m_disconnected_peers)
            ids.push_back(PObject(static_cast<PObject::integer_type>(peer_id)));
        response["success"] = true;
    } else {
        return false;
    }
    return true;
}

bool VardoCoreManagerImplDefault::handleTokenRequest(const std::string& action, const PObject& request,
                                                     PObject& response)
{
    if (action == "reserve_tokens_for_transfer") {
        response["success"] =
            reserveTokensForTransfer(request["transfer_seed"].asUInt64(), request["number"].asInt32());
    } else if (action == "take_token") {
        token_t token = 0;
        const bool success = takeToken(request["transfer_seed"].asUInt64(), token);
        answerUInt(response, success, "token", token);
    } else if (action == "get_token_info_from_token") {
        // The token's record is written under "token_info" only when the store finds the token.
        TokenInfo info;
        const bool success = getTokenInfoFromToken(request["token"].asUInt64(), info);
        response["success"] = success;
        if (success)
            addTokenInfoIntoPObject(info, response["token_info"]);
    } else if (action == "is_token_of_live_transfer") {
        response["success"] = isTokenOfLiveTransfer(request["token"].asUInt64());
    } else if (action == "is_transfer_seed_of_session") {
        response["success"] =
            isTransferSeedOfSession(request["transfer_seed"].asUInt64(), request["peer_id"].asUInt64());
    } else if (action == "abort_unknown_token") {
        response["success"] = abortUnknownToken(request["token"].asUInt64());
    } else if (action == "spend_refused_token") {
        response["success"] = spendRefusedToken(request["token"].asUInt64());
    } else if (action == "return_unsent_token") {
        response["success"] = returnUnsentToken(request["transfer_seed"].asUInt64(), request["resume_id"].asUInt64(),
                                                request["token"].asUInt64());
    } else {
        return false;
    }
    return true;
}

bool VardoCoreManagerImplDefault::handleTaskLookup(const std::string& action, const PObject& request,
                                                   PObject& response)
{
    if (action == "has_pending_info") {
        response["success"] = hasPendingInfo(request["transfer_seed"].asUInt64());
    } else if (action == "get_next_waiting_info") {
        ResumeInfo info;
        const bool success =
            getNextWaitingInfo(request["transfer_seed"].asUInt64(), request["concurrent"].asInt32(), info);
        answerTask(response, success, info);
    } else if (action == "get_peer_load") {
        // The store's own answer is not read here. The load is reported with success true, and
        // each count is taken from the PeerLoad as the store filled it.
        PeerLoad load;
        getPeerLoad(request["peer_id"].asUInt64(), load);
        response["success"] = true;
        setUInt(response["waiting"], load.waiting);
        setUInt(response["running_incomplete"], load.running_incomplete);
        setUInt(response["running_pulls"], load.running_pulls);
    } else if (action == "get_running_infos") {
        // Running tasks, and all of a peer's tasks, come back as task forms under "resume_infos",
        // always with success true.
        std::vector<ResumeInfo> infos;
        getRunningInfos(request["peer_id"].asUInt64(), infos);
        writeTaskForms(infos, response["resume_infos"]);
        response["success"] = true;
    } else if (action == "get_peer_infos") {
        std::vector<ResumeInfo> infos;
        getPeerInfos(request["peer_id"].asUInt64(), infos);
        writeTaskForms(infos, response["resume_infos"]);
        response["success"] = true;
    } else if (action == "get_peer_waiting_or_running") {
        // These are the ids of the peer's waiting or running tasks, in the order the store gave
        // them.
        std::vector<uint64_t> ids;
        getPeerWaitingOrRunning(request["peer_id"].asUInt64(), ids);
        PObject::array_type& forms = response["resume_ids"].asArray();
        for (uint64_t id : ids)
            forms.push_back(PObject(static_cast<PObject::integer_type>(id)));
        response["success"] = true;
    } else if (action == "holds_temp_path") {
        response["success"] = holdsTempPath(request["path"].asString());
    } else if (action == "get_resume_info_from_resume_id") {
        ResumeInfo info;
        const bool success = getResumeInfoFromResumeId(request["resume_id"].asUInt64(), info);
        answerTask(response, success, info);
    } else if (action == "get_resume_info_from_token") {
        ResumeInfo info;
        const bool success = getResumeInfoFromToken(request["token"].asUInt64(), info);
        answerTask(response, success, info);
    } else {
        return false;
    }
    return true;
}

bool VardoCoreManagerImplDefault::handleTaskRequest(const std::string& action, const PObject& request,
                                                    PObject& response)
{
    if (action == "update_info") {
        // A map adds a task; a stored one changes only through its owners'
        // typed steps.
        ResumeInfo info;
        getResumeInfoFromPObject(request["resume_info"], info);
        // The form's id is dropped, whatever it said. The id the store sets on info is sent back
        // under "resume_id", and it is written even when updateInfo fails.
        info.resume_id = 0;
        response["success"] = updateInfo(info);
        setUInt(response["resume_id"], info.resume_id);
    } else if (action == "update_partial_info") {
        // The user's side: its action alone.
        response["success"] = updateUserActionFromPObject(request);
    } else if (action == "remove_info") {
        response["success"] = removeInfo(request["resume_id"].asUInt64());
    } else if (action == "consume_done_tasks") {
        std::vector<ResumeInfo> done;
        // The tasks that consumeDoneTasks hands back are written as forms under "done_tasks".
        consumeDoneTasks(done);
        writeTaskForms(done, response["done_tasks"]);
        response["success"] = true;
    } else if (action == "adjust_priority") {
        // The ids keep the request's order; "is_increase" and "most" pass through as flags.
        response["success"] = adjustPriority(readIds(request["resume_ids"]), request["is_increase"].asBool(),
                                             request["most"].asBool());
    } else if (action == "get_infos") {
        answerInfos(request, response);
    } else if (action == "add_infos") {
        // Each form becomes a task with its id zeroed, as in update_info. Each updateInfo result
        // is ignored, so the answer is success even if some forms were not stored, and no ids are
        // sent back.
        for (const PObject& form : request["resume_infos"].asArray()) {
            ResumeInfo info;
            getResumeInfoFromPObject(form, info);
            info.resume_id = 0;
            updateInfo(info);
        }
        response["success"] = true;
    } else if (action == "resume_all_info_by_peer_id") {
        resumeAllInfoByPeerId(request["peer_id"].asUInt64());
        response["success"] = true;
    } else if (action == "debug_vcm") {
        // debugVCM writes its dump straight into the response and adds no "success" key.
        debugVCM(response);
    } else {
        return false;
    }
    return true;
}

// Reads the filter form and collects the matching tasks with their count and the two summed
// speeds; the answer is always success, and getInfos' own result is not read.
void VardoCoreManagerImplDefault::answerInfos(const PObject& request, PObject& response)
{
    ResumeFilter filter;
    getResumeFilterFromPObject(request["resume_filter"], filter);
    std::vector<ResumeInfo> infos;
    int total = 0;
    uint64_t download = 0;
    uint64_t upload = 0;
    getInfos(filter, infos, total, download, upload);
    writeTaskForms(infos, response["resume_infos"]);
    // The count is narrowed to a signed 32-bit value, unlike the speeds, which go through setUInt.
    response["total"] = static_cast<int32_t>(total);
    setUInt(response["total_download_speed"], download);
    setUInt(response["total_upload_speed"], upload);
    response["success"] = true;
}

// Dumps each table of the store under that member's own name, each entry as a form that carries
// its key. It only reads, and it always returns true.
bool VardoCoreManagerImplDefault::debugVCM(PObject& out) const
{
    setUInt(out["m_next_resume_id"], m_next_resume_id);
    setUInt(out["m_next_peer_id"], m_next_peer_id);

    PObject::array_type& peers = out["m_peer_seed_infos"].asArray();
    // Peer and transfer entries follow the maps' own iteration order.
    for (const auto& entry : m_peer_seed_infos) {
        PObject form;
        setUInt(form["peer_id"], entry.first);
        addPeerSeedInfoIntoPObject(entry.second, form);
        peers.push_back(std::move(form));
    }
    PObject::array_type& transfers = out["m_transfer_seed_infos"].asArray();
    for (const auto& entry : m_transfer_seed_infos) {
        PObject form;
        setUInt(form["transfer_seed"], entry.first);
        addTransferSeedInfoIntoPObject(entry.second, form);
        transfers.push_back(std::move(form));
    }
    PObject::array_type& tokens = out["m_token_table"].asArray();
    // Token keys are gathered and sorted so the dump lists tokens in ascending order, whatever
    // order the table iterates in. at() then finds each key, because each one came from the table.
    std::vector<uint64_t> token_keys;
    token_keys.reserve(m_token_table.size());
    for (const auto& entry : m_token_table)
        token_keys.push_back(entry.first);
    std::sort(token_keys.begin(), token_keys.end());
    for (uint64_t token : token_keys) {
        PObject form;
        setUInt(form["token"], token);
        addTokenInfoIntoPObject(m_token_table.at(token), form);
        tokens.push_back(std::move(form));
    }
    PObject::array_type& queue = out["m_resume_priority_queue"].asArray();
    queue.resize(m_resume_priority_queue.size());
    size_t index = 0;
    // Each queued node is dumped from a copy of its task. "handed_over" is added as 1 only for
    // nodes that were handed over, so its absence means the node was not.
    for (const TaskNode& node : m_resume_priority_queue) {
        addResumeInfoIntoPObject(node.copy(), queue[index]);
        if (node.handed_over)
            setUInt(queue[index]["handed_over"], 1);
        ++index;
    }
    PObject::array_type& done = out["m_done_tasks"].asArray();
    done.resize(m_done_tasks.size());
    for (size_t i = 0; i < m_done_tasks.size(); ++i)
        addResumeInfoIntoPObject(m_done_tasks[i], done[i]);
    PObject::array_type& aborted = out["m_aborted_token"].asArray();
    // Aborted tokens keep the list's order, each with the time it was added.
    for (const auto& entry : m_aborted_token) {
        PObject form;
        setUInt(form["token"], entry.token);
        setUInt(form["add_time"], entry.add_time);
        aborted.push_back(std::move(form));
    }
    return true;
}
