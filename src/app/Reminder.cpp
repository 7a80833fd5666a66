#include "Reminder.h"

#include "quiz/ListChoice.h"
#include "settings/SettingsStore.h"
#include "store/Database.h"
#include "store/Random.h"
#include "store/WordBase.h"

#include <utility>

Reminder::Reminder(SettingsStore& settings, platform::TimerHost& timers, ReminderGate::Clock clock, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_log([this] { return m_db; })
    , m_gate(m_record, std::move(clock), {})
    , m_schedule(*this, timers, m_record, &m_gate)
{
    m_quiz.SetAnswerListener(&m_log);
    connect(&m_settings, &SettingsStore::changed, this, [this] {
        LoadSettings();
        GateChanged();
        StartMemoryUpkeep();
    });
}

Reminder::~Reminder()
{
    // The memory's upkeep stops, and a fit still reading the answer log ends, before the word file
    // closes.
    m_fitter.Stop();
    if (m_bOwnsDb && m_db)
        CloseDatabase(m_db);
    m_db = nullptr;
}

void Reminder::LoadSettings()
{
    m_record.LoadSettings(m_settings);
}

bool Reminder::OpenWordBase(const std::function<void()>& onSchemaFailed, const FirstWordList& firstList)
{
    m_bOwnsDb = true;
    return ::OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), onSchemaFailed, firstList);
}

void Reminder::Start(bool connected)
{
    m_schedule.Start(connected);
    m_quiz.m_nRightIndex = -1;
    m_quiz.m_bAnswered = false;
    m_bStarted = true;
    if (connected)
        StartMemoryUpkeep();
    if (m_bAskWhenStarted) {
        m_bAskWhenStarted = false;
        AskNow();
    }
}

void Reminder::SetNotifier(ReminderNotifier* notifier, bool always)
{
    WithdrawNotification();
    m_pNotifier = notifier;
    m_bNotifyAlways = always;
}

void Reminder::WithdrawNotification()
{
    if (m_bInNotification && m_pNotifier)
        m_pNotifier->Withdraw();
    m_bInNotification = false;
}

bool Reminder::AsksInNotification() const
{
    return m_pNotifier && (m_bNotifyAlways || m_record.m_bAskInNotification);
}

void Reminder::AskNow()
{
    if (!m_bStarted) {
        m_bAskWhenStarted = true;
        return;
    }
    // The user asks at the computer: the window, which takes the keyboard, asks; a question that a
    // notification asks is taken over by it.
    WithdrawNotification();
    m_bAskedByUser = true;
    // The one way to a question the user asks for: it does not go through the gate, which holds
    // timed reminders only.
    if (!m_schedule.AskNow())
        emit reminderShown(true);
}

Verdict Reminder::TakeAnswer(int index)
{
    const Verdict verdict = m_quiz.Answer(m_db, index);
    if (verdict != Verdict::Ignored)
        emit answered(verdict);
    return verdict;
}

Verdict Reminder::Answer(int index)
{
    const Verdict verdict = TakeAnswer(index);
    if (verdict != Verdict::Ignored)
        StartCountdown();
    return verdict;
}

void Reminder::NotificationAnswered(int index)
{
    if (!m_bInNotification)
        return;
    m_bInNotification = false;
    // Scored, logged and the learning progress moved as a click in the window does it.
    const Verdict verdict = TakeAnswer(index);
    if (verdict != Verdict::Ignored)
        m_pNotifier->ShowVerdict(verdict, m_quiz.Question(), m_quiz.m_nRightIndex);
    // The verdict's notification stands for the window's countdown: the quiz ends at once, and the
    // word file holds the answer as it does once the window has hidden.
    ResetQuiz();
    Hidden();
}

void Reminder::NotificationClosed()
{
    if (!m_bInNotification)
        return;
    m_bInNotification = false;
    // As Hide: nothing scored, the reminder timer runs again.
    ResetQuiz();
    Hidden();
}

