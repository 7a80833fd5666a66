#include "platform/TimerHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// QTimer needs an application object on the thread that runs it.
class CoreApp {
public:
    CoreApp()
    {
        // Qt allows one application object per process, so an existing one is used and left to its
        // owner.
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }

private:
    // QCoreApplication keeps references to argc and argv, so they are members declared before
    // m_app and are destroyed after it.
    int m_argc = 1;
    char m_arg0[5] = "test";
    char* m_argv[2] = { m_arg0, nullptr };
    std::unique_ptr<QCoreApplication> m_app;
};

using platform::TimerHost;

// 2^40 ms does not fit in 32 bits. Its low 32 bits are all zero, so plain truncation would give 0
// and then the minimum period, not the largest int expected below.
constexpr qint64 kHuge = qint64(1) << 40;

// Both hosts keep the same bookkeeping.
template <class Host> class TimerHostRules : public testing::Test {
protected:
    // Declared before the host, so the host and its timers are destroyed while the application
    // still exists.
    CoreApp m_app;
    Host m_host;
};

using Hosts = testing::Types<platform::ManualTimerHost, platform::QtTimerHost>;
TYPED_TEST_SUITE(TimerHostRules, Hosts);

TYPED_TEST(TimerHostRules, PeriodsAreLimited)
{
    this->m_host.SetTimer(1, 500);
    this->m_host.SetTimer(2, 0);
    this->m_host.SetTimer(3, -5);
    this->m_host.SetTimer(4, kHuge);
    EXPECT_EQ(this->m_host.Period(1), 500);
    EXPECT_EQ(this->m_host.Period(2), TimerHost::kMinimumPeriodMs);
    EXPECT_EQ(this->m_host.Period(3), TimerHost::kMinimumPeriodMs);
    EXPECT_EQ(this->m_host.Period(4), 2147483647);
    // An id that was never started has the period -1, which no running timer can have because
    // short periods are raised to the minimum.
    EXPECT_EQ(this->m_host.Period(5), -1);
    EXPECT_FALSE(this->m_host.IsRunning(5));
}

TYPED_TEST(TimerHostRules, RestartReplacesAndKillStops)
{
    this->m_host.SetTimer(1, 1000);
    this->m_host.SetTimer(1, 60000);
    EXPECT_EQ(this->m_host.Period(1), 60000);
    EXPECT_TRUE(this->m_host.IsRunning(1));
    this->m_host.KillTimer(1);
    this->m_host.KillTimer(7); // never started: nothing happens
    EXPECT_FALSE(this->m_host.IsRunning(1));
    EXPECT_EQ(this->m_host.Period(1), -1);
    // A stopped id can be started again and takes the new period.
    this->m_host.SetTimer(1, 20);
    EXPECT_EQ(this->m_host.Period(1), 20);
}

TEST(ManualTimerHost, ExpireCallsHandlerOnlyWhileRunning)
{
    platform::ManualTimerHost host;
    std::vector<int> fired;
    host.SetHandler([&](int id) { fired.push_back(id); });
    EXPECT_FALSE(host.Expire(1));
    host.SetTimer(1, 100);
    host.SetTimer(2, 100);
    host.SetTimer(1, 200);
    // A restart counts as a start: timer 1 was set twice.
    EXPECT_EQ(host.StartCount(1), 2);
    EXPECT_TRUE(host.Expire(2));
    EXPECT_TRUE(host.Expire(1));
    EXPECT_TRUE(host.Expire(1)); // a timer keeps running after it fires
    host.KillTimer(1);
    EXPECT_FALSE(host.Expire(1));
    EXPECT_EQ(fired, (std::vector<int> { 2, 1, 1 }));
}

// Pumps the test's own event loop until the condition holds or the time is up.
template <class Condition> bool PumpUntil(Condition condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last round before the deadline still counts.
    return condition();
}

// Pumps the loop until a timer started now with the shortest period a host runs has fired that many
// times: a host's timer that was still running would have fired before it.
void PumpPeriods(int periods)
{
    QTimer witness;
    witness.setTimerType(Qt::PreciseTimer);
    int fired = 0;
    QObject::connect(&witness, &QTimer::timeout, [&fired] { ++fired; });
    witness.start(static_cast<int>(TimerHost::kMinimumPeriodMs));
    ASSERT_TRUE(PumpUntil([&fired, periods] { return fired >= periods; }, 5000));
}

class QtTimerHostTest : public testing::Test {
protected:
    QtTimerHostTest()
    {
        m_host.SetHandler([this](int id) { m_fired.push_back(id); });
    }
    int Count(int id) const { return static_cast<int>(std::count(m_fired.begin(), m_fired.end(), id)); }

    CoreApp m_app;
    platform::QtTimerHost m_host;
    std::vector<int> m_fired;
};

TEST_F(QtTimerHostTest, FiresRepeatedlyUntilKilled)
{
    m_host.SetTimer(1, 10);
    ASSERT_TRUE(PumpUntil([&] { return Count(1) >= 3; }, 5000));
    m_host.KillTimer(1);
    const int count = Count(1);
    PumpPeriods(3);
    EXPECT_EQ(Count(1), count);
}

TEST_F(QtTimerHostTest, RestartReplacesRunningTimer)
{
    m_host.SetTimer(1, 10);
    m_host.SetTimer(1, 600000);
    m_host.SetTimer(2, 10);
    // Five ticks of timer 2 give the first 10 ms setting of timer 1 ample time to fire if the
    // restart had not replaced it.
    ASSERT_TRUE(PumpUntil([&] { return Count(2) >= 5; }, 5000));
    EXPECT_EQ(Count(1), 0);
}

TEST_F(QtTimerHostTest, HandlerMayRestartAndKillTimers)
{
    // The reminder stops its own timer and starts the other one from inside a tick.
    m_host.SetHandler([this](int id) {
        m_fired.push_back(id);
        m_host.KillTimer(id);
        if (id == 1)
            m_host.SetTimer(2, 0);
    });
    m_host.SetTimer(1, 10);
    ASSERT_TRUE(PumpUntil([&] { return Count(2) == 1; }, 5000));
    PumpPeriods(3);
    EXPECT_EQ(m_fired, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE(m_host.IsRunning(1));
    EXPECT_FALSE(m_host.IsRunning(2));
}

} // namespace
