#pragma once

#include "ReminderGate.h"

class Reminder;

// What the program's gate asks the desktop: whether the active window is full screen, and whether
// the desktop is set to do not disturb, through a monitor made at the first question and owned by
// the reminder; a reminder held for the desktop's answer looks again as soon as it is there.
ReminderGate::Probes DesktopProbes(Reminder& reminder);
