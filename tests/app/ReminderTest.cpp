#include "ScheduleTransitions.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/Reminder.h"
#include "platform/TimerHost.h"
#include "settings/IniFile.h"
#include "settings/SettingsStore.h"
#include "store/ListTable.h"
#include "store/MemoryTable.h"
#include "store/Random.h"
#include "store/WordBase.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// The reminder's running without a window: the schedule's transition table walked on a real word
// file, the settings read into memory, the timers and the clock the test's own. What a window would
// show is what the reminder's signals say.
namespace {

constexpr int kReminder = ReminderSchedule::kReminderTimerId;
constexpr int kCountdown = ReminderSchedule::kCountdownTimerId;

std::int64_t FixedSecond()
{
    return 1000000000;
}

QString Stored(const char* key)
{
    return CIniFile().ReadString(QStringLiteral("Properties"), QString::fromLatin1(key));
}

// What the reminder told its window.
struct Shown {
    int reminders = 0;
    int askedByUser = 0;
    std::vector<DrawOutcome> draws;
    int noQuestions = 0;
    std::vector<Verdict> verdicts;
    int countdowns = 0;
    int label = -1;
    int ends = 0;
    int pauseChanges = 0;
};

class ReminderTest : public testing::Test {
protected:
    ReminderTest()
    {
        lexrand::SetClockForTesting(&FixedSecond);
        QObject::connect(&m_reminder, &Reminder::reminderShown, [this](bool asked) {
            ++m_shown.reminders;
            m_shown.askedByUser += asked ? 1 : 0;
        });
        QObject::connect(
            &m_reminder, &Reminder::questionDrawn, [this](DrawOutcome outcome) { m_shown.draws.push_back(outcome); });
        QObject::connect(&m_reminder, &Reminder::noQuestion, [this] { ++m_shown.noQuestions; });
        QObject::connect(
            &m_reminder, &Reminder::answered, [this](Verdict verdict) { m_shown.verdicts.push_back(verdict); });
        QObject::connect(&m_reminder, &Reminder::countdownShown, [this](int value) {
            ++m_shown.countdowns;
            m_shown.label = value;
        });
        QObject::connect(&m_reminder, &Reminder::countdownChanged, [this](int value) { m_shown.label = value; });
        QObject::connect(&m_reminder, &Reminder::quizEnded, [this] { ++m_shown.ends; });
        QObject::connect(&m_reminder, &Reminder::pauseChanged, [this] { ++m_shown.pauseChanges; });
        // An idle desktop, looked at with HoldWhenBusy.
        m_reminder.SetProbes({ [this] { return ++m_nDesktopLooks < 0; },
            [this] {
                ++m_nDesktopLooks;
                return DesktopAnswer::No;
            } });
    }
    ~ReminderTest() override { lexrand::SetClockForTesting(nullptr); }

    void WriteSettings(const QByteArray& lines)
    {
        ASSERT_TRUE(WriteBytes(m_home.file(QStringLiteral("properties.ini")), "[Properties]\n" + lines));
    }

    // Start-up as the window runs it: the settings read, the word file opened (with the words
    // given) or not, the schedule started.
    void StartUp(bool connect, const QStringList& words)
    {
        m_settings.Load();
        m_reminder.LoadSettings();
        if (connect) {
            ASSERT_TRUE(m_reminder.OpenWordBase([] { FAIL() << "table not created"; }));
            for (const QString& word : words) {
                ASSERT_TRUE(AddTestWord(m_reminder.m_db, word, word.toUpper()));
            }
        }
        m_reminder.Start(connect);
    }

    int Score(const QString& id)
    {
        ResultTable rows;
        EXPECT_TRUE(QuerySql(
            m_reminder.m_db, QStringLiteral("SELECT CountRight FROM table_words WHERE id = ?"), 1, rows, { id }));
        return rows.isEmpty() ? -1000 : rows.first().first().toInt();
    }

    TempHome m_home;
    SettingsStore m_settings;
    platform::ManualTimerHost m_timers;
    // Friday 10 May 2024, 14:20 local time.
    QDateTime m_now { QDate(2024, 5, 10), QTime(14, 20) };
    Reminder m_reminder { m_settings, m_timers, [this] { return m_now; } };
    Shown m_shown;
    int m_nDesktopLooks = 0;
};

} // namespace

namespace transitions {
void PrintTo(const Row& row, std::ostream* out);
} // namespace transitions

