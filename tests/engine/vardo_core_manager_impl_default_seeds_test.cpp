#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "kavelin/error-code.h"
#include "store_test_support.h"

namespace {

class StoreSeedsTest : public ::testing::Test, public StoreWithClock {};

} // namespace

TEST_F(StoreSeedsTest, PeerIdsCountFromOneAndPeersExistOnceSeeded)
{
    uint64_t id = 0;
    for (uint64_t expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(store.getNextPeerId(id));
        EXPECT_EQ(id, expected);
    }
    EXPECT_FALSE(store.checkPeer(7));
    store.setPeerSeed(7, 1234);
    EXPECT_TRUE(store.checkPeer(7));
    uint64_t found = 0;
    EXPECT_TRUE(store.findPeerIdByPeerSeed(1234, found));
    EXPECT_EQ(found, 7u);
    EXPECT_FALSE(store.findPeerIdByPeerSeed(4321, found));
}

TEST_F(StoreSeedsTest, BothEndsDrawTheSameSeedsAndTokens)
{
    StoreWithClock other;
    store.setPeerSeed(1, 0xC0FFEE);
    other.store.setPeerSeed(5, 0xC0FFEE);
    uint64_t mine = 0, theirs = 0;
    ASSERT_TRUE(store.takeTransferSeed(1, mine));
    ASSERT_TRUE(other.store.takeTransferSeed(5, theirs));
    EXPECT_EQ(mine, theirs);
    for (int i = 0; i < 3; ++i) {
        token_t a = 0, b = 0;
        ASSERT_TRUE(store.takeToken(mine, a));
        ASSERT_TRUE(other.store.takeToken(theirs, b));
        EXPECT_EQ(a, b);
    }
    // The accepting end resolves the connecting end's seed to its own peer.
    uint64_t peer = 0;
    ASSERT_TRUE(other.store.findPeerIdByTransferSeed(mine, peer));
    EXPECT_EQ(peer, 5u);
}

TEST_F(StoreSeedsTest, WindowsStayFullAfterEveryTake)
{
    store.setPeerSeed(1, 99);
    std::vector<uint64_t> window = transferSeedWindow(1);
    ASSERT_EQ(window.size(), 10u);
    for (uint64_t seed : window)
        EXPECT_EQ(tokenWindow(seed).size(), 3u);

    uint64_t taken = 0;
    ASSERT_TRUE(store.takeTransferSeed(1, taken));
    EXPECT_EQ(taken, window.front());
    std::vector<uint64_t> after = transferSeedWindow(1);
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(std::vector<uint64_t>(after.begin(), after.end() - 1), std::vector<uint64_t>(window.begin() + 1, window.end()));

    // Resolving a seed already taken still answers and still draws.
    uint64_t peer = 0;
    ASSERT_TRUE(store.findPeerIdByTransferSeed(taken, peer));
    EXPECT_EQ(peer, 1u);
    EXPECT_EQ(transferSeedWindow(1).size(), 11u);

    const std::vector<uint64_t> tokens = tokenWindow(taken);
    token_t token = 0;
    ASSERT_TRUE(store.takeToken(taken, token));
    EXPECT_EQ(token, tokens.front());
    EXPECT_EQ(tokenWindow(taken).size(), 3u);

    // A new login's seed replaces the window: the other end knows only its
    // values. The seed a connection holds goes too: the connection is of a
    // former session, closed at the peer's next tick, and no task may take
    // a token of it meanwhile.
    const std::vector<uint64_t> older = transferSeedWindow(1);
    store.setPeerSeed(1, 100);
    const std::vector<uint64_t> renewed = transferSeedWindow(1);
    ASSERT_EQ(renewed.size(), 10u);
    for (uint64_t old_seed : older)
        EXPECT_EQ(std::count(renewed.begin(), renewed.end(), old_seed), 0);
    EXPECT_TRUE(tokenWindow(older.front()).empty()) << "an old spare seed keeps its tokens";
    EXPECT_TRUE(tokenWindow(taken).empty()) << "a former session's live seed keeps its tokens";
    // The same seed again (a login that kept its session) changes nothing.
    store.setPeerSeed(1, 100);
    EXPECT_EQ(transferSeedWindow(1), renewed);
}

TEST_F(StoreSeedsTest, GeneratedPeerSeedIsRecordedAndRepeatsWithinASecond)
{
    // Two stores made in the same calendar second draw the same peer seeds.
    // The second is read where the stores read it, the engine's wall clock:
    // another clock may be in the next second already.
    const auto second_now = [] { return static_cast<int64_t>(EngineClock().wallMs() / 1000); };
    for (;;) {
        const int64_t before = second_now();
        VardoCoreManagerImplDefault first;
        VardoCoreManagerImplDefault second;
        if (second_now() != before)
            continue;
        uint64_t a = 0, b = 0;
        ASSERT_TRUE(first.generatePeerSeed(4, a));
        ASSERT_TRUE(second.generatePeerSeed(4, b));
        EXPECT_EQ(a, b);
        uint64_t peer = 0;
        ASSERT_TRUE(first.findPeerIdByPeerSeed(a, peer));
        EXPECT_EQ(peer, 4u);
        std::mt19937_64 engine(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(before))));
        const uint64_t r = engine();
        EXPECT_EQ(a, r ^ (4 + 2654435769ull + r * 64 + r / 4));
        break;
    }
}

TEST_F(StoreSeedsTest, RemovedOrEmptyTransferSeedsHandOutNothing)
{
    store.setPeerSeed(1, 5);
    const uint64_t seed = transferSeedWindow(1).front();
    const std::vector<uint64_t> spare = tokenWindow(seed);
    store.removeTransfer(seed);
    token_t token = 0;
    EXPECT_FALSE(store.takeToken(seed, token));
    TokenInfo info;
    for (token_t t : spare)
        EXPECT_FALSE(store.getTokenInfoFromToken(t, info));

    // A record made by a lookup starts with an empty window.
    store.reserveTokensForTransfer(777, 0);
    store.reserveTokensForTransfer(777, -3);
    EXPECT_TRUE(tokenWindow(777).empty());
    EXPECT_FALSE(store.takeToken(777, token));
    store.reserveTokensForTransfer(777, 5);
    EXPECT_EQ(tokenWindow(777).size(), 5u);
    store.reserveTokensForTransfer(777, 2);
    EXPECT_EQ(tokenWindow(777).size(), 5u);

    EXPECT_FALSE(store.takeTransferSeed(42, token));
}

TEST_F(StoreSeedsTest, AbortMarksAreConsumedOnceAndExpire)
{
    store.setPeerSeed(1, 5);
    const uint64_t seed = transferSeedWindow(1).front();
    const token_t token = tokenWindow(seed).front();

    store.abortUnknownToken(token);
    now += 9999;
    TokenInfo info;
    ASSERT_TRUE(store.getTokenInfoFromToken(token, info));
    EXPECT_TRUE(info.is_aborted);
    EXPECT_EQ(info.peer_id, 1u);
    EXPECT_EQ(info.transfer_seed, seed);
    const std::vector<uint64_t> window = tokenWindow(seed);
    EXPECT_EQ(window.size(), 3u);
    EXPECT_EQ(std::count(window.begin(), window.end(), token), 0);
    ASSERT_TRUE(store.getTokenInfoFromToken(token, info));
    EXPECT_FALSE(info.is_aborted);

    // An old mark lives until the next abort sweeps it.
    store.abortUnknownToken(token);
    now += 60000;
    EXPECT_EQ(tableSize("m_aborted_token"), 1u);
    store.abortUnknownToken(123);
    EXPECT_EQ(tableSize("m_aborted_token"), 1u);
    ASSERT_TRUE(store.getTokenInfoFromToken(token, info));
    EXPECT_FALSE(info.is_aborted);
}

// The sending end takes a token for each transfer; the receiving end spends
// one it refused before any task held it, so that both windows move alike.
// A token a task holds, or one not spare any more, is not spent again.
TEST_F(StoreSeedsTest, ARefusedTokenIsSpentLikeATakenOne)
{
    StoreWithClock sender;
    store.setPeerSeed(1, 0xBEEF);
    sender.store.setPeerSeed(1, 0xBEEF);
    const uint64_t seed = transferSeedWindow(1).front();
    for (int refusal = 0; refusal < 4; ++refusal) {
        token_t token = 0;
        ASSERT_TRUE(sender.store.takeToken(seed, token));
        EXPECT_TRUE(store.spendRefusedToken(token)) << refusal;
        EXPECT_EQ(tokenWindow(seed), sender.tokenWindow(seed)) << refusal;
        EXPECT_FALSE(store.spendRefusedToken(token)) << "spent twice";
        TokenInfo info;
        EXPECT_TRUE(store.getTokenInfoFromToken(token, info)) << "a restarted task may name it again";
    }
    // Held by a stored task: spent when it was stored.
    token_t held = 0;
    ASSERT_TRUE(sender.store.takeToken(seed, held));
    ResumeInfo task;
    task.peer_id = 1;
    task.token = held;
    store.updateInfo(task);
    EXPECT_EQ(tokenWindow(seed), sender.tokenWindow(seed));
    EXPECT_FALSE(store.spendRefusedToken(held));
    EXPECT_FALSE(store.spendRefusedToken(424242));
    EXPECT_EQ(tokenWindow(seed), sender.tokenWindow(seed));
}

