#pragma once

#include "Reminder.h"
#include "settings/SettingsStore.h"

#include <memory>

namespace platform {
class TimerHost;
}

// The reminder as the program runs it: on properties.ini read into memory, the local clock, Qt's
// timers (or the host given) and the desktop's probes (is the active window full screen; is the
// desktop set to do not disturb, asked through a monitor made at the first question).
struct ProgramReminder {
    // timers: nullptr for Qt's.
    explicit ProgramReminder(platform::TimerHost* timers = nullptr);
    ~ProgramReminder();
    ProgramReminder(const ProgramReminder&) = delete;
    ProgramReminder& operator=(const ProgramReminder&) = delete;

    SettingsStore m_settings;
    std::unique_ptr<platform::TimerHost> m_ownTimers;
    Reminder m_reminder;
};
