#include "Random.h"

#include <atomic>
#include <ctime>

namespace lexrand {

namespace {

// One state per thread, as the C run-time library keeps it, so threads never race on it.
thread_local std::uint32_t g_state = 1;

std::int64_t RealClock()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::atomic<Clock> g_clock { &RealClock };

} // namespace

void Seed(std::uint32_t seed)
{
    g_state = seed;
}

int Next()
{
    // Unsigned arithmetic wraps modulo 2^32, as the generator requires.
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

int DrawSeededWithTime()
{
    Seed(static_cast<std::uint32_t>(Now()));
    return Next();
}

std::int64_t Now()
{
    return g_clock.load()();
}

void SetClockForTesting(Clock clock)
{
    g_clock.store(clock ? clock : &RealClock);
}

} // namespace lexrand