TEST_F(StoreSeedsTest, ExpiryOfAnOlderMarkKeepsTheNewerOne)
{
    store.setPeerSeed(1, 5);
    const token_t token = tokenWindow(transferSeedWindow(1).front()).front();
    store.abortUnknownToken(token);
    now += 5000;
    store.abortUnknownToken(token);  // aborted again: this mark is the one that counts
    now += 5000;
    store.abortUnknownToken(999);    // sweeps the first mark of token
    TokenInfo info;
    ASSERT_TRUE(store.getTokenInfoFromToken(token, info));
    EXPECT_TRUE(info.is_aborted);
}

// How long an aborted token is remembered is timed on the monotonic clock:
// the user setting the machine's time back or forward ends no mark early,
// and a mark still shows the wall time it was made.
TEST_F(StoreSeedsTest, AbortMarksOutliveTheWallClockSetBackOrForward)
{
    store.setPeerSeed(1, 5);
    const std::vector<uint64_t> tokens = tokenWindow(transferSeedWindow(1).front());
    ASSERT_EQ(tokens.size(), 3u);
    store.abortUnknownToken(tokens[0]);
    now += 1000;
    wall_shift = -3600 * 1000;  // an hour back
    store.abortUnknownToken(tokens[1]);
    now += 1000;
    wall_shift = 24 * 3600 * 1000;  // a day forward
    store.abortUnknownToken(tokens[2]);
    PObject dump;
    store.debugVCM(dump);
    const PObject::array_type& marks = dump["m_aborted_token"].asArray();
    ASSERT_EQ(marks.size(), 3u) << "a mark was dropped when the clock moved";
    EXPECT_EQ(marks[1]["add_time"].asUInt64(), now - 1000 - 3600 * 1000);

    // Ten seconds after the first mark, by the monotonic clock, only it ends.
    now += 8000;
    store.abortUnknownToken(999);
    EXPECT_EQ(tableSize("m_aborted_token"), 3u);
    for (size_t i = 0; i < tokens.size(); ++i) {
        TokenInfo info;
        ASSERT_TRUE(store.getTokenInfoFromToken(tokens[i], info));
        EXPECT_EQ(info.is_aborted, i != 0) << "token " << i;
    }
}

// A serving end's task carried over to the session that replaced its own is
// that session's, token and all: the former session's end leaves it. (A
// receipt of it still under way on the former session's connection is ended
// by the receiving role before it asks.)
TEST_F(StoreSeedsTest, ATaskCarriedOverOutlivesItsFormerSession)
{
    store.setPeerSeed(1, 5);
    store.setPeerSeed(2, 6);
    const uint64_t id = add(1, C_PULL);
    ResumeInfo scheduled;
    ASSERT_TRUE(store.getNextWaitingInfo(transferSeedWindow(1).front(), 0, scheduled));
    ASSERT_EQ(scheduled.resume_id, id);
    EXPECT_FALSE(store.carryOverTask(scheduled.token, 2)) << "no session replaced the task's";
    store.notePeerReplaced(1, 2);
    ASSERT_TRUE(store.carryOverTask(scheduled.token, 2));
    store.removePeer(1);
    ResumeInfo carried;
    ASSERT_TRUE(store.getResumeInfoFromToken(scheduled.token, carried));
    EXPECT_EQ(carried.peer_id, 2u);
    TokenInfo token;
    ASSERT_TRUE(store.getTokenInfoFromToken(scheduled.token, token));
    EXPECT_EQ(token.peer_id, 2u);
    EXPECT_TRUE(store.carryOverTask(scheduled.token, 2)) << "already the session's own";
    EXPECT_FALSE(store.carryOverTask(scheduled.token, 3));
    // A done word of a replaced session goes to the latest of the chain.
    store.notePeerReplaced(2, 4);
    store.notePeerReplaced(4, 6);
    EXPECT_EQ(store.latestSessionOf(2), 6u);
    EXPECT_EQ(store.latestSessionOf(6), 6u);
    EXPECT_EQ(store.latestSessionOf(3), 3u);
}

// A client logs in again (session 2 replaces 1); a later login of the same
// account marks both sessions replaced once more. The first replacement
// stays in the chain: session 1 still leads to 2, where its client asks for
// its tasks. A session in the middle that ends leaves the chain whole.
TEST_F(StoreSeedsTest, AReplacedSessionReplacedAgainKeepsItsChain)
{
    store.notePeerReplaced(1, 2);
    store.notePeerReplaced(1, 3);
    store.notePeerReplaced(2, 3);
    EXPECT_TRUE(store.sessionLeadsTo(1, 2));
    EXPECT_TRUE(store.sessionLeadsTo(1, 3));
    EXPECT_TRUE(store.sessionLeadsTo(2, 3));
    EXPECT_FALSE(store.sessionLeadsTo(3, 1));
    EXPECT_FALSE(store.sessionLeadsTo(2, 1));
    store.removePeer(2);
    EXPECT_TRUE(store.sessionLeadsTo(1, 3)) << "the session that ended broke the chain";
    EXPECT_EQ(store.latestSessionOf(1), 3u);
    store.removePeer(3);
    EXPECT_FALSE(store.sessionLeadsTo(1, 3));
    EXPECT_EQ(store.latestSessionOf(1), 1u);
}

TEST_F(StoreSeedsTest, ResetPeerClearsItsTasksButNotWhatTheirReceiversHold)
{
    store.setPeerSeed(1, 5);
    const uint64_t seed = transferSeedWindow(1).front();
    const uint64_t running = add(1);
    const uint64_t paused = add(1);
    const uint64_t other_peer = add(2);
    ResumeInfo scheduled, scheduled_download;
    ASSERT_TRUE(store.getNextWaitingInfo(seed, 0, scheduled));
    ASSERT_EQ(scheduled.resume_id, running);
    update(running, "progress", PObject(200u));
    now += 700;
    update(running, "progress", PObject(500u));
    ASSERT_EQ(task(running).elapsed_time, 700u);
    PObject fragments;
    fragments.asArray().resize(1);
    fragments.asArray()[0]["begin"] = 0u;
    fragments.asArray()[0]["end"] = 500u;
    update(running, "fragments", fragments);
    move(paused, ResumeInfo::RI_PAUSED);
    update(paused, "fragments", fragments);

    const uint64_t download = add(1, C_PULL);
    ASSERT_TRUE(store.getNextWaitingInfo(seed, 0, scheduled_download));
    ASSERT_EQ(scheduled_download.resume_id, download);
    update(download, "fragments", fragments);

    store.resetPeer(1);
    // The upload's receiver holds what it holds under the upload's token:
    // the upload keeps the token (still naming it here) and its holdings,
    // and asks the other end under it first.
    const ResumeInfo reset = task(running);
    EXPECT_EQ(reset.local_state, ResumeInfo::RI_ERROR);
    EXPECT_EQ(reset.error, ProjectVardo::ERR_CONNECTION_LOST);
    EXPECT_EQ(reset.token, scheduled.token);
    EXPECT_EQ(reset.progress, 500u);
    EXPECT_EQ(reset.fragments.size(), 1u);
    EXPECT_FALSE(reset.started_again);
    EXPECT_EQ(reset.update_time, 0u);
    // The time it ran is the task's, whatever session it ran in: its
    // elapsed time goes on from there, not from 00:00:00.
    EXPECT_EQ(reset.elapsed_time, 700u);
    EXPECT_EQ(reset.start_time, scheduled.start_time);
    ResumeInfo by_token;
    ASSERT_TRUE(store.getResumeInfoFromToken(scheduled.token, by_token));
    EXPECT_EQ(by_token.resume_id, running);
    // A download's part is on this end's disk: a new token asks from it.
    const ResumeInfo reset_download = task(download);
    EXPECT_EQ(reset_download.token, 0u);
    EXPECT_EQ(reset_download.fragments.size(), 1u);
    EXPECT_FALSE(store.getResumeInfoFromToken(scheduled_download.token, by_token));
    const ResumeInfo kept = task(paused);
    EXPECT_EQ(kept.local_state, ResumeInfo::RI_PAUSED);
    EXPECT_EQ(kept.error, ProjectVardo::ERR_OK);  // it was not cut off
    EXPECT_TRUE(kept.fragments.empty());
    EXPECT_EQ(kept.token, 0u);
    EXPECT_EQ(task(other_peer).error, ProjectVardo::ERR_OK);
    EXPECT_FALSE(store.checkPeer(1));
}

