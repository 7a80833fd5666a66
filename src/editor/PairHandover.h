#pragma once

#include "ParsedWords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// The pairs of an import on their way from its reading thread to its inserting one. The inserter
// takes all the pairs waiting at a time, once there are enough for a batch of its transactions, and
// the reader waits while the pairs waiting take capacity bytes or more, so that a file of millions of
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
    // The file's head, which the reader gives before its first pair.
    void PutHead(WordFileHead head);
    // The reader has ended, well or with a problem; the pairs it handed on before are still taken.
    void Finish(ReadOutcome outcome);

    // On the inserting thread: replaces batch with the pairs read since the last call, waiting until
    // atLeast of them are there, the handover is full or the reader has ended. False once the reader
    // has ended and every pair was taken; and once the stop is raised, the reader then told to stop at
    // its next pair.
    bool Take(std::vector<WordPair>& batch, size_t atLeast = 1);
    void Abandon();

    // The head given so far: on the inserting thread, the one given before the pairs taken.
    WordFileHead Head();

    // How the reader ended; once the reading thread has ended.
    const ReadOutcome& Outcome() const { return m_outcome; }

private:
    template <class Ready>
    void WaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready);
    void AbandonLocked();

    const std::atomic<bool>* m_stop;
    const size_t m_capacity;
    std::mutex m_mutex;
    // The inserter waits for pairs, the reader for room: each side is woken only when its wait may end.
    std::condition_variable m_pairsCame;
    std::condition_variable m_roomMade;
    size_t m_nWanted = 1; // pairs the inserter waits for
    std::vector<WordPair> m_ready;
    size_t m_nReadyBytes = 0; // what the pairs in m_ready take, about
    bool m_bDone = false;
    bool m_bAbandoned = false;
    ReadOutcome m_outcome;
    WordFileHead m_head;
};
