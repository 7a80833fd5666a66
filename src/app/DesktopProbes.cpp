#include "DesktopProbes.h"

#include "Reminder.h"
#include "platform/DoNotDisturb.h"
#include "platform/FullScreen.h"

#include <QPointer>

#include <memory>

ReminderGate::Probes DesktopProbes(Reminder& reminder)
{
    ReminderGate::Probes probes;
    probes.fullScreen = &platform::ActiveWindowIsFullScreen;
    // Shared by every copy of the probe: one monitor.
    auto monitor = std::make_shared<QPointer<platform::DoNotDisturb>>();
    probes.doNotDisturb = [&reminder, monitor] {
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
