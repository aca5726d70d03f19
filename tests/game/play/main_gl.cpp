// The game's off-screen tests open the display once, at a small size, through the game's own set-up call.
#include "Glimmerack/Glimmerack.h"
#include "game/play/PlayFixture.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InitGlimmerackModule();
    play_display_open = Graphics3D(320, 240, 32, 2, 60, 2, 0);
    return RUN_ALL_TESTS();
}
