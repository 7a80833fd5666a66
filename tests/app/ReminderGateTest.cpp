#include "app/ReminderGate.h"
#include "app/ReminderSchedule.h"
#include "platform/TimerHost.h"
#include "settings/Settings.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// When a due reminder shows: the gate's decisions with an injected clock and injected desktop probes,
// the times they rest on, and the schedule holding a reminder back.
namespace {

using Reason = ReminderGate::Reason;

// A fixed zone, so that the tables mean the same on every machine.
const QTimeZone kZone(3 * 3600);

// Builds a moment in May 2024 in kZone. The time needs two digits in each part, as in "07:00:00",
// and the day must exist in May; 1 June has to be built by hand.
QDateTime At(int day, const char* time)
{
    return QDateTime(
        QDate(2024, 5, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")), kZone);
}

// ---- Quiet hours

struct QuietCase {
    const char* name;
    const char* from;
    const char* to;
    const char* now; // on 10 May
    int endDay; // 0: outside quiet hours
    // Null in the rows with endDay 0, so it may be read only after endDay has been checked.
    const char* endTime;
};

// GoogleTest finds this by argument-dependent lookup and names the row in a failure instead of
// dumping its bytes, so it has to stay in the namespace of QuietCase.
void PrintTo(const QuietCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuietHours : public testing::TestWithParam<QuietCase> { };

// The start belongs to the quiet hours and the end does not. With 22:00 to 07:00, the moment
// 22:00:00 on 10 May is quiet until 07:00 on the 11th, 06:59:59 on 10 May is quiet until 07:00 the
// same day, and 07:00:00 is already outside.
TEST_P(QuietHours, EndTheNextTimeTheClockShowsTheirEnd)
{
    const QuietCase& c = GetParam();
    const QDateTime end = QuietHoursEnd(
        At(10, c.now), ParseQuietTime(QString::fromLatin1(c.from)), ParseQuietTime(QString::fromLatin1(c.to)));
    // An invalid QDateTime is the answer for "not quiet". The return keeps the null endTime of
    // these rows away from At.
    if (c.endDay == 0) {
        EXPECT_FALSE(end.isValid()) << end.toString(Qt::ISODate).toStdString();
        return;
    }
    EXPECT_EQ(end, At(c.endDay, c.endTime));
}

// The rows try both sides of each edge for a span over midnight, one within a day, and ones that
// start or end at midnight. Equal times mean no quiet hours, not a whole day of them, and one
// unreadable or empty time switches them off altogether. The lambda turns the row name into the
// test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, QuietHours,
    testing::Values(QuietCase { "NightBeforeStart", "22:00", "07:00", "21:59:59", 0, nullptr },
        QuietCase { "NightAtStart", "22:00", "07:00", "22:00:00", 11, "07:00:00" },
        QuietCase { "NightBeforeMidnight", "22:00", "07:00", "23:59:59", 11, "07:00:00" },
        QuietCase { "NightAtMidnight", "22:00", "07:00", "00:00:00", 10, "07:00:00" },
        QuietCase { "NightLastSecond", "22:00", "07:00", "06:59:59", 10, "07:00:00" },
        QuietCase { "NightAtEnd", "22:00", "07:00", "07:00:00", 0, nullptr },
        QuietCase { "NightAtNoon", "22:00", "07:00", "12:00:00", 0, nullptr },
        QuietCase { "LunchBefore", "13:00", "14:00", "12:59:59", 0, nullptr },
        QuietCase { "LunchInside", "13:00", "14:00", "13:30:00", 10, "14:00:00" },
        QuietCase { "LunchAtEnd", "13:00", "14:00", "14:00:00", 0, nullptr },
        QuietCase { "FromMidnightAtMidnight", "00:00", "06:00", "00:00:00", 10, "06:00:00" },
        QuietCase { "FromMidnightBefore", "00:00", "06:00", "23:59:59", 0, nullptr },
        QuietCase { "ToMidnightLateEvening", "22:00", "00:00", "23:59:59", 11, "00:00:00" },
        QuietCase { "ToMidnightAtMidnight", "22:00", "00:00", "00:00:00", 0, nullptr },
        QuietCase { "SameTimesAreNone", "08:00", "08:00", "08:00:00", 0, nullptr },
        QuietCase { "SameTimesAreNoneLater", "08:00", "08:00", "20:00:00", 0, nullptr },
        QuietCase { "UnreadableFrom", "25:00", "07:00", "23:00:00", 0, nullptr },
        QuietCase { "EmptyTo", "22:00", "", "23:00:00", 0, nullptr }),
    [](const testing::TestParamInfo<QuietCase>& row) { return std::string(row.param.name); });

// Across a change of the clocks the end is still the wall-clock time, however long the night is.
TEST(QuietHoursAcrossClockChanges, EndAtTheWallClockTime)
{
    const QTimeZone berlin("Europe/Berlin");
    // The zone depends on the time zone data of the machine; without it there is nothing to check,
    // so the test is skipped, not failed.
    if (!berlin.isValid())
        GTEST_SKIP() << "no time zone data";
    struct Night {
        QDate evening;
        int hours; // from 23:00 to 07:00
    };
    // Berlin loses an hour in the night of 30 March 2024 and gains one in that of 26 October, so
    // 23:00 to 07:00 lasts 7 and 9 hours; the June night has the usual 8.
    for (const Night& night :
        { Night { QDate(2024, 3, 30), 7 }, Night { QDate(2024, 10, 26), 9 }, Night { QDate(2024, 6, 1), 8 } }) {
        const QDateTime now(night.evening, QTime(23, 0), berlin);
        const QDateTime end = QuietHoursEnd(now, QTime(22, 0), QTime(7, 0));
        EXPECT_EQ(end, QDateTime(night.evening.addDays(1), QTime(7, 0), berlin));
        // secsTo counts elapsed seconds, so the March night must give 7 * 3600 = 25200. An end
        // found by adding a fixed 8 hours to 23:00 would be off by an hour on both change nights.
        EXPECT_EQ(now.secsTo(end), night.hours * 3600) << night.evening.toString(Qt::ISODate).toStdString();
    }
}

TEST(QuietTime, ReadsHoursAndMinutesOnly)
{
    struct Case {
        const char* text;
        int hour; // -1: not a time
        int minute;
    };
    for (const Case& c : { Case { "22:00", 22, 0 }, Case { "7:05", 7, 5 }, Case { " 07:05 ", 7, 5 },
             Case { "00:00", 0, 0 }, Case { "23:59", 23, 59 }, Case { "24:00", -1, 0 }, Case { "12:60", -1, 0 },
             Case { "1200", -1, 0 }, Case { "", -1, 0 }, Case { "12:5", -1, 0 }, Case { "-1:00", -1, 0 },
             Case { "12:00:00", -1, 0 }, Case { "123:00", -1, 0 }, Case { "ab:cd", -1, 0 },
             // The blanks of a line (tab, line breaks, vertical tab, form feed) around it; no other
             // blank, no blank inside, no other digits or colon.
             Case { "\t7:05\r\n", 7, 5 }, Case { "\v\f21:30 \t", 21, 30 }, Case { ":00", -1, 0 },
             Case { "7 :05", -1, 0 }, Case { "7: 05", -1, 0 }, Case { "\u00a07:05", -1, 0 },
             Case { "7:05\u2003", -1, 0 }, Case { "\u0667:05", -1, 0 }, Case { "7\uff1a05", -1, 0 } }) {
        const QTime time = ParseQuietTime(QString::fromUtf8(c.text));
        if (c.hour < 0)
            EXPECT_FALSE(time.isValid()) << c.text;
        else
            EXPECT_EQ(time, QTime(c.hour, c.minute)) << c.text;
    }
}

// The value is in seconds since the epoch. Twelve digits are still read and the thirteen of
// 1000000000000 are not; a sign, an exponent or a space inside also makes it 0, the same result as
// a stored 0.
TEST(PauseUntilKey, DigitsOnlyElseNoPause)
{
    EXPECT_EQ(ParsePauseUntil(QStringLiteral("1715331600")), 1715331600);
    EXPECT_EQ(ParsePauseUntil(QStringLiteral(" 1715331600 ")), 1715331600);
    EXPECT_EQ(ParsePauseUntil(QStringLiteral("999999999999")), 999999999999);
    EXPECT_EQ(ParsePauseUntil(QStringLiteral("0")), 0);
    for (const char* text : { "", "-5", "+5", "17e9", "1715331600x", "12 34", "1000000000000" })
        EXPECT_EQ(ParsePauseUntil(QString::fromLatin1(text)), 0) << text;
}

// ---- Pause lengths and the tray's line

TEST(PauseEnd, OneHourOrTheNextMorning)
{
    // UntilMorning means 08:00, and 04:00 divides the night from the day: at 03:59:59 the pause
    // ends at 08:00 the same day, from 04:00:00 on it ends the day after. So a pause chosen at
    // 07:59 lasts just over 24 hours, not one minute.
    struct Case {
        int day;
        const char* now;
        PauseLength length;
        // 32 means 1 June, which At cannot build; the expected value for that row is made
        // directly, with 08:00 written out.
        int endDay;
        const char* end;
    };
    for (const Case& c : {
             Case { 10, "12:00:00", PauseLength::OneHour, 10, "13:00:00" },
             Case { 10, "23:30:00", PauseLength::OneHour, 11, "00:30:00" },
             Case { 10, "23:00:00", PauseLength::UntilMorning, 11, "08:00:00" },
             Case { 10, "00:00:00", PauseLength::UntilMorning, 10, "08:00:00" },
             Case { 10, "01:30:00", PauseLength::UntilMorning, 10, "08:00:00" },
             Case { 10, "03:59:59", PauseLength::UntilMorning, 10, "08:00:00" },
             Case { 10, "04:00:00", PauseLength::UntilMorning, 11, "08:00:00" },
             Case { 10, "07:59:00", PauseLength::UntilMorning, 11, "08:00:00" },
             Case { 10, "12:00:00", PauseLength::UntilMorning, 11, "08:00:00" },
             Case { 31, "22:00:00", PauseLength::UntilMorning, 32, "08:00:00" }, // 1 June
         }) {
        const QDateTime end = PauseEnd(At(c.day, c.now), c.length);
        const QDateTime expected
            = c.endDay == 32 ? QDateTime(QDate(2024, 6, 1), QTime(8, 0), kZone) : At(c.endDay, c.end);
        EXPECT_EQ(end, expected) << c.now;
    }
}

// The wording follows the calendar day, not the hours left: 00:15 on the 11th is "tomorrow"
// although it is under two hours away. The last case passes that moment as 21:15 UTC on the 10th,
// so without conversion it would read as a time today.
TEST(PausedUntilLine, TimeTodayTomorrowOrDate)
{
    const QString paused = QStringLiteral("Reminders paused until %1");
    const QString tomorrow = QStringLiteral("%1 tomorrow");
    const QDateTime now = At(10, "22:30:00");
    EXPECT_EQ(
        PausedUntilText(At(10, "23:30:00"), now, paused, tomorrow), QStringLiteral("Reminders paused until 23:30"));
    EXPECT_EQ(PausedUntilText(At(11, "08:00:00"), now, paused, tomorrow),
        QStringLiteral("Reminders paused until 08:00 tomorrow"));
    EXPECT_EQ(PausedUntilText(At(13, "08:05:00"), now, paused, tomorrow),
        QStringLiteral("Reminders paused until 13.05.2024 08:05"));
    // An end given in another zone is told in the local one.
    EXPECT_EQ(PausedUntilText(At(11, "00:15:00").toUTC(), now, paused, tomorrow),
        QStringLiteral("Reminders paused until 00:15 tomorrow"));
}

// ---- The gate's decisions

// The desktop as the probes report it, and how often they were asked.
struct FakeDesktop {
    // The defaults describe an idle desktop, on which nothing holds a reminder back.
    bool fullScreen = false;
    DesktopAnswer doNotDisturb = DesktopAnswer::No;
    int fullScreenAsked = 0;
    int doNotDisturbAsked = 0;

    // Both lambdas keep a pointer to this object, so it must outlive the gate and stay where it
    // is. In return, later changes to the fields reach the gate at its next look. The full-screen
    // probe comes first, the do-not-disturb probe second.
    ReminderGate::Probes Probes()
    {
        return { [this] {
                    ++fullScreenAsked;
                    return fullScreen;
                },
            [this] {
                ++doNotDisturbAsked;
                return doNotDisturb;
            } };
    }
};

struct GateCase {
    const char* name;
    const char* now; // on 10 May
    std::optional<int> pauseSecondsAhead; // PauseUntil relative to now; none: key missing
    const char* quietFrom;
    const char* quietTo;
    bool hold;
    bool fullScreen;
    DesktopAnswer doNotDisturb;
    Reason reason;
    // 0 when the reminder may show now, since there is nothing to wait for.
    qint64 recheckMs;
    // Whether the full-screen probe must have been called; the do-not-disturb probe is called only
    // if that one then said no.
    bool probesAsked;
};

void PrintTo(const GateCase& c, std::ostream* os)
{
    *os << c.name;
}

class GateDecision : public testing::TestWithParam<GateCase> { };

TEST_P(GateDecision, ShowsNowOrSaysWhenToLookAgain)
{
    const GateCase& c = GetParam();
    const QDateTime now = At(10, c.now);
    CSettingsRecord settings;
    if (c.pauseSecondsAhead)
        settings.m_nPauseUntil = now.toSecsSinceEpoch() + *c.pauseSecondsAhead;
    settings.m_quietFrom = ParseQuietTime(QString::fromLatin1(c.quietFrom));
    settings.m_quietTo = ParseQuietTime(QString::fromLatin1(c.quietTo));
    settings.m_bHoldWhenBusy = c.hold;
    FakeDesktop desktop;
    desktop.fullScreen = c.fullScreen;
    desktop.doNotDisturb = c.doNotDisturb;
    const ReminderGate gate(
        settings, [now] { return now; }, desktop.Probes());

    const ReminderGate::Decision decision = gate.Decide();
    EXPECT_EQ(decision.reason, c.reason);
    EXPECT_EQ(decision.ShowNow(), c.reason == Reason::None);
    EXPECT_EQ(decision.recheckMs, c.recheckMs);
    EXPECT_EQ(desktop.fullScreenAsked > 0, c.probesAsked);
    // The desktop is asked for quiet only about a window that is not full screen.
    EXPECT_EQ(desktop.doNotDisturbAsked > 0, c.probesAsked && !c.fullScreen);
    if (c.reason == Reason::Paused) {
        EXPECT_EQ(decision.until.toSecsSinceEpoch(), settings.m_nPauseUntil);
        EXPECT_EQ(gate.PausedUntil(), decision.until);
    } else {
        EXPECT_FALSE(gate.PausedUntil().isValid());
    }
    if (c.reason == Reason::QuietHours) {
        EXPECT_EQ(decision.until, QuietHoursEnd(now, settings.m_quietFrom, settings.m_quietTo));
    } else if (c.reason != Reason::Paused) {
        EXPECT_FALSE(decision.until.isValid());
    }
}

constexpr auto kNo = DesktopAnswer::No;
constexpr auto kYes = DesktopAnswer::Yes;
constexpr auto kAsking = DesktopAnswer::NotYetKnown;
constexpr std::optional<int> kNoKey;

// The order of precedence is pause, quiet hours, full screen, do-not-disturb: PausedAndQuiet
// reports Paused. For the first two the wait is the time left, capped at a minute, so 3600 s gives
// 60000 ms, 20 s gives 20000, and 06:59:30 before an end at 07:00 gives 30000. A busy desktop is
// looked at again after 30000 ms, one that has not answered yet after 1000.
INSTANTIATE_TEST_SUITE_P(Table, GateDecision,
    testing::Values(
        // Without HoldWhenBusy nothing is looked at, however busy the desktop is.
        GateCase { "NothingSet", "12:00:00", kNoKey, "", "", false, true, kYes, Reason::None, 0, false },
        GateCase { "HoldAndIdle", "12:00:00", kNoKey, "", "", true, false, kNo, Reason::None, 0, true },
        GateCase { "FullScreen", "12:00:00", kNoKey, "", "", true, true, kNo, Reason::FullScreen, 30000, true },
        GateCase {
            "FullScreenAndQuiet", "12:00:00", kNoKey, "", "", true, true, kYes, Reason::FullScreen, 30000, true },
        GateCase { "DoNotDisturb", "12:00:00", kNoKey, "", "", true, false, kYes, Reason::DoNotDisturb, 30000, true },
        GateCase { "DesktopNotAnsweredYet", "12:00:00", kNoKey, "", "", true, false, kAsking, Reason::AskingDesktop,
            1000, true },
        // A pause: until its end, a minute at most at a time, and the desktop is not asked meanwhile.
        GateCase { "PausedAnHour", "12:00:00", 3600, "", "", true, true, kYes, Reason::Paused, 60000, false },
        GateCase { "PausedTwentySeconds", "12:00:00", 20, "", "", false, false, kNo, Reason::Paused, 20000, false },
        GateCase { "PauseOver", "12:00:00", 0, "", "", false, false, kNo, Reason::None, 0, false },
        GateCase { "PauseLongOver", "12:00:00", -7200, "", "", true, false, kNo, Reason::None, 0, true },
        GateCase {
            "PausedAndQuiet", "23:00:00", 30, "22:00", "07:00", false, false, kNo, Reason::Paused, 30000, false },
        // Quiet hours: until their end, likewise.
        GateCase {
            "QuietAtNight", "23:00:00", kNoKey, "22:00", "07:00", true, true, kYes, Reason::QuietHours, 60000, false },
        GateCase { "QuietLastSeconds", "06:59:30", kNoKey, "22:00", "07:00", false, false, kNo, Reason::QuietHours,
            30000, false },
        GateCase { "QuietLastSecond", "06:59:59", kNoKey, "22:00", "07:00", false, false, kNo, Reason::QuietHours, 1000,
            false },
        GateCase { "QuietOver", "07:00:00", kNoKey, "22:00", "07:00", false, false, kNo, Reason::None, 0, false },
        GateCase { "QuietOverThenBusy", "07:00:00", kNoKey, "22:00", "07:00", true, false, kYes, Reason::DoNotDisturb,
            30000, true },
        GateCase { "QuietSameTimes", "23:00:00", kNoKey, "22:00", "22:00", false, false, kNo, Reason::None, 0, false }),
    [](const testing::TestParamInfo<GateCase>& row) { return std::string(row.param.name); });

// A pause and quiet hours are read from the settings record at each decision.
TEST(GateSettings, EachDecisionReadsTheRecordOfThatMoment)
{
    QDateTime now = At(10, "12:00:00");
    CSettingsRecord settings;
    FakeDesktop desktop;
    const ReminderGate gate(
        settings, [&now] { return now; }, desktop.Probes());
    EXPECT_TRUE(gate.Decide().ShowNow());

    settings.m_nPauseUntil = now.toSecsSinceEpoch() + 90;
    EXPECT_EQ(gate.Decide().reason, Reason::Paused);
    now = now.addSecs(90);
    EXPECT_TRUE(gate.Decide().ShowNow());

    settings.m_quietFrom = QTime(12, 0);
    settings.m_quietTo = QTime(13, 0);
    EXPECT_EQ(gate.Decide().reason, Reason::QuietHours);
    settings.m_quietTo = QTime();
    EXPECT_TRUE(gate.Decide().ShowNow());
}

// ---- The schedule with a gate

class HoldingView : public ReminderView {
public:
    void ShowReminder() override
    {
        visible = true;
        ++shows;
    }
    // Answers true every time, so a reminder that shows here has a question and the schedule goes
    // on to Asking. The count tells whether a held reminder drew one too early.
    bool PutUpQuestion() override
    {
        ++questions;
        return true;
    }
    void ShowNoQuestion() override { }
    void ShowCountdown(int) override { }
    void SetCountdown(int) override { }
    void EndQuiz() override { visible = false; }

    bool visible = false;
    int shows = 0;
    int questions = 0;
};

class HeldReminder : public testing::Test {
protected:
    // Equal limits leave no room for chance: the normal wait is exactly 30 * 60000 = 1800000 ms,
    // which is easy to tell from the shorter waits of a held reminder. The settings are filled in
    // before Start, and HoldWhenBusy is on so that the desktop probes count.
    void SetUp() override
    {
        m_settings.m_nTimerMin = 30;
        m_settings.m_nTimerMax = 30;
        m_settings.m_nTAutoClose = 10;
        m_settings.m_bHoldWhenBusy = true;
        m_schedule.Start(true);
    }

    static constexpr int kReminder = ReminderSchedule::kReminderTimerId;

    // The order of these members matters. The gate uses the clock, settings and desktop above it,
    // and the schedule uses the view, timers, settings and gate, so each is built after what it
    // depends on and destroyed before it.
    QDateTime m_now = At(10, "12:00:00");
    CSettingsRecord m_settings;
    FakeDesktop m_desktop;
    ReminderGate m_gate { m_settings, [this] { return m_now; }, m_desktop.Probes() };
    platform::ManualTimerHost m_timers;
    HoldingView m_view;
    ReminderSchedule m_schedule { m_view, m_timers, m_settings, &m_gate };
};

// Held back by a full-screen window, the reminder stays due (Waiting, its timer looking again every
// 30 s) and draws no question; once the window is no longer full screen it shows at the next look.
TEST_F(HeldReminder, WaitsWithoutDrawingAndShowsWhenTheWindowIsNoLongerFullScreen)
{
    // Three looks in a row show that holding repeats: each expiry leaves the timer set to the
    // gate's 30000 ms instead of the normal wait or a stop.
    m_desktop.fullScreen = true;
    for (int look = 0; look < 3; ++look) {
        ASSERT_TRUE(m_timers.Expire(kReminder));
        EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Waiting);
        EXPECT_TRUE(m_schedule.IsHeld());
        EXPECT_EQ(m_schedule.HeldFor(), Reason::FullScreen);
        EXPECT_EQ(m_timers.Period(kReminder), 30000);
        EXPECT_EQ(m_view.shows, 0);
        EXPECT_EQ(m_view.questions, 0);
    }
    m_desktop.fullScreen = false;
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Asking);
    EXPECT_FALSE(m_schedule.IsHeld());
    EXPECT_EQ(m_schedule.HeldFor(), Reason::None);
    // With the question up, the reminder timer must be stopped, or the next look would come while
    // the user is answering.
    EXPECT_FALSE(m_timers.IsRunning(kReminder));
    EXPECT_EQ(m_view.shows, 1);
    EXPECT_EQ(m_view.questions, 1);
    // The answer's countdown runs as always.
    m_schedule.StartCountdown();
    EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Counting);
}

