#include "Reminder.h"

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

void Reminder::AskNow()
{
    if (!m_bStarted) {
        m_bAskWhenStarted = true;
        return;
    }
    m_bAskedByUser = true;
    // The one way to a question the user asks for: it does not go through the gate, which holds
    // timed reminders only.
    if (!m_schedule.AskNow())
        emit reminderShown(true);
}

Verdict Reminder::Answer(int index)
{
    const Verdict verdict = m_quiz.Answer(m_db, index);
    if (verdict == Verdict::Ignored)
        return verdict;
    emit answered(verdict);
    StartCountdown();
    return verdict;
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
    const DrawOutcome outcome = m_quiz.SelectQuestion(m_db, m_record.m_nNotShow);
    emit questionDrawn(outcome);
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
    m_bAskedByUser = false;
    m_quiz.ResetQuiz();
    emit quizEnded();
}
