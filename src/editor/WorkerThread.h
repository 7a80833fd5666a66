#pragma once

#include <atomic>
#include <functional>
#include <thread>

// One job at a time on a thread of its own. The job tells its owner that it has finished
// (for a window, by a queued call); the owner then calls Join, which returns at once or nearly.
// The destructor joins, so a job never outlives its owner.
class CWorkerThread {
public:
    CWorkerThread() = default;
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the job. False when a job is still on its thread or no thread could be started;
    // the job then does not run.
    bool Start(std::function<void()> job);
    // Is a job started and not yet joined?
    bool IsStarted() const { return m_thread.joinable(); }
    void Join();

private:
    std::thread m_thread;
};
