#include "Schedule.h"

#include "store/Random.h"

#include <algorithm>
#include <climits>

namespace {

constexpr qint64 kMaxTimerMs = INT_MAX;

qint64 TimerPeriod(qint64 units, qint64 msPerUnit)
{
    // units is an int, so units * msPerUnit stays well inside 64 bits.
    return std::clamp<qint64>(units * msPerUnit, 0, kMaxTimerMs);
}

} // namespace

int NextReminderDelay(int timerMin, int timerMax)
{
    // 64-bit throughout: the difference of two ints and the sum below may leave the int range.
    const qint64 d = static_cast<qint64>(timerMax) - timerMin;
    if (d == 0)
        return timerMin;
    const qint64 r = lexrand::DrawSeededWithTime();
    // r is never negative, so the remainder lies in 0 .. |d| - 1 whatever the sign of d.
    const qint64 delay = timerMin + r % d;
    return static_cast<int>(std::min<qint64>(delay, INT_MAX));
}

qint64 ReminderPeriodMs(int minutes)
{
    return TimerPeriod(minutes, 60000);
}

qint64 CountdownPeriodMs(int tAutoClose)
{
    return TimerPeriod(tAutoClose / 10, 1000);
}
