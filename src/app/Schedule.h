#pragma once

#include <QtGlobal>

// The reminder delay in minutes: TimerMin plus a random remainder of (TimerMax - TimerMin),
// drawn from the generator reseeded with the current second; exactly TimerMin when the two are
// equal. TimerMin > TimerMax draws from TimerMin to 2*TimerMin - TimerMax - 1, which may lie
// beyond the int range.
qint64 NextReminderDelay(int timerMin, int timerMax);

// The reminder timer's period: minutes * 60000 ms. The timer host holds a period within what the
// platform can wait (TimerHost::EffectivePeriod): a negative one runs as 0 would.
qint64 ReminderPeriodMs(qint64 minutes);

// The countdown timer's period: (tAutoClose / 10, truncated toward zero) seconds in ms.
qint64 CountdownPeriodMs(int tAutoClose);
