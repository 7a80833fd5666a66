#pragma once

#include <QtGlobal>

// The reminder delay in minutes: TimerMin plus a random remainder of (TimerMax - TimerMin),
// drawn from the generator reseeded with the current second; exactly TimerMin when the two are
// equal. TimerMin > TimerMax draws from TimerMin to 2*TimerMin - TimerMax - 1. A result beyond
// the int range is clamped.
int NextReminderDelay(int timerMin, int timerMax);

// The reminder timer's period: minutes * 60000 ms, negative minutes as 0, at most 2^31 - 1 ms.
qint64 ReminderPeriodMs(int minutes);

// The countdown timer's period: (tAutoClose / 10, truncated toward zero) seconds in ms,
// negative as 0, at most 2^31 - 1 ms.
qint64 CountdownPeriodMs(int tAutoClose);
