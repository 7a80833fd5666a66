#include "Schedule.h"

#include "store/Random.h"

qint64 NextReminderDelay(int timerMin, int timerMax)
{
    // 64-bit throughout: the difference of two ints and the sum below may leave the int range.
    const qint64 d = static_cast<qint64>(timerMax) - timerMin;
    if (d == 0)
        return timerMin;
    const qint64 r = lexrand::DrawSeededWithTime();
    // r is never negative, so the remainder lies in 0 .. |d| - 1 whatever the sign of d.
    return timerMin + r % d;
}

qint64 ReminderPeriodMs(qint64 minutes)
{
    // The delay is at most some 2^31 + 2^15 minutes, so its milliseconds stay well inside 64 bits.
    return minutes * 60000;
}

qint64 CountdownPeriodMs(int tAutoClose)
{
    return static_cast<qint64>(tAutoClose / 10) * 1000;
}