// A reset after the other end refused the peer's session seed: it holds
// nothing of that session, so an upload, paused or cut off, begins again
// from byte 0 at once and is marked so (a paused row says it before its
// start); a reset that knows nothing of the kind leaves it its token and
// what it sent. A download's part is on this end's disk either way.
TEST_F(StoreSeedsTest, AResetAfterTheSessionWasRefusedSendsUploadsBackToTheStart)
{
    const struct {
        const char* name;
        FormerSession former;
        bool kept;
    } rows[] = {{"maybe held", FormerSession::MAYBE_HELD, true}, {"refused", FormerSession::REFUSED, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StoreWithClock fresh;
        VardoCoreManagerImplDefault& s = fresh.store;
        s.setPeerSeed(1, 5);
        const uint64_t seed = fresh.transferSeedWindow(1).front();
        const uint64_t upload = fresh.add(1);
        const uint64_t download = fresh.add(1, C_PULL);
        ResumeInfo scheduled, scheduled_download;
        ASSERT_TRUE(s.getNextWaitingInfo(seed, 0, scheduled));
        ASSERT_EQ(scheduled.resume_id, upload);
        ASSERT_TRUE(s.getNextWaitingInfo(seed, 0, scheduled_download));
        PObject fragments;
        fragments.asArray().resize(1);
        fragments.asArray()[0]["begin"] = 0u;
        fragments.asArray()[0]["end"] = 130u;
        for (uint64_t id : {upload, download}) {
            fresh.update(id, "progress", PObject(130u));
            fresh.update(id, "fragments", fragments);
        }
        ASSERT_TRUE(fresh.move(upload, ResumeInfo::RI_PAUSED));

        ASSERT_TRUE(fresh.manager.resetPeer(1, row.former));
        const ResumeInfo reset = fresh.task(upload);
        EXPECT_EQ(reset.local_state, ResumeInfo::RI_PAUSED);
        EXPECT_EQ(reset.token, row.kept ? scheduled.token : 0u);
        EXPECT_EQ(reset.progress, row.kept ? 130u : 0u);
        EXPECT_EQ(reset.fragments.empty(), !row.kept);
        EXPECT_EQ(reset.started_again, !row.kept);
        ResumeInfo by_token;
        EXPECT_EQ(s.getResumeInfoFromToken(scheduled.token, by_token), row.kept);
        const ResumeInfo reset_download = fresh.task(download);
        EXPECT_EQ(reset_download.fragments.size(), 1u);
        EXPECT_FALSE(reset_download.started_again);
    }
}

TEST_F(StoreSeedsTest, RemovePeerLeavesNothingOfIt)
{
    store.setPeerSeed(1, 5);
    store.setPeerSeed(2, 6);
    const uint64_t seed = transferSeedWindow(1).front();
    const size_t tokens_of_two = 10 * 3;
    add(1);
    add(1);
    const uint64_t survivor = add(2);
    ResumeInfo scheduled;
    ASSERT_TRUE(store.getNextWaitingInfo(seed, 0, scheduled));

    store.removePeer(1);
    EXPECT_FALSE(store.checkPeer(1));
    EXPECT_EQ(tableSize("m_transfer_seed_infos"), 10u);
    EXPECT_EQ(tableSize("m_token_table"), tokens_of_two);
    EXPECT_EQ(order(), std::vector<uint64_t>{survivor});
    std::vector<ResumeInfo> done;
    store.consumeDoneTasks(done);
    ASSERT_EQ(done.size(), 2u);
    for (const ResumeInfo& failed : done) {
        EXPECT_EQ(failed.local_state, ResumeInfo::RI_FAILED);
        EXPECT_EQ(failed.remote_state, ResumeInfo::RI_FAILED);
        EXPECT_EQ(failed.finish_time, now);
    }
}

namespace {

// A client store and a server store sharing a peer's seed, and data
// connections between them that a link may cut before or after the server
// saw the connection's seed.
class SeedLink {
public:
    // kClosedOnTheWay: closed in order before the server saw it (a proxy
    // that cannot reach its server), which the client cannot tell from the
    // server's refusal.
    // kHeldAfterServer: read by the server, its answer held on the way for
    // seconds and then lost with the link (a middlebox that died).
    enum Cut { kNone, kBeforeServer, kAfterServer, kClosedOnTheWay, kHeldAfterServer };

    explicit SeedLink(uint64_t peer_seed)
    {
        client.store.setPeerSeed(kClientPeer, peer_seed);
        server.store.setPeerSeed(kServerPeer, peer_seed);
    }

    // A new login on the same server: both ends take the new seed.
    void newLogin(uint64_t peer_seed)
    {
        client.store.setPeerSeed(kClientPeer, peer_seed);
        server.store.setPeerSeed(kServerPeer, peer_seed);
    }

    // One round of connections opened together, each cut as told; how many
    // of them the server placed and answered.
    int round(const std::vector<Cut>& cuts)
    {
        const std::set<uint64_t> known = clientSeeds();
        std::vector<uint64_t> seeds;
        for (size_t i = 0; i < cuts.size(); ++i) {
            uint64_t seed = 0;
            EXPECT_TRUE(client.store.takeTransferSeed(kClientPeer, seed));
            // The use request goes out whole before the link can cut it:
            // the server may have read it.
            EXPECT_TRUE(client.store.markTransferSeedSent(seed));
            seeds.push_back(seed);
        }
        // A round a second after the last, as the pool's ticks; a close on
        // the way comes before any answer from the server.
        const bool held = std::count(cuts.begin(), cuts.end(), kHeldAfterServer) > 0;
        client.now += held ? kHoldMs : 1000;
        server.now += held ? kHoldMs : 1000;
        int answered = 0;
        for (size_t k = 0; k < 2 * cuts.size(); ++k) {
            const size_t i = k % cuts.size();
            const bool on_the_way = cuts[i] == kBeforeServer || cuts[i] == kClosedOnTheWay;
            if (on_the_way != (k < cuts.size()))
                continue;
            if (cuts[i] == kClosedOnTheWay)
                client.store.markTransferSeedRefused(seeds[i]);
            if (cuts[i] == kBeforeServer || cuts[i] == kClosedOnTheWay) {
                // The engine clears a connection more than once.
                client.store.releaseTransferSeed(seeds[i]);
                client.store.releaseTransferSeed(seeds[i]);
                continue;
            }
            uint64_t peer = 0;
            const bool placed = server.store.findPeerIdByTransferSeed(seeds[i], peer);
            if (placed)
                read_by_server.insert(seeds[i]);
            // A seed the server does not hold: it closes the connection,
            // and the client reads the end before any answer.
            if (!placed)
                client.store.markTransferSeedRefused(seeds[i]);
            if (placed && cuts[i] == kNone) {
                EXPECT_EQ(peer, kServerPeer);
                client.store.confirmTransferSeed(seeds[i]);
                ++answered;
            }
            // Both ends tear their connection down.
            if (placed)
                server.store.releaseTransferSeed(seeds[i]);
            client.store.releaseTransferSeed(seeds[i]);
        }
        // A seed the client forgets must be one the server read: one it
        // still holds, forgotten, is a place of its window lost for good.
        const std::set<uint64_t> kept = clientSeeds();
        for (uint64_t seed : known)
            if (!kept.count(seed) && !read_by_server.count(seed))
                ++dropped_unread;
        return answered;
    }

    // The transfer seeds the client still has a record of.
    std::set<uint64_t> clientSeeds()
    {
        PObject dump;
        client.store.debugVCM(dump);
        std::set<uint64_t> seeds;
        for (const PObject& entry : dump["m_transfer_seed_infos"].asArray())
            seeds.insert(entry["transfer_seed"].asUInt64());
        return seeds;
    }

    static constexpr uint64_t kClientPeer = 1;
    static constexpr uint64_t kServerPeer = 9;
    // How long a held answer waits before the link loses it.
    static constexpr uint64_t kHoldMs = 20000;
    StoreWithClock client;
    StoreWithClock server;
    std::set<uint64_t> read_by_server;
    int dropped_unread = 0;
};

struct OutageRow {
    const char* name;
    int rounds;   // rounds of three connections reset before the server saw them
    bool seen_then_cut;  // the outage ends with a seed the server saw, the answer lost
};

} // namespace

// A link that resets every data connection before the server sees it, for
// a short or a long while: once it carries connections again, the client's
// seeds are the server's again, and stay so.
TEST_F(StoreSeedsTest, LinkThatResetEveryConnectionRecovers)
{
    // The client opens up to three connections a second while it backs off
    // (one per use), so 120 s are at most 360 seeds.
    const OutageRow rows[] = {
        {"10_s", 10, false},
        {"30_s", 30, false},
        {"120_s", 120, false},
        {"30_s_then_answer_lost", 30, true},
    };
    const std::vector<SeedLink::Cut> reset(3, SeedLink::kBeforeServer);
    const std::vector<SeedLink::Cut> good(3, SeedLink::kNone);
    for (const OutageRow& row : rows) {
        SCOPED_TRACE(row.name);
        SeedLink link(0xABCDEF);
        ASSERT_EQ(link.round(good), 3);
        for (int i = 0; i < row.rounds; ++i)
            ASSERT_EQ(link.round(reset), 0);
        if (row.seen_then_cut) {
            EXPECT_EQ(link.round({SeedLink::kAfterServer, SeedLink::kBeforeServer, SeedLink::kBeforeServer}), 0);
        }
        // A round or two may spend connections on seeds the server does not
        // hold (fresh ones past what it surely drew, or the one it spent);
        // then every connection is placed, and stays so.
        int unsettled = 0;
        while (unsettled < 4 && link.round(good) != 3)
            ++unsettled;
        EXPECT_LT(unsettled, 4);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(link.round(good), 3) << "round " << i << " after the outage";
        EXPECT_EQ(transferSeedWindow(1).size(), 0u) << "the test's own store was not used";
        EXPECT_EQ(link.client.transferSeedWindow(SeedLink::kClientPeer).size(), 10u);
    }
}

// An outage broken now and then by a moment of link that carries one
// connection (a flapping line, the soak's outages between its other
// faults): seeds tried again in the outage are reset as they were before,
// never refused. They are still the server's, and must stay the client's
// to present: were they dropped as spent, every seed the client had left
// would lie past the server's window, and no connection would ever be
// placed again until a new login. And the client's tries in the outage
// stay on the lowest of them, the server's window, so that the first round
// once the link is back places its connections, not one spent on seeds
// past that window for every few the outage went through.
TEST_F(StoreSeedsTest, SeedsResetAgainAfterAnAnswerAreStillPresented)
{
    struct Row {
        int moments;  // moments of link, each placing one connection
        int gap;      // rounds of three connections reset between two moments
    };
    // Each of these left the client with no seed the server held (no
    // connection placed in 60 rounds) while reset seeds were dropped as
    // spent; the last three then still took 10 to 18 rounds to place a
    // round of three whole, trying seeds past the server's window.
    const Row rows[] = {{3, 2}, {8, 5}, {20, 3}, {40, 3}, {40, 5}, {60, 3}};
    const std::vector<SeedLink::Cut> reset(3, SeedLink::kBeforeServer);
    const std::vector<SeedLink::Cut> good(3, SeedLink::kNone);
    const std::vector<SeedLink::Cut> moment = {SeedLink::kNone, SeedLink::kBeforeServer, SeedLink::kBeforeServer};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.moments) + " moments of link, " + std::to_string(row.gap) +
                     " reset rounds apart");
        SeedLink link(0x5EED + row.moments);
        ASSERT_EQ(link.round(good), 3);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(link.round(reset), 0);
        for (int m = 0; m < row.moments; ++m) {
            link.round(moment);
            for (int i = 0; i < row.gap; ++i)
                ASSERT_EQ(link.round(reset), 0);
        }
        // One round may go partly to a fresh seed past the server's window
        // (the client cannot tell an outage that hid its seeds from the
        // server from one that lost the server's answers).
        int unsettled = 0;
        while (unsettled < 20 && link.round(good) != 3)
            ++unsettled;
        EXPECT_LE(unsettled, 1) << "rounds of connections not placed whole after the outage";
        int placed = 0;
        for (int i = 0; i < 20; ++i)
            placed += link.round(good);
        EXPECT_EQ(placed, 60) << "connections placed in the 20 rounds of 3 that followed";
        EXPECT_EQ(link.dropped_unread, 0);
    }
}