// Whatever stops or restarts the reminder timer treats a held reminder as a waiting one.
TEST_F(HeldReminder, ATrainerOrTheSettingsEndTheWaitAsTheyEndAnyWait)
{
    m_desktop.doNotDisturb = DesktopAnswer::Yes;
    ASSERT_TRUE(m_timers.Expire(kReminder));
    ASSERT_TRUE(m_schedule.IsHeld());
    // Stopping must clear the hold as well as the timer, otherwise IsHeld would still report a
    // wait that nothing will end.
    m_schedule.StopReminderTimer(); // a trainer opened
    EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Stopped);
    EXPECT_FALSE(m_schedule.IsHeld());
    m_schedule.StartReminderTimer(); // and closed
    EXPECT_FALSE(m_schedule.IsHeld());
    // A full new wait of 1800000 ms, not the 30000 ms left from the hold.
    EXPECT_EQ(m_timers.Period(kReminder), 30 * 60000);
}

// A pause ended from the tray lets the held reminder show at once, not at its next look.
TEST_F(HeldReminder, RecheckLooksAgainAtOnceOnlyAtAHeldReminder)
{
    // Nothing is held yet, so this must leave the running wait alone; otherwise ending a pause
    // would bring up a reminder that is not due.
    m_schedule.RecheckHeld();
    EXPECT_EQ(m_timers.Period(kReminder), 30 * 60000);

    m_settings.m_nPauseUntil = m_now.toSecsSinceEpoch() + 3600;
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_schedule.HeldFor(), Reason::Paused);
    EXPECT_EQ(m_timers.Period(kReminder), ReminderGate::kLongestWaitMs);
    // HoldWhenBusy is on, yet the pause settles the decision before the desktop is asked.
    EXPECT_EQ(m_desktop.fullScreenAsked, 0);

    // Changing the record alone does not touch the timer, which would run on for up to a minute;
    // RecheckHeld cuts that wait to the shortest period, and the reminder shows at the expiry that
    // follows.
    m_settings.m_nPauseUntil = 0;
    m_schedule.RecheckHeld();
    EXPECT_EQ(m_timers.Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_view.shows, 1);
    EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Asking);
}

