/*
 * Passes word pairs between two threads through one vector under one mutex. Put appends to it and
 * Take swaps the whole of it out, each waiting on its own condition variable. Finish ends the
 * inserter's wait, Abandon the reader's, and a raised stop both.
 */
#include "PairHandover.h"

#include <algorithm>

namespace {

// Nobody signals the stop, a plain flag: a wait looks at it this often.
constexpr std::chrono::milliseconds kStopLook { 20 };

// The memory a pair takes: itself and its two texts with their headers.
size_t PairBytes(const WordPair& pair)
{
    // Two texts of ten letters count 2 * 32 + 20 * 2 = 104 bytes besides the WordPair itself.
    constexpr size_t kTextHeader = 32;
    return sizeof(WordPair) + 2 * kTextHeader
        + static_cast<size_t>(pair.word.size() + pair.meaning.size()) * sizeof(QChar);
}

} // namespace

PairHandover::PairHandover(const std::atomic<bool>* stop, size_t capacity)
    : m_stop(stop)
    , m_capacity(capacity)
{
}

template <class Ready>
void PairHandover::WaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready)
{
    // The return does not tell why the wait ended, so callers look at the stop again.
    while (!changed.wait_for(lock, kStopLook, ready)) {
        if (StopRaised(m_stop))
            return;
    }
}

bool PairHandover::Put(WordPair&& pair)
{
    std::unique_lock lock(m_mutex);
    // Room is checked before the pair is counted, so the total may pass m_capacity by one pair.
    WaitFor(m_roomMade, lock, [this] { return m_ready.empty() || m_nReadyBytes < m_capacity || m_bAbandoned; });
    if (m_bAbandoned || StopRaised(m_stop))
        return false;
    m_nReadyBytes += PairBytes(pair);
    m_ready.push_back(std::move(pair));
    if (m_ready.size() >= m_nWanted || m_nReadyBytes >= m_capacity)
        m_pairsCame.notify_all();
    return true;
}

void PairHandover::PutHead(WordFileHead head)
{
    std::lock_guard lock(m_mutex);
    m_head = std::move(head);
}

WordFileHead PairHandover::Head()
{
    std::lock_guard lock(m_mutex);
    return m_head;
}

void PairHandover::Finish(ReadOutcome outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
    m_bDone = true;
    m_pairsCame.notify_all();
}

bool PairHandover::Take(std::vector<WordPair>& batch, size_t atLeast)
{
    batch.clear();
    std::unique_lock lock(m_mutex);
    m_nWanted = std::max<size_t>(atLeast, 1);
    WaitFor(m_pairsCame, lock, [this] {
        return (!m_ready.empty() && (m_ready.size() >= m_nWanted || m_nReadyBytes >= m_capacity)) || m_bDone;
    });
    m_nWanted = 1;
    if (StopRaised(m_stop)) {
        AbandonLocked();
        return false;
    }
    // The cleared batch keeps its storage, which the reader then fills again.
    std::swap(batch, m_ready);
    m_nReadyBytes = 0;
    // The reader may be waiting for room.
    m_roomMade.notify_all();
    // Pairs left at Finish still give true; the next call finds none and gives false.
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
    m_roomMade.notify_all();
    m_pairsCame.notify_all();
}
