/*
 * Keeps timers by id, on QTimer objects or as plain records that expire on request. Both clamp
 * periods alike and report through Fire. A killed timer keeps its map entry, and its period reads
 * -1 like an unknown id's.
 */
#include "TimerHost.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace platform {

qint64 TimerHost::EffectivePeriod(qint64 periodMs)
{
    // 0 or less becomes 10; the cap is the largest int, so SetTimer's cast loses nothing.
    return std::clamp(periodMs, kMinimumPeriodMs, kMaximumPeriodMs);
}

struct QtTimerHost::Impl {
    std::map<int, std::unique_ptr<QTimer>> timers;
};

QtTimerHost::QtTimerHost()
    : m_impl(new Impl)
{
}

QtTimerHost::~QtTimerHost()
{
    delete m_impl;
}

void QtTimerHost::SetTimer(int id, qint64 periodMs)
{
    auto& timer = m_impl->timers[id];
    // One connection per id; a second on restart would call the handler twice per expiry.
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] { Fire(id); });
    }
    timer->start(static_cast<int>(EffectivePeriod(periodMs)));
}

void QtTimerHost::KillTimer(int id)
{
    auto it = m_impl->timers.find(id);
    // Stopped, not erased: a handler may kill its own timer while that QTimer is still emitting.
    if (it != m_impl->timers.end())
        it->second->stop();
}

bool QtTimerHost::IsRunning(int id) const
{
    auto it = m_impl->timers.find(id);
    return it != m_impl->timers.end() && it->second->isActive();
}

qint64 QtTimerHost::Period(int id) const
{
    return IsRunning(id) ? m_impl->timers.at(id)->interval() : -1;
}

void ManualTimerHost::SetTimer(int id, qint64 periodMs)
{
    Entry& e = m_timers[id];
    e.period = EffectivePeriod(periodMs);
    ++e.starts;
}

void ManualTimerHost::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second.period = -1;
}

bool ManualTimerHost::IsRunning(int id) const
{
    return Period(id) >= 0;
}

qint64 ManualTimerHost::Period(int id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? -1 : it->second.period;
}

bool ManualTimerHost::Expire(int id)
{
    if (!IsRunning(id))
        return false;
    // The period stays, so the timer runs on unless the handler kills it.
    Fire(id);
    return true;
}

int ManualTimerHost::StartCount(int id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second.starts;
}

} // namespace platform
