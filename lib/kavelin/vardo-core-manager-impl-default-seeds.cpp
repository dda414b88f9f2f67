// Peers, their seeds, transfer seeds and tokens of the task store.
#include "kavelin/vardo-core-manager-impl-default.h"

#include <algorithm>
#include <vector>

#include "kavelin/error-code.h"
#include "kavelin/seed-tag.h"
#include "kavelin/task-lifecycle.h"
#include "log.h"
#include "protocol/log-secrets.h"

namespace {

// Both ends refill their windows in the same order, so after every take the
// next draw keeps the two ends' tables in step.
const size_t kTransferSeedWindow = 10;
const int kTokenWindow = 3;
const uint64_t kAbortedTokenLifetimeMs = 10000;
// Unsure transfer seeds past which no fresh one is taken beyond what the
// other end surely drew.
const size_t kUnsureSeedsKept = 64;
// Seeds set aside as likely spent that are kept to be tried again.
const size_t kSetAsideKept = 256;
// Tries of one round of the pool (a connection of each use): once that many
// failed since the last answer, every kSetAsideEvery-th take goes to a seed
// set aside.
const uint64_t kRoundOfTries = 3;
const uint64_t kSetAsideEvery = 3;
// A request that went out whole and waited this long for an answer that
// never came most likely reached the other end, which read its seed (the
// answer was held or lost on the way): set aside, not tried among the
// unsure seeds, which are those a link lost before the other end saw them.
const uint64_t kHeldUnansweredMs = 3000;

// The generator's next value that table does not hold yet; a value drawn
// again is skipped, and its holder marked as drawn more than once.
template <typename Generator, typename Table>
uint64_t drawUnused(Generator& generator, Table& table)
{
    for (;;) {
        const uint64_t value = generator();
        auto existing = table.find(value);
        if (existing == table.end())
            return value;
        existing->second.is_collision = true;
    }
}

} // namespace

void addPeerSeedInfoIntoPObject(const PeerSeedInfo& info, PObject& object)
{
    object["peer_seed"] = static_cast<PObject::integer_type>(info.peer_seed);
    if (info.transfer_seeds.empty())
        return;
    PObject::array_type& seeds = object["transfer_seeds"].asArray();
    for (uint64_t seed : info.transfer_seeds)
        seeds.push_back(PObject(static_cast<PObject::integer_type>(seed)));
}

void addTransferSeedInfoIntoPObject(const TransferSeedInfo& info, PObject& object)
{
    object["peer_id"] = static_cast<PObject::integer_type>(info.peer_id);
    object["is_collision"] = info.is_collision;
    if (info.tokens.empty())
        return;
    PObject::array_type& tokens = object["tokens"].asArray();
    for (uint64_t token : info.tokens)
        tokens.push_back(PObject(static_cast<PObject::integer_type>(token)));
}

bool VardoCoreManagerImplDefault::getNextPeerId(uint64_t& peer_id)
{
    peer_id = m_next_peer_id++;
    return true;
}

bool VardoCoreManagerImplDefault::checkPeer(uint64_t peer_id) const
{
    return m_peer_seed_infos.count(peer_id) != 0;
}

bool VardoCoreManagerImplDefault::generatePeerSeed(uint64_t peer_id, uint64_t& seed)
{
    const uint64_t r = m_peer_seed_generator();
    seed = r ^ (peer_id + uint64_t(0x9E3779B9) + (r << 6) + (r >> 2));
    return setPeerSeed(peer_id, seed);
}

bool VardoCoreManagerImplDefault::setPeerSeed(uint64_t peer_id, uint64_t seed, std::vector<uint64_t>* reset)
{
    auto known = m_peer_seed_infos.find(peer_id);
    if (known != m_peer_seed_infos.end() && known->second.peer_seed != seed) {
        // A login that began a new session while this end held the former
        // one: the other end knows none of the former session's tokens, and
        // may still hold a task under one for the former session's peer.
        // Whatever road the login took, the tasks take fresh tokens, as a
        // renewal's do; those that waited or ran wait again.
        std::vector<uint64_t> cut;
        resetPeer(peer_id, reset, &cut);
        beginSession(peer_id, seed);
        for (uint64_t resume_id : cut)
            modifyTask(m_resume_id_index.at(resume_id), [](ResumeInfo& task) {
                TaskLifecycle::enter(task, TaskLifecycle::ASKED, "its peer began a new session");
            });
        return true;
    }
    if (known != m_peer_seed_infos.end()) {
        // A login that kept its session: the other end did not draw anew,
        // so neither may we.
        if (!known->second.transfer_seeds.empty()) {
            known->second.dropped = false;
            return true;
        }
        // A new session: the other end knows only the new seed's values.
        // Seeds held by live connections stay until those end.
        for (uint64_t spare : known->second.transfer_seeds)
            removeTransfer(spare);
        for (const auto& spare : known->second.returned)
            removeTransfer(spare.first);
        for (const auto& spare : known->second.unsure)
            removeTransfer(spare.first);
        for (const auto& spare : known->second.set_aside)
            removeTransfer(spare.first);
        m_peer_seed_infos.erase(known);
    }
    beginSession(peer_id, seed);
    return true;
}

