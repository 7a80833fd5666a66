#pragma once

#include "ReminderGate.h"
#include "ReminderView.h"

class CSettingsRecord;
namespace platform {
class TimerHost;
}

// When the reminder window shows and for how long it stays after an answer. Two timers of the
// host drive it: the reminder timer waits NextReminderDelay minutes of the settings and then puts
// a question up; the countdown timer counts ten steps of a tenth of the auto-close time after an
// answer (or a question that could not be drawn) and then ends the quiz and waits again.
// The host's handler is the schedule's for as long as it lives.
// With a gate, a reminder that falls due shows only when the gate says so; until then the reminder
// timer runs again with the gate's recheck period (the schedule stays Waiting, or Asking or Counting
// when a window is up), and the question is drawn when the window shows.
class ReminderSchedule {
public:
    static constexpr int kReminderTimerId = 1;
    static constexpr int kCountdownTimerId = 2;

    enum State {
        Waiting, // hidden, reminder timer running
        Stopped, // hidden, no reminder timer
        Asking, // question up, no countdown
        Counting, // verdict or message up, countdown running
    };

    // gate: nullptr shows every due reminder at once.
    ReminderSchedule(ReminderView& view, platform::TimerHost& timers, const CSettingsRecord& settings,
        const ReminderGate* gate = nullptr);
    ~ReminderSchedule();
    ReminderSchedule(const ReminderSchedule&) = delete;
    ReminderSchedule& operator=(const ReminderSchedule&) = delete;

    // Start-up: Waiting when a store connection was obtained, otherwise Stopped.
    void Start(bool connected);
    // With a fresh NextReminderDelay of the settings' TimerMin and TimerMax; replaces a running one.
    void StartReminderTimer();
    void StopReminderTimer();
    // After an answer, or a question that could not be drawn: the countdown from 10.
    void StartCountdown();
    // Ends the quiz (the countdown's last step, or Hide): the window hides and the reminder timer runs.
    void ResetQuiz();
    // The user asks for a question now: it comes as if the reminder timer had fired and the gate
    // had let it through, whatever the gate would say. A reminder already on screen (a question or
    // its countdown) is left as it is, and false returned.
    bool AskNow();

    State GetState() const;
    // A reminder has fallen due and waits for the gate.
    bool IsHeld() const { return m_bHeld; }
    // Why the held reminder waits (Reason::None when none is held).
    ReminderGate::Reason HeldFor() const { return m_heldFor; }
    // Something the gate looks at has changed (a pause chosen or ended): a held reminder is looked
    // at again at once instead of at its recheck.
    void RecheckHeld();
    // 10 down to 0 while counting; -1 until the first countdown.
    int Countdown() const { return m_nCountdown; }

private:
    void OnTimer(int id);
    // The reminder timer's steps once the reminder may show (and AskNow's, at once): the window
    // shown, the timer stopped, a question put up (or the countdown started when there is none).
    void ShowDueReminder();

    enum class Shown { No, Asking, Counting };

    ReminderView& m_view;
    platform::TimerHost& m_timers;
    const CSettingsRecord& m_settings;
    const ReminderGate* m_gate;
    Shown m_shown = Shown::No;
    bool m_bHeld = false;
    ReminderGate::Reason m_heldFor = ReminderGate::Reason::None;
    int m_nCountdown = -1;
};
