#include "store/Random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The generator written out once more, independently, to check the constants below against.
int Reference(std::uint64_t& state)
{
    state = (state * 214013 + 2531011) % (std::uint64_t(1) << 32);
    return static_cast<int>((state >> 16) & 0x7FFF);
}

TEST(Random, KnownSequences)
{
    lexrand::Seed(1);
    const int fromOne[] = { 41, 18467, 6334, 26500, 19169 };
    std::uint64_t reference = 1;
    for (int expected : fromOne) {
        EXPECT_EQ(Reference(reference), expected);
        EXPECT_EQ(lexrand::Next(), expected);
    }

    lexrand::Seed(1000000000);
    EXPECT_EQ(lexrand::Next(), 18686);

    // A long run stays on the formula, within 0..32767.
    lexrand::Seed(0xFFFFFFFFu);
    reference = 0xFFFFFFFFu;
    for (int i = 0; i < 10000; ++i) {
        const int value = lexrand::Next();
        ASSERT_EQ(value, Reference(reference)) << i;
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}

TEST(Random, DrawIsSeededWithTheCurrentSecond)
{
    lexrand::SetClockForTesting(&FakeClock);
    g_now = 1000000000;
    EXPECT_EQ(lexrand::DrawSeededWithTime(), 18686);
    EXPECT_EQ(lexrand::DrawSeededWithTime(), 18686); // same second, same number
    g_now = (std::int64_t(7) << 32) + 1000000000; // only the low 32 bits seed
    EXPECT_EQ(lexrand::DrawSeededWithTime(), 18686);
    g_now = 1;
    EXPECT_EQ(lexrand::DrawSeededWithTime(), 41);
    lexrand::SetClockForTesting(nullptr);
}

} // namespace
