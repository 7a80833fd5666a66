/*
 * Walks the rows of the shared transition table through a ReminderSchedule that runs on a manual
 * timer host and a fake view, so no real time passes and no window opens. For each row the fixture
 * brings the schedule to the starting point, applies one event, then compares state, timers, start
 * counts and view with the row. The clock is fixed, which makes drawn delays repeatable. Two
 * separate tests cover settings changed between starts and the destruction of a schedule while its
 * timers run.
 */
#include "ScheduleTransitions.h"
#include "app/ReminderGate.h"
#include "app/ReminderSchedule.h"
#include "platform/TimerHost.h"
#include "settings/Settings.h"
#include "store/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <tuple>

namespace {

constexpr int kReminder = ReminderSchedule::kReminderTimerId;
constexpr int kCountdown = ReminderSchedule::kCountdownTimerId;

std::int64_t FixedClock()
{
    return 1000000000;
}

// A window as the schedule sees it: what it was told to show.
class FakeView : public ReminderView {
public:
    void ShowReminder() override
    {
        visible = true;
        ++shows;
    }
    bool PutUpQuestion() override
    {
        // Counts attempts, also those that find no word. A false result makes the schedule show
        // the no-question message and start the countdown by itself.
        ++questions;
        return hasWords;
    }
    void ShowNoQuestion() override
    {
        buttonsEnabled = false;
        // Nothing in the fake sets this back, not even EndQuiz, so it tells whether the message
        // was put up at any time in the test.
        focusOnQuestion = true;
    }
    void ShowCountdown(int value) override
    {
        countdownShown = true;
        label = value;
    }
    void SetCountdown(int value) override { label = value; }
    void EndQuiz() override
    {
        // The label is left alone here, so the last countdown value can still be checked after the
        // quiz has ended.
        visible = false;
        countdownShown = false;
        buttonsEnabled = true;
        ++ends;
    }

    bool hasWords = true;
    bool visible = false;
    bool countdownShown = false;
    bool buttonsEnabled = true;
    bool focusOnQuestion = false;
    // Outside the countdown's 10 to 0, so a label that was never set cannot pass for a real value.
    int label = -1;
    int shows = 0;
    int questions = 0;
    int ends = 0;
};

} // namespace

namespace transitions {
// Has to stand in the namespace of Row: GoogleTest finds it by argument-dependent lookup and would
// otherwise print a failing row as raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace transitions

namespace {

using namespace transitions;

// Each row is walked twice: without a gate, and with a gate that looks at an idle desktop (the
// full-screen and do-not-disturb check on, no pause, no quiet hours), which must change nothing.
class ReminderScheduleTest : public ::testing::TestWithParam<std::tuple<Row, bool>> {
protected:
    void SetUp() override
    {
        // The schedule is already built when SetUp runs. The values set here still count because
        // it reads the settings at each timer start.
        m_settings.m_bHoldWhenBusy = std::get<1>(GetParam());
        lexrand::SetClockForTesting(&FixedClock);
        // Equal limits leave nothing to chance: the delay is 30 minutes in each row.
        m_settings.m_nTimerMin = 30;
        m_settings.m_nTimerMax = 30;
        m_settings.m_nTAutoClose = 45;
    }
    // The test clock is global, so it must be taken away again or later tests would draw from it.
    void TearDown() override { lexrand::SetClockForTesting(nullptr); }

    // Uses only the schedule's own calls and timer expiries to reach the starting point. The
    // starts made on the way are part of the totals in the table.
    void DriveTo(From from)
    {
        const bool connected = from != StartUpNoConnection && from != FromStoppedNoConnection;
        // Without a store connection nothing can be asked.
        m_view.hasWords = from != FromWaitingEmptyStore && connected;
        m_schedule.Start(connected);
        switch (from) {
        case FromStoppedByTrainer:
            m_schedule.StopReminderTimer();
            break;
        case FromAsking:
        case FromCounting:
        case FromAskingTimerRunning:
        case FromCountingTimerRunning:
        case FromAskingTimerRunningEmptyStore:
        case FromCountingTimerRunningEmptyStore:
            // The store still has words at this point, so the schedule stops at Asking. The fired
            // reminder timer does not run again until it is started.
            ASSERT_TRUE(m_timers.Expire(kReminder));
            if (from == FromCounting || from == FromCountingTimerRunning || from == FromCountingTimerRunningEmptyStore)
                m_schedule.StartCountdown();
            // A second start while the reminder is on screen, which is why the rows from these
            // starting points expect at least two reminder starts.
            if (from != FromAsking && from != FromCounting)
                m_schedule.StartReminderTimer();
            // Emptied only now: without words at the first expiry the countdown would have started
            // there and Asking would never be reached.
            if (from == FromAskingTimerRunningEmptyStore || from == FromCountingTimerRunningEmptyStore)
                m_view.hasWords = false;
            break;
        default:
            break;
        }
    }