void VardoCoreManagerImplDefault::beginSession(uint64_t peer_id, uint64_t seed)
{
    PeerSeedInfo& peer = m_peer_seed_infos[peer_id];
    peer.peer_seed = seed;
    peer.session = ++m_sessions_begun;
    peer.surely_held = kTransferSeedWindow;
    peer.transfer_seed_generator.seed(seed);
    for (size_t i = 0; i < kTransferSeedWindow; ++i)
        generateNewTransferSeedForPeer(peer_id);
}

bool VardoCoreManagerImplDefault::findPeerIdByPeerSeed(uint64_t peer_seed, uint64_t& peer_id) const
{
    for (const auto& entry : m_peer_seed_infos) {
        if (entry.second.peer_seed == peer_seed) {
            peer_id = entry.first;
            return true;
        }
    }
    return false;
}

uint64_t VardoCoreManagerImplDefault::generateNewTransferSeedForPeer(uint64_t peer_id)
{
    PeerSeedInfo& peer = m_peer_seed_infos[peer_id];
    const uint64_t seed = drawUnused(peer.transfer_seed_generator, m_transfer_seed_infos);
    peer.transfer_seeds.push_back(seed);
    TransferSeedInfo& transfer = m_transfer_seed_infos[seed];
    transfer.peer_id = peer_id;
    transfer.peer_seed = peer.peer_seed;
    transfer.position = ++peer.drawn;
    transfer.token_generator.seed(seed);
    for (int i = 0; i < kTokenWindow; ++i)
        generateNewTokenForTransfer(seed);
    return seed;
}

uint64_t VardoCoreManagerImplDefault::generateNewTokenForTransfer(uint64_t transfer_seed)
{
    TransferSeedInfo& transfer = m_transfer_seed_infos[transfer_seed];
    const uint64_t token = drawUnused(transfer.token_generator, m_token_table);
    transfer.tokens.push_back(token);
    TokenInfo& info = m_token_table[token];
    info = TokenInfo();
    info.peer_id = transfer.peer_id;
    info.transfer_seed = transfer_seed;
    return token;
}

void VardoCoreManagerImplDefault::consumeSpareToken(uint64_t transfer_seed, token_t token)
{
    auto found = m_transfer_seed_infos.find(transfer_seed);
    if (found == m_transfer_seed_infos.end())
        return;
    TransferSeedInfo& transfer = found->second;
    // A window holds a token once, and the other end spends them about in
    // the order they were made: the search mostly stops at the front.
    auto spare = std::find(transfer.tokens.begin(), transfer.tokens.end(), token);
    if (spare != transfer.tokens.end())
        transfer.tokens.erase(spare);
    replaceTakenToken(transfer, transfer_seed);
}

void VardoCoreManagerImplDefault::replaceTakenToken(TransferSeedInfo& transfer, uint64_t transfer_seed)
{
    if (transfer.returned > 0) {
        --transfer.returned;
        return;
    }
    generateNewTokenForTransfer(transfer_seed);
}

bool VardoCoreManagerImplDefault::takeTransferSeed(uint64_t peer_id, uint64_t& transfer_seed)
{
    auto peer = m_peer_seed_infos.find(peer_id);
    if (peer == m_peer_seed_infos.end())
        return false;
    PeerSeedInfo& info = peer->second;
    if (takeReturnedSeed(info, transfer_seed) || takeSetAsideSeed(info, transfer_seed))
        return true;
    // A peer record made empty by a lookup has nothing to hand out.
    if (info.transfer_seeds.empty())
        return false;
    const uint64_t fresh = info.transfer_seeds.front();
    if (positionOf(fresh) > info.surely_held && !info.unsure.empty() &&
        takeUnsureSeedAgain(peer_id, info, transfer_seed))
        return true;
    transfer_seed = fresh;
    info.transfer_seeds.pop_front();
    SeedAttempt attempt;
    attempt.answered_at_take = info.answered;
    attempt.fresh_probe = positionOf(fresh) > info.surely_held;
    attempt.taken_at = ++info.takes;
    info.unanswered[transfer_seed] = attempt;
    generateNewTransferSeedForPeer(peer_id);
    return true;
}

bool VardoCoreManagerImplDefault::takeReturnedSeed(PeerSeedInfo& info, uint64_t& transfer_seed)
{
    if (info.returned.empty())
        return false;
    // The other end never read it: it still holds it.
    transfer_seed = info.returned.front().first;
    info.returned.pop_front();
    SeedAttempt attempt;
    attempt.answered_at_take = info.answered;
    attempt.taken_at = ++info.takes;
    info.unanswered[transfer_seed] = attempt;
    return true;
}