// The same outage through a proxy that closes each connection in order
// once it has the request (it cannot reach the server), with moments of
// link placing one connection: a close before the answer is no word of the
// server's, so no seed the server never read is dropped as spent, and once
// the link is good its connections are placed within a round.
TEST_F(StoreSeedsTest, SeedsClosedInOrderOnTheWayAreStillPresented)
{
    struct Row {
        int moments;  // moments of link, each placing one connection
        int gap;      // rounds of three connections closed between two moments
    };
    const Row rows[] = {{0, 0}, {3, 2}, {8, 5}, {20, 3}, {40, 3}, {60, 3}};
    const std::vector<SeedLink::Cut> closed(3, SeedLink::kClosedOnTheWay);
    const std::vector<SeedLink::Cut> good(3, SeedLink::kNone);
    const std::vector<SeedLink::Cut> moment = {SeedLink::kNone, SeedLink::kClosedOnTheWay,
                                               SeedLink::kClosedOnTheWay};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.moments) + " moments of link, " + std::to_string(row.gap) +
                     " closed rounds apart");
        SeedLink link(0xF1F0 + row.moments);
        ASSERT_EQ(link.round(good), 3);
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(link.round(closed), 0);
        for (int m = 0; m < row.moments; ++m) {
            link.round(moment);
            for (int i = 0; i < row.gap; ++i)
                ASSERT_EQ(link.round(closed), 0);
        }
        // Seeds the moments' closes set aside as spent are tried once the
        // others fail, and the first answered brings every one back.
        int unsettled = 0;
        while (unsettled < 20 && link.round(good) != 3)
            ++unsettled;
        EXPECT_LE(unsettled, 6) << "rounds of connections not placed whole after the outage";
        int placed = 0;
        for (int i = 0; i < 20; ++i)
            placed += link.round(good);
        EXPECT_EQ(placed, 60) << "connections placed in the 20 rounds of 3 that followed";
        EXPECT_EQ(link.dropped_unread, 0);
    }
}

// The same proxy's outages, each round of the pool after them as large as
// the pool opens with no connection up (a connection of each use) or with
// one up: once the link is good, the first or the second round places a
// connection. The pool waits its longest back-off between rounds that
// place none, so a third is a return of more than ten seconds. (Seeds the
// moments' closes set aside hold the server's window back; fresh seeds
// past it are refused until one of them is presented.)
TEST_F(StoreSeedsTest, AfterAProxysOutageTheSecondRoundAtLatestPlacesAConnection)
{
    for (size_t size : {2, 3}) {
        for (int outage : {10, 30}) {
            for (int moments : {0, 8, 20, 40}) {
                for (int gap : {1, 2, 3, 5}) {
                    SCOPED_TRACE(std::to_string(size) + " connections a round, " + std::to_string(outage) +
                                 " rounds closed, then " + std::to_string(moments) + " moments of link " +
                                 std::to_string(gap) + " closed rounds apart");
                    SeedLink link(0xF1F0 + moments * 7 + gap + outage * 13);
                    ASSERT_EQ(link.round(std::vector<SeedLink::Cut>(3, SeedLink::kNone)), 3);
                    const std::vector<SeedLink::Cut> closed(size, SeedLink::kClosedOnTheWay);
                    std::vector<SeedLink::Cut> moment = closed;
                    moment[0] = SeedLink::kNone;
                    for (int i = 0; i < outage; ++i)
                        link.round(closed);
                    for (int m = 0; m < moments; ++m) {
                        link.round(moment);
                        for (int i = 0; i < gap; ++i)
                            link.round(closed);
                    }
                    int failed = 0;
                    while (failed < 20 && link.round(std::vector<SeedLink::Cut>(size, SeedLink::kNone)) == 0)
                        ++failed;
                    EXPECT_LE(failed, 1) << "rounds that placed no connection once the link was good";
                    EXPECT_EQ(link.dropped_unread, 0);
                }
            }
        }
    }
}

