#include "TodayWatch.h"

#include <QMetaObject>

#include <utility>

TodayWatch::TodayWatch(std::function<Job()> prepare, std::function<bool()> wanted, QObject* parent)
    : QObject(parent)
    , m_prepare(std::move(prepare))
    , m_wanted(std::move(wanted))
{
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TodayWatch::Request);
}

TodayWatch::~TodayWatch()
{
    // The figures of a gather still running are not told: the event that would tell them goes with
    // this object.
    m_worker.Join();
}

void TodayWatch::Request()
{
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
    Job job = m_prepare();
    m_bRunning = true;
    m_bAgain = false;
    const bool started = m_worker.Start([this, job = std::move(job)] {
        const stats::TodaySummary summary = job();
        QMetaObject::invokeMethod(
            this, [this, summary] { Finished(summary); }, Qt::QueuedConnection);
    });
    if (!started)
        m_bRunning = false;
}

void TodayWatch::Finished(const stats::TodaySummary& summary)
{
    m_worker.Join();
    m_bRunning = false;
    // Asked again meanwhile (an answer, other settings): these figures may be stale already.
    if (m_bAgain) {
        Run();
        return;
    }
    m_latest = summary;
    emit gathered(summary);
}