bool VardoCoreManagerImplDefault::takeSetAsideSeed(PeerSeedInfo& info, uint64_t& transfer_seed)
{
    // A round's worth of tries failed since the last answer: every third
    // take goes to a seed set aside as likely spent (see
    // releaseTransferSeed), in case a proxy's closes set it aside. One the
    // other end surely drew goes first: it is either spent or still in its
    // window, and while closes on the way keep it set aside, the window
    // stays stuck on it and every fresh seed past it is refused. The rest
    // go oldest first.
    if (info.set_aside.empty() || info.failures_since_answer < kRoundOfTries ||
        ++info.takes_while_stuck % kSetAsideEvery != 0)
        return false;
    auto chosen = std::find_if(info.set_aside.begin(), info.set_aside.end(),
                               [&](const auto& kept) { return positionOf(kept.first) <= info.surely_held; });
    if (chosen == info.set_aside.end())
        chosen = info.set_aside.begin();
    transfer_seed = chosen->first;
    SeedAttempt attempt = chosen->second;
    info.set_aside.erase(chosen);
    attempt.set_aside = true;
    attempt.refused = false;
    attempt.answered_at_take = info.answered;
    attempt.taken_at = ++info.takes;
    info.unanswered[transfer_seed] = attempt;
    return true;
}

// Seeds the other end never read hold its window back (a link that reset
// connections before it saw them), or it read more than it answered (answers
// lost on the way). The first are among the unsure seeds, and it holds the
// lowest window's worth of those it never read: each of that many, lowest
// first, is tried again once after every answer, those it refused since left
// out (spent, or past its window). Seeds above them would only wait for its
// window to move, so an outage's tries stay on them, and the first
// connections once the link is back present them. The second make fresh
// seeds past what it surely drew good: taken on while they are answered, and
// once every candidate failed since the last answer, in turn with an unsure
// one: the lowest not refused, else the next of the lowest in a sweep (only
// while few are kept, or every one was refused, so that a long outage does
// not run the sequence away).
bool VardoCoreManagerImplDefault::takeUnsureSeedAgain(uint64_t peer_id, PeerSeedInfo& info, uint64_t& transfer_seed)
{
    const auto chosen = chooseUnsureSeed(info);
    if (chosen == info.unsure.end())
        return false;
    transfer_seed = chosen->first;
    SeedAttempt attempt = chosen->second;
    info.unsure.erase(chosen);
    // Still sent once: not safe to hand out first if this try fails before
    // its request goes out.
    ++attempt.resends;
    attempt.taken_at = ++info.takes;
    attempt.fresh_probe = false;
    attempt.refused = false;
    attempt.answered_at_take = info.answered;
    attempt.within_window = withinOtherEndsWindow(info, transfer_seed);
    info.unanswered[transfer_seed] = attempt;
    QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
           L"[INFO] vardo-core-manager-impl-default-seeds(%d): peer %llu: unanswered transfer seed %s "
           L"tried again\n",
           static_cast<unsigned long long>(peer_id), kavelin::seedTag(transfer_seed));
    return true;
}

PeerSeedInfo::SeedList::iterator VardoCoreManagerImplDefault::chooseUnsureSeed(PeerSeedInfo& info) const
{
    auto lowest = info.unsure.end();
    auto untried = info.unsure.end();
    bool every_one_refused = true;
    for (auto it = info.unsure.begin(); it != info.unsure.end(); ++it) {
        const uint64_t position = positionOf(it->first);
        const bool refused = it->second.failed_since_answer && it->second.refused;
        every_one_refused = every_one_refused && refused;
        if (!refused && (lowest == info.unsure.end() || position < positionOf(lowest->first)))
            lowest = it;
        if (!it->second.failed_since_answer &&
            (untried == info.unsure.end() || position < positionOf(untried->first)))
            untried = it;
    }
    if (untried != info.unsure.end() && unresolvedBelow(info, positionOf(untried->first), true) >= kTransferSeedWindow)
        untried = info.unsure.end();
    // The lowest it has not refused since its last answer, if any.
    // Otherwise the next of the lowest in a sweep.
    if (lowest == info.unsure.end())
        lowest = nextOfLowestUnsureInSweep(info);
    const bool fresh_allowed = info.unsure.size() < kUnsureSeedsKept || every_one_refused;
    if (info.fresh_answered && fresh_allowed)
        return info.unsure.end();
    if (untried != info.unsure.end())
        return untried;
    const bool resend = !info.fresh_turn || !fresh_allowed;
    info.fresh_turn = !info.fresh_turn;
    return resend ? lowest : info.unsure.end();
}

