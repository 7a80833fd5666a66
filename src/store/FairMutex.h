#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A mutex that hands itself on in the order it was asked for. A thread that runs one short call
// after another (the import worker) would otherwise take a plain mutex again before a waiting
// thread woke, and the user-interface thread could wait through many of its calls.
class FairMutex {
public:
    void lock()
    {
        std::unique_lock guard(m_mutex);
        const std::uint64_t ticket = m_nNext++;
        m_turn.wait(guard, [this, ticket] { return m_nServing == ticket; });
    }
    void unlock()
    {
        {
            const std::lock_guard guard(m_mutex);
            ++m_nServing;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::uint64_t m_nNext = 0;
    std::uint64_t m_nServing = 0;
};