namespace {

using namespace transitions;

class ReminderTable : public ReminderTest, public testing::WithParamInterface<Row> {
protected:
    void DriveTo(From from)
    {
        WriteSettings("TimerMin=30\nTimerMax=30\nTAutoClose=45\nHoldWhenBusy=1\n");
        const bool connect = from != StartUpNoConnection && from != FromStoppedNoConnection;
        const bool words = from != StartUpEmptyStore && from != FromWaitingEmptyStore;
        StartUp(connect, words ? QStringList { "cat", "dog", "house" } : QStringList());
        switch (from) {
        case FromStoppedByTrainer:
            m_reminder.StopReminderTimer();
            break;
        case FromAsking:
        case FromCounting:
        case FromAskingTimerRunning:
        case FromCountingTimerRunning:
        case FromAskingTimerRunningEmptyStore:
        case FromCountingTimerRunningEmptyStore:
            ASSERT_TRUE(m_timers.Expire(kReminder));
            // A wrong answer: the countdown runs, the right button stays for the eye.
            if (from == FromCounting || from == FromCountingTimerRunning
                || from == FromCountingTimerRunningEmptyStore) {
                ASSERT_EQ(m_reminder.Answer((m_reminder.m_quiz.m_nRightIndex + 1) % 3), Verdict::Wrong);
            }
            if (from != FromAsking && from != FromCounting)
                m_reminder.StartReminderTimer();
            if (from == FromAskingTimerRunningEmptyStore || from == FromCountingTimerRunningEmptyStore) {
                ASSERT_TRUE(ExecSql(m_reminder.m_db, QStringLiteral("DELETE FROM table_words")));
            }
            break;
        default:
            break;
        }
    }
};

TEST_P(ReminderTable, FollowsTheStateTable)
{
    const Row t = GetParam();
    DriveTo(t.from);
    const Shown before = m_shown;
    const bool shownBefore = m_reminder.Schedule().GetState() == ReminderSchedule::Asking
        || m_reminder.Schedule().GetState() == ReminderSchedule::Counting;
    const QString askedBefore = m_reminder.m_quiz.m_strWordId;

    switch (t.event) {
    case ReminderFires:
        ASSERT_TRUE(m_timers.Expire(kReminder));
        break;
    case CountdownStep:
        ASSERT_TRUE(m_timers.Expire(kCountdown));
        EXPECT_EQ(m_shown.label, 9);
        break;
    case CountdownToZero:
        for (int step = 9; step >= 0; --step) {
            ASSERT_TRUE(m_timers.Expire(kCountdown));
            EXPECT_EQ(m_shown.label, step);
        }
        break;
    case AnswerClick:
        EXPECT_EQ(m_reminder.Answer(m_reminder.m_quiz.m_nRightIndex), Verdict::Right);
        break;
    case HideClick:
        m_reminder.ResetQuiz();
        break;
    case TrainerOpened:
        m_reminder.StopReminderTimer();
        break;
    case TrainerClosed:
        m_reminder.StartReminderTimer();
        break;
    case SettingsApplied:
        m_reminder.StopReminderTimer();
        m_reminder.LoadSettings();
        m_reminder.StartReminderTimer();
        break;
    case AskNow:
        m_reminder.AskNow();
        break;
    case None:
        break;
    }

    EXPECT_EQ(m_reminder.Schedule().GetState(), t.to);
    EXPECT_EQ(m_timers.IsRunning(kReminder), t.reminderRunning);
    if (t.reminderRunning) {
        EXPECT_EQ(m_timers.Period(kReminder), 30 * 60000);
    }
    EXPECT_EQ(m_timers.StartCount(kReminder), t.reminderStarts);
    EXPECT_EQ(m_timers.StartCount(kCountdown), t.countdownStarts);
    EXPECT_EQ(m_timers.IsRunning(kCountdown), t.to == ReminderSchedule::Counting);
    if (t.to == ReminderSchedule::Counting) {
        EXPECT_EQ(m_timers.Period(kCountdown), 4000);
    }

    const int newShows = m_shown.reminders - before.reminders;
    const int newDraws = static_cast<int>(m_shown.draws.size() - before.draws.size());
    switch (t.event) {
    case ReminderFires:
    case AskNow:
        // A reminder shows (again, for one the user asked for while it was up: it takes the keyboard).
        EXPECT_EQ(newShows, 1);
        EXPECT_EQ(m_shown.askedByUser - before.askedByUser, t.event == AskNow ? 1 : 0);
        EXPECT_EQ(m_reminder.IsAskedByUser(), t.event == AskNow);
        if (t.event == AskNow && shownBefore) {
            EXPECT_EQ(newDraws, 0);
            EXPECT_EQ(m_reminder.m_quiz.m_strWordId, askedBefore);
            break;
        }
        ASSERT_EQ(newDraws, 1);
        if (t.to == ReminderSchedule::Counting && m_timers.StartCount(kCountdown) > before.countdowns) {
            // Nothing to ask: the message, the buttons off, the countdown from 10.
            EXPECT_EQ(m_shown.draws.back(), DrawOutcome::NoWords);
            EXPECT_EQ(m_shown.noQuestions - before.noQuestions, 1);
            EXPECT_EQ(m_shown.label, 10);
        } else {
            EXPECT_EQ(m_shown.draws.back(), DrawOutcome::Asked);
            EXPECT_GE(m_reminder.m_quiz.m_nRightIndex, 0);
            EXPECT_EQ(m_shown.noQuestions, before.noQuestions);
            // A new question leaves a running countdown where it was.
            EXPECT_EQ(m_shown.label, before.label);
        }
        break;
    case AnswerClick:
        // Right: the verdict, the asked word's score up by one, the countdown from 10.
        EXPECT_EQ(m_shown.verdicts, std::vector<Verdict> { Verdict::Right });
        EXPECT_EQ(Score(m_reminder.m_quiz.m_strWordId), 1);
        EXPECT_EQ(m_shown.label, 10);
        break;
    case CountdownToZero:
    case HideClick:
        // The quiz is over; the next answer counts again.
        EXPECT_EQ(m_shown.ends, 1);
        EXPECT_FALSE(m_reminder.m_quiz.m_bAnswered);
        EXPECT_EQ(m_reminder.Schedule().Countdown(), t.event == HideClick ? 10 : 0);
        break;
    default:
        EXPECT_EQ(newShows, 0);
        EXPECT_EQ(newDraws, 0);
        EXPECT_EQ(m_shown.ends, 0);
        break;
    }
    // Every timed reminder looked at the idle desktop twice (full screen, then do not disturb); one
    // asked for did not look.
    const int timedShows = m_shown.reminders - m_shown.askedByUser;
    EXPECT_EQ(m_nDesktopLooks, 2 * timedShows);
    EXPECT_FALSE(m_reminder.Schedule().IsHeld());
}

INSTANTIATE_TEST_SUITE_P(Table, ReminderTable, testing::ValuesIn(kRows),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The tray's pause, measured from the reminder's clock: its end written to PauseUntil and in force at
// once; a reminder that falls due waits, drawing nothing, and shows at once when the pause is ended.
TEST_F(ReminderTest, PauseHoldsTheDueReminderUntilResumed)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\n");
    StartUp(true, { "cat", "dog", "house" });
    const int changes = m_shown.pauseChanges;

    m_reminder.Pause(PauseLength::OneHour);
    const qint64 end = QDateTime(QDate(2024, 5, 10), QTime(15, 20)).toSecsSinceEpoch();
    EXPECT_EQ(Stored("PauseUntil"), QString::number(end));
    EXPECT_EQ(m_reminder.m_record.m_nPauseUntil, end);
    EXPECT_EQ(m_reminder.Gate().PausedUntil(), QDateTime(QDate(2024, 5, 10), QTime(15, 20)));
    EXPECT_GT(m_shown.pauseChanges, changes);

    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_reminder.Schedule().HeldFor(), ReminderGate::Reason::Paused);
    EXPECT_EQ(m_timers.Period(kReminder), ReminderGate::kLongestWaitMs);
    EXPECT_EQ(m_shown.reminders, 0);
    EXPECT_TRUE(m_shown.draws.empty());