// Closes before any answer refused every unsure seed: a proxy's outage, or
// the other end refusing seeds it spent. The lowest alone would be tried
// again and again, and if the other end spent it (its answer was lost),
// fresh seeds past its window are refused too and nothing is ever placed.
// The other end holds the lowest window's worth of the seeds it never read,
// and below them lie only seeds it read, which only a lost answer leaves
// among the unsure: so the candidates are the lowest window's worth and one
// more for each seed whose try was lost after it went out, swept upwards in
// turn. After a proxy's outage alone every candidate is still held.
PeerSeedInfo::SeedList::iterator VardoCoreManagerImplDefault::nextOfLowestUnsureInSweep(PeerSeedInfo& info) const
{
    std::vector<std::pair<uint64_t, PeerSeedInfo::SeedList::iterator>> by_position;
    by_position.reserve(info.unsure.size());
    size_t answers_lost = 0;
    for (auto it = info.unsure.begin(); it != info.unsure.end(); ++it) {
        by_position.emplace_back(positionOf(it->first), it);
        answers_lost += it->second.lost_after_send ? 1 : 0;
    }
    if (by_position.empty())
        return info.unsure.end();
    const size_t candidates = std::min(by_position.size(), kTransferSeedWindow + answers_lost);
    std::partial_sort(by_position.begin(), by_position.begin() + candidates, by_position.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    // A sweep upwards: the lowest not taken since the sweep began; when
    // every candidate was, a new sweep begins at the lowest.
    for (int sweeps = 0; sweeps < 2; ++sweeps) {
        for (size_t i = 0; i < candidates; ++i)
            if (by_position[i].second->second.taken_at <= info.sweep_began)
                return by_position[i].second;
        info.sweep_began = info.takes;
    }
    return by_position.front().second;
}

void VardoCoreManagerImplDefault::dropOldestSetAside(PeerSeedInfo& info)
{
    // Only answers lost after the other end read them fill the list; past
    // its bound the oldest, tried most often, goes for good.
    while (info.set_aside.size() > kSetAsideKept) {
        removeTransfer(info.set_aside.front().first);
        info.set_aside.pop_front();
    }
}

uint64_t VardoCoreManagerImplDefault::positionOf(uint64_t transfer_seed) const
{
    auto record = m_transfer_seed_infos.find(transfer_seed);
    return record == m_transfer_seed_infos.end() ? UINT64_MAX : record->second.position;
}

size_t VardoCoreManagerImplDefault::unresolvedBelow(const PeerSeedInfo& info, uint64_t position,
                                                    bool without_refused) const
{
    size_t below = 0;
    for (const auto& flying : info.unanswered)
        below += positionOf(flying.first) < position ? 1 : 0;
    for (const auto& kept : info.returned)
        below += positionOf(kept.first) < position ? 1 : 0;
    for (const auto& kept : info.unsure) {
        const bool refused = kept.second.failed_since_answer && kept.second.refused;
        below += positionOf(kept.first) < position && !(without_refused && refused) ? 1 : 0;
    }
    return below;
}

bool VardoCoreManagerImplDefault::withinOtherEndsWindow(const PeerSeedInfo& info, uint64_t transfer_seed) const
{
    const uint64_t position = positionOf(transfer_seed);
    return position <= info.surely_held || unresolvedBelow(info, position, false) < kTransferSeedWindow;
}

SeedAttempt* VardoCoreManagerImplDefault::findUnansweredAttempt(uint64_t transfer_seed)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end())
        return nullptr;
    auto peer = m_peer_seed_infos.find(transfer->second.peer_id);
    if (peer == m_peer_seed_infos.end())
        return nullptr;
    auto attempt = peer->second.unanswered.find(transfer_seed);
    return attempt == peer->second.unanswered.end() ? nullptr : &attempt->second;
}

bool VardoCoreManagerImplDefault::markTransferSeedSent(uint64_t transfer_seed)
{
    SeedAttempt* attempt = findUnansweredAttempt(transfer_seed);
    if (!attempt)
        return false;
    attempt->sent = true;
    attempt->sent_at_ms = m_clock.nowMs();
    return true;
}

bool VardoCoreManagerImplDefault::markTransferSeedRefused(uint64_t transfer_seed)
{
    SeedAttempt* attempt = findUnansweredAttempt(transfer_seed);
    if (!attempt)
        return false;
    attempt->refused = true;
    return true;
}

bool VardoCoreManagerImplDefault::confirmTransferSeed(uint64_t transfer_seed)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end())
        return false;
    auto peer = m_peer_seed_infos.find(transfer->second.peer_id);
    if (peer == m_peer_seed_infos.end())
        return true;
    PeerSeedInfo& info = peer->second;
    auto attempt = info.unanswered.find(transfer_seed);
    if (attempt == info.unanswered.end())
        return true;
    if (attempt->second.fresh_probe)
        info.fresh_answered = true;
    else if (attempt->second.resends > 0)
        info.fresh_answered = false;
    const bool was_set_aside = attempt->second.set_aside;
    info.unanswered.erase(attempt);
    ++info.answered;
    info.failures_since_answer = 0;
    info.refused_since_answer = 0;
    info.takes_while_stuck = 0;
    info.answered_reach = std::max(info.answered_reach, transfer->second.position + 1);
    if (was_set_aside) {
        // A seed taken for spent was held: the closes that set seeds aside
        // came from the way, not from the other end. Every seed set aside
        // is tried again as an unsure one.
        QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
               L"[INFO] vardo-core-manager-impl-default-seeds(%d): a transfer seed set aside was answered: "
               L"%d set aside tried again\n",
               static_cast<int>(info.set_aside.size()));
        for (auto& held : info.set_aside) {
            held.second.set_aside = false;
            held.second.refused = false;
            info.unsure.push_back(held);
        }
        info.set_aside.clear();
    }
    for (auto& unsure : info.unsure)
        unsure.second.failed_since_answer = false;
    for (auto& held : info.set_aside)
        held.second.failed_since_answer = false;
    info.fresh_turn = false;
    // It held this seed, and drew one more on reading it; it drew one more
    // for each seed it answered too.
    info.surely_held = std::max(
        {info.surely_held, info.answered_reach, uint64_t(kTransferSeedWindow) + info.answered});
    return true;
}

