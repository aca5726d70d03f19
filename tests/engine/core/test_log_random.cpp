/*
 * Checks that PrintMessage formats printf-style text into the fixture's log_lines and cuts longer
 * output to 1023 characters. It also checks that EngineRand repeats its sequence after reseeding
 * with the same seed and stays within 0..ENGINE_RAND_MAX.
 */
#include "engine/core/PrintMessage.h"
#include "engine/core/Random.h"
#include "support/EngineFixture.h"

#include <string>

namespace {

using EngineLog = EngineTest;

TEST_F(EngineLog, PrintMessageFormatsAndCutsLongText) {
    PrintMessage("%s; %s", "compile", "ok");
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(log_lines[0], "compile; ok");

    const std::string longer(5000, 'x');
    PrintMessage("%s", longer.c_str());
    ASSERT_EQ(log_lines.size(), 2u);
    EXPECT_EQ(log_lines[1].size(), 1023u);
}

TEST(EngineRandom, SameSequenceForSameSeedAndInRange) {
    EngineSeedRand(7);
    int first[20];
    for (int& v : first)
        v = EngineRand();
    EngineSeedRand(7);
    for (int v : first)
        EXPECT_EQ(EngineRand(), v);
    int lo = ENGINE_RAND_MAX, hi = 0;
    for (int i = 0; i < 10000; ++i) {
        const int v = EngineRand();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, ENGINE_RAND_MAX);
    // Over 10000 draws the spread must exceed 30000.
    EXPECT_GT(hi - lo, 30000); // spreads over the whole range
}

} // namespace