    // Until the next morning, chosen after 04:00: 08:00 of the next date.
    m_reminder.Pause(PauseLength::UntilMorning);
    EXPECT_EQ(Stored("PauseUntil"), QString::number(QDateTime(QDate(2024, 5, 11), QTime(8, 0)).toSecsSinceEpoch()));

    m_reminder.Resume();
    EXPECT_EQ(Stored("PauseUntil"), QStringLiteral("0"));
    EXPECT_EQ(m_reminder.m_record.m_nPauseUntil, 0);
    // The held reminder looks again at once, and shows.
    EXPECT_EQ(m_timers.Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Asking);
    EXPECT_EQ(m_shown.draws, std::vector<DrawOutcome> { DrawOutcome::Asked });
}

// The record follows the settings in memory whenever they are read again: quiet hours that hold a
// reminder, taken out of the file, let it go at once; the new times hold from the next delay.
TEST_F(ReminderTest, RecordFollowsTheSettingsRead)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nQuietFrom=14:00\nQuietTo=15:00\n");
    StartUp(true, { "cat" });
    EXPECT_EQ(m_reminder.m_record.m_quietFrom, QTime(14, 0));
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_reminder.Schedule().HeldFor(), ReminderGate::Reason::QuietHours);
    // Until their end, 40 minutes ahead, a minute at a time.
    EXPECT_EQ(m_timers.Period(kReminder), ReminderGate::kLongestWaitMs);

    WriteSettings("TimerMin=20\nTimerMax=20\nTAutoClose=10\n");
    m_settings.Load();
    EXPECT_EQ(m_reminder.m_record.m_nTimerMin, 20);
    EXPECT_FALSE(m_reminder.m_record.m_quietFrom.isValid());
    EXPECT_EQ(m_timers.Period(kReminder), platform::TimerHost::kMinimumPeriodMs);
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Asking);
    m_reminder.ResetQuiz();
    EXPECT_EQ(m_timers.Period(kReminder), 20 * 60000);
}