    // The schedule is declared last and so destroyed first, while the view, timers and settings it
    // works on still exist.
    CSettingsRecord m_settings;
    platform::ManualTimerHost m_timers;
    FakeView m_view;
    int m_nDesktopLooks = 0;
    // Both desktop checks count themselves and report nothing in the way. The first increments a
    // counter that starts at 0, so its comparison with a negative number is false.
    ReminderGate m_gate { m_settings, [] { return QDateTime::currentDateTime(); },
        { [this] { return ++m_nDesktopLooks < 0; },
            [this] {
                ++m_nDesktopLooks;
                return DesktopAnswer::No;
            } } };
    ReminderSchedule m_schedule { m_view, m_timers, m_settings, std::get<1>(GetParam()) ? &m_gate : nullptr };
};

TEST_P(ReminderScheduleTest, FollowsTheStateTable)
{
    const Row t = std::get<0>(GetParam());
    DriveTo(t.from);
    // Taken before the event, for the rows in which the event must leave these values as they are.
    const int labelBefore = m_view.label;
    const int countdownBefore = m_schedule.Countdown();
    const bool buttonsBefore = m_view.buttonsEnabled;
    const int questionsBefore = m_view.questions;
    const bool shownBefore = m_view.visible;

    switch (t.event) {
    case ReminderFires:
        ASSERT_TRUE(m_timers.Expire(kReminder));
        break;
    case CountdownStep:
        ASSERT_TRUE(m_timers.Expire(kCountdown));
        // A fresh countdown stands at 10, so its first step gives 9.
        EXPECT_EQ(m_schedule.Countdown(), 9);
        EXPECT_EQ(m_view.label, 9);
        break;
    case CountdownToZero:
        // Ten expiries take the label from 9 down to 0. The last one stops the timer, so an
        // eleventh finds nothing to expire.
        for (int step = 9; step >= 0; --step) {
            ASSERT_TRUE(m_timers.Expire(kCountdown));
            EXPECT_EQ(m_view.label, step);
        }
        EXPECT_FALSE(m_timers.Expire(kCountdown));
        break;
    case AnswerClick:
        m_schedule.StartCountdown();
        break;
    case HideClick:
        m_schedule.ResetQuiz();
        break;
    case TrainerOpened:
        m_schedule.StopReminderTimer();
        break;
    case TrainerClosed:
        m_schedule.StartReminderTimer();
        break;
    case SettingsApplied:
        // Applying settings is a stop followed by a start, so a running timer takes up the new
        // range. From Stopped it leads to Waiting, even if there was no connection at start-up.
        m_schedule.StopReminderTimer();
        m_schedule.StartReminderTimer();
        break;
    case AskNow:
        // The result tells whether a reminder was put up, so it is false when one is already on
        // screen.
        EXPECT_EQ(m_schedule.AskNow(), !shownBefore);
        break;
    case None:
        break;
    }

    EXPECT_EQ(m_schedule.GetState(), t.to);
    const bool shown = t.to == ReminderSchedule::Asking || t.to == ReminderSchedule::Counting;
    EXPECT_EQ(m_view.visible, shown);
    EXPECT_EQ(m_timers.IsRunning(kCountdown), t.to == ReminderSchedule::Counting);
    EXPECT_EQ(m_view.countdownShown, t.to == ReminderSchedule::Counting);
    EXPECT_EQ(m_timers.IsRunning(kReminder), t.reminderRunning);
    if (t.reminderRunning) {
        EXPECT_EQ(m_timers.Period(kReminder), 30 * 60000);
    }
    // Totals since construction: in CountingHide, one start comes from Start and one from hiding.
    EXPECT_EQ(m_timers.StartCount(kReminder), t.reminderStarts);
    EXPECT_EQ(m_timers.StartCount(kCountdown), t.countdownStarts);
    if (t.to == ReminderSchedule::Counting) {
        // A tenth of 45 seconds is 4.5, cut to 4 whole seconds.
        EXPECT_EQ(m_timers.Period(kCountdown), 4000);
    }

    if (t.event == AskNow && shownBefore) {
        // The reminder on screen stays: no new question, the countdown where it was.
        EXPECT_EQ(m_view.questions, questionsBefore);
        EXPECT_EQ(m_schedule.Countdown(), countdownBefore);
        EXPECT_EQ(m_view.label, labelBefore);
    }
    if (t.event == AskNow && !shownBefore) {
        EXPECT_EQ(m_view.questions, questionsBefore + 1);
        EXPECT_EQ(m_view.focusOnQuestion, !m_view.hasWords);
    }
    // Every reminder that fell due showed at once; with the gate, after a look at the desktop each. A
    // question asked for goes past the gate: no look.
    const int askedShows = t.event == AskNow && !shownBefore ? 1 : 0;
    // Two checks for each reminder that came through the gate, including the one DriveTo fired:
    // two such reminders make four looks.
    EXPECT_EQ(m_nDesktopLooks, std::get<1>(GetParam()) ? 2 * (m_view.shows - askedShows) : 0);
    EXPECT_FALSE(m_schedule.IsHeld());
    if (t.event == ReminderFires) {
        EXPECT_EQ(m_view.questions, m_view.shows);
        if (!m_view.hasWords) {
            // No question: buttons off, keyboard on the question text, the countdown (again) from 10.
            EXPECT_FALSE(m_view.buttonsEnabled);
            EXPECT_TRUE(m_view.focusOnQuestion);
            EXPECT_EQ(m_schedule.Countdown(), 10);
            EXPECT_EQ(m_view.label, 10);
        } else {
            // A new question leaves a running countdown and the buttons as they were.
            EXPECT_EQ(m_schedule.Countdown(), countdownBefore);
            EXPECT_EQ(m_view.label, labelBefore);
            EXPECT_EQ(m_view.buttonsEnabled, buttonsBefore);
        }
    }
    if ((t.event == TrainerOpened || t.event == TrainerClosed || t.event == SettingsApplied) && shown) {
        EXPECT_EQ(m_schedule.Countdown(), countdownBefore);
        EXPECT_EQ(m_view.ends, 0);
    }
    if (t.to == ReminderSchedule::Waiting && (t.event == CountdownToZero || t.event == HideClick)) {
        EXPECT_EQ(m_view.ends, 1);
        EXPECT_TRUE(m_view.buttonsEnabled);
        // The counter keeps its last value.
        EXPECT_EQ(m_schedule.Countdown(), t.event == HideClick ? 10 : 0);
    }
}

// Each row gives two cases, such as AskingAnswer and AskingAnswerWithGate. The suffix keeps the
// names unique, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, ReminderScheduleTest, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Row, bool>>& row) {
        return std::string(std::get<0>(row.param).name) + (std::get<1>(row.param) ? "WithGate" : "");
    });

