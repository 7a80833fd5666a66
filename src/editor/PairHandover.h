#pragma once

#include "ParsedWords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// The pairs of an import on their way from its reading thread to its inserting one. Reading runs
// several times faster than inserting: the inserter takes all the pairs waiting at a time, and the
// reader waits while the pairs waiting take capacity bytes or more, so that a file of millions of
// pairs is never held in memory. Either side ends its wait once the import's stop (nullptr: none) is
// raised.
class PairHandover {
public:
    // Some 40,000 pairs of a word and a meaning of ten letters or so: the whole of most files.
    static constexpr size_t kCapacity = 8 << 20;

    explicit PairHandover(const std::atomic<bool>* stop, size_t capacity = kCapacity);

    // On the reading thread: waits while the handover is full (a pair always goes into an empty one);
    // false, and nothing kept, once the inserter has given up or the stop is raised.
    bool Put(WordPair&& pair);
    // The reader has read its whole file well and has yet to hand on a pair: from now on the pairs
    // taken are the file's first, in order, whatever ends the import, a stop included.
    void ReadThrough();
    void Finish(ReadOutcome outcome);

    // On the inserting thread: replaces batch with the pairs read since the last call, waiting for
    // some. False once the reader has ended and every pair was taken, or it ended with a problem;
    // and once the stop is raised, the reader then told to stop at its next pair.
    bool Take(std::vector<WordPair>& batch);
    void Abandon();

    // Once the reading thread has ended: did it read its file to the end, well (or through, before a
    // stop)?
    bool ReadWhole() const;
    const ReadOutcome& Outcome() const { return m_outcome; }

private:
    template <class Ready> void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready);
    void AbandonLocked();

    const std::atomic<bool>* m_stop;
    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<WordPair> m_ready;
    size_t m_nReadyBytes = 0; // what the pairs in m_ready take, about
    bool m_bDone = false;
    bool m_bAbandoned = false;
    bool m_bCut = false;
    bool m_bReadThrough = false;
    ReadOutcome m_outcome;
};
