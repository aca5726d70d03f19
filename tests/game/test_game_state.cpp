#include "src/game.h"

#include <gtest/gtest.h>

TEST(GameState, ResetGivesTheStartValues) {
    Game::EnableWorld = 0;
    Game::VirtualHeight = 360;
    Game::ScreenColour = {255, 255, 255};
    DEFS::ScanlineThickness = 0.5f;
    ResetGameState();
    EXPECT_EQ(Game::EnableWorld, 1);
    EXPECT_EQ(Game::VirtualHeight, 480);
    EXPECT_EQ(Game::ScreenColour, (std::array<int, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(DEFS::ScanlineThickness, 0.25f);
    EXPECT_EQ(DEFS::STR_BatDir + "autoexec.txt", "data\\bat\\autoexec.txt");
}

TEST(GameState, ScreenColourIsClampedComponentByComponent) {
    struct Row {
        std::array<int, 3> before, after;
    } rows[] = {
        {{255, 255, 255}, {255, 255, 255}},
        {{-20, 300, 128}, {0, 255, 128}},
        {{256, -1, 0}, {255, 0, 0}},
    };
    for (const Row& r : rows) {
        Game::ScreenColour = r.before;
        Game::RepairScreenColor();
        EXPECT_EQ(Game::ScreenColour, r.after);
    }
    ResetGameState();
}
