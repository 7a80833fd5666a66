#include "PairHandover.h"

namespace {

// Nobody signals the stop, a plain flag: a wait looks at it this often.
constexpr std::chrono::milliseconds kStopLook { 20 };

} // namespace

PairHandover::PairHandover(const std::atomic<bool>* stop, size_t capacity)
    : m_stop(stop)
    , m_capacity(capacity)
{
}

template <class Ready> void PairHandover::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready)
{
    while (!m_changed.wait_for(lock, kStopLook, ready)) {
        if (StopRaised(m_stop))
            return;
    }
}

bool PairHandover::Put(WordPair&& pair)
{
    std::unique_lock lock(m_mutex);
    WaitFor(lock, [this] { return m_ready.size() < m_capacity || m_bAbandoned; });
    if (m_bAbandoned || StopRaised(m_stop)) {
        m_bCut = true;
        return false;
    }
    m_ready.push_back(std::move(pair));
    m_changed.notify_all();
    return true;
}

void PairHandover::Finish(ReadOutcome outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
    m_bDone = true;
    m_changed.notify_all();
}

bool PairHandover::Take(std::vector<WordPair>& batch)
{
    batch.clear();
    std::unique_lock lock(m_mutex);
    WaitFor(lock, [this] { return !m_ready.empty() || m_bDone; });
    if (StopRaised(m_stop)) {
        AbandonLocked();
        return false;
    }
    if (m_bDone && m_outcome.problem != ImportProblem::None)
        return false;
    std::swap(batch, m_ready);
    // The reader may be waiting for room.
    m_changed.notify_all();
    return !batch.empty();
}

void PairHandover::Abandon()
{
    std::lock_guard lock(m_mutex);
    AbandonLocked();
}

void PairHandover::AbandonLocked()
{
    m_bAbandoned = true;
    m_changed.notify_all();
}
