// The serving end's answers to questions that crossed a receipt of their
// task: a sender that left a connection in the middle of a push (new
// layers, a connection it gave up on) asks on another where to go on while
// the bytes it had written are still on their way to the old one. Answered
// at once, the question would name a point those bytes then pass, and the
// sender would push them again. The answer waits for that receipt to end,
// and never longer than a bound.
#include <vector>

#include "kavelin/file-finisher.h"
#include "kavelin/peer-connection.h"
#include "kavelin/tcp-passive-helper.h"
#include "kavelin/transfer-service-controller.h"
#include "log.h"
#include "protocol/log-secrets.h"

namespace {

const char* const kComponent = "transfer_service_impl_debug";

} // namespace

bool PeerConnection::answerWhenReceiptEnds(token_t token, uint64_t mtime, uint64_t total)
{
    if (m_side == TRANSFER_SIDE_CLIENT || token == 0 || !taskIsBeingReceived(token))
        return false;
    auto held = m_held_answers.find(token);
    if (held == m_held_answers.end()) {
        m_held_answers[token] = HeldAnswer{mtime, total, m_clock.nowMs()};
    } else {
        // Asked again: the latest version asked about, the first wait's bound.
        held->second.mtime = mtime;
        held->second.total = total;
    }
    QM_LOG(Logger::L_INFO, kComponent, L"[INFO] peer-connection(%d): token %s asks while its receipt runs on "
           L"another connection: answered once that receipt ends\n", log_secrets::tag(token));
    return true;
}

bool PeerConnection::takeHeldAnswer(token_t token, uint64_t& mtime, uint64_t& total)
{
    auto held = m_held_answers.find(token);
    if (held == m_held_answers.end())
        return false;
    mtime = held->second.mtime;
    total = held->second.total;
    m_held_answers.erase(held);
    return true;
}

void PeerConnection::answerHeldQuestions()
{
    if (m_held_answers.empty())
        return;
    const uint64_t now_ms = m_clock.nowMs();
    const uint32_t now = seconds();
    const uint32_t silent_since = now > kCrossedReceiptSilentSeconds ? now - kCrossedReceiptSilentSeconds : 0;
    const FileFinisher* finisher = m_controller ? m_controller->getFileFinisher() : nullptr;
    std::vector<token_t> tokens;
    tokens.reserve(m_held_answers.size());
    for (const auto& held : m_held_answers)
        tokens.push_back(held.first);
    for (token_t token : tokens) {
        auto held = m_held_answers.find(token);
        if (held == m_held_answers.end())
            continue;
        if (taskIsBeingReceived(token)) {
            // A file whole and being put in place ends with its own word.
            if (finisher && finisher->isFinishing(m_peer_id, token))
                continue;
            const uint64_t waited_ms = now_ms >= held->second.since_ms ? now_ms - held->second.since_ms : 0;
            const bool silent = !taskReceivedBytesSince(token, silent_since);
            if (waited_ms < kHeldAnswerMostMs && !silent)
                continue;
            QM_LOG(Logger::L_INFO, kComponent,
                   L"[INFO] peer-connection(%d): token %s: the receipt a question crossed %s after %llu ms: "
                   L"ended, what it got is held\n",
                   log_secrets::tag(token), silent ? "took no byte" : "still ran",
                   static_cast<unsigned long long>(waited_ms));
            // Its receiving role records what it holds as it ends, and
            // gives the answer held for it.
            abortTask(token);
            held = m_held_answers.find(token);
            if (held == m_held_answers.end())
                continue;
        }
        const HeldAnswer answer = held->second;
        m_held_answers.erase(held);
        if (m_controller)
            TcpPassiveHelper::answerHeld(m_controller, m_peer_id, token, answer.mtime, answer.total);
    }
}
