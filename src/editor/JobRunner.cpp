/*
 * Runs each job on its own std::thread and brings its result back as a queued call on the context
 * object, so the kind table and thread list are touched only by the thread that uses the runner.
 * Launch marks a kind running, and the queued call clears it through Finish before the completion
 * runs. Job threads share just two atomics with the runner: the stop flag they read and the ended
 * flag that lets Reap join them without a long wait.
 */
#include "JobRunner.h"

#include <QMetaObject>

#include <system_error>

CJobRunner::CJobRunner(QObject* owner)
    : m_pContext(new QObject(owner))
{
}

CJobRunner::~CJobRunner()
{
    // Joined before the context is deleted, because a job still running posts its completion to
    // it.
    for (Thread& thread : m_threads)
        thread.thread.join();
    // The completions still queued go with their context, unrun.
    delete m_pContext.data();
}

bool CJobRunner::Launch(int kind, Body body)
{
    Reap();
    Kind& state = m_kinds[kind];
    if (state.running)
        return false;
    auto stop = std::make_shared<StopFlag>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread(
            [runner = this, context = m_pContext.data(), kind, stop, ended, body = std::move(body)]() mutable {
                std::function<void()> completion = body(*stop);
                // The context lives until this thread is joined.
                QMetaObject::invokeMethod(
                    context,
                    [runner, kind, completion = std::move(completion)] {
                        // Finish comes first so that the completion can start another job of the
                        // same kind.
                        runner->Finish(kind);
                        completion();
                        runner->Changed();
                    },
                    Qt::QueuedConnection);
                // What the work held goes here, after its end was told.
                body = nullptr;
                ended->store(true);
            });
        m_threads.push_back({ std::move(thread), std::move(ended) });
    } catch (const std::system_error&) {
        return false;
    }
    // Set after the thread exists, so a failed start leaves the kind unchanged; Finish cannot come
    // earlier, being queued to this thread.
    state.running = true;
    state.stop = std::move(stop);
    Changed();
    return true;
}

void CJobRunner::Finish(int kind)
{
    Kind& state = m_kinds[kind];
    state.running = false;
    state.held = false;
    state.stop.reset();
    // The job just finished may still be releasing its captures; its thread then waits for a later
    // Reap or the destructor.
    Reap();
}

void CJobRunner::Hold(int kind)
{
    m_kinds[kind].held = true;
    Changed();
}

void CJobRunner::Release(int kind)
{
    m_kinds[kind].held = false;
    Changed();
}

bool CJobRunner::IsHeld(int kind) const
{
    const auto found = m_kinds.find(kind);
    return found != m_kinds.end() && (found->second.held || found->second.running);
}

bool CJobRunner::IsRunning(int kind) const
{
    const auto found = m_kinds.find(kind);
    return found != m_kinds.end() && found->second.running;
}

bool CJobRunner::IsBusy() const
{
    for (const auto& [kind, state] : m_kinds)
        if (state.running)
            return true;
    return false;
}

void CJobRunner::Stop(int kind)
{
    const auto found = m_kinds.find(kind);
    // The flag exists only while a job runs, and the kind stays running until its completion
    // arrives.
    if (found != m_kinds.end() && found->second.stop)
        *found->second.stop = true;
}

void CJobRunner::StopAll()
{
    for (auto& [kind, state] : m_kinds)
        if (state.stop)
            *state.stop = true;
}

void CJobRunner::Changed()
{
    if (m_changed)
        m_changed();
}

void CJobRunner::Reap()
{
    std::erase_if(m_threads, [](Thread& thread) {
        if (!thread.ended->load())
            return false;
        thread.thread.join();
        return true;
    });
}
