// The Task Manager's decisions without a window: which buttons a selection
// enables, the speed and remaining time of a task, the bar's value, pages.
#include <QtTest>

#include <climits>

#include "action-bar.h"
#include "kavelin/resume-info.h"
#include "queue-rules.h"

// Registers both enums with Qt's meta-type system so they can be data-table columns:
// QTest::addColumn and QFETCH need it to carry them.
Q_DECLARE_METATYPE(ResumeInfo::UserAction)
Q_DECLARE_METATYPE(ResumeInfo::State)

namespace {

// Sets only the pending user action and the local state; every other field keeps ResumeInfo's
// defaults until a test overwrites it.
ResumeInfo task(ResumeInfo::UserAction action, ResumeInfo::State state)
{
    ResumeInfo info;
    info.user_action = action;
    info.local_state = state;
    return info;
}

}  // namespace

// QtTest runs each private slot as one case; a slot named X_data fills the rows of a table, and X
// then runs once per row.
class TransferRulesTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsForOneTask_data();
    void buttonsForOneTask();
    void buttonsForSelectionSize();
    void speedAndRemaining_data();
    void speedAndRemaining();
    void simpleSpeed();
    void barValueStaysInRange_data();
    void barValueStaysInRange();
    void pagesAndClamp();
    void splitsAtLastAt();
    void baseNames();
    void pathsShowOnOneLine();
};

// A pending user action overrides the state. UA_START on a paused task turns Start off and Pause
// on, UA_PAUSE on a running one does the reverse, and UA_ABORT turns both off. With no action,
// only running and paused disable a button.
void TransferRulesTest::buttonsForOneTask_data()
{
    QTest::addColumn<ResumeInfo::UserAction>("action");
    QTest::addColumn<ResumeInfo::State>("state");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("pause");
    using R = ResumeInfo;
    QTest::newRow("none running") << R::UA_NONE << R::RI_RUNNING << false << true;
    QTest::newRow("none paused") << R::UA_NONE << R::RI_PAUSED << true << false;
    // addRow formats the enum's integer into the name, so each looped row gets a distinct label.
    for (R::State state : {R::RI_WAITING, R::RI_ERROR, R::RI_DONE, R::RI_UDP_PENDING, R::RI_FAILED})
        QTest::addRow("none state %d", state) << R::UA_NONE << state << true << true;
    QTest::newRow("start paused") << R::UA_START << R::RI_PAUSED << false << true;
    QTest::newRow("pause running") << R::UA_PAUSE << R::RI_RUNNING << true << false;
    QTest::newRow("abort running") << R::UA_ABORT << R::RI_RUNNING << false << false;
    QTest::newRow("abort waiting") << R::UA_ABORT << R::RI_WAITING << false << false;
}

void TransferRulesTest::buttonsForOneTask()
{
    QFETCH(ResumeInfo::UserAction, action);
    QFETCH(ResumeInfo::State, state);
    QFETCH(bool, start);
    QFETCH(bool, pause);
    const TaskView view = TaskView::of(task(action, state));
    // One view of a task, with 1 of 5 held tasks selected. Because not every task is selected, the
    // move buttons stay on; Clear is on for any non-empty selection.
    const std::map<int, bool> buttons = queue_rules::summarizeButtons({&view}, 1, 5);
    // The map must hold an entry for every button up to BA_MAX, not just the ones that are on.
    QCOMPARE(buttons.size(), size_t(ActionBar::BA_MAX));
    QCOMPARE(buttons.at(ActionBar::BA_START), start);
    QCOMPARE(buttons.at(ActionBar::BA_PAUSE), pause);
    QCOMPARE(buttons.at(ActionBar::BA_CLEAR), true);
    QCOMPARE(buttons.at(ActionBar::BA_MOVETOTOP), true);
}