// A clock that the lists' test moves on, so that spaced repetition finds its words due again.
std::int64_t g_listsSecond = 1000000000;

std::int64_t ListsSecond()
{
    return g_listsSecond;
}

class ReminderListsTest : public ReminderTest, public testing::WithParamInterface<int> {
protected:
    ReminderListsTest() { lexrand::SetClockForTesting(&ListsSecond); }

    // Three words in each of three lists; a word's meaning names its list ("de:Hund").
    void MakeLists()
    {
        WriteSettings(
            QByteArray("TimerMin=5\nTimerMax=5\nTAutoClose=10\nLearningMode=") + QByteArray::number(GetParam()) + '\n');
        StartUp(true, {});
        CDatabase* db = m_reminder.m_db;
        ASSERT_TRUE(RenameList(db, 1, "en"));
        m_de = CreateList(db, "de").value_or(0);
        m_fr = CreateList(db, "fr").value_or(0);
        ASSERT_EQ(m_fr, 3);
        const std::pair<qint64, QStringList> words[] = { { 1, { "cat", "dog", "house" } },
            { m_de, { "Hund", "Katze", "Maus" } }, { m_fr, { "chat", "chien", "maison" } } };
        for (const auto& [list, names] : words) {
            const QString prefix = list == 1 ? "en:" : list == m_de ? "de:" : "fr:";
            for (const QString& word : names)
                ASSERT_TRUE(AddWordToList(db, list, word, prefix + word));
        }
    }
    // Up to count reminders, each answered right and ended, until one finds nothing to ask (spaced
    // repetition runs out of due and new words while the clock stands): the lists of their meanings,
    // each question's in one string ("en", or "en,fr" were they mixed).
    QSet<QString> Ask(int count)
    {
        QSet<QString> lists;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(m_timers.Expire(kReminder));
            if (m_shown.draws.back() != DrawOutcome::Asked) {
                EXPECT_EQ(m_shown.draws.back(), DrawOutcome::AllLearned);
                m_reminder.ResetQuiz();
                break;
            }
            QStringList from;
            for (const QString& candidate : m_reminder.m_quiz.Question().candidates)
                from << candidate.section(u':', 0, 0);
            from.removeDuplicates();
            lists << from.join(u',');
            m_reminder.Answer(m_reminder.m_quiz.m_nRightIndex);
            m_reminder.ResetQuiz();
        }
        return lists;
    }

    qint64 m_de = 0;
    qint64 m_fr = 0;
};

