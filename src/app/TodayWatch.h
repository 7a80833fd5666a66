#pragma once

#include "editor/JobRunner.h"
#include "stats/TodaySummary.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// Today's figures for the tray's tooltip and an open home window, gathered on a thread of its own:
// at a million words a gather takes a third of a second, which the user-interface thread must not
// wait for. The gather reads the word counts through the word store's reading connection, which no
// other caller of the store waits for. One gather at a time: a request while one runs makes one
// more after it, and only the last one's figures are told. Gathered again every kRefreshMs as well,
// since words come due as time passes. The destructor waits for a gather still running.
class TodayWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 5 * 60 * 1000;

    // What a gather runs on the worker thread.
    using Job = std::function<stats::TodaySummary()>;
    // prepare: on the user-interface thread, the job with what it reads there (the clock, the
    // settings, the connection). wanted: whether anyone would see the figures now; requests are
    // let go while nobody would.
    TodayWatch(std::function<Job()> prepare, std::function<bool()> wanted, QObject* parent = nullptr);
    ~TodayWatch() override;
    TodayWatch(const TodayWatch&) = delete;
    TodayWatch& operator=(const TodayWatch&) = delete;

    // Gathers anew where wanted, and from then on every kRefreshMs too.
    void Request();
    // The figures last gathered; nothing before the first gather has ended.
    const std::optional<stats::TodaySummary>& Latest() const { return m_latest; }
    bool IsGathering() const { return m_bRunning; }

signals:
    void gathered(const stats::TodaySummary& summary);

private:
    void Run();
    void Finished(const stats::TodaySummary& summary);

    std::function<Job()> m_prepare;
    std::function<bool()> m_wanted;
    QTimer m_refresh;
    bool m_bRunning = false;
    bool m_bAgain = false;
    std::optional<stats::TodaySummary> m_latest;
    // Last, so that it goes first: its end waits for a gather still running and drops its figures.
    CJobRunner m_jobs { this };
};