bool VardoCoreManagerImplDefault::releaseTransferSeed(uint64_t transfer_seed)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end())
        return true;
    auto peer = m_peer_seed_infos.find(transfer->second.peer_id);
    if (peer != m_peer_seed_infos.end()) {
        PeerSeedInfo& info = peer->second;
        auto attempt = info.unanswered.find(transfer_seed);
        if (attempt != info.unanswered.end()) {
            const SeedAttempt tried = attempt->second;
            info.unanswered.erase(attempt);
            keepUnansweredSeed(info, transfer_seed, tried);
            return true;
        }
        if (isSeedKept(info, transfer_seed))
            return true;
    }
    return removeTransfer(transfer_seed);
}

bool VardoCoreManagerImplDefault::isSeedKept(const PeerSeedInfo& info, uint64_t transfer_seed)
{
    for (const auto* kept : {&info.unsure, &info.returned, &info.set_aside})
        for (const auto& held : *kept)
            if (held.first == transfer_seed)
                return true;
    return false;
}

void VardoCoreManagerImplDefault::keepUnansweredSeed(PeerSeedInfo& info, uint64_t transfer_seed,
                                                     const SeedAttempt& tried)
{
    const std::string tag = kavelin::seedTag(transfer_seed);
    if (!tried.sent) {
        info.returned.emplace_back(transfer_seed, tried);
        QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
               L"[INFO] vardo-core-manager-impl-default-seeds(%d): transfer seed %s never sent whole, kept "
               L"to send again\n",
               tag);
        return;
    }
    if (tried.fresh_probe)
        info.fresh_answered = false;
    ++info.failures_since_answer;
    if (tried.refused)
        ++info.refused_since_answer;
    SeedAttempt failed = tried;
    failed.answered_at_failure = info.answered;
    failed.failed_since_answer = true;
    failed.lost_after_send = tried.lost_after_send || !tried.refused;
    // Refused again though the other end surely drew it when it was
    // taken, with others answered meanwhile (the link works): it
    // most likely read it before. Yet an orderly close before the
    // answer may be a proxy's on the way that could not reach the
    // other end, which this end cannot tell from a refusal, and a
    // seed dropped while the other end still holds it is a place of
    // its window lost until the next login. So it is set aside, not
    // dropped: tried only while nothing else is answered, and once
    // one set aside is answered, every one is tried again.
    const bool spent = !tried.set_aside && tried.refused && tried.resends > 0 && tried.within_window &&
                       (info.answered != tried.answered_at_take || info.answered != tried.answered_at_failure);
    // Held unanswered, then lost with its link: read there most
    // likely. Tried again first, it would be refused, and every
    // seed tried before the ones the link lost unread (which move
    // the other end's window) costs a round once the link is back.
    const uint64_t now_ms = m_clock.nowMs();
    const bool held = !tried.refused && now_ms >= tried.sent_at_ms &&
                      now_ms - tried.sent_at_ms >= kHeldUnansweredMs;
    if (!spent && !held && !tried.set_aside) {
        info.unsure.emplace_back(transfer_seed, failed);
        QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
               L"[INFO] vardo-core-manager-impl-default-seeds(%d): transfer seed %s sent, never answered: "
               L"the other end may have spent it\n",
               tag);
        return;
    }
    info.set_aside.emplace_back(transfer_seed, failed);
    if (tried.set_aside)
        return;
    if (spent)
        QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
               L"[INFO] vardo-core-manager-impl-default-seeds(%d): transfer seed %s refused again while "
               L"others were answered: likely spent, set aside\n",
               tag);
    else
        QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
               L"[INFO] vardo-core-manager-impl-default-seeds(%d): transfer seed %s sent and held unanswered "
               L"for %llu ms: likely read there, set aside\n",
               tag, static_cast<unsigned long long>(now_ms - tried.sent_at_ms));
    dropOldestSetAside(info);
}

bool VardoCoreManagerImplDefault::findPeerIdByTransferSeed(uint64_t transfer_seed, uint64_t& peer_id)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end() || transfer->second.placed)
        return false;
    auto peer = m_peer_seed_infos.find(transfer->second.peer_id);
    // A seed left over from a peer's former seeds places nothing.
    if (peer == m_peer_seed_infos.end())
        return false;
    transfer->second.placed = true;
    peer_id = transfer->second.peer_id;
    peer->second.transfer_seeds.remove(transfer_seed);
    generateNewTransferSeedForPeer(peer_id);
    return true;
}

bool VardoCoreManagerImplDefault::removeTransfer(uint64_t transfer_seed)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end())
        return true;
    // Tokens already handed to tasks stay until their task goes.
    for (uint64_t token : transfer->second.tokens)
        m_token_table.erase(token);
    m_transfer_seed_infos.erase(transfer);
    return true;
}

