#pragma once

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

    ReminderSchedule(ReminderView& view, platform::TimerHost& timers, const CSettingsRecord& settings);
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
    // The user asks for a question now: it comes as if the reminder timer had fired, whatever
    // holds the timed reminders back. A reminder already on screen (a question or its countdown)
    // is left as it is, and false returned.
    bool AskNow();

    State GetState() const;
    // 10 down to 0 while counting; -1 until the first countdown.
    int Countdown() const { return m_nCountdown; }

private:
    void OnTimer(int id);
    // The reminder timer's steps: the window shown, the timer stopped, a question put up (or the
    // countdown started when there is none).
    void PutUpReminder();

    enum class Shown { No, Asking, Counting };

    ReminderView& m_view;
    platform::TimerHost& m_timers;
    const CSettingsRecord& m_settings;
    Shown m_shown = Shown::No;
    int m_nCountdown = -1;
};
