/*
 * Checks the global random generator and clock. The generator must follow std::minstd_rand step
 * for step, and out-of-range seeds become 1. A forced seed overrides the game's own, and the fixed
 * clock moves only when frames are advanced.
 */
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

TEST(Random, SeedOneGivesTheMinimalStandardSequence) {
    SeedRnd(1);
    for (int expected : {48271, 182605794, 1291394886, 1914720637, 2078669041, 407355683})
        EXPECT_EQ(NextRndState(), expected);
    SeedRnd(1);
    std::minstd_rand reference(1);
    for (int i = 1; i < 10000; ++i)
        ASSERT_EQ(NextRndState(), int(reference())) << i;
    EXPECT_EQ(NextRndState(), 399268537) << "the published 10,000th value";
}

TEST(Random, RangesAndSeeds) {
    SeedRnd(0);
    EXPECT_EQ(RndSeed(), 1) << "a zero state would repeat 0 for ever";
    // 2147483647 is the minstd modulus, so as a state it is zero in that arithmetic and is mapped
    // to 1 as zero is.
    SeedRnd(2147483647);
    EXPECT_EQ(RndSeed(), 1);
    SeedRnd(12345);
    bool seen[5] = {};
    for (int i = 0; i < 2000; ++i) {
        int r = Rand(0, 4);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 4);
        seen[r] = true;
        // Bounds given high first still yield a value in [-3, 2).
        double d = Rnd(2.0, -3.0);
        ASSERT_GE(d, -3.0);
        ASSERT_LT(d, 2.0);
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    EXPECT_EQ(Rand(7, 7), 7);
}

TEST(Random, ForcedSeedReplacesTheGamesSeed) {
    ForceSeed(true, 1);
    SeedRnd(987654);
    // The forced seed 1 wins over 987654, so the first step is 1 × 48271 = 48271.
    EXPECT_EQ(NextRndState(), 48271);
    ForceSeed(false);
    SeedRnd(987654);
    EXPECT_EQ(RndSeed(), 987654);
}

TEST(Clock, FixedClockMovesOnlyByFrames) {
    SetFixedClock(true);
    const int start = MilliSecs();
    Delay(5);
    EXPECT_EQ(MilliSecs(), start);
    for (int i = 0; i < 60; ++i)
        AdvanceFixedClock();
    EXPECT_EQ(MilliSecs() - start, 1000) << "60 frames of 16.667 ms";
    SetFixedClock(false);
    EXPECT_EQ(CurrentTime().size(), 8u);
    EXPECT_EQ(CurrentTime()[2], ':');
    EXPECT_EQ(CurrentDate().size(), 11u) << "\"07 Jan 2019\"";
}
