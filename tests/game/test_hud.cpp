#include "src/hud.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Hud, TopBarsEmptyFromTheTop) {
    struct Case {
        float percentage;
        int cut;
    };
    // Rows left out of an 8-row bar: none drawn at 0 or below, all of it from 100 up.
    const Case cases[] = {{0, -1}, {-5, -1}, {50, 4}, {100, 0}, {150, 0}, {25, 6}, {99.9f, 0}, {0.5f, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(HUD::TopBarCut(8, c.percentage), c.cut) << c.percentage;
    EXPECT_EQ(HUD::TopBarCut(8, std::nanf("")), -1);
}
