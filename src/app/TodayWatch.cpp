/*
 * Request either starts a gather or, with one running, sets m_bAgain, which makes Finished drop
 * its result and call Run again.
 */
#include "TodayWatch.h"

#include <utility>

TodayWatch::TodayWatch(std::function<Job()> prepare, std::function<bool()> wanted, QObject* parent)
    : QObject(parent)
    , m_prepare(std::move(prepare))
    , m_wanted(std::move(wanted))
{
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TodayWatch::Request);
}

TodayWatch::~TodayWatch() = default;

void TodayWatch::Request()
{
    // Restarts the period even when nobody wants figures, so the timed requests go on.
    m_refresh.start();
    if (m_wanted && !m_wanted())
        return;
    if (m_bRunning) {
        m_bAgain = true;
        return;
    }
    Run();
}

void TodayWatch::Run()
{
    // Prepared anew for each run, so a repeat sees the state that prompted it.
    Job job = m_prepare();
    m_bRunning = true;
    m_bAgain = false;
    const bool started = m_jobs.Start(
        0, [job = std::move(job)](const CJobRunner::StopFlag&) { return job(); },
        [this](const stats::TodaySummary& summary) { Finished(summary); });
    if (!started)
        m_bRunning = false;
}

void TodayWatch::Finished(const stats::TodaySummary& summary)
{
    m_bRunning = false;
    // Asked again meanwhile (an answer, other settings): these figures may be stale already.
    if (m_bAgain) {
        Run();
        return;
    }
    // Stored before the signal, so a listener calling Latest() gets these same figures.
    m_latest = summary;
    emit gathered(summary);
}
