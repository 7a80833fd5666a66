#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// An owner's background jobs (the word editor's search, delete, score reset, import, export and list
// changes; today's glance of the tray and the home window), each on a thread of its own, started and
// finished on the user-interface thread:
//  - Start runs work(stop) on a new thread; once it returns, done(its result) runs on the thread that
//    made the runner, through a queued call to a context object of the runner's own (a child of the
//    owner), so a completion never reaches a runner or window that is gone. What work held (its
//    captures) is released on the job's thread after its completion was posted: a search's old rows
//    go there, not on the window's thread.
//  - Jobs come in kinds, one job of a kind at a time. A kind is held from Start to the completion, and
//    from Hold to Release or Start (a dialog that comes before the job): the window holds off the
//    commands that would disturb a held kind, and shows that work is under way while any job runs.
//  - Each job has a stop of its own, raised by Stop or StopAll (the program's end cancels the jobs
//    so); a job looks at it where it can end early. The runner's destruction joins every thread, its
//    owner having stopped those it will not wait for, and drops the completions not yet run.
class CJobRunner {
public:
    using StopFlag = std::atomic<bool>;

    explicit CJobRunner(QObject* owner);
    ~CJobRunner();
    CJobRunner(const CJobRunner&) = delete;
    CJobRunner& operator=(const CJobRunner&) = delete;

    // Called on the window's thread after a kind started, ended, was held or let go.
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    // Starts work(const StopFlag&) as a job of the kind and later calls done(result) (done() for work
    // that returns nothing) on the window's thread. False, with nothing run and the kind as it was,
    // while a job of the kind runs or when no thread could be started.
    template <class Work, class Done> bool Start(int kind, Work work, Done done);

    void Hold(int kind);
    void Release(int kind);
    // Held, or running?
    bool IsHeld(int kind) const;
    bool IsRunning(int kind) const;
    // Does any job run?
    bool IsBusy() const;

    void Stop(int kind);
    void StopAll();

private:
    struct Kind {
        bool held = false;
        bool running = false;
        std::shared_ptr<StopFlag> stop;
    };
    struct Thread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set as the thread's last act
    };
    // A job's body: runs the work and gives back its completion, to run on the window's thread.
    using Body = std::function<std::function<void()>(const StopFlag&)>;

    bool Launch(int kind, Body body);
    void Finish(int kind);
    void Changed();
    // Joins the threads that have ended.
    void Reap();

    QPointer<QObject> m_pContext;
    std::map<int, Kind> m_kinds;
    std::vector<Thread> m_threads;
    std::function<void()> m_changed;
};

template <class Work, class Done> bool CJobRunner::Start(int kind, Work work, Done done)
{
    using Result = std::invoke_result_t<Work&, const StopFlag&>;
    // Shared, so that the body can be a std::function; the job's thread holds the only reference
    // while it runs.
    auto job = std::make_shared<std::pair<Work, Done>>(std::move(work), std::move(done));
    return Launch(kind, [job = std::move(job)](const StopFlag& stop) mutable -> std::function<void()> {
        auto& [jobWork, jobDone] = *job;
        if constexpr (std::is_void_v<Result>) {
            jobWork(stop);
            return [finish = std::make_shared<Done>(std::move(jobDone))] { (*finish)(); };
        } else {
            auto result = std::make_shared<Result>(jobWork(stop));
            return [finish = std::make_shared<Done>(std::move(jobDone)), result] { (*finish)(std::move(*result)); };
        }
    });
}