bool VardoCoreManagerImplDefault::reserveTokensForTransfer(uint64_t transfer_seed, int number)
{
    TransferSeedInfo& transfer = m_transfer_seed_infos[transfer_seed];
    for (int count = static_cast<int>(transfer.tokens.size()); count < number; ++count)
        generateNewTokenForTransfer(transfer_seed);
    return true;
}

bool VardoCoreManagerImplDefault::takeToken(uint64_t transfer_seed, token_t& token)
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    if (transfer == m_transfer_seed_infos.end() || transfer->second.tokens.empty())
        return false;
    token = transfer->second.tokens.front();
    transfer->second.tokens.pop_front();
    replaceTakenToken(transfer->second, transfer_seed);
    return true;
}

bool VardoCoreManagerImplDefault::getTokenInfoFromToken(token_t token, TokenInfo& info)
{
    auto entry = m_token_table.find(token);
    if (entry == m_token_table.end())
        return false;
    TokenInfo found = entry->second;
    auto aborted = m_aborted_token_index.find(token);
    if (aborted != m_aborted_token_index.end()) {
        found.is_aborted = true;
        m_aborted_token.erase(aborted->second);
        m_aborted_token_index.erase(aborted);
        consumeSpareToken(found.transfer_seed, token);
    }
    info = found;
    return true;
}

bool VardoCoreManagerImplDefault::isTokenOfLiveTransfer(token_t token) const
{
    auto entry = m_token_table.find(token);
    if (entry == m_token_table.end())
        return false;
    auto transfer = m_transfer_seed_infos.find(entry->second.transfer_seed);
    // A record a lookup made anew after the connection ended belongs to no peer.
    return transfer != m_transfer_seed_infos.end() && transfer->second.peer_id == entry->second.peer_id &&
           transfer->second.peer_id != 0;
}

bool VardoCoreManagerImplDefault::isTransferSeedOfSession(uint64_t transfer_seed, uint64_t peer_id) const
{
    auto transfer = m_transfer_seed_infos.find(transfer_seed);
    auto peer = m_peer_seed_infos.find(peer_id);
    return transfer != m_transfer_seed_infos.end() && peer != m_peer_seed_infos.end() &&
           transfer->second.peer_id == peer_id && transfer->second.peer_seed == peer->second.peer_seed;
}

bool VardoCoreManagerImplDefault::abortUnknownToken(token_t token)
{
    const uint64_t added_at = m_clock.nowMs();
    m_aborted_token.push_back({token, now(), added_at});
    m_aborted_token_index[token] = std::prev(m_aborted_token.end());
    while (!m_aborted_token.empty() && added_at - m_aborted_token.front().added_at >= kAbortedTokenLifetimeMs) {
        auto oldest = m_aborted_token.begin();
        // An older mark of a token aborted again must not take the newer
        // mark's index entry with it.
        auto indexed = m_aborted_token_index.find(oldest->token);
        if (indexed != m_aborted_token_index.end() && indexed->second == oldest)
            m_aborted_token_index.erase(indexed);
        m_aborted_token.pop_front();
    }
    return true;
}

bool VardoCoreManagerImplDefault::spendRefusedToken(token_t token)
{
    if (m_resume_token_index.count(token) != 0)
        return false;
    auto entry = m_token_table.find(token);
    if (entry == m_token_table.end())
        return false;
    auto transfer = m_transfer_seed_infos.find(entry->second.transfer_seed);
    if (transfer == m_transfer_seed_infos.end())
        return false;
    std::deque<uint64_t>& spare = transfer->second.tokens;
    auto position = std::find(spare.begin(), spare.end(), token);
    if (position == spare.end())
        return false;
    // The token stays known, as a consumed one does: the other end's task
    // may name it again when its user starts it once more.
    spare.erase(position);
    replaceTakenToken(transfer->second, transfer->first);
    return true;
}

void VardoCoreManagerImplDefault::removePeerTokens(uint64_t peer_id)
{
    m_peer_seed_infos.erase(peer_id);
    for (auto it = m_transfer_seed_infos.begin(); it != m_transfer_seed_infos.end();) {
        if (it->second.peer_id == peer_id)
            it = m_transfer_seed_infos.erase(it);
        else
            ++it;
    }
    for (auto it = m_token_table.begin(); it != m_token_table.end();) {
        if (it->second.peer_id == peer_id)
            it = m_token_table.erase(it);
        else
            ++it;
    }
}

void VardoCoreManagerImplDefault::cutOff(ResumeInfo& task, const char* why)
{
    // Only a task the loss cut off fails as disconnected, and only such a
    // task is resumed when the peer is back: one that had failed keeps its
    // own reason, and a paused one waits for its user.
    if (task.local_state != ResumeInfo::RI_WAITING && task.local_state != ResumeInfo::RI_RUNNING)
        return;
    TaskLifecycle::enter(task, TaskLifecycle::FAILED, why);
    task.error = ProjectVardo::ERR_CONNECTION_LOST;
}

