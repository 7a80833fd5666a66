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

WordPair Long(int i)
{
    return { QString(1000, u'w') + QString::number(i), QStringLiteral("m"), false };
}

struct BoundCase {
    const char* name;
    size_t capacity; // bytes
    WordPair (*pair)(int);
    size_t most; // pairs a batch may hold, at most
};

class PairHandoverBound : public testing::TestWithParam<BoundCase> { };

// The reader hands on far more pairs than the handover holds: no batch the inserter takes holds more
// than the bound, and the pairs come whole and in order.
TEST_P(PairHandoverBound, ReaderWaitsWhileItIsFull)
{
    const BoundCase& c = GetParam();
    constexpr int kPairs = 2000;
    PairHandover handover(nullptr, c.capacity);
    std::atomic<int> put = 0;
    std::thread reader([&] {
        for (int i = 0; i < kPairs; ++i) {
            if (!handover.Put(c.pair(i))) {
                ADD_FAILURE() << "pair " << i << " refused";
                break;
            }
            put.store(i + 1);
            put.notify_all();
        }
        handover.Finish(ReadOutcome {});
    });
    // Taken once the reader has handed on the first, so that an unbounded handover would have let it
    // run on.
    put.wait(0);
    std::vector<WordPair> batch;
    int next = 0;
    size_t largest = 0;
    while (handover.Take(batch)) {
        largest = std::max(largest, batch.size());
        for (const WordPair& pair : batch)
            EXPECT_EQ(pair.word, c.pair(next++).word);
    }
    reader.join();
    EXPECT_LE(largest, c.most);
    EXPECT_EQ(next, kPairs);
    EXPECT_EQ(handover.Outcome().problem, ImportProblem::None);
}

INSTANTIATE_TEST_SUITE_P(Handover, PairHandoverBound,
    testing::Values(
        // A pair always goes into an empty handover, and only there.
        BoundCase { "one_at_a_time", 1, Numbered, 1 },
        // Each pair takes at least the 2000 bytes of its word's text: 16 fill 32,000 bytes, and one more
        // may go in before the reader waits.
        BoundCase { "by_their_texts", 32000, Long, 17 }),
    [](const testing::TestParamInfo<BoundCase>& param) { return std::string(param.param.name); });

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
}

// A reader waiting for room wakes when the inserter gives up, and when the stop is raised, and keeps
// nothing.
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
    }
}

// The inserter waits for as many pairs as it asks for, unless the handover is full first (the reader
// then waits for room) or the reader has ended.
TEST(PairHandover, TakeWaitsForABatchUnlessFullOrEnded)
{
    std::vector<WordPair> batch;
    {
        // One pair fills a handover of one byte.
        PairHandover full(nullptr, 1);
        std::thread reader([&] {
            full.Put(Numbered(0));
            full.Put(Numbered(1));
            full.Finish(ReadOutcome {});
        });
        ASSERT_TRUE(full.Take(batch, 100));
        EXPECT_EQ(batch.size(), 1u);
        ASSERT_TRUE(full.Take(batch, 100));
        EXPECT_EQ(batch.size(), 1u);
        EXPECT_FALSE(full.Take(batch, 100));
        reader.join();
    }
    PairHandover handover(nullptr);
    std::thread reader([&] {
        for (int i = 0; i < 12; ++i)
            handover.Put(Numbered(i));
        handover.Finish(ReadOutcome {});
    });
    ASSERT_TRUE(handover.Take(batch, 10));
    const size_t first = batch.size();
    EXPECT_GE(first, 10u);
    size_t taken = first;
    while (handover.Take(batch, 10))
        taken += batch.size();
    reader.join();
    EXPECT_EQ(taken, 12u);
}

// The pairs the reader handed on are all taken, whether it ended well or found a fault after them
// (the words before the fault are stored); how it ended is kept.
TEST(PairHandover, GivesEveryPairHandedOnBeforeTheEnd)
{
    for (const ImportProblem problem : { ImportProblem::None, ImportProblem::PackageDamaged }) {
        SCOPED_TRACE(static_cast<int>(problem));
        PairHandover handover(nullptr);
        ASSERT_TRUE(handover.Put(Numbered(0)));
        ASSERT_TRUE(handover.Put(Numbered(1)));
        handover.Finish(Refused(problem));
        std::vector<WordPair> batch;
        ASSERT_TRUE(handover.Take(batch, 1000));
        EXPECT_EQ(batch.size(), 2u);
        EXPECT_FALSE(handover.Take(batch));
        EXPECT_TRUE(batch.empty());
        EXPECT_EQ(handover.Outcome().problem, problem);
    }
}

} // namespace