void TransferRulesTest::buttonsForSelectionSize()
{
    const TaskView running = TaskView::of(task(ResumeInfo::UA_NONE, ResumeInfo::RI_RUNNING));
    const TaskView paused = TaskView::of(task(ResumeInfo::UA_NONE, ResumeInfo::RI_PAUSED));
    // Nothing selected: everything off.
    for (const auto& entry : queue_rules::summarizeButtons({}, 0, 3))
        QVERIFY2(!entry.second, qPrintable(QString::number(entry.first)));
    // Every task held is selected: no moves; Start and Pause from either task.
    std::map<int, bool> all = queue_rules::summarizeButtons({&running, &paused}, 2, 2);
    QVERIFY(all[ActionBar::BA_START] && all[ActionBar::BA_PAUSE] && all[ActionBar::BA_CLEAR]);
    // This loop relies on BA_MOVEUP through BA_MOVETOBOTTOM being contiguous in the enum.
    for (int move = ActionBar::BA_MOVEUP; move <= ActionBar::BA_MOVETOBOTTOM; ++move)
        QVERIFY(!all[move]);
    // A selected row whose task left the tables still counts as selected.
    std::map<int, bool> stale = queue_rules::summarizeButtons({}, 1, 3);
    // Start and Pause depend on task states, so with no views they stay off. Clear and the moves
    // count only the selection size.
    QVERIFY(!stale[ActionBar::BA_START] && !stale[ActionBar::BA_PAUSE]);
    QVERIFY(stale[ActionBar::BA_CLEAR] && stale[ActionBar::BA_MOVEUP]);
}

// Action and state travel as plain ints and are cast back in the test. The first row works out as
// 10000000 − 3000000 = 7000000 bytes at 2000000 B/s, which is 3.5 s and is truncated to 3.
void TransferRulesTest::speedAndRemaining_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("state");
    QTest::addColumn<qulonglong>("progress");
    QTest::addColumn<qulonglong>("measured");  // the store's speed
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<qulonglong>("speed");
    QTest::addColumn<int>("remaining");
    const int none = ResumeInfo::UA_NONE, running = ResumeInfo::RI_RUNNING;
    QTest::newRow("2 MB/s, 3.5 s truncated") << none << running << 3000000ull << 2000000ull << 10000000ull
                                             << 2000000ull << 3;
    QTest::newRow("not moving") << none << running << 3000ull << 0ull << 9000ull << 0ull << 0;
    QTest::newRow("paused by user") << int(ResumeInfo::UA_PAUSE) << running << 3000ull << 2000ull << 9000ull << 0ull
                                    << 0;
    QTest::newRow("waiting") << none << int(ResumeInfo::RI_WAITING) << 3000ull << 2000ull << 9000ull << 0ull << 0;
    QTest::newRow("failed") << none << int(ResumeInfo::RI_FAILED) << 3000ull << 2000ull << 9000ull << 0ull << 0;
    // The measured speed is kept, but no bytes are left, so remaining is 0 while still counting as
    // known.
    QTest::newRow("progress past total") << none << running << 3000ull << 2000ull << 2000ull << 2000ull << 0;
    // 1 B/s with 2^40 bytes to go: beyond the int range of seconds.
    QTest::newRow("remaining beyond int") << none << running << 2ull << 1ull << (1ull << 40) << 1ull << INT_MAX;
}

void TransferRulesTest::speedAndRemaining()
{
    QFETCH(int, action);
    QFETCH(int, state);
    QFETCH(qulonglong, progress);
    QFETCH(qulonglong, measured);
    QFETCH(qulonglong, total);
    QFETCH(qulonglong, speed);
    QFETCH(int, remaining);
    ResumeInfo info = task(static_cast<ResumeInfo::UserAction>(action), static_cast<ResumeInfo::State>(state));
    info.progress = progress;
    info.speed = measured;
    info.total = total;
    // The speed is reported as zero unless the task is running with no user action pending.
    const queue_rules::SpeedEstimate estimate = queue_rules::estimateFullSpeed(TaskView::of(info));
    QCOMPARE(estimate.speed, static_cast<uint64_t>(speed));
    QCOMPARE(estimate.remaining, remaining);
    // A time is known only while bytes move: a task past its total has
    // none left, one at 0 B/s none that can be told.
    QCOMPARE(estimate.remaining_known, speed > 0);
}

// Speed starts at 7 so the later compare proves the call wrote the stored 4000; with update_time
// at 0 only the false return is checked.
void TransferRulesTest::simpleSpeed()
{
    ResumeInfo info = task(ResumeInfo::UA_NONE, ResumeInfo::RI_RUNNING);
    info.speed = 4000;
    uint64_t speed = 7;
    QVERIFY(!queue_rules::estimateSimpleSpeed(TaskView::of(info), speed));  // no record yet: no text
    info.update_time = 2000;
    QVERIFY(queue_rules::estimateSimpleSpeed(TaskView::of(info), speed));
    QCOMPARE(speed, uint64_t(4000));
}

