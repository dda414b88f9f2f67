// When a peer asks its owner whether the other end still holds its session,
// driven second by second with the store's view of the session.
#include <gtest/gtest.h>

#include <vector>

#include "kavelin/session-renewal.h"

namespace {

const uint32_t kStart = 1000;

PeerSession refusing(uint64_t refused, uint64_t answered = 0, uint64_t held_said = 0)
{
    PeerSession session;
    session.session = 1;
    session.answered = answered;
    session.refused_since_answer = refused;
    session.held_said = held_said;
    return session;
}

// Looks at the session every second of [from, to) and asks whenever due;
// the seconds of the asks.
std::vector<uint32_t> asksOver(SessionRenewal& renewal, const PeerSession& session, uint32_t from, uint32_t to)
{
    std::vector<uint32_t> asks;
    for (uint32_t now = from; now < to; ++now) {
        if (renewal.due(session, now)) {
            renewal.asked(now);
            asks.push_back(now);
        }
    }
    return asks;
}

}  // namespace

TEST(SessionRenewal, AsksOnlyOnceEverySeedOfARoundWasClosedOn)
{
    const struct {
        uint64_t refused;
        bool due;
    } cases[] = {{0, false}, {1, false}, {SessionRenewal::kRefusalsBeforeAsking - 1, false},
                 {SessionRenewal::kRefusalsBeforeAsking, true}, {SessionRenewal::kRefusalsBeforeAsking + 5, true}};
    for (const auto& c : cases) {
        SessionRenewal renewal;
        EXPECT_EQ(renewal.due(refusing(c.refused), kStart), c.due) << c.refused << " refused";
    }
    EXPECT_EQ(SessionRenewal::kRefusalsBeforeAsking, 3u);
    // A peer without seeds has no session to ask about.
    SessionRenewal renewal;
    PeerSession none;
    none.refused_since_answer = 10;
    EXPECT_FALSE(renewal.due(none, kStart));
}

// Unanswered, the wait between asks doubles from its first length, and the
// asks stop after kMostAsksUnanswered: never a loop of logins.
TEST(SessionRenewal, TheWaitDoublesAndUnansweredAsksAreBounded)
{
    SessionRenewal renewal;
    const std::vector<uint32_t> asks = asksOver(renewal, refusing(9), kStart, kStart + 3600);
    const uint32_t first = SessionRenewal::kFirstWaitSeconds;
    ASSERT_EQ(SessionRenewal::kMostAsksUnanswered, 4u);
    EXPECT_EQ(asks, (std::vector<uint32_t>{kStart, kStart + first, kStart + 3 * first, kStart + 7 * first}));
    EXPECT_EQ(renewal.asksUnanswered(), SessionRenewal::kMostAsksUnanswered);
}