// A question up when the reminder falls due again (a trainer closed meanwhile): the gate holds the
// new question back and leaves the one on screen alone.
TEST_F(HeldReminder, AShownQuestionStaysWhileTheNextOneWaits)
{
    ASSERT_TRUE(m_timers.Expire(kReminder));
    ASSERT_EQ(m_schedule.GetState(), ReminderSchedule::Asking);
    // Starts the wait for the next reminder without putting away the question on screen.
    m_schedule.StartReminderTimer();
    m_desktop.fullScreen = true;
    ASSERT_TRUE(m_timers.Expire(kReminder));
    // The state describes the question on screen and IsHeld the one that is due, so Asking and
    // held can both be true.
    EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Asking);
    EXPECT_TRUE(m_schedule.IsHeld());
    EXPECT_EQ(m_view.questions, 1);
    EXPECT_TRUE(m_view.visible);
}

} // namespace

// A question the user asks for goes past the gate: held back for any reason (a pause, quiet hours,
// a full-screen window, do-not-disturb), the reminder shows at once, with no look at the desktop,
// and the wait ends with it.
TEST_F(HeldReminder, AskNowShowsAtOnceWhateverHoldsTheReminder)
{
    for (const Reason reason : { Reason::Paused, Reason::QuietHours, Reason::FullScreen, Reason::DoNotDisturb }) {
        SCOPED_TRACE(static_cast<int>(reason));
        m_settings.m_nPauseUntil = reason == Reason::Paused ? m_now.addSecs(3600).toSecsSinceEpoch() : 0;
        m_settings.m_quietFrom = reason == Reason::QuietHours ? QTime(11, 0) : QTime();
        m_settings.m_quietTo = reason == Reason::QuietHours ? QTime(13, 0) : QTime();
        m_desktop.fullScreen = reason == Reason::FullScreen;
        m_desktop.doNotDisturb = reason == Reason::DoNotDisturb ? DesktopAnswer::Yes : DesktopAnswer::No;
        m_schedule.StartReminderTimer();
        ASSERT_TRUE(m_timers.Expire(kReminder));
        ASSERT_TRUE(m_schedule.IsHeld());
        ASSERT_EQ(m_schedule.HeldFor(), reason);
        const int shows = m_view.shows;
        const int looks = m_desktop.fullScreenAsked + m_desktop.doNotDisturbAsked;

        EXPECT_TRUE(m_schedule.AskNow());
        EXPECT_EQ(m_desktop.fullScreenAsked + m_desktop.doNotDisturbAsked, looks);
        EXPECT_EQ(m_schedule.GetState(), ReminderSchedule::Asking);
        EXPECT_EQ(m_view.shows, shows + 1);
        EXPECT_FALSE(m_schedule.IsHeld());
        EXPECT_FALSE(m_timers.IsRunning(kReminder));
        m_schedule.ResetQuiz();
    }
}