// Values sit on a 0 to 10000 scale. Zero bytes of 99 still shows 100, and 499 of 999 shows 5000. A
// zero total, or progress past the total, shows a full bar, even when the raw ratio would overflow
// an int.
void TransferRulesTest::barValueStaysInRange_data()
{
    QTest::addColumn<qulonglong>("progress");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<int>("value");
    QTest::newRow("empty file is full") << 0ull << 0ull << 10000;
    QTest::newRow("0 of 99") << 0ull << 99ull << 100;
    QTest::newRow("half") << 499ull << 999ull << 5000;
    QTest::newRow("done") << 1000ull << 1000ull << 10000;
    QTest::newRow("file grew past total") << 5000ull << 1000ull << 10000;
    QTest::newRow("ratio beyond int") << (1ull << 62) << 0ull << 10000;
}

void TransferRulesTest::barValueStaysInRange()
{
    QFETCH(qulonglong, progress);
    QFETCH(qulonglong, total);
    QFETCH(int, value);
    QCOMPARE(queue_rules::progressBarValue(progress, total), value);
}

// pageCount never returns less than 1, and 250 items at 100 a page gives 3. clampPage forces a
// page into 1..count. elapsedSeconds takes thousandths and truncates (3999 gives 3), saturating at
// INT_MAX.
void TransferRulesTest::pagesAndClamp()
{
    QCOMPARE(queue_rules::pageCount(0, 100), 1);
    QCOMPARE(queue_rules::pageCount(100, 100), 1);
    QCOMPARE(queue_rules::pageCount(250, 100), 3);
    QCOMPARE(queue_rules::clampPage(0, 3), 1);
    QCOMPARE(queue_rules::clampPage(-5, 3), 1);
    QCOMPARE(queue_rules::clampPage(4, 3), 3);
    QCOMPARE(queue_rules::clampPage(2, 3), 2);
    QCOMPARE(queue_rules::elapsedSeconds(3999), 3);
    QCOMPARE(queue_rules::elapsedSeconds(~0ull), INT_MAX);
}

// The split happens at the last '@', so a user part may itself contain '@'. A name without one
// returns false and empties both outputs, which the previous call had filled.
void TransferRulesTest::splitsAtLastAt()
{
    QString user, domain;
    QVERIFY(queue_rules::splitDomainUser("a@b.c@nas.local", user, domain));
    QCOMPARE(user, QString("a@b.c"));
    QCOMPARE(domain, QString("nas.local"));
    QVERIFY(!queue_rules::splitDomainUser("All Transfers", user, domain));
    QVERIFY(user.isEmpty() && domain.isEmpty());
}

// Both '/' and '\' count as separators, and a trailing separator leaves an empty name.
void TransferRulesTest::baseNames()
{
    QCOMPARE(queue_rules::baseName("/share/dir/file.txt"), QString("file.txt"));
    QCOMPARE(queue_rules::baseName("C:\\dir\\file.txt"), QString("file.txt"));
    QCOMPARE(queue_rules::baseName("plain"), QString("plain"));
    QCOMPARE(queue_rules::baseName("/share/dir/"), QString());
}

// Line breaks, tabs, carriage returns and DEL become their visible control-picture characters, the
// right-to-left override becomes the literal text <U+202E>, and other non-ASCII letters pass
// through unchanged.
void TransferRulesTest::pathsShowOnOneLine()
{
    const struct {
        const char* path;
        QString shown;
    } cases[] = {
        {"/share/na\u00efve.txt", QString::fromUtf8("/share/na\u00efve.txt")},
        {"/share/two\nlines", QString::fromUtf8("/share/two\u240Alines")},
        {"/share/a\tb\rc\x7f", QString::fromUtf8("/share/a\u2409b\u240Dc\u2421")},
        {"/share/rtl\u202Etxt.exe", QStringLiteral("/share/rtl<U+202E>txt.exe")},
    };
    for (const auto& c : cases)
        QCOMPARE(queue_rules::pathText(std::string(c.path)), c.shown);
}

// Runs the slots without a QApplication; the moc include supplies the meta-object for the Q_OBJECT
// class declared in this file.
QTEST_APPLESS_MAIN(TransferRulesTest)
#include "transfer_rules_test.moc"