bool VardoCoreManagerImplDefault::removePeer(uint64_t peer_id)
{
    removePeerTokens(peer_id);
    m_peer_waits.erase(peer_id);
    // Its tasks go; a session it replaced leads on to the one that replaced
    // it, if any, and no longer through it.
    const auto next = m_replaced_peers.find(peer_id);
    const uint64_t successor = next == m_replaced_peers.end() ? 0 : next->second;
    if (next != m_replaced_peers.end())
        m_replaced_peers.erase(next);
    for (auto it = m_replaced_peers.begin(); it != m_replaced_peers.end();) {
        if (it->second != peer_id) {
            ++it;
        } else if (successor != 0) {
            it->second = successor;
            ++it;
        } else {
            it = m_replaced_peers.erase(it);
        }
    }
    for (TaskNode* node : m_task_index.peerTasks(peer_id))
        removeInfo(m_resume_id_index.at(node->resumeId()), true);
    QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
           L"[INFO] vardo-core-manager-impl-default-seeds(%d): peer_id %llu is removed\n",
           static_cast<unsigned long long>(peer_id));
    return true;
}

bool VardoCoreManagerImplDefault::resetPeer(uint64_t peer_id, std::vector<uint64_t>* reset, std::vector<uint64_t>* cut,
                                            FormerSession former)
{
    removePeerTokens(peer_id);
    for (TaskNode* node : m_task_index.peerTasks(peer_id)) {
        // Its file is whole and being put in place: nothing is to be asked
        // again, and its finish ends it under the token it came with.
        if (node->being_finished)
            continue;
        ResumeInfoIterator position = m_resume_id_index.at(node->resumeId());
        // A download's received part is on this end's own disk: under its
        // new token it asks from its first missing byte, and the push that
        // answers names the version it carries (another version drops what
        // is held). What an upload's receiver holds is held under its token
        // (however little the receiver last said it held: a push that broke
        // said nothing), which the other end may still know (a session it
        // kept, or carried over to the new one): the upload keeps the token
        // and asks under it first, and only the other end's refusal of the
        // token begins it again from byte 0. An end that refused the whole
        // session holds none of its tokens: the upload begins again now, so
        // that a paused one says so before it is started.
        const bool keeps_own_part = position->command() == C_PULL;
        const bool keeps_token =
            !keeps_own_part && position->token() != 0 && former == FormerSession::MAYBE_HELD;
        // The peer's tokens are gone from the table already; only the index
        // remains, and stays for a token the task keeps.
        if (position->token() != 0 && !keeps_token)
            unindexToken(position->token(), position, false);
        const bool waited =
            position->localState() == ResumeInfo::RI_WAITING || position->localState() == ResumeInfo::RI_RUNNING;
        modifyTask(position, [keeps_own_part, keeps_token](ResumeInfo& task) {
            const bool keeps_part = keeps_own_part || keeps_token;
            if (!keeps_part && (task.progress > 0 || !task.fragments.empty()))
                task.started_again = true;
            cutOff(task, "its peer was reset");
            if (!keeps_token)
                task.token = 0;
            if (!keeps_part) {
                task.progress = 0;
                task.fragments.clear();
            }
            task.update_time = 0;
            task.last_progress = task.progress;
            task.last_update_time = 0;
            // The time it ran stays the task's: its next run adds to it.
        });
        if (reset)
            reset->push_back(node->resumeId());
        if (cut && waited)
            cut->push_back(node->resumeId());
    }
    QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
           L"[INFO] vardo-core-manager-impl-default-seeds(%d): peer_id %llu is reseted\n",
           static_cast<unsigned long long>(peer_id));
    return true;
}

void VardoCoreManagerImplDefault::notePeerReplaced(uint64_t former, uint64_t peer_id)
{
    if (former == 0 || peer_id == 0)
        return;
    // A session replaced before leads on through its replacement: the new
    // session joins the chain at its end, so that every session of it
    // still leads to each later one.
    const uint64_t latest = latestSessionOf(former);
    if (latest != peer_id && !sessionLeadsTo(peer_id, latest))
        m_replaced_peers[latest] = peer_id;
}

bool VardoCoreManagerImplDefault::sessionLeadsTo(uint64_t former, uint64_t later) const
{
    // Each step goes to a later session; a chain never holds more steps
    // than the map has entries.
    for (size_t steps = 0; former != later && steps < m_replaced_peers.size(); ++steps) {
        auto next = m_replaced_peers.find(former);
        if (next == m_replaced_peers.end())
            return false;
        former = next->second;
    }
    return former == later;
}

uint64_t VardoCoreManagerImplDefault::latestSessionOf(uint64_t peer) const
{
    // As above: a chain never holds more steps than the map has entries.
    for (size_t steps = 0; steps < m_replaced_peers.size(); ++steps) {
        auto next = m_replaced_peers.find(peer);
        if (next == m_replaced_peers.end())
            break;
        peer = next->second;
    }
    return peer;
}

bool VardoCoreManagerImplDefault::tokenEndedDoneFor(token_t token, uint64_t peer, uint64_t mtime,
                                                    uint64_t total) const
{
    const EndedTokens::Done* done = m_ended_tokens.done(token);
    return done && done->mtime == mtime && done->total == total && sessionLeadsTo(done->peer_id, peer);
}