// The reminders ask only from the ticked lists, every question's meanings from its word's list; a
// list ticked off counts from the next question on; with none ticked, every list is asked. Spaced
// repetition asks each new word once while the clock stands, then the words due again.
TEST_P(ReminderListsTest, AskOnlyFromTheAskedLists)
{
    MakeLists();
    ASSERT_TRUE(SetListAsked(m_reminder.m_db, m_de, false));
    EXPECT_EQ(Ask(24), (QSet<QString> { "en", "fr" }));

    ASSERT_TRUE(SetListAsked(m_reminder.m_db, m_fr, false));
    g_listsSecond += 11 * 60;
    EXPECT_EQ(Ask(12), QSet<QString> { "en" });

    // None ticked: the reminders go on, from every list.
    ASSERT_TRUE(SetListAsked(m_reminder.m_db, 1, false));
    g_listsSecond += 2 * 86400;
    EXPECT_EQ(Ask(48), (QSet<QString> { "en", "de", "fr" }));
}

INSTANTIATE_TEST_SUITE_P(Modes, ReminderListsTest, testing::Values(0, 1),
    [](const testing::TestParamInfo<int>& mode) { return mode.param == 0 ? "Random" : "SpacedRepetition"; });

// A question asked for before start-up has finished comes as soon as it has, past the gate.
TEST_F(ReminderTest, AskedBeforeStartUpComesWithIt)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nPauseUntil=9999999999\n");
    m_reminder.AskNow();
    EXPECT_EQ(m_shown.reminders, 0);
    StartUp(true, { "cat", "dog" });
    EXPECT_EQ(m_shown.reminders, 1);
    EXPECT_EQ(m_shown.askedByUser, 1);
    EXPECT_EQ(m_shown.draws, std::vector<DrawOutcome> { DrawOutcome::Asked });
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Asking);
    // Answered and hidden, it is an ordinary reminder again.
    m_reminder.Answer(m_reminder.m_quiz.m_nRightIndex);
    m_reminder.ResetQuiz();
    EXPECT_FALSE(m_reminder.IsAskedByUser());
}

// ---- Timed questions in a notification ----

// Stands for the desktop notification: writes down what it is given.
class FakeNotifier : public ReminderNotifier {
public:
    void Ask(const QuizQuestion& question) override { asked.push_back(question.asked); }
    void ShowVerdict(Verdict verdict, const QuizQuestion&, int) override { verdicts.push_back(verdict); }
    void Withdraw() override { ++withdrawn; }

    std::vector<QString> asked;
    std::vector<Verdict> verdicts;
    int withdrawn = 0;
};

class NotifiedReminderTest : public ReminderTest {
protected:
    NotifiedReminderTest() { m_reminder.SetNotifier(&m_notifier); }
    ~NotifiedReminderTest() override { m_reminder.SetNotifier(nullptr); }

    FakeNotifier m_notifier;
};

// A settings file without the key asks in the window, as it always did.
TEST_F(NotifiedReminderTest, WithoutTheKeyTheWindowAsks)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\n");
    StartUp(true, { "cat", "dog", "house" });
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_shown.reminders, 1);
    EXPECT_TRUE(m_notifier.asked.empty());
    EXPECT_FALSE(m_reminder.IsInNotification());
}

// An answer in the notification is the window's answer: scored, its verdict told, and the quiz over
// at once (the verdict's notification stands for the countdown); a later click counts for nothing.
TEST_F(NotifiedReminderTest, AnswerInTheNotificationIsScoredAsInTheWindow)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nAskInNotification=1\n");
    StartUp(true, { "cat", "dog", "house" });
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_shown.reminders, 0);
    EXPECT_EQ(m_shown.draws, std::vector<DrawOutcome> { DrawOutcome::Asked });
    EXPECT_EQ(m_notifier.asked, std::vector<QString> { m_reminder.m_quiz.Question().asked });
    EXPECT_TRUE(m_reminder.IsInNotification());
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Asking);
    const QString id = m_reminder.m_quiz.m_strWordId;
    const int wrong = (m_reminder.m_quiz.m_nRightIndex + 1) % 3;

    m_reminder.NotificationAnswered(wrong);
    EXPECT_EQ(Score(id), -1);
    EXPECT_EQ(m_shown.verdicts, std::vector<Verdict> { Verdict::Wrong });
    EXPECT_EQ(m_notifier.verdicts, std::vector<Verdict> { Verdict::Wrong });
    EXPECT_EQ(m_shown.countdowns, 0);
    EXPECT_EQ(m_shown.ends, 1);
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Waiting);
    EXPECT_EQ(m_timers.Period(kReminder), 5 * 60000);
    EXPECT_FALSE(m_reminder.IsInNotification());
    EXPECT_EQ(m_notifier.withdrawn, 0);

    m_reminder.NotificationAnswered(m_reminder.m_quiz.m_nRightIndex);
    m_reminder.NotificationClosed();
    EXPECT_EQ(Score(id), -1);
    EXPECT_EQ(m_notifier.verdicts.size(), 1u);
    EXPECT_EQ(m_shown.ends, 1);
}

