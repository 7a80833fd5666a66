#pragma once

#include "ReminderGate.h"
#include "ReminderSchedule.h"
#include "ReminderView.h"
#include "quiz/AnswerLog.h"
#include "quiz/FsrsFit.h"
#include "quiz/Quiz.h"
#include "settings/Settings.h"
#include "store/WordBase.h"

#include <QObject>

#include <functional>

class CDatabase;
class SettingsStore;
namespace platform {
class TimerHost;
}

// Where a timed question may be asked instead of the reminder window: a desktop notification. It
// reports back through the reminder's NotificationAnswered, NotificationClosed and NotificationFailed.
class ReminderNotifier {
public:
    virtual ~ReminderNotifier() = default;
    // Shows the question (its asked text and its candidates as the answers to click).
    virtual void Ask(const QuizQuestion& question) = 0;
    // The verdict of the answer to the question, whose right candidate is at rightIndex.
    virtual void ShowVerdict(Verdict verdict, const QuizQuestion& question, int rightIndex) = 0;
    // Takes the question back, reporting nothing: the window has taken it over or the quiz ended.
    virtual void Withdraw() = 0;
};

// The reminder's running, without a widget: the settings record (a view of the settings in memory),
// the word store connection, the schedule and its gate (pause, quiet hours, full screen, do not
// disturb), the reminder's quiz and the answer log that it and every trainer's quiz write to. The
// application object makes it; the reminder window shows what its signals say and passes on what
// the user does.
class Reminder : public QObject, private ReminderView {
    Q_OBJECT

public:
    // timers: the host the schedule's timers run on (the schedule takes its handler). clock: the
    // local time the gate decides with and the pause is measured from.
    Reminder(
        SettingsStore& settings, platform::TimerHost& timers, ReminderGate::Clock clock, QObject* parent = nullptr);
    ~Reminder() override;
    Reminder(const Reminder&) = delete;
    Reminder& operator=(const Reminder&) = delete;

    // What the gate asks the desktop; none until set.
    void SetProbes(ReminderGate::Probes probes) { m_gate.SetProbes(std::move(probes)); }
    // Where timed questions go instead of the window: with always, every one (a session where the
    // window cannot stay on top); otherwise where the setting AskInNotification says so. nullptr:
    // none. The notifier must outlive the reminder or be taken off first.
    void SetNotifier(ReminderNotifier* notifier, bool always = false);
    // Whether the question on screen is asked in a notification (the window hidden).
    bool IsInNotification() const { return m_bInNotification; }
    // What the notifier reports of the question it was given: an answer (scored as the window's),
    // a notification closed unanswered (dismissed or expired: as Hide), or a question it could not
    // show (the window shows it instead). Ignored when no question is in a notification.
    void NotificationAnswered(int index);
    void NotificationClosed();
    void NotificationFailed();

    SettingsStore& Settings() const { return m_settings; }
    // Fills the settings record from the settings in memory; it follows them by itself whenever they
    // change.
    void LoadSettings();
    // Opens or creates the word file into m_db, which the reminder then closes when it goes.
    bool OpenWordBase(const std::function<void()>& onSchemaFailed, const FirstWordList& firstList = {});
    // Whether the connection is the one OpenWordBase opened, which goes with the reminder.
    bool OwnsDb() const { return m_bOwnsDb && m_db; }
    // The end of start-up: the schedule Waiting when a store connection was obtained, otherwise
    // Stopped; a question asked for meanwhile comes now.
    void Start(bool connected);

    void StartReminderTimer() { m_schedule.StartReminderTimer(); }
    void StopReminderTimer() { m_schedule.StopReminderTimer(); }
    void StartCountdown() { m_schedule.StartCountdown(); }
    void ResetQuiz() { m_schedule.ResetQuiz(); }
    // The user asks for a question now: it comes at once, as a due reminder would, whatever the gate
    // would say; a reminder already on screen stays as it is (reminderShown says so again). Before
    // start-up has finished, the question comes as soon as it has.
    void AskNow();
    // Whether the reminder on screen was asked for by the user.
    bool IsAskedByUser() const { return m_bAskedByUser; }
    // The answer at position index (0 to 2) of the question on screen, scored; after a verdict the
    // countdown starts. Ignored once the question has its verdict.
    Verdict Answer(int index);
    // The window has gone out of sight: the word file alone should hold every change meanwhile.
    void Hidden();

    // The tray's pause: its end written to PauseUntil and followed at once; Resume writes it off.
    void Pause(PauseLength length);
    void Resume();

    const ReminderSchedule& Schedule() const { return m_schedule; }
    ReminderSchedule& Schedule() { return m_schedule; }
    const ReminderGate& Gate() const { return m_gate; }
    AnswerLog& Log() { return m_log; }
    // Keeps the memory of learning mode 2 and fits its model, on a thread of its own.
    FsrsFitter& Fitter() { return m_fitter; }

    CSettingsRecord m_record;
    CDatabase* m_db = nullptr;
    // The reminder's question: m_result, m_nRightIndex, m_strWordId.
    Quiz m_quiz { QuizPurpose::Reminder };

signals:
    // A reminder is due or asked for: the window shows, taking the keyboard only when asked for.
    void reminderShown(bool askedByUser);
    // A question was drawn (m_quiz.Question()), or none could be (the outcome says why).
    void questionDrawn(DrawOutcome outcome);
    // After a question that could not be drawn: the answer buttons off, the keyboard on the question.
    void noQuestion();
    void answered(Verdict verdict);
    // The Hide button and the countdown label show, the label with value; then each step.
    void countdownShown(int value);
    void countdownChanged(int value);
    // The quiz is over: the window hides at its next paint, its answers ready for the next question.
    void quizEnded();
    // The pause in force (Gate().PausedUntil()) may have changed.
    void pauseChanged();

private:
    void ShowReminder() override;
    bool PutUpQuestion() override;
    void ShowNoQuestion() override;
    void ShowCountdown(int value) override;
    void SetCountdown(int value) override;
    void EndQuiz() override;
    // Something the gate looks at has changed.
    void GateChanged();
    bool AsksInNotification() const;
    // A question the notification still asks is taken back.
    void WithdrawNotification();
    // The quiz's answer, scored and logged, and its verdict said; no countdown yet.
    Verdict TakeAnswer(int index);
    // In learning mode 2: the memory's upkeep and the fit, on the fitter's thread.
    void StartMemoryUpkeep();

    SettingsStore& m_settings;
    AnswerLog m_log;
    ReminderGate m_gate;
    ReminderSchedule m_schedule;
    // Keeps the memory of the learning mode by expected recall and fits its model to the answer log.
    FsrsFitter m_fitter;
    bool m_bOwnsDb = false;
    bool m_bStarted = false;
    bool m_bAskWhenStarted = false;
    bool m_bAskedByUser = false;
    ReminderNotifier* m_pNotifier = nullptr;
    bool m_bNotifyAlways = false;
    // The reminder due now goes to the notifier (set when it shows, until its quiz ends or the
    // window takes it over).
    bool m_bInNotification = false;
};
