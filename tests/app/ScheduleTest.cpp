/*
 * Checks how reminder and countdown settings become timer delays, with time held still so that
 * random draws can be predicted. The fixture puts a fake clock reading `g_now` behind the random
 * source, and the delay tests then compare results at one fixed second or sweep `g_now` over many.
 * The period tests need no clock: they convert minutes or seconds to milliseconds and pass some
 * results on to the timer host's limits.
 */
#include "app/Schedule.h"
#include "platform/TimerHost.h"
#include "store/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

std::int64_t g_now = 1000000000;
std::int64_t FakeClock()
{
    return g_now;
}

class ScheduleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Needed before each test, since the range test uses `g_now` as its loop counter and
        // leaves it changed.
        g_now = 1000000000; // the first draw after seeding with it is 18686
        lexrand::SetClockForTesting(&FakeClock);
    }
    void TearDown() override { lexrand::SetClockForTesting(nullptr); }
};

struct DelayCase {
    int timerMin;
    int timerMax;
    // 64 bits wide because a delay can pass INT_MAX: 2147483647 + 18686 = 2147502333.
    qint64 expected; // at second 1000000000
};

class NextReminderDelayTest : public ScheduleTest, public ::testing::WithParamInterface<DelayCase> { };

TEST_P(NextReminderDelayTest, AtAFixedSecond)
{
    const DelayCase c = GetParam();
    EXPECT_EQ(NextReminderDelay(c.timerMin, c.timerMax), c.expected);
}

// The delay is timerMin plus the draw modulo the distance between the two values, so 30 and 10
// give 30 + 18686 % 20 = 36. Equal values have distance 0, which cannot be a divisor, and give
// timerMin itself.
INSTANTIATE_TEST_SUITE_P(Cases, NextReminderDelayTest,
    ::testing::Values(DelayCase { 30, 30, 30 }, DelayCase { 0, 0, 0 }, DelayCase { 5, 10, 5 + 18686 % 5 },
        DelayCase { 30, 10, 30 + 18686 % 20 }, DelayCase { -5, 5, -5 + 18686 % 10 }, DelayCase { 7, 8, 7 },
        DelayCase { INT_MIN, INT_MIN, INT_MIN },
        // The difference of extreme values leaves the int range; the sum may too.
        DelayCase { INT_MIN, INT_MAX, INT_MIN + 18686 }, DelayCase { INT_MAX, INT_MIN, 2147502333 },
        DelayCase { INT_MAX, 0, 2147502333 }, DelayCase { INT_MAX - 20000, INT_MAX, INT_MAX - 20000 + 18686 },
        DelayCase { 0, INT_MIN, 18686 }));

struct RangeCase {
    int timerMin;
    int timerMax;
    // Both bounds are inclusive, while timerMax itself is not reached: 5 and 10 give 5 to 9. A
    // reversed pair still counts upwards from timerMin, so 30 and 10 give 30 to 49.
    int lowest;
    int highest;
};

class ReminderDelayRangeTest : public ScheduleTest, public ::testing::WithParamInterface<RangeCase> { };

TEST_P(ReminderDelayRangeTest, EveryDelayOfTheRangeAndNoOther)
{
    const RangeCase c = GetParam();
    int lowest = INT_MAX;
    int highest = INT_MIN;
    // Advancing the fake clock gives each pass another seed; 2000 of them are enough to meet both
    // ends of these small ranges.
    for (g_now = 0; g_now < 2000; ++g_now) {
        const int delay = static_cast<int>(NextReminderDelay(c.timerMin, c.timerMax));
        lowest = std::min(lowest, delay);
        highest = std::max(highest, delay);
        // Reseeded before every draw: the same second gives the same delay.
        ASSERT_EQ(NextReminderDelay(c.timerMin, c.timerMax), delay);
    }
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(highest, c.highest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReminderDelayRangeTest,
    ::testing::Values(RangeCase { 30, 30, 30, 30 }, RangeCase { 5, 10, 5, 9 }, RangeCase { 30, 10, 30, 49 },
        RangeCase { 1, 0, 1, 1 }));

// The periods as the schedule asks for them, and as the timer host runs them: negative ones as the
// shortest, long ones at the longest wait the platform takes.
TEST(TimerPeriods, ReminderPeriodIsMinutesHeldAtTheTimerLimits)
{
    struct Case {
        qint64 minutes;
        // Not yet limited: 35792 minutes give 2147520000 ms, above INT_MAX, and only
        // EffectivePeriod brings that down to 2147483647.
        qint64 period;
        qint64 runs;
    };
    for (const Case& c : { Case { 0, 0, 10 }, Case { 1, 60000, 60000 }, Case { 30, 1800000, 1800000 },
             Case { 35791, 2147460000, 2147460000 }, Case { 35792, 2147520000, 2147483647 },
             Case { 2147502333, 128850139980000, 2147483647 }, Case { -1, -60000, 10 },
             Case { INT_MIN, -128849018880000, 10 } }) {
        EXPECT_EQ(ReminderPeriodMs(c.minutes), c.period) << c.minutes;
        EXPECT_EQ(platform::TimerHost::EffectivePeriod(ReminderPeriodMs(c.minutes)), c.runs) << c.minutes;
    }
}

// The division drops the fraction towards zero before the conversion to milliseconds: 45 gives 4
// s, -5 gives 0 and -15 gives -1 s.
TEST(TimerPeriods, CountdownPeriodIsATenthTruncatedToWholeSeconds)
{
    EXPECT_EQ(CountdownPeriodMs(10), 1000);
    EXPECT_EQ(CountdownPeriodMs(15), 1000);
    EXPECT_EQ(CountdownPeriodMs(30), 3000);
    EXPECT_EQ(CountdownPeriodMs(45), 4000);
    EXPECT_EQ(CountdownPeriodMs(60), 6000);
    EXPECT_EQ(CountdownPeriodMs(9), 0);
    EXPECT_EQ(CountdownPeriodMs(0), 0);
    EXPECT_EQ(CountdownPeriodMs(-5), 0);
    EXPECT_EQ(CountdownPeriodMs(-15), -1000);
    EXPECT_EQ(platform::TimerHost::EffectivePeriod(CountdownPeriodMs(-15)), 10);
    EXPECT_EQ(CountdownPeriodMs(21474836), 2147483000);
    EXPECT_EQ(CountdownPeriodMs(21474840), 2147484000);
    EXPECT_EQ(platform::TimerHost::EffectivePeriod(CountdownPeriodMs(INT_MAX)), 2147483647);
}

} // namespace