// Dismissed or expired: as Hide, nothing scored and the reminder timer running again.
TEST_F(NotifiedReminderTest, ClosedUnansweredIsHide)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nAskInNotification=1\n");
    StartUp(true, { "cat", "dog", "house" });
    ASSERT_TRUE(m_timers.Expire(kReminder));
    const QString id = m_reminder.m_quiz.m_strWordId;
    m_reminder.NotificationClosed();
    EXPECT_EQ(Score(id), 0);
    EXPECT_TRUE(m_shown.verdicts.empty());
    EXPECT_EQ(m_shown.ends, 1);
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Waiting);
    EXPECT_EQ(m_shown.reminders, 0);
}

// Where the notification cannot be shown (no server, no buttons), or there is nothing to ask, the
// window takes the question (or its message) as ever.
TEST_F(NotifiedReminderTest, WindowTakesWhatTheNotificationCannotAsk)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nAskInNotification=1\n");
    StartUp(true, { "cat", "dog", "house" });
    ASSERT_TRUE(m_timers.Expire(kReminder));
    m_reminder.NotificationFailed();
    EXPECT_EQ(m_shown.reminders, 1);
    EXPECT_EQ(m_shown.askedByUser, 0);
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Asking);
    EXPECT_EQ(m_reminder.Answer(m_reminder.m_quiz.m_nRightIndex), Verdict::Right);
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Counting);
    EXPECT_EQ(m_notifier.asked.size(), 1u);
    EXPECT_TRUE(m_notifier.verdicts.empty());
}

TEST_F(NotifiedReminderTest, NothingToAskShowsTheWindowsMessage)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nAskInNotification=1\n");
    StartUp(true, {});
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_TRUE(m_notifier.asked.empty());
    EXPECT_EQ(m_shown.reminders, 1);
    EXPECT_EQ(m_shown.draws, std::vector<DrawOutcome> { DrawOutcome::NoWords });
    EXPECT_EQ(m_reminder.Schedule().GetState(), ReminderSchedule::Counting);
}

// Where the window cannot stay on top, every timed question goes to the notification, the key or not;
// a question asked for still comes in the window, which takes the keyboard, and takes over one that
// a notification asks.
TEST_F(NotifiedReminderTest, AlwaysWhereTheWindowCannotStayOnTopButAskedForInTheWindow)
{
    m_reminder.SetNotifier(&m_notifier, true);
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\n");
    StartUp(true, { "cat", "dog", "house" });
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_notifier.asked.size(), 1u);
    EXPECT_EQ(m_shown.reminders, 0);
    m_reminder.AskNow();
    EXPECT_EQ(m_notifier.withdrawn, 1);
    EXPECT_EQ(m_shown.reminders, 1);
    EXPECT_EQ(m_shown.askedByUser, 1);
    EXPECT_FALSE(m_reminder.IsInNotification());
    m_reminder.NotificationAnswered(m_reminder.m_quiz.m_nRightIndex);
    EXPECT_TRUE(m_shown.verdicts.empty());
    m_reminder.ResetQuiz();
    EXPECT_EQ(m_notifier.withdrawn, 1);
    m_reminder.AskNow();
    EXPECT_EQ(m_notifier.asked.size(), 1u);
}

// While the window shows a question or its verdict, a reminder coming due (the settings applied
// meanwhile restart the reminder timer) goes to the window, which replaces it as ever.
TEST_F(NotifiedReminderTest, WindowShowingKeepsTheNextQuestion)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\n");
    StartUp(true, { "cat", "dog", "house" });
    ASSERT_TRUE(m_timers.Expire(kReminder));
    ASSERT_EQ(m_shown.reminders, 1);
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nAskInNotification=1\n");
    m_settings.Load();
    m_reminder.StartReminderTimer();
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_shown.reminders, 2);
    EXPECT_TRUE(m_notifier.asked.empty());
}