// An answer of a data connection, or the other end's word over the control
// channel that it holds the session, starts the count of asks over (the
// wait between them goes on growing: a flapping link is not asked about
// more often for its moments of link).
TEST(SessionRenewal, AnAnswerOrTheServersWordStartsTheCountOver)
{
    const struct {
        const char* name;
        PeerSession after;
    } cases[] = {{"a data connection's answer", refusing(9, 1, 0)}, {"the server's word", refusing(9, 0, 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRenewal renewal;
        ASSERT_EQ(asksOver(renewal, refusing(9), kStart, kStart + 600).size(),
                  size_t(SessionRenewal::kMostAsksUnanswered));
        // Nothing answered: no more asks, however long.
        EXPECT_TRUE(asksOver(renewal, refusing(9), kStart + 600, kStart + 1200).empty());
        const std::vector<uint32_t> again = asksOver(renewal, c.after, kStart + 1200, kStart + 1201);
        EXPECT_EQ(again, std::vector<uint32_t>{kStart + 1200});
        EXPECT_EQ(renewal.asksUnanswered(), 1u);
    }
}

// A stretch of kQuietSeconds without a refusal (the link worked) brings the
// wait back to its first length.
TEST(SessionRenewal, AQuietStretchShortensTheWait)
{
    SessionRenewal renewal;
    // Three asks: the next wait would be 4 times the first.
    ASSERT_EQ(asksOver(renewal, refusing(9), kStart, kStart + 31).size(), 3u);
    const uint32_t quiet_from = kStart + 31;
    EXPECT_TRUE(asksOver(renewal, refusing(0, 1), quiet_from, kStart + 30 + SessionRenewal::kQuietSeconds + 1)
                    .empty());
    const uint32_t refusing_again = kStart + 30 + SessionRenewal::kQuietSeconds + 1;
    const std::vector<uint32_t> asks = asksOver(renewal, refusing(9, 1), refusing_again, refusing_again + 60);
    ASSERT_GE(asks.size(), 2u);
    EXPECT_EQ(asks[0], refusing_again);
    EXPECT_EQ(asks[1] - asks[0], SessionRenewal::kFirstWaitSeconds);
}

// Moments of link shorter than kQuietSeconds between closes (a flapping
// proxy outage) leave the wait as it grew.
TEST(SessionRenewal, MomentsOfLinkLeaveTheWaitAsItGrew)
{
    SessionRenewal renewal;
    ASSERT_EQ(asksOver(renewal, refusing(9), kStart, kStart + 31).size(), 3u);
    std::vector<uint32_t> asks;
    uint64_t answered = 0;
    for (uint32_t now = kStart + 31; now < kStart + 90; ++now) {
        // Every third second a connection is answered, and the next
        // ones are closed on again.
        const bool moment = (now - kStart) % 3 == 0;
        answered += moment ? 1 : 0;
        if (renewal.due(refusing(moment ? 0 : 9, answered), now)) {
            renewal.asked(now);
            asks.push_back(now);
        }
    }
    EXPECT_EQ(asks, std::vector<uint32_t>{kStart + 30 + 4 * SessionRenewal::kFirstWaitSeconds});
}

// The server's word that it holds the session answers the closes before
// it, and leaves the wait as it grew: through an outage whose every ask the
// server answers "held", the asks keep their back-off.
TEST(SessionRenewal, AsksAnsweredHeldKeepTheirBackOff)
{
    SessionRenewal renewal;
    std::vector<uint32_t> asks;
    uint64_t held_said = 0;
    for (uint32_t now = kStart; now < kStart + 80; ++now) {
        if (renewal.due(refusing(9, 0, held_said), now)) {
            renewal.asked(now);
            asks.push_back(now);
            ++held_said;  // answered within the second
        }
    }
    const uint32_t first = SessionRenewal::kFirstWaitSeconds;
    EXPECT_EQ(asks, (std::vector<uint32_t>{kStart, kStart + first, kStart + 3 * first, kStart + 7 * first}));
}

// A data connection answered after the word ends the outage the word
// answered: closes after it (the data side restarted alone and lost the
// session) are asked about within kWaitAfterHeldSeconds of that answer.
// An answer that came before the word, or a word with no answer after it,
// leaves the back-off alone.
TEST(SessionRenewal, AnAnswerAfterTheServersWordCutsTheWait)
{
    const uint32_t first = SessionRenewal::kFirstWaitSeconds;
    const uint32_t held = SessionRenewal::kWaitAfterHeldSeconds;
    ASSERT_LE(held + 2, first);
    // Three asks at +0, +10, +30 (the next would wait 4 times the first),
    // the word at +31; at +35 a connection is answered, and from +36 every
    // seed is closed on again.
    const uint32_t word = kStart + 31;
    const uint32_t answer = kStart + 35;
    const struct {
        const char* name;
        uint64_t answered_since_held;
        std::vector<uint32_t> asks;
    } cases[] = {
        {"answered after the word", 1, {answer + held, answer + held + 8 * first}},
        {"answered before the word", 0, {kStart + 7 * first, kStart + 15 * first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRenewal renewal;
        ASSERT_EQ(asksOver(renewal, refusing(9), kStart, word).size(), 3u);
        EXPECT_TRUE(asksOver(renewal, refusing(9, 0, 1), word, answer).empty());
        PeerSession answered = refusing(0, 1, 1);
        answered.answered_since_held = c.answered_since_held;
        EXPECT_TRUE(asksOver(renewal, answered, answer, answer + 1).empty());
        PeerSession closing = answered;
        closing.refused_since_answer = 9;
        EXPECT_EQ(asksOver(renewal, closing, answer + 1, kStart + 160), c.asks);
    }
}

// A flapping outage: every ask is answered "held" and a moment of link
// answers a connection after each word. The first moment cuts the wait
// once; after that the asks keep their back-off until a quiet stretch.
TEST(SessionRenewal, AFlappingOutageAnsweredHeldIsNotAskedAboutAtEveryMoment)
{
    SessionRenewal renewal;
    std::vector<uint32_t> asks;
    PeerSession session = refusing(9);
    uint64_t answered_at_word = 0;
    for (uint32_t now = kStart; now < kStart + 120; ++now) {
        // A moment of link every third second, closes between.
        const bool moment = (now - kStart) % 3 == 2;
        session.answered += moment ? 1 : 0;
        session.refused_since_answer = moment ? 0 : 9;
        session.answered_since_held = session.held_said > 0 ? session.answered - answered_at_word : 0;
        if (renewal.due(session, now)) {
            renewal.asked(now);
            asks.push_back(now);
            ++session.held_said;  // answered within the second
            answered_at_word = session.answered;
        }
    }
    const uint32_t first = SessionRenewal::kFirstWaitSeconds;
    // The ask at +0, its word, the moment at +2: the wait is cut to +7 (the
    // next second that closes), then 20 and 40 s.
    const uint32_t cut = kStart + 2 + SessionRenewal::kWaitAfterHeldSeconds;
    EXPECT_EQ(asks, (std::vector<uint32_t>{kStart, cut, cut + 2 * first, cut + 6 * first}));
}

// After a quiet stretch of link the next word and answer cut the wait
// again: the flapping that spent the cut is over.
TEST(SessionRenewal, AQuietStretchLetsTheNextWordCutTheWaitAgain)
{
    SessionRenewal renewal;
    const uint32_t first = SessionRenewal::kFirstWaitSeconds;
    const uint32_t held = SessionRenewal::kWaitAfterHeldSeconds;
    // An ask, its word, an answer after it (the cut), closes and the ask it brought.
    ASSERT_EQ(asksOver(renewal, refusing(9), kStart, kStart + 1).size(), 1u);
    PeerSession session = refusing(0, 1, 1);
    session.answered_since_held = 1;
    ASSERT_TRUE(asksOver(renewal, session, kStart + 1, kStart + 2).empty());
    session.refused_since_answer = 9;
    ASSERT_EQ(asksOver(renewal, session, kStart + 2, kStart + 2 + held), std::vector<uint32_t>{kStart + 1 + held});
    // The link works a quiet stretch; closes after it are asked about at once.
    const uint32_t closes = kStart + 2 + held + SessionRenewal::kQuietSeconds + 1;
    session = refusing(0, 2, 2);
    ASSERT_TRUE(asksOver(renewal, session, kStart + 2 + held, closes).empty());
    session.refused_since_answer = 9;
    ASSERT_EQ(asksOver(renewal, session, closes, closes + 1), std::vector<uint32_t>{closes});
    // Its word, then an answer after it, then closes: asked within the cut.
    session.held_said = 3;
    session.answered_since_held = 0;
    ASSERT_TRUE(asksOver(renewal, session, closes + 1, closes + 2).empty());
    session = refusing(0, 3, 3);
    session.answered_since_held = 1;
    ASSERT_TRUE(asksOver(renewal, session, closes + 2, closes + 3).empty());
    session.refused_since_answer = 9;
    EXPECT_EQ(asksOver(renewal, session, closes + 3, closes + first),
              std::vector<uint32_t>{closes + 2 + held});
}

TEST(SessionRenewal, ANewSessionIsToldOnce)
{
    SessionRenewal renewal;
    renewal.due(refusing(0), kStart);
    EXPECT_FALSE(renewal.takeNewSession()) << "the first look is no new session";
    PeerSession next = refusing(0);
    next.session = 2;
    renewal.due(next, kStart + 1);
    EXPECT_TRUE(renewal.takeNewSession());
    EXPECT_FALSE(renewal.takeNewSession());
}

// A session that begins (a renewal, the user's login) is asked about on its
// own terms: the wait and the count of asks the former session's outage
// built up are not carried over. A restart that lost the new session as
// well is asked about the first wait after the last ask, then the wait
// doubles from there.
TEST(SessionRenewal, ANewSessionStartsItsWaitAnew)
{
    SessionRenewal renewal;
    // Three asks about the first session, the last at +30: its next would
    // wait 4 times the first.
    ASSERT_EQ(asksOver(renewal, refusing(9), kStart, kStart + 31).size(), 3u);
    PeerSession next = refusing(9);
    next.session = 2;
    const uint32_t began = kStart + 31;
    const uint32_t first = SessionRenewal::kFirstWaitSeconds;
    const uint32_t last_ask = kStart + 3 * first;
    EXPECT_EQ(asksOver(renewal, next, began, began + 4 * first),
              (std::vector<uint32_t>{last_ask + first, last_ask + 2 * first, last_ask + 4 * first}));
}