TEST(ReminderScheduleSettings, EachStartReadsTheSettingsOfThatMoment)
{
    lexrand::SetClockForTesting(&FixedClock); // the first draw is 18686
    CSettingsRecord settings;
    platform::ManualTimerHost timers;
    FakeView view;
    ReminderSchedule schedule(view, timers, settings);
    settings.m_nTimerMin = 10;
    settings.m_nTimerMax = 30;
    schedule.Start(true);
    // 18686 % 20 is 6, so the delay is 16 minutes, or 960000 ms.
    EXPECT_EQ(timers.Period(kReminder), (10 + 18686 % 20) * 60000);

    // Settings applied: the next start draws from the new range and counts down by the new time.
    settings.m_nTimerMin = 5;
    settings.m_nTimerMax = 5;
    settings.m_nTAutoClose = 60;
    // Started again without a stop: the new period replaces the old one.
    schedule.StartReminderTimer();
    EXPECT_EQ(timers.Period(kReminder), 5 * 60000);
    schedule.StartCountdown();
    EXPECT_EQ(timers.Period(kCountdown), 6000);
    lexrand::SetClockForTesting(nullptr);
}

// The inner scope destroys the schedule while both timers run, with the host and view still alive.
TEST(ReminderScheduleLifetime, GoingStopsBothTimersAndLeavesTheHost)
{
    CSettingsRecord settings;
    platform::ManualTimerHost timers;
    FakeView view;
    {
        ReminderSchedule schedule(view, timers, settings);
        schedule.Start(true);
        schedule.StartCountdown();
    }
    EXPECT_FALSE(timers.IsRunning(kReminder));
    EXPECT_FALSE(timers.IsRunning(kCountdown));
    // A host that outlives the schedule calls nothing that is gone.
    timers.SetTimer(kReminder, 0);
    // The timer set directly on the host does expire, but the view shows nothing because the
    // schedule no longer listens.
    EXPECT_TRUE(timers.Expire(kReminder));
    EXPECT_EQ(view.shows, 0);
}

} // namespace
