/*
 * Wires a Reminder to the running desktop: the constructor settles which timers drive it, builds
 * it, then hands it the probes. When do not disturb is not yet known, the monitor's later signal
 * makes the schedule look again at the reminder it holds.
 */
#include "ProgramReminder.h"

#include "platform/DoNotDisturb.h"
#include "platform/FullScreen.h"
#include "platform/TimerHost.h"

#include <QDateTime>
#include <QPointer>

#include <memory>

namespace {

ReminderGate::Probes DesktopProbes(Reminder& reminder)
{
    ReminderGate::Probes probes;
    probes.fullScreen = &platform::ActiveWindowIsFullScreen;
    // Shared by every copy of the probe: one monitor.
    auto monitor = std::make_shared<QPointer<platform::DoNotDisturb>>();
    probes.doNotDisturb = [&reminder, monitor] {
        // The reminder owns the monitor as its parent; the QPointer turns null if the monitor is
        // destroyed.
        if (!*monitor) {
            *monitor = new platform::DoNotDisturb(&reminder);
            // A reminder held for the answer looks again as soon as it is there.
            QObject::connect(*monitor, &platform::DoNotDisturb::answered, &reminder, [&reminder] {
                if (reminder.Schedule().HeldFor() == ReminderGate::Reason::AskingDesktop)
                    reminder.Schedule().RecheckHeld();
            });
        }
        switch ((*monitor)->Ask()) {
        case platform::DoNotDisturb::Answer::Yes:
            return DesktopAnswer::Yes;
        case platform::DoNotDisturb::Answer::NotYetKnown:
            return DesktopAnswer::NotYetKnown;
        case platform::DoNotDisturb::Answer::No:
            break;
        }
        return DesktopAnswer::No;
    };
    return probes;
}

} // namespace

ProgramReminder::ProgramReminder(platform::TimerHost* timers)
    : m_ownTimers(timers ? nullptr : std::make_unique<platform::QtTimerHost>())
    , m_reminder(m_settings, timers ? *timers : *m_ownTimers, [] { return QDateTime::currentDateTime(); })
{
    // Set only now because the probes keep a reference to m_reminder.
    m_reminder.SetProbes(DesktopProbes(m_reminder));
}

// Defined here, where TimerHost is a complete type, as deleting m_ownTimers needs.
ProgramReminder::~ProgramReminder() = default;
