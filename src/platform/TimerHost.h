#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

namespace platform {

// Window timers by id: starting a running id replaces it; every expiry calls the handler with
// the id until the timer is killed. A period of 0 is raised to kMinimumPeriodMs, and a period
// beyond what the platform can wait is capped at kMaximumPeriodMs.
class TimerHost {
public:
    using Handler = std::function<void(int id)>;
    static constexpr qint64 kMinimumPeriodMs = 10;
    static constexpr qint64 kMaximumPeriodMs = 2147483647;

    virtual ~TimerHost() = default;
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    virtual void SetTimer(int id, qint64 periodMs) = 0;
    virtual void KillTimer(int id) = 0;
    virtual bool IsRunning(int id) const = 0;
    // The period the timer runs with, after the limits above; -1 when it does not run.
    virtual qint64 Period(int id) const = 0;

    static qint64 EffectivePeriod(qint64 periodMs);

protected:
    void Fire(int id)
    {
        if (m_handler)
            m_handler(id);
    }

private:
    Handler m_handler;
};

// Timers on the Qt event loop of the thread that creates the host.
class QtTimerHost : public TimerHost {
public:
    QtTimerHost();
    ~QtTimerHost() override;
    QtTimerHost(const QtTimerHost&) = delete;
    QtTimerHost& operator=(const QtTimerHost&) = delete;

    void SetTimer(int id, qint64 periodMs) override;
    void KillTimer(int id) override;
    bool IsRunning(int id) const override;
    qint64 Period(int id) const override;

private:
    struct Impl;
    Impl* m_impl;
};

// Timers that fire only when a test says so.
class ManualTimerHost : public TimerHost {
public:
    void SetTimer(int id, qint64 periodMs) override;
    void KillTimer(int id) override;
    bool IsRunning(int id) const override;
    qint64 Period(int id) const override;

    // Delivers one expiry of a running timer; returns false (and does nothing) when it does not run.
    bool Expire(int id);
    int StartCount(int id) const;

private:
    struct Entry {
        qint64 period = -1;
        int starts = 0;
    };
    std::map<int, Entry> m_timers;
};

} // namespace platform
