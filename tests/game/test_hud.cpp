/*
 * Checks two pieces of HUD arithmetic. The first is how many rows of an 8-row top bar are cut for
 * a given percentage, including values below 0, above 100 and NaN. The second is that repeated
 * HUD::Draw calls lower a map picture's fade to 0 and clear the picture in 99 to 101 frames, with
 * a player or without one.
 */
#include "src/hud.h"

#include "platform/Pixmap.h"
#include "src/extrafuncs.h"
#include "src/game.h"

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
    // A NaN percentage gives -1, the same as 0 or a negative value.
    EXPECT_EQ(HUD::TopBarCut(8, std::nanf("")), -1);
}

TEST(Hud, AMapPictureFadesOutOverAboutAHundredFramesWithOrWithoutAPlayer) {
    for (bool player : {false, true}) {
        SCOPED_TRACE(player);
        ResetGameState();
        // The speed factor is fixed at 1 so the frame count does not depend on the real frame
        // time.
        FrameRate::SpeedFactor = 1;
        platform::ImagePtr thumb = platform::LoadImage(platform::CreatePixmap(4, 4, platform::PF_RGBA8888), 0);
        ASSERT_TRUE(thumb);
        float fade = 1;
        HUD::View view;
        view.player = player;
        view.width = 640;
        view.height = 360;
        int frames = 0;
        // The 200-frame cap ends the loop if the picture is never cleared.
        while (thumb && frames < 200) {
            HUD::Draw(view, thumb, fade);
            ++frames;
        }
        EXPECT_EQ(fade, 0.0f);
        EXPECT_FALSE(thumb);
        EXPECT_GE(frames, 99);
        EXPECT_LE(frames, 101);
    }
}
