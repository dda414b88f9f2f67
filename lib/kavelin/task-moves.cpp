#include "kavelin/task-moves.h"

#include "log.h"

namespace {

const char* const kComponent = "default_component";

// Which states each step may start from, as a bit per state.
constexpr uint32_t bit(ResumeInfo::State state) { return 1u << static_cast<uint32_t>(state); }
constexpr uint32_t W = bit(ResumeInfo::RI_WAITING);
constexpr uint32_t R = bit(ResumeInfo::RI_RUNNING);
constexpr uint32_t P = bit(ResumeInfo::RI_PAUSED);
constexpr uint32_t E = bit(ResumeInfo::RI_ERROR);
constexpr uint32_t U = bit(ResumeInfo::RI_UDP_PENDING);

struct Row {
    TaskMoves::Step step;
    const char* name;
    uint32_t from;
    bool from_new;
    ResumeInfo::State to;
};

// The allowed moves. Done and removed tasks have left the list and take no
// step; a paused task waits for the user; a failed one is started again
// only by the user, a fresh start or its receipt resuming, and one that
// spent its retries only by the user (see TaskLifecycle::isGivenUp). A task
// is born only once, and any task still listed may be removed.
const Row kTable[TaskMoves::STEP_COUNT] = {
    {TaskMoves::ASKED, "asked", W | R | E, true, ResumeInfo::RI_WAITING},
    {TaskMoves::RESUMED, "resumed", W | P | E, false, ResumeInfo::RI_WAITING},
    {TaskMoves::STARTED, "started", W | R | E, true, ResumeInfo::RI_RUNNING},
    {TaskMoves::FINISHED, "finished", W | R | P | E, true, ResumeInfo::RI_DONE},
    {TaskMoves::FAILED, "failed", W | R | P | E, false, ResumeInfo::RI_ERROR},
    {TaskMoves::LOST_CONNECTION, "lost its connection", W | R, false, ResumeInfo::RI_WAITING},
    {TaskMoves::PAUSED, "paused", W | R | P | E, false, ResumeInfo::RI_PAUSED},
    {TaskMoves::RESET, "reset", W | R | E, true, ResumeInfo::RI_WAITING},
    {TaskMoves::BORN, "born", 0, true, ResumeInfo::RI_WAITING},
    {TaskMoves::BORN_FAILED, "born failed", 0, true, ResumeInfo::RI_ERROR},
    {TaskMoves::REMOVED, "removed", W | R | P | E | U, false, ResumeInfo::RI_FAILED},
};

bool validStep(TaskMoves::Step step)
{
    return step >= 0 && step < TaskMoves::STEP_COUNT;
}

void logMove(uint64_t resume_id, int32_t from, TaskMoves::Step step, ResumeInfo::State to, const char* why,
             bool refused)
{
    if (refused) {
        QM_LOG(Logger::L_WARNING, kComponent, L"[WARNING] task-lifecycle(%d): task %llu: %s refused in state %s (%s)\n",
               static_cast<unsigned long long>(resume_id), TaskMoves::stepName(step), TaskMoves::stateName(from),
               why ? why : "");
        return;
    }
    // Adding, scheduling and finishing are the common case of every small file.
    const Logger::Level level = step == TaskMoves::STARTED || step == TaskMoves::FINISHED ||
                                        step == TaskMoves::ASKED || step == TaskMoves::BORN
                                    ? Logger::L_DEBUG
                                    : Logger::L_INFO;
    // The source line is the format's first argument, so the level's tag is
    // written into the format itself.
    const Logger::xchar* format = level == Logger::L_DEBUG
                                      ? L"[DEBUG] task-lifecycle(%d): task %llu: %s => %s (%s: %s)\n"
                                      : L"[INFO] task-lifecycle(%d): task %llu: %s => %s (%s: %s)\n";
    QM_LOG(level, kComponent, format, static_cast<unsigned long long>(resume_id), TaskMoves::stateName(from),
           TaskMoves::stateName(to), TaskMoves::stepName(step), why ? why : "");
}

}  // namespace

bool TaskMoves::allows(Step step, ResumeInfo::State from)
{
    if (!validStep(step) || from < ResumeInfo::RI_WAITING || from > ResumeInfo::RI_FAILED)
        return false;
    return (kTable[step].from & bit(from)) != 0;
}

bool TaskMoves::allowsNew(Step step)
{
    return validStep(step) && kTable[step].from_new;
}

ResumeInfo::State TaskMoves::target(Step step)
{
    return validStep(step) ? kTable[step].to : ResumeInfo::RI_ERROR;
}

const char* TaskMoves::stepName(Step step)
{
    return validStep(step) ? kTable[step].name : "unknown step";
}

const char* TaskMoves::stateName(int32_t state)
{
    static const char* const kNames[] = {"waiting", "running", "paused", "error", "done", "udp pending", "failed"};
    if (state == kNew)
        return "new";
    return state >= 0 && state <= ResumeInfo::RI_FAILED ? kNames[state] : "unknown";
}

bool TaskMoves::checkMove(uint64_t resume_id, int32_t from, Step step, const char* why)
{
    const bool is_new = resume_id == 0 || from == kNew;
    const ResumeInfo::State state = static_cast<ResumeInfo::State>(from);
    if (!(is_new ? allowsNew(step) || allows(step, state) : allows(step, state))) {
        logMove(resume_id, from, step, target(step), why, true);
        return false;
    }
    if (from != target(step))
        logMove(resume_id, from, step, target(step), why, false);
    return true;
}

bool TaskMoves::enter(ResumeInfo& info, Step step, const char* why)
{
    if (!checkMove(info.resume_id, info.local_state, step, why))
        return false;
    info.local_state = target(step);
    return true;
}

ResumeInfo::State TaskMoves::born(uint64_t resume_id, bool failed_on_the_way_in, const char* why)
{
    const Step step = failed_on_the_way_in ? BORN_FAILED : BORN;
    // Both births are the table's from nothing: the check cannot refuse
    // them, and it logs the task's first state.
    checkMove(resume_id, kNew, step, why);
    return target(step);
}

bool TaskMoves::markRemoved(ResumeInfo& copy, const char* why)
{
    if (!enter(copy, REMOVED, why))
        return false;
    copy.remote_state = ResumeInfo::RI_FAILED;
    return true;
}