void Reminder::NotificationFailed()
{
    if (!m_bInNotification)
        return;
    m_bInNotification = false;
    // The window shows the question already drawn.
    emit reminderShown(false);
}

void Reminder::Hidden()
{
    CheckpointDatabase(m_db);
}

void Reminder::Pause(PauseLength length)
{
    const qint64 end = PauseEnd(m_gate.Now(), length).toSecsSinceEpoch();
    m_settings.Store(settings::kPauseUntil, QString::number(end));
    // In force also where the file could not take it, for as long as the settings are not read again.
    if (m_record.m_nPauseUntil != end) {
        m_record.m_nPauseUntil = end;
        GateChanged();
    }
}

void Reminder::Resume()
{
    if (m_record.m_nPauseUntil == 0)
        return;
    m_settings.Store(settings::kPauseUntil, QStringLiteral("0"));
    if (m_record.m_nPauseUntil != 0) {
        m_record.m_nPauseUntil = 0;
        GateChanged();
    }
}

void Reminder::GateChanged()
{
    emit pauseChanged();
    m_schedule.RecheckHeld();
}

void Reminder::ShowReminder()
{
    // A timed question goes to the notification where it is wanted, the window staying hidden; but
    // not while the window shows a question or its verdict (the settings applied meanwhile restart
    // the reminder timer), which the next one then replaces as ever.
    const ReminderSchedule::State state = m_schedule.GetState();
    const bool windowUp
        = !m_bInNotification && (state == ReminderSchedule::Asking || state == ReminderSchedule::Counting);
    if (!m_bAskedByUser && !windowUp && AsksInNotification()) {
        m_bInNotification = true;
        return;
    }
    emit reminderShown(m_bAskedByUser);
}

bool Reminder::PutUpQuestion()
{
    // The settings as the record holds them now: a change applies from the next question on.
    m_quiz.SetLearningMode(static_cast<LearningMode>(m_record.m_nLearningMode));
    MemoryOptions memory;
    memory.newPerDay = m_settings.Number(settings::kNewWordsPerDay);
    memory.retention = m_settings.Number(settings::kDesiredRetention) / 100.0;
    m_quiz.SetMemoryOptions(memory);
    if (m_quiz.Mode() != LearningMode::ExpectedRecall)
        m_fitter.AnsweredElsewhere();
    StartMemoryUpkeep();
    m_quiz.SetDirection(static_cast<QuizDirection>(m_record.m_nDirection));
    // The lists as the word file has them now, so that a list ticked or made meanwhile counts.
    m_quiz.SetLists(ReminderLists(m_db));
    const DrawOutcome outcome = m_quiz.SelectQuestion(m_db, m_record.m_nNotShow);
    emit questionDrawn(outcome);
    if (m_bInNotification) {
        if (outcome == DrawOutcome::Asked) {
            m_pNotifier->Ask(m_quiz.Question());
        } else {
            // Nothing to ask: the window says why, as ever, and counts down.
            m_bInNotification = false;
            emit reminderShown(false);
        }
    }
    return outcome == DrawOutcome::Asked;
}

void Reminder::StartMemoryUpkeep()
{
    // The memory's upkeep (its starting states, the first time: seconds at a million words) and the
    // model's fit to this learner's answers, at most once a day, run off this thread; no question
    // waits for them. Started as the mode begins, so that the first reminder finds them done.
    if (m_record.m_nLearningMode != static_cast<int>(LearningMode::ExpectedRecall) || !m_db)
        return;
    m_fitter.StartIfDue(
        m_db, lexrand::Now(), this, {}, kFitThreshold, m_settings.Number(settings::kDesiredRetention) / 100.0);
}

void Reminder::ShowNoQuestion()
{
    emit noQuestion();
}

void Reminder::ShowCountdown(int value)
{
    emit countdownShown(value);
}

void Reminder::SetCountdown(int value)
{
    emit countdownChanged(value);
}

void Reminder::EndQuiz()
{
    WithdrawNotification();
    m_bAskedByUser = false;
    m_quiz.ResetQuiz();
    emit quizEnded();
}
