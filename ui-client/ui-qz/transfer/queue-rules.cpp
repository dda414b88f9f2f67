/*
 * Pure helpers that turn task data into what the transfer queue views show: which action-bar
 * buttons are enabled for a selection, speed and remaining-time estimates, a progress value out of
 * 10000, page counts, and display text for paths and "user@domain" strings. None of them keeps
 * state. Each reads only its arguments and returns its result or fills its out-parameters.
 */
#include "queue-rules.h"

#include <climits>

#include "action-bar.h"
#include "site-display.h"

namespace queue_rules {

// Start is enabled when any selected task can be started and pause when any can be paused. A task
// with no pending request that is neither running nor paused enables both. The move buttons need
// at least one selected task and a selected_count different from held: 3 selected with held 3
// leaves them off.
std::map<int, bool> summarizeButtons(const std::vector<const TaskView*>& selected, int selected_count, int held)
{
    bool start = false;
    bool pause = false;
    for (const TaskView* task : selected) {
        // A pending request outranks the current state, so a task asked to start offers only
        // pause, whatever its state.
        switch (task->asked()) {
        case TaskView::TV_ASKED_NONE:
            if (task->state() == TaskView::TV_RUNNING) {
                pause = true;
            } else if (task->state() == TaskView::TV_PAUSED) {
                start = true;
            } else {
                start = true;
                pause = true;
            }
            break;
        case TaskView::TV_ASKED_START:
            pause = true;
            break;
        case TaskView::TV_ASKED_PAUSE:
            start = true;
            break;
        default:
            break;
        }
    }
    const bool moves = selected_count >= 1 && selected_count != held;
    std::map<int, bool> states;
    states[ActionBar::BA_START] = start;
    states[ActionBar::BA_PAUSE] = pause;
    states[ActionBar::BA_CLEAR] = selected_count >= 1;
    states[ActionBar::BA_MOVEUP] = moves;
    states[ActionBar::BA_MOVEDOWN] = moves;
    states[ActionBar::BA_MOVETOTOP] = moves;
    states[ActionBar::BA_MOVETOBOTTOM] = moves;
    return states;
}

// Only a running task gets an estimate; any other gets the default SpeedEstimate. remaining is
// (total - progress) / speed in whole seconds: 1000 left at 250 per second gives 4. It keeps its
// default when the speed is zero or the progress has reached the total.
SpeedEstimate estimateFullSpeed(const TaskView& task)
{
    SpeedEstimate estimate;
    if (!task.isRunning())
        return estimate;
    estimate.speed = task.speed();
    estimate.remaining_known = estimate.speed > 0;
    if (estimate.speed == 0 || task.progress() >= task.total())
        return estimate;
    // A slow task can outlast the int range.
    const double seconds = static_cast<double>(task.total() - task.progress()) / static_cast<double>(estimate.speed);
    estimate.remaining = seconds >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
    return estimate;
}

// An update time of zero means no speed is known yet. The function then returns false with speed
// 0, and the caller shows nothing.
bool estimateSimpleSpeed(const TaskView& task, uint64_t& speed)
{
    speed = 0;
    if (task.updateTime() == 0)
        return false;
    speed = task.speed();
    return true;
}

// Adding 1 to both sides keeps a zero total from dividing by zero: progress 499 of 999 gives
// 500/1000, which is 5000. Any ratio that is not above zero gives 0, and a ratio of 1 or more
// gives 10000.
int progressBarValue(uint64_t progress, uint64_t total)
{
    // A file that grew while it was sent passes its recorded total.
    const double ratio = (static_cast<double>(progress) + 1.0) / (static_cast<double>(total) + 1.0);
    if (!(ratio > 0.0))
        return 0;
    if (ratio >= 1.0)
        return 10000;
    return static_cast<int>(ratio * 10000.0);
}

// The result is truncated to whole seconds and clamped at INT_MAX.
int elapsedSeconds(uint64_t elapsed_ms)
{
    const uint64_t seconds = elapsed_ms / 1000;
    return seconds > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
}

// This is ceiling division: 25 items at 10 per page give 24/10 + 1 = 3. An empty list or a
// non-positive page size still counts as one page.
int pageCount(int total, int page_size)
{
    if (total <= 0 || page_size <= 0)
        return 1;
    return (total - 1) / page_size + 1;
}

int clampPage(int page, int pages)
{
    if (page < 1)
        return 1;
    return page > pages ? pages : page;
}

// The result is the text after whichever separator comes last, '/' or '\\': "a/b\\c.txt" gives
// "c.txt". A path with no separator comes back whole, and a trailing separator gives an empty
// name.
QString baseName(const QString& path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString pathText(const std::string& path)
{
    // A name may hold a line break or a direction control: shown, never
    // obeyed, it keeps the cell on one line and reads as it is.
    return displayName(QString::fromUtf8(path.data(), static_cast<int>(path.size())));
}

// The text is split at the last '@', so "a@b@site" gives user "a@b" and domain "site". Without any
// '@', both outputs are cleared and the function returns false.
bool splitDomainUser(const QString& text, QString& user, QString& domain)
{
    const int at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        user.clear();
        domain.clear();
        return false;
    }
    user = text.left(at);
    domain = text.mid(at + 1);
    return true;
}

}  // namespace queue_rules