// An outage that hides some connections from the server and loses the
// answers of others, at random, with moments of link between: the client
// forgets no seed the server never read (each would be a place of the
// server's window lost until the next login), and once the link is good
// its connections are placed.
TEST_F(StoreSeedsTest, SeedsDroppedAsSpentAreOnlyThoseTheServerRead)
{
    struct Row {
        const char* name;
        double hidden;  // share of connections reset before the server saw them
        double lost;    // share whose answers were lost after the server read them
        int rounds;     // rounds of three in the outage
        int bound;      // rounds, after it, until three connections work
        double closed = 0;  // share closed in order on the way (a proxy)
    };
    // The last rows are the hardest case: low seeds spent among others the
    // server never saw, which only a try tells apart (each spent one costs
    // a connection). Before the client kept its tries on the server's
    // window, the moments of link took it up to 15 rounds, and the mixed
    // outages more than 40. Seeds taken for spent are set aside rather than
    // dropped (a proxy's close looks the same), and their tries cost a few
    // rounds more where answers were lost.
    const Row rows[] = {
        {"hidden", 1.0, 0.0, 60, 0},          {"lost", 0.0, 1.0, 9, 1},
        {"hidden_moments", 0.9, 0.0, 120, 1}, {"lost_moments", 0.0, 0.9, 60, 15},
        {"mixed", 0.8, 0.1, 60, 12},          {"half_and_half", 0.5, 0.5, 40, 35},
        {"closed_moments", 0.0, 0.0, 120, 4, 0.9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int worst = 0;
        for (uint32_t trial = 0; trial < 20; ++trial) {
            SeedLink link(0xD00D + trial);
            std::mt19937 draw(trial);
            std::uniform_real_distribution<double> share(0, 1);
            ASSERT_EQ(link.round(std::vector<SeedLink::Cut>(3, SeedLink::kNone)), 3);
            for (int i = 0; i < row.rounds; ++i) {
                std::vector<SeedLink::Cut> cuts;
                for (int c = 0; c < 3; ++c) {
                    const double x = share(draw);
                    cuts.push_back(x < row.hidden                           ? SeedLink::kBeforeServer
                                   : x < row.hidden + row.closed              ? SeedLink::kClosedOnTheWay
                                   : x < row.hidden + row.closed + row.lost ? SeedLink::kAfterServer
                                                                              : SeedLink::kNone);
                }
                link.round(cuts);
            }
            // Connections that work stay; each round opens the missing ones.
            size_t missing = 3;
            int rounds = 0;
            while (rounds < 40 && (missing -= link.round(std::vector<SeedLink::Cut>(missing, SeedLink::kNone))) > 0)
                ++rounds;
            worst = std::max(worst, rounds);
            EXPECT_EQ(link.dropped_unread, 0) << "trial " << trial;
        }
        EXPECT_LE(worst, row.bound);
    }
}

// Answers lost after the server read their seeds (a reset as it answered),
// then a proxy's outage that closes every connection in order: once the
// link is good, the first or the second round places a connection. The
// outage's closes mark every unsure seed refused, the spent ones and those
// the server holds alike; trying only the lowest of them (a spent one), in
// turn with fresh seeds past the server's window, placed nothing for good.
TEST_F(StoreSeedsTest, AfterLostAnswersAndAProxysOutageTheSecondRoundAtLatestPlacesAConnection)
{
    const struct {
        const char* name;
        std::vector<SeedLink::Cut> cuts;  // the round before the outage
        int closed;                       // rounds of three closed on the way
    } rows[] = {
        {"one answered, two answers lost", {SeedLink::kNone, SeedLink::kAfterServer, SeedLink::kAfterServer}, 4},
        {"two answers lost, one reset", {SeedLink::kAfterServer, SeedLink::kAfterServer, SeedLink::kBeforeServer}, 4},
        {"two answers lost, one closed",
         {SeedLink::kAfterServer, SeedLink::kAfterServer, SeedLink::kClosedOnTheWay},
         4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SeedLink link(0xE000);
        ASSERT_EQ(link.round(std::vector<SeedLink::Cut>(3, SeedLink::kNone)), 3);
        link.round(row.cuts);
        for (int i = 0; i < row.closed; ++i)
            ASSERT_EQ(link.round(std::vector<SeedLink::Cut>(3, SeedLink::kClosedOnTheWay)), 0);
        int failed = 0;
        while (failed < 20 && link.round(std::vector<SeedLink::Cut>(3, SeedLink::kNone)) == 0)
            ++failed;
        EXPECT_LE(failed, 1) << "rounds that placed no connection once the link was good";
        EXPECT_EQ(link.dropped_unread, 0);
    }
}

// Outages of every kind in random order, each some rounds long: resets
// before or after the server read the seed, closes on the way, answers held
// then lost, moments of link between; some end with a proxy's closes. Once
// the link is good, the client finds a seed the server holds: none of them
// leaves it trying only seeds the server refuses.
TEST_F(StoreSeedsTest, NoMixOfOutagesLeavesTheClientWithoutASeedTheServerHolds)
{
    using Cut = SeedLink::Cut;
    const char kinds[] = "RCAHMN";
    for (uint32_t plan_number = 0; plan_number < 300; ++plan_number) {
        std::mt19937 draw(plan_number);
        SeedLink link(0xE000 + plan_number);
        ASSERT_EQ(link.round(std::vector<Cut>(3, SeedLink::kNone)), 3);
        std::string plan;
        for (uint32_t steps = 1 + draw() % 8; steps > 0; --steps) {
            const char kind = kinds[draw() % 6];
            const uint32_t rounds = 1 + draw() % 6;
            plan += kind + std::to_string(rounds) + " ";
            for (uint32_t r = 0; r < rounds; ++r) {
                std::vector<Cut> cuts;
                for (int c = 0; c < 3; ++c) {
                    switch (kind) {
                    case 'R': cuts.push_back(SeedLink::kBeforeServer); break;
                    case 'C': cuts.push_back(SeedLink::kClosedOnTheWay); break;
                    case 'A': cuts.push_back(draw() % 2 ? SeedLink::kAfterServer : SeedLink::kBeforeServer); break;
                    case 'H': cuts.push_back(SeedLink::kHeldAfterServer); break;
                    // A moment of link: one connection gets through.
                    case 'M': cuts.push_back(c == 0 ? SeedLink::kNone : SeedLink::kClosedOnTheWay); break;
                    default: cuts.push_back(c == 0 ? SeedLink::kNone : SeedLink::kBeforeServer); break;
                    }
                }
                link.round(cuts);
            }
        }
        const int closed = draw() % 2 ? 4 : 0;
        plan += "then " + std::to_string(closed) + " rounds closed";
        for (int i = 0; i < closed; ++i)
            link.round(std::vector<Cut>(3, SeedLink::kClosedOnTheWay));
        int failed = 0;
        while (failed < 30 && link.round(std::vector<Cut>(3, SeedLink::kNone)) == 0)
            ++failed;
        EXPECT_LT(failed, 30) << "plan " << plan_number << " (" << plan << "): no connection placed in 30 rounds";
        EXPECT_EQ(link.dropped_unread, 0) << "plan " << plan_number << " (" << plan << ")";
    }
}

// Outages that reset connections before the server sees them, between
// others that hold every answer for seconds and then lose it (the server
// read those seeds and spent them). Once the link is good, the seeds the
// resets hid (which hold the server's window) go before those held
// unanswered: each of these is refused, and tried first they would cost a
// round each, the link good all the while.
TEST_F(StoreSeedsTest, SeedsHeldUnansweredGoAfterThoseALinkLostUnread)
{
    const std::vector<SeedLink::Cut> reset(3, SeedLink::kBeforeServer);
    const std::vector<SeedLink::Cut> held(3, SeedLink::kHeldAfterServer);
    const std::vector<SeedLink::Cut> good(3, SeedLink::kNone);
    for (const char* plan : {"R,H,R,H,R,R,H,R,R,R", "H,H,H,R", "R,H,H,H,H"}) {
        SCOPED_TRACE(plan);
        SeedLink link(0x5EED + std::strlen(plan));
        ASSERT_EQ(link.round(good), 3);
        for (const char* step = plan; *step; ++step) {
            // An outage of resets: three rounds; a hold: two rounds held.
            for (int i = 0; i < (*step == 'R' ? 3 : *step == 'H' ? 2 : 0); ++i)
                ASSERT_EQ(link.round(*step == 'R' ? reset : held), 0);
        }
        size_t missing = 3;
        int rounds = 0;
        while (rounds < 40 && (missing -= link.round(std::vector<SeedLink::Cut>(missing, SeedLink::kNone))) > 0)
            ++rounds;
        EXPECT_LE(rounds, 1) << "rounds with a connection refused after the link was good";
        EXPECT_EQ(link.dropped_unread, 0);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(link.round(good), 3) << "round " << i << " after the outages";
    }
}

// Answers lost after the server read the seeds (a middlebox that holds an
// answer past the client's wait, or resets connections as the server
// answers): the server spent those seeds, and the client's next connections
// present seeds the server holds, however many answers were lost.
TEST_F(StoreSeedsTest, SeedsWhoseAnswersWereLostAreNotPresentedAgain)
{
    const std::vector<SeedLink::Cut> good(3, SeedLink::kNone);
    for (int lost : {1, 3, 9, 10, 25}) {
        SCOPED_TRACE(std::to_string(lost) + " answers lost");
        SeedLink link(0x1234 + lost);
        for (int i = 0; i < lost; i += 3)
            ASSERT_EQ(link.round(std::vector<SeedLink::Cut>(std::min(3, lost - i), SeedLink::kAfterServer)), 0);
        // Within the server's window of ten, fresh seeds go at once; past
        // it, the client finds where the server stands within a round.
        if (lost + 3 <= 10) {
            EXPECT_EQ(link.round(good), 3);
        } else {
            EXPECT_GE(link.round(good), 1);
        }
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(link.round(good), 3) << "round " << i;
    }
}

// A fresh seed whose connection a proxy closed once on the way, while the
// link answered the others, is no spent seed: it is presented again, so the
// server's window keeps no seed the client has given up on, and a good link
// then places every connection.
TEST_F(StoreSeedsTest, AFreshSeedClosedOnceOnTheWayIsPresentedAgain)
{
    SeedLink link(0xC105E);
    const std::vector<SeedLink::Cut> one_closed = {SeedLink::kNone, SeedLink::kNone, SeedLink::kClosedOnTheWay};
    const std::vector<SeedLink::Cut> good(3, SeedLink::kNone);
    for (int i = 0; i < 12; ++i)
        link.round(one_closed);
    int placed = 0;
    for (int i = 0; i < 20; ++i)
        placed += link.round(good);
    EXPECT_EQ(placed, 60) << "connections placed in the 20 rounds of 3 that followed";
    EXPECT_EQ(link.dropped_unread, 0);
}

// However many answers a link loses after the server read their seeds, the
// seeds the client keeps to try again or sets aside as likely spent stay
// bounded: a long run of such a link does not grow the client's records.
// Answers lost at once leave their seeds unsure; answers held for seconds
// and then lost set theirs aside, round after round, with no answer between
// to bring them back.
TEST_F(StoreSeedsTest, SeedsKeptForALinkThatLosesAnswersStayBounded)
{
    const struct {
        const char* name;
        std::vector<SeedLink::Cut> cuts;
    } links[] = {
        {"answers lost at once", {SeedLink::kAfterServer, SeedLink::kAfterServer, SeedLink::kNone}},
        {"answers held, then lost", std::vector<SeedLink::Cut>(3, SeedLink::kHeldAfterServer)},
    };
    for (const auto& link_kind : links) {
        SCOPED_TRACE(link_kind.name);
        SeedLink link(0xB0DE);
        for (int i = 0; i < 600; ++i)
            link.round(link_kind.cuts);
        // The window, the seeds kept to try again and those set aside, with room.
        EXPECT_LT(link.clientSeeds().size(), 500u);
    }
}

// Reading a seed's record never makes one: a seed this end does not hold (a
// former session's, one the other end made up) looked up by a step that
// schedules a task, registers one with a token of no window, or places a
// connection leaves the records as they were.
TEST_F(StoreSeedsTest, LookingUpASeedOfNoRecordMakesNone)
{
    store.setPeerSeed(1, 5);
    add(1, C_PULL);
    auto records = [&] {
        PObject dump;
        store.debugVCM(dump);
        return dump["m_transfer_seed_infos"].asArray().size();
    };
    const size_t before = records();
    const uint64_t unknown = 0x5EED5EED5EEDull;
    ResumeInfo next;
    EXPECT_FALSE(store.getNextWaitingInfo(unknown, 0, next));
    uint64_t peer = 0;
    EXPECT_FALSE(store.findPeerIdByTransferSeed(unknown, peer));
    ResumeInfo registered;
    registered.peer_id = 1;
    registered.command = C_PUSH;
    registered.total = 10;
    registered.token = 0x70C3E;  // of no window: its seed is none this end holds
    store.updateInfo(registered);
    EXPECT_EQ(before, records());
}

// A seed is of its peer's session only while the peer's seed is the one it
// was drawn from: after a new login, a connection still up with a former
// seed names the same peer, yet is no longer of the session.
TEST_F(StoreSeedsTest, ASeedIsOfTheSessionItWasDrawnFromOnly)
{
    store.setPeerSeed(1, 5);
    uint64_t former = 0;
    ASSERT_TRUE(store.takeTransferSeed(1, former));
    ASSERT_TRUE(store.markTransferSeedSent(former));
    store.confirmTransferSeed(former);
    EXPECT_TRUE(store.isTransferSeedOfSession(former, 1));
    EXPECT_FALSE(store.isTransferSeedOfSession(former, 2));
    store.setPeerSeed(1, 6);
    EXPECT_FALSE(store.isTransferSeedOfSession(former, 1)) << "a former session's seed taken for the new one's";
    uint64_t current = 0;
    ASSERT_TRUE(store.takeTransferSeed(1, current));
    EXPECT_TRUE(store.isTransferSeedOfSession(current, 1));
}

// A transfer seed places one connection at the server: an old request
// with the same seed arriving late (held on the way while the client gave
// it up) is refused, so that its end cannot take the tokens of the
// connection that works.
TEST_F(StoreSeedsTest, ATransferSeedPlacesOneConnection)
{
    SeedLink link(0x7777);
    uint64_t seed = 0, peer = 0;
    ASSERT_TRUE(link.client.store.takeTransferSeed(SeedLink::kClientPeer, seed));
    ASSERT_TRUE(link.server.store.findPeerIdByTransferSeed(seed, peer));
    EXPECT_FALSE(link.server.store.findPeerIdByTransferSeed(seed, peer)) << "a second connection placed";
    token_t token = 0;
    ASSERT_TRUE(link.client.store.takeToken(seed, token));
    TokenInfo info;
    EXPECT_TRUE(link.server.store.getTokenInfoFromToken(token, info));
}

// A token is of a live transfer while the connection it was taken on holds
// its seed; once that connection ended, a refusal of a request that carried
// it is the link's doing (the request never reached the other end), not the
// task's.
TEST_F(StoreSeedsTest, ATokenIsOfALiveTransferUntilItsConnectionEnds)
{
    SeedLink link(0x9999);
    StoreWithClock& client = link.client;
    uint64_t seed = 0, peer = 0;
    ASSERT_TRUE(client.store.takeTransferSeed(SeedLink::kClientPeer, seed));
    ASSERT_TRUE(link.server.store.findPeerIdByTransferSeed(seed, peer));
    ASSERT_TRUE(client.store.confirmTransferSeed(seed));
    client.add(SeedLink::kClientPeer, C_PULL);
    ResumeInfo running;
    ASSERT_TRUE(client.store.getNextWaitingInfo(seed, 0, running));
    EXPECT_TRUE(client.store.isTokenOfLiveTransfer(running.token));

    client.store.releaseTransferSeed(seed);
    EXPECT_FALSE(client.store.isTokenOfLiveTransfer(running.token));
    // A lookup that makes the seed's record anew does not bring it back.
    ResumeInfo none;
    client.store.getNextWaitingInfo(seed, 0, none);
    EXPECT_FALSE(client.store.isTokenOfLiveTransfer(running.token));
    EXPECT_FALSE(client.store.isTokenOfLiveTransfer(running.token + 1));
}

// A partial update that gives a task a new token spends the old one: the
// old token names no task and no longer resolves, the new one names the
// task.
TEST_F(StoreSeedsTest, ANewTokenOfATaskSpendsItsOldOne)
{
    SeedLink link(0x4242);
    StoreWithClock& client = link.client;
    uint64_t seed = 0;
    ASSERT_TRUE(client.store.takeTransferSeed(SeedLink::kClientPeer, seed));
    const uint64_t id = client.add(SeedLink::kClientPeer);
    ResumeInfo running;
    ASSERT_TRUE(client.store.getNextWaitingInfo(seed, 0, running));
    const token_t old_token = running.token;
    ASSERT_NE(old_token, 0u);
    token_t new_token = 0;
    ASSERT_TRUE(client.store.takeToken(seed, new_token));
    ResumeInfo restarted = client.task(id);
    restarted.token = new_token;
    ASSERT_TRUE(TaskLifecycle(&client.manager).replacedRecord(restarted, TaskLifecycle::STARTED, "its new token"));

    ResumeInfo holder;
    EXPECT_FALSE(client.store.getResumeInfoFromToken(old_token, holder)) << "the old token still names the task";
    TokenInfo info;
    EXPECT_FALSE(client.store.getTokenInfoFromToken(old_token, info)) << "the old token still resolves";
    ASSERT_TRUE(client.store.getResumeInfoFromToken(new_token, holder));
    EXPECT_EQ(holder.resume_id, id);
    EXPECT_EQ(client.task(id).token, new_token);
    // Its removal takes the new token with it and leaves nothing behind.
    ASSERT_TRUE(client.store.removeInfo(id));
    EXPECT_FALSE(client.store.getResumeInfoFromToken(new_token, holder));
    EXPECT_FALSE(client.store.getResumeInfoFromToken(old_token, holder));
}

// After a new login, the server (restarted or not) knows only the new
// seed's transfer seeds: the first connection must present one of them.
TEST_F(StoreSeedsTest, FirstConnectionAfterANewLoginIsAccepted)
{
    SeedLink link(1111);
    ASSERT_EQ(link.round({SeedLink::kNone, SeedLink::kNone}), 2);
    ASSERT_EQ(link.round({SeedLink::kBeforeServer}), 0);  // a seed held back to send again

    // The server restarted: a fresh store that learns only the new seed.
    StoreWithClock restarted;
    restarted.store.setPeerSeed(SeedLink::kServerPeer, 2222);
    link.client.store.setPeerSeed(SeedLink::kClientPeer, 2222);
    uint64_t seed = 0, peer = 0;
    ASSERT_TRUE(link.client.store.takeTransferSeed(SeedLink::kClientPeer, seed));
    EXPECT_TRUE(restarted.store.findPeerIdByTransferSeed(seed, peer)) << "first connection refused";

    // The same server gives a new session seed; both ends keep in step.
    SeedLink same(3333);
    ASSERT_EQ(same.round({SeedLink::kNone, SeedLink::kBeforeServer}), 1);
    same.newLogin(4444);
    EXPECT_EQ(same.round({SeedLink::kNone}), 1) << "first connection refused";
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(same.round({SeedLink::kNone, SeedLink::kNone, SeedLink::kNone}), 3);
}

// An upload whose file is gone fails after its scheduling took a token and
// before its header went out: the token goes back, once, and only while
// nothing of it can be on the link. However many such uploads come in a
// row, the client's next tokens are the ones the server expects.
TEST_F(StoreSeedsTest, TokenOfAnUploadFailedUnsentGoesBackOnce)
{
    SeedLink link(0x5EED);
    StoreWithClock& client = link.client;
    uint64_t seed = 0, peer = 0;
    ASSERT_TRUE(client.store.takeTransferSeed(SeedLink::kClientPeer, seed));
    ASSERT_TRUE(link.server.store.findPeerIdByTransferSeed(seed, peer));
    for (int i = 0; i < 5; ++i) {
        const uint64_t gone = client.add(SeedLink::kClientPeer);
        ResumeInfo scheduled;
        ASSERT_TRUE(client.store.getNextWaitingInfo(seed, 0, scheduled));
        ASSERT_EQ(scheduled.resume_id, gone);
        EXPECT_FALSE(client.store.returnUnsentToken(seed, gone, scheduled.token)) << "returned while running";
        ASSERT_TRUE(client.move(gone, ResumeInfo::RI_ERROR));
        ASSERT_TRUE(client.store.returnUnsentToken(seed, gone, scheduled.token));
        EXPECT_FALSE(client.store.returnUnsentToken(seed, gone, scheduled.token)) << "returned twice";
        EXPECT_EQ(client.task(gone).token, 0u);
        ResumeInfo holder;
        EXPECT_FALSE(client.store.getResumeInfoFromToken(scheduled.token, holder));
    }

    // A task scheduled again with the token of an earlier attempt (its
    // header went out then) keeps it.
    const uint64_t retried = client.add(SeedLink::kClientPeer);
    ResumeInfo first;
    ASSERT_TRUE(client.store.getNextWaitingInfo(seed, 0, first));
    ASSERT_TRUE(client.move(retried, ResumeInfo::RI_WAITING));
    ResumeInfo again;
    ASSERT_TRUE(client.store.getNextWaitingInfo(seed, 0, again));
    ASSERT_EQ(again.token, first.token);
    ASSERT_TRUE(client.move(retried, ResumeInfo::RI_ERROR));
    EXPECT_FALSE(client.store.returnUnsentToken(seed, retried, again.token));
    EXPECT_EQ(client.task(retried).token, first.token);
    // The server registered it when its header arrived.
    ResumeInfo receipt;
    receipt.peer_id = SeedLink::kServerPeer;
    receipt.command = C_PULL;
    receipt.token = first.token;
    link.server.store.updateInfo(receipt);

    for (int i = 0; i < 10; ++i) {
        client.add(SeedLink::kClientPeer);
        ResumeInfo scheduled;
        ASSERT_TRUE(client.store.getNextWaitingInfo(seed, 0, scheduled));
        TokenInfo info;
        ASSERT_TRUE(link.server.store.getTokenInfoFromToken(scheduled.token, info))
            << "token of task " << i << " unknown at the server";
        ResumeInfo arrived;
        arrived.peer_id = SeedLink::kServerPeer;
        arrived.command = C_PULL;
        arrived.token = scheduled.token;
        link.server.store.updateInfo(arrived);
        EXPECT_EQ(client.tokenWindow(seed), link.server.tokenWindow(seed)) << "after task " << i;
    }
}

// A new session, by whichever road it comes (a login's seed written into the
// store, or a renewal of one the other end lost), leaves no download holding
// a token of the former one: the other end's new session knows none of them,
// and may still hold a task under one for the former session's peer. An
// upload keeps its token, by every road alike: its receiver holds what it
// received under it, and it asks there under it first. The tasks that waited
// or ran wait again; only a renewal brings back those the failed rounds had
// cut off (a login's site brings them back itself).
TEST_F(StoreSeedsTest, ANewSessionLeavesOnlyUploadsWithAFormerToken)
{
    const struct {
        const char* road;
        bool renewal;
    } roads[] = {{"a login's seed", false}, {"a renewal", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        StoreWithClock fresh;
        VardoCoreManagerImplDefault& s = fresh.store;
        s.setPeerSeed(1, 5);
        const uint64_t seed = fresh.transferSeedWindow(1).front();
        const uint64_t running = fresh.add(1, C_PULL);
        const uint64_t upload = fresh.add(1);
        const uint64_t waiting = fresh.add(1);
        const uint64_t cut_off = fresh.add(1);
        ResumeInfo scheduled, scheduled_upload;
        ASSERT_TRUE(s.getNextWaitingInfo(seed, 0, scheduled));
        ASSERT_EQ(scheduled.resume_id, running);
        ASSERT_NE(scheduled.token, 0u);
        ASSERT_TRUE(s.getNextWaitingInfo(seed, 0, scheduled_upload));
        ASSERT_EQ(scheduled_upload.resume_id, upload);
        TaskLifecycle(&fresh.manager).failed(cut_off, ProjectVardo::ERR_CONNECTION_LOST, "no data connection worked");
        ASSERT_EQ(fresh.task(cut_off).local_state, ResumeInfo::RI_ERROR);

        if (road.renewal)
            ASSERT_TRUE(fresh.manager.renewPeerSession(1, 5, 6));
        else
            ASSERT_TRUE(fresh.manager.setPeerSeed(1, 6));

        ResumeInfo by_token;
        EXPECT_FALSE(s.getResumeInfoFromToken(scheduled.token, by_token)) << "the former session's token still names a task";
        for (uint64_t id : {running, waiting}) {
            EXPECT_EQ(fresh.task(id).token, 0u);
            EXPECT_EQ(fresh.task(id).local_state, ResumeInfo::RI_WAITING) << "task " << id;
        }
        EXPECT_EQ(fresh.task(upload).local_state, ResumeInfo::RI_WAITING);
        EXPECT_EQ(fresh.task(upload).token, scheduled_upload.token);
        ASSERT_TRUE(s.getResumeInfoFromToken(scheduled_upload.token, by_token));
        EXPECT_EQ(by_token.resume_id, upload);
        EXPECT_EQ(fresh.task(cut_off).local_state, road.renewal ? ResumeInfo::RI_WAITING : ResumeInfo::RI_ERROR);
        PeerSession session;
        ASSERT_TRUE(s.getPeerSession(1, session));
        EXPECT_EQ(session.refused_since_answer, 0u);
        // The new session's tokens go to the tasks.
        const uint64_t fresh_seed = fresh.transferSeedWindow(1).front();
        ResumeInfo next;
        ASSERT_TRUE(s.getNextWaitingInfo(fresh_seed, 0, next));
        EXPECT_NE(next.token, 0u);
        EXPECT_NE(next.token, scheduled.token);
    }
}

// A word on the session that comes after the peer's session changed (the
// user's login, another renewal) or after the peer was dropped is late: it
// changes nothing.
TEST_F(StoreSeedsTest, ALateWordOnTheSessionChangesNothing)
{
    const struct {
        const char* name;
        std::function<void(VardoCoreManagerImplDefault&)> before;
    } cases[] = {
        {"after a login", [](VardoCoreManagerImplDefault& s) { s.setPeerSeed(1, 7); }},
        {"after a drop", [](VardoCoreManagerImplDefault& s) { s.updateDisconnectedInfo(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreWithClock fresh;
        VardoCoreManagerImplDefault& s = fresh.store;
        s.setPeerSeed(1, 5);
        const uint64_t cut = fresh.add(1);
        TaskLifecycle(&fresh.manager).failed(cut, ProjectVardo::ERR_CONNECTION_LOST, "no data connection worked");
        c.before(s);
        PeerSession before;
        ASSERT_TRUE(s.getPeerSession(1, before));
        EXPECT_FALSE(s.renewPeerSession(1, 5, 6));
        EXPECT_FALSE(s.notePeerSessionHeld(1, 5, true));
        EXPECT_FALSE(s.notePeerSessionHeld(1, 5, false));
        PeerSession after;
        ASSERT_TRUE(s.getPeerSession(1, after));
        EXPECT_EQ(after.session, before.session);
        EXPECT_EQ(after.held_said, 0u);
        EXPECT_FALSE(after.lost_said);
        uint64_t peer = 0;
        EXPECT_FALSE(s.findPeerIdByPeerSeed(6, peer));
        EXPECT_EQ(fresh.task(cut).local_state, ResumeInfo::RI_ERROR) << "a late renewal brought a task back";
    }
    // The same seed again (a login that kept its session) lifts the drop.
    store.setPeerSeed(2, 8);
    store.updateDisconnectedInfo(2);
    store.setPeerSeed(2, 8);
    EXPECT_TRUE(store.notePeerSessionHeld(2, 8, true));
}

// A dropped peer logged in again keeping its session (a reconnection with
// its seed, which hands the store no seed) is taken back: the server's word
// on that session is heard again, a renewal of it is taken, and its seeds
// go on where they were. Taken back with another seed, it stays dropped.
TEST_F(StoreSeedsTest, APeerTakenBackWithItsSessionHearsTheWordOnIt)
{
    StoreWithClock fresh;
    VardoCoreManagerImplDefault& s = fresh.store;
    s.setPeerSeed(1, 5);
    const std::vector<uint64_t> window = fresh.transferSeedWindow(1);
    s.updateDisconnectedInfo(1);
    EXPECT_FALSE(s.takeBackPeer(1, 6)) << "taken back with a seed that is not its session's";
    EXPECT_FALSE(s.takeBackPeer(2, 5)) << "a peer without seeds";
    EXPECT_FALSE(s.notePeerSessionHeld(1, 5, true));

    ASSERT_TRUE(s.takeBackPeer(1, 5));
    EXPECT_EQ(fresh.transferSeedWindow(1), window) << "the seeds were drawn anew";
    EXPECT_TRUE(s.notePeerSessionHeld(1, 5, true));
    PeerSession session;
    ASSERT_TRUE(s.getPeerSession(1, session));
    EXPECT_EQ(session.held_said, 1u);
    EXPECT_TRUE(s.renewPeerSession(1, 5, 6));
}

// The session's record tells the seeds answered after the other end's
// latest word that it holds the session apart from those before it.
TEST_F(StoreSeedsTest, TheSessionCountsTheAnswersAfterTheServersWord)
{
    StoreWithClock fresh;
    VardoCoreManagerImplDefault& s = fresh.store;
    s.setPeerSeed(1, 5);
    const auto answer = [&s] {
        uint64_t seed = 0;
        ASSERT_TRUE(s.takeTransferSeed(1, seed));
        ASSERT_TRUE(s.markTransferSeedSent(seed));
        ASSERT_TRUE(s.confirmTransferSeed(seed));
    };
    const auto since = [&s] {
        PeerSession session;
        EXPECT_TRUE(s.getPeerSession(1, session));
        return std::make_pair(session.answered, session.answered_since_held);
    };
    answer();
    answer();
    EXPECT_EQ(since(), std::make_pair(uint64_t(2), uint64_t(2)));
    ASSERT_TRUE(s.notePeerSessionHeld(1, 5, true));
    EXPECT_EQ(since(), std::make_pair(uint64_t(2), uint64_t(0)));
    answer();
    EXPECT_EQ(since(), std::make_pair(uint64_t(3), uint64_t(1)));
    // A word that it lost the session is no word that it holds it.
    ASSERT_TRUE(s.notePeerSessionHeld(1, 5, false));
    EXPECT_EQ(since(), std::make_pair(uint64_t(3), uint64_t(1)));
}

// A download whose file came whole and is being put in place is as good as
// done: a loss of its site or a reset of its peer leaves it running with
// its progress and token, and nothing asks for it again. Once it changed
// state (its finish failed, and it was started again) it is an ordinary
// task: the next reset cuts it off.
TEST_F(StoreSeedsTest, ADownloadBeingPutInPlaceOutlivesALossOrAResetOfItsPeer)
{
    // Each road, and the login that brings the peer back (the same session
    // after a loss, a new one after a reset).
    const struct {
        const char* road;
        std::function<void(VardoCoreManagerImplDefault&)> lose;
        uint64_t back_with;
    } roads[] = {
        {"its site is lost", [](VardoCoreManagerImplDefault& s) { s.updateDisconnectedInfo(1); }, 5},
        {"its peer is reset", [](VardoCoreManagerImplDefault& s) { s.resetPeer(1); }, 6},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        StoreWithClock fresh;
        VardoCoreManagerImplDefault& s = fresh.store;
        s.setPeerSeed(1, 5);
        const uint64_t seed = fresh.transferSeedWindow(1).front();
        const uint64_t id = fresh.add(1, C_PULL);
        ResumeInfo running;
        ASSERT_TRUE(s.getNextWaitingInfo(seed, 0, running));
        ASSERT_EQ(running.resume_id, id);
        TaskLifecycle lifecycle(&fresh.manager);
        ASSERT_TRUE(lifecycle.progressed(id, 100));
        lifecycle.beingFinished(id);

        road.lose(s);
        s.setPeerSeed(1, road.back_with);
        s.resumeAllInfoByPeerId(1);
        EXPECT_EQ(fresh.task(id).local_state, ResumeInfo::RI_RUNNING);
        EXPECT_EQ(fresh.task(id).progress, 100u);
        EXPECT_EQ(fresh.task(id).token, running.token);
        const uint64_t back = fresh.transferSeedWindow(1).front();
        ResumeInfo next;
        EXPECT_FALSE(s.getNextWaitingInfo(back, 0, next)) << "asked for again as task " << next.resume_id;

        // Its finish failed; started again, it is cut off as any other.
        ASSERT_TRUE(lifecycle.failed(id, ProjectVardo::ERR_TEMP_LOST, "its file could not be put in place"));
        ASSERT_TRUE(lifecycle.asked(id, "started again"));
        ASSERT_TRUE(s.getNextWaitingInfo(back, 0, next));
        ASSERT_EQ(next.resume_id, id);
        road.lose(s);
        EXPECT_NE(fresh.task(id).local_state, ResumeInfo::RI_RUNNING);
    }
}

// A task sent back to byte 0 by a reset counts its failures afresh: the
// receiver's holdings before the reset are no mark its new start must pass
// before a lost connection counts as progress. Each road's task is running
// again before its new breaks (a reset cuts it off with its peer, whose
// return brings it back), so that every break is judged.
TEST_F(StoreSeedsTest, AResetStartsTheRetryCountOver)
{
    const struct {
        const char* road;
        std::function<void(VardoCoreManager&)> reset;
    } roads[] = {
        {"reset", [](VardoCoreManager& m) { m.resetPeer(1); }},
        {"renewal", [](VardoCoreManager& m) { m.renewPeerSession(1, 5, 6); }},
        {"login", [](VardoCoreManager& m) { m.setPeerSeed(1, 6); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        StoreWithClock fresh;
        fresh.store.setPeerSeed(1, 5);
        const uint64_t id = fresh.add(1);
        TaskLifecycle lifecycle(&fresh.manager);
        // The receiver held 90 of 100 MiB; then connections broke without
        // moving it further while the link carried other files, one short
        // of giving up (a first break has no "meanwhile" and is not counted).
        const uint64_t mib = 1024 * 1024;
        ASSERT_TRUE(fresh.update(id, "total", PObject(100 * mib)));
        PObject fragments;
        fragments.asArray().resize(1);
        fragments.asArray()[0]["begin"] = 0u;
        fragments.asArray()[0]["end"] = 90 * mib;
        ASSERT_TRUE(fresh.update(id, "fragments", fragments));
        const auto breakOnce = [&] {
            lifecycle.linkCarriedSteps(1);
            return lifecycle.lostConnection(fresh.task(id), ProjectVardo::ERR_IO, ProjectVardo::ERR_IO,
                                            "its connection broke", true);
        };
        for (int i = 0; i < TaskLifecycle::kMaxStalledFailures; ++i)
            ASSERT_FALSE(breakOnce()) << "given up at break " << i << " before the reset";
        road.reset(fresh.manager);
        ASSERT_TRUE(fresh.task(id).fragments.empty());
        fresh.manager.resumeAllInfoByPeerId(1);
        ASSERT_TRUE(TaskLifecycle::allows(TaskLifecycle::LOST_CONNECTION, fresh.task(id).local_state))
            << "the task takes no break in state " << fresh.task(id).local_state;
        // From byte 0 again, each break moves it on, yet well below 90 MiB.
        for (int i = 1; i < TaskLifecycle::kMaxStalledFailures; ++i) {
            fragments.asArray()[0]["end"] = static_cast<uint64_t>(i * TaskLifecycle::kMinRetryProgress);
            ASSERT_TRUE(fresh.update(id, "fragments", fragments));
            EXPECT_FALSE(breakOnce()) << "given up at break " << i << " after the reset, though each moved the file on";
            EXPECT_FALSE(fresh.task(id).given_up);
        }
    }
}
