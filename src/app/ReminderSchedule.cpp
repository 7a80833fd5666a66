#include "ReminderSchedule.h"

#include "Schedule.h"
#include "platform/TimerHost.h"
#include "settings/Settings.h"

ReminderSchedule::ReminderSchedule(
    ReminderView& view, platform::TimerHost& timers, const CSettingsRecord& settings, const ReminderGate* gate)
    : m_view(view)
    , m_timers(timers)
    , m_settings(settings)
    , m_gate(gate)
{
    m_timers.SetHandler([this](int id) { OnTimer(id); });
}

ReminderSchedule::~ReminderSchedule()
{
    // No expiry may reach a schedule that is going.
    m_timers.SetHandler({});
    m_timers.KillTimer(kReminderTimerId);
    m_timers.KillTimer(kCountdownTimerId);
}

void ReminderSchedule::Start(bool connected)
{
    m_shown = Shown::No;
    m_nCountdown = -1;
    if (connected)
        StartReminderTimer();
}

void ReminderSchedule::StartReminderTimer()
{
    m_bHeld = false;
    m_heldFor = ReminderGate::Reason::None;
    m_timers.SetTimer(
        kReminderTimerId, ReminderPeriodMs(NextReminderDelay(m_settings.m_nTimerMin, m_settings.m_nTimerMax)));
}

void ReminderSchedule::StopReminderTimer()
{
    m_bHeld = false;
    m_heldFor = ReminderGate::Reason::None;
    m_timers.KillTimer(kReminderTimerId);
}

void ReminderSchedule::RecheckHeld()
{
    if (m_bHeld && m_timers.IsRunning(kReminderTimerId))
        m_timers.SetTimer(kReminderTimerId, 0);
}

void ReminderSchedule::StartCountdown()
{
    m_view.ShowCountdown(10);
    m_nCountdown = 10;
    m_timers.SetTimer(kCountdownTimerId, CountdownPeriodMs(m_settings.m_nTAutoClose));
    m_shown = Shown::Counting;
}

void ReminderSchedule::ResetQuiz()
{
    m_timers.KillTimer(kCountdownTimerId);
    StartReminderTimer();
    m_shown = Shown::No;
    m_view.EndQuiz();
}

ReminderSchedule::State ReminderSchedule::GetState() const
{
    switch (m_shown) {
    case Shown::Asking:
        return Asking;
    case Shown::Counting:
        return Counting;
    case Shown::No:
        break;
    }
    return m_timers.IsRunning(kReminderTimerId) ? Waiting : Stopped;
}

void ReminderSchedule::OnTimer(int id)
{
    if (id == kCountdownTimerId) {
        --m_nCountdown;
        m_view.SetCountdown(m_nCountdown);
        if (m_nCountdown == 0)
            ResetQuiz();
        return;
    }
    if (id != kReminderTimerId)
        return;
    if (m_gate) {
        const ReminderGate::Decision decision = m_gate->Decide();
        if (!decision.ShowNow()) {
            // Still due: the same timer looks again, so whatever stops or restarts the reminder
            // timer (a trainer, the settings) treats a held reminder as a waiting one.
            m_timers.SetTimer(kReminderTimerId, decision.recheckMs);
            m_bHeld = true;
            m_heldFor = decision.reason;
            return;
        }
    }
    ShowDueReminder();
}

bool ReminderSchedule::AskNow()
{
    if (m_shown != Shown::No)
        return false;
    // Asked for by the user, so it bypasses the gate (a pause, quiet hours, a full-screen program,
    // do-not-disturb): the reminder's own steps run at once, and a reminder the gate holds is
    // shown now (its timer stops with them).
    ShowDueReminder();
    return true;
}

void ReminderSchedule::ShowDueReminder()
{
    m_view.ShowReminder();
    StopReminderTimer();
    if (m_view.PutUpQuestion()) {
        // A new question over a running countdown leaves the countdown running.
        if (m_shown == Shown::No)
            m_shown = Shown::Asking;
        return;
    }
    m_view.ShowNoQuestion();
    StartCountdown();
}
