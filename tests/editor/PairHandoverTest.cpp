#include "editor/PairHandover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// Long enough that only a wait that never ends runs past it.
constexpr std::chrono::seconds kHang { 10 };

WordPair Numbered(int i)
{
    return { QString::number(i), QStringLiteral("m"), false };
}

// The reader hands on far more pairs than the handover holds: every batch the inserter takes is at
// most the capacity, and the pairs come whole and in order.
TEST(PairHandover, ReaderWaitsWhileItIsFull)
{
    constexpr int kPairs = 2000;
    constexpr size_t kCapacity = 16;
    PairHandover handover(nullptr, kCapacity);
    std::atomic<int> put = 0;
    std::thread reader([&] {
        for (int i = 0; i < kPairs; ++i) {
            if (!handover.Put(Numbered(i))) {
                ADD_FAILURE() << "pair " << i << " refused";
                break;
            }
            put.store(i + 1);
            put.notify_all();
        }
        handover.Finish(ReadOutcome {});
    });
    // Once the reader has filled it, a batch is exactly the capacity: the reader waits for room.
    for (int seen = put.load(); seen < static_cast<int>(kCapacity); seen = put.load())
        put.wait(seen);
    std::vector<WordPair> batch;
    int next = 0;
    size_t largest = 0;
    bool firstFull = false;
    while (handover.Take(batch)) {
        if (next == 0)
            firstFull = batch.size() == kCapacity;
        largest = std::max(largest, batch.size());
        for (const WordPair& pair : batch)
            EXPECT_EQ(pair.word, QString::number(next++));
    }
    reader.join();
    EXPECT_TRUE(firstFull);
    EXPECT_LE(largest, kCapacity);
    EXPECT_EQ(next, kPairs);
    EXPECT_TRUE(handover.ReadWhole());
}

// An inserter waiting for a reader that hands on nothing (a slow note, a long run of notes without a
// meaning) wakes when the stop is raised, and the reader is then told to stop at its next pair.
TEST(PairHandover, TakeWakesOnStop)
{
    std::atomic<bool> stop = false;
    PairHandover handover(&stop);
    std::vector<WordPair> batch;
    auto taken = std::async(std::launch::async, [&] { return handover.Take(batch); });
    stop = true;
    const bool woke = taken.wait_for(kHang) == std::future_status::ready;
    if (!woke)
        handover.Finish(ReadOutcome {}); // lets the waiting thread go
    EXPECT_TRUE(woke);
    EXPECT_FALSE(taken.get());
    EXPECT_FALSE(handover.Put(Numbered(1)));
    handover.Finish(Refused(ImportProblem::ReadingStopped));
    EXPECT_FALSE(handover.ReadWhole());
}

// A reader waiting for room wakes when the inserter gives up, and when the stop is raised, and keeps
// nothing: the file counts as not read to its end.
TEST(PairHandover, FullReaderWakesWhenTheInserterGivesUpOrTheStopIsRaised)
{
    for (const bool byStop : { false, true }) {
        SCOPED_TRACE(byStop ? "stop" : "inserter gives up");
        std::atomic<bool> stop = false;
        PairHandover handover(&stop, 1);
        ASSERT_TRUE(handover.Put(Numbered(0)));
        auto put = std::async(std::launch::async, [&] { return handover.Put(Numbered(1)); });
        if (byStop)
            stop = true;
        else
            handover.Abandon();
        const bool woke = put.wait_for(kHang) == std::future_status::ready;
        if (!woke) {
            std::vector<WordPair> batch;
            handover.Take(batch); // makes room for the waiting thread
        }
        EXPECT_TRUE(woke);
        EXPECT_FALSE(put.get());
        handover.Finish(ReadOutcome {});
        EXPECT_FALSE(handover.ReadWhole());
    }
}

// Pairs the reader handed on before it ended well are all taken, and a reader that ended with a problem
// gives none.
TEST(PairHandover, EndsAsTheReaderEnded)
{
    PairHandover whole(nullptr);
    ASSERT_TRUE(whole.Put(Numbered(0)));
    whole.Finish(ReadOutcome {});
    std::vector<WordPair> batch;
    ASSERT_TRUE(whole.Take(batch));
    EXPECT_EQ(batch.size(), 1u);
    EXPECT_FALSE(whole.Take(batch));
    EXPECT_TRUE(whole.ReadWhole());

    PairHandover damaged(nullptr);
    ASSERT_TRUE(damaged.Put(Numbered(0)));
    damaged.Finish(Refused(ImportProblem::PackageDamaged));
    EXPECT_FALSE(damaged.Take(batch));
    EXPECT_FALSE(damaged.ReadWhole());
}

} // namespace