bool VardoCoreManagerImplDefault::carryOverTask(token_t token, uint64_t peer_id)
{
    auto found = m_resume_token_index.find(token);
    if (token == 0 || found == m_resume_token_index.end())
        return false;
    ResumeInfoIterator position = found->second;
    if (!sessionLeadsTo(position->peerId(), peer_id))
        return false;
    if (position->peerId() == peer_id)
        return true;
    // The token goes with its task: the former session's end no longer
    // drops it.
    auto entry = m_token_table.find(token);
    if (entry != m_token_table.end())
        entry->second.peer_id = peer_id;
    modifyTask(position, [peer_id](ResumeInfo& task) { task.peer_id = peer_id; });
    QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
           L"[INFO] vardo-core-manager-impl-default-seeds(%d): task %llu of a replaced session goes on in peer %llu\n",
           static_cast<unsigned long long>(position->resumeId()), static_cast<unsigned long long>(peer_id));
    return true;
}

bool VardoCoreManagerImplDefault::getPeerSession(uint64_t peer_id, PeerSession& session) const
{
    auto peer = m_peer_seed_infos.find(peer_id);
    if (peer == m_peer_seed_infos.end())
        return false;
    session.session = peer->second.session;
    session.answered = peer->second.answered;
    session.refused_since_answer = peer->second.refused_since_answer;
    session.held_said = peer->second.held_said;
    session.lost_said = peer->second.lost_said;
    const PeerSeedInfo& info = peer->second;
    session.answered_since_held = info.answered - std::min(info.answered, info.answered_at_held);
    return true;
}

bool VardoCoreManagerImplDefault::notePeerSessionHeld(uint64_t peer_id, uint64_t seed, bool held)
{
    auto peer = m_peer_seed_infos.find(peer_id);
    if (peer == m_peer_seed_infos.end() || peer->second.dropped || peer->second.peer_seed != seed)
        return false;
    if (held) {
        ++peer->second.held_said;
        peer->second.answered_at_held = peer->second.answered;
    }
    peer->second.lost_said = !held;
    return true;
}

bool VardoCoreManagerImplDefault::takeBackPeer(uint64_t peer_id, uint64_t seed)
{
    auto peer = m_peer_seed_infos.find(peer_id);
    if (seed == 0 || peer == m_peer_seed_infos.end() || peer->second.peer_seed != seed)
        return false;
    peer->second.dropped = false;
    return true;
}

bool VardoCoreManagerImplDefault::renewPeerSession(uint64_t peer_id, uint64_t former, uint64_t seed,
                                                   std::vector<uint64_t>* reset)
{
    auto peer = m_peer_seed_infos.find(peer_id);
    if (seed == 0 || peer == m_peer_seed_infos.end() || peer->second.dropped || peer->second.peer_seed == seed)
        return false;
    if (peer->second.peer_seed != former) {
        // A login, or another renewal, came first: its session stays.
        QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
               L"[INFO] vardo-core-manager-impl-default-seeds(%d): peer %llu: a new session that came after the "
               L"peer's session changed is not taken\n",
               static_cast<unsigned long long>(peer_id));
        return false;
    }
    // As a second login does: the tasks' tokens were the old session's, and
    // the other end's new session knows none of them.
    resetPeer(peer_id, reset);
    beginSession(peer_id, seed);
    resumeAllInfoByPeerId(peer_id);
    QM_LOG(Logger::L_INFO, "vcm_impl_default_debug",
           L"[INFO] vardo-core-manager-impl-default-seeds(%d): peer %llu: a new session replaces one whose seeds "
           L"the other end no longer held\n",
           static_cast<unsigned long long>(peer_id));
    return true;
}

void VardoCoreManagerImplDefault::setPeerWait(uint64_t peer_id, PeerWait wait)
{
    if (wait == PeerWait::NONE)
        m_peer_waits.erase(peer_id);
    else
        m_peer_waits[peer_id] = wait;
}

PeerWait VardoCoreManagerImplDefault::getPeerWait(uint64_t peer_id) const
{
    auto found = m_peer_waits.find(peer_id);
    return found == m_peer_waits.end() ? PeerWait::NONE : found->second;
}

bool VardoCoreManagerImplDefault::updateDisconnectedInfo(uint64_t peer_id)
{
    // The peer is dropped: a word on its session that comes after is late,
    // and its link no longer says why its tasks wait (its site's login does).
    auto peer = m_peer_seed_infos.find(peer_id);
    if (peer != m_peer_seed_infos.end())
        peer->second.dropped = true;
    m_peer_waits.erase(peer_id);
    // Only waiting and running tasks are cut off: the others are not looked at.
    for (TaskNode* node : m_task_index.peerWaitingOrRunning(peer_id)) {
        if (node->being_finished)
            continue;
        modifyTask(m_resume_id_index.at(node->resumeId()),
                   [](ResumeInfo& task) { cutOff(task, "its peer is disconnected"); });
    }
    return true;
}