// Learning mode 2 through the reminder: its upkeep gives the memory its starting states off this
// thread as the mode begins; then each reminder asks by the model (new words in the order added,
// as many a day as the settings say, none answered right within the hour), each answer moves the
// asked word's memory, and a trainer's answers, logged as practice, move nothing.
TEST_F(ReminderTest, LearningByTheModelOfMemory)
{
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=5\nLearningMode=2\nNewWordsPerDay=2\n");
    StartUp(true, { "cat", "dog", "house", "tree" });
    m_reminder.Fitter().Wait();
    CDatabase* db = m_reminder.m_db;
    const std::optional<MemoryModelRow> model = MemoryModel(db);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->seeded);

    struct Step {
        bool right;
        QString asked;
    };
    // 1 and 2 new, today's allowance; then 2 again, answered wrong, though 3 and 4 are new and 1
    // was answered right a moment ago.
    const Step steps[] = { { true, "1" }, { false, "2" }, { true, "2" } };
    for (const Step& step : steps) {
        ASSERT_TRUE(m_timers.Expire(kReminder));
        ASSERT_EQ(m_shown.draws.back(), DrawOutcome::Asked);
        EXPECT_EQ(m_reminder.m_quiz.Mode(), LearningMode::ExpectedRecall);
        EXPECT_EQ(m_reminder.m_quiz.m_strWordId, step.asked);
        const int index = step.right ? m_reminder.m_quiz.m_nRightIndex : (m_reminder.m_quiz.m_nRightIndex + 1) % 3;
        EXPECT_EQ(m_reminder.Answer(index), step.right ? Verdict::Right : Verdict::Wrong);
        m_reminder.ResetQuiz();
    }
    // A first meeting is a lapse whatever the answer: the first stability; the last answer says
    // whether it was right.
    const std::optional<MemoryRow> first = WordMemory(db, 1);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->stability, 0.212);
    EXPECT_EQ(first->reviewed, FixedSecond());
    EXPECT_EQ(first->rightAt, FixedSecond());
    const std::optional<MemoryRow> second = WordMemory(db, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->rightAt, FixedSecond());
    // A lapse, then recalled the same second: the same day's rule, 0.212 * 0.212^-w19 * e^(w17 w18).
    EXPECT_NEAR(second->stability, 0.2467, 1e-3);
    EXPECT_FALSE(WordMemory(db, 3));
    EXPECT_EQ(Score("1"), 1);
    EXPECT_EQ(Score("2"), 0);

    // A trainer's practice: logged, scoring nothing, moving no memory.
    Quiz trainer(QuizPurpose::Practice);
    trainer.SetAnswerListener(&m_reminder.Log());
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(trainer.SelectQuestion(db, -1), DrawOutcome::Asked);
        trainer.Answer(db, trainer.m_nRightIndex);
        trainer.ResetQuiz();
    }
    EXPECT_EQ(WordMemory(db, 1), first);
    EXPECT_EQ(WordMemory(db, 2), second);
    EXPECT_FALSE(WordMemory(db, 3));
    EXPECT_FALSE(WordMemory(db, 4));
    EXPECT_EQ(Score("1"), 1);
    ResultTable logged;
    ASSERT_TRUE(
        QuerySql(db, QStringLiteral("SELECT Practice, count(*) FROM table_answers GROUP BY Practice"), 2, logged));
    EXPECT_EQ(logged, (ResultTable { { "0", "3" }, { "1", "4" } }));

    // A reminder in spaced repetition, then mode 2 again: the answer given meanwhile reaches the
    // memory from the log. Word 1 then has a first meeting and a right answer the same second.
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=5\nLearningMode=1\nNewWordsPerDay=2\n");
    m_settings.Load();
    ASSERT_TRUE(m_timers.Expire(kReminder));
    EXPECT_EQ(m_reminder.m_quiz.Mode(), LearningMode::SpacedRepetition);
    ASSERT_EQ(m_reminder.m_quiz.m_strWordId, "1"); // the first new word of the boxes
    EXPECT_EQ(m_reminder.Answer(m_reminder.m_quiz.m_nRightIndex), Verdict::Right);
    m_reminder.ResetQuiz();
    EXPECT_EQ(WordMemory(db, 1), first);
    WriteSettings("TimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=5\nLearningMode=2\nNewWordsPerDay=2\n");
    m_settings.Load();
    m_reminder.Fitter().Wait();
    const std::optional<MemoryRow> caughtUp = WordMemory(db, 1);
    ASSERT_TRUE(caughtUp);
    EXPECT_NEAR(caughtUp->stability, 0.2467, 1e-3);
}

} // namespace
