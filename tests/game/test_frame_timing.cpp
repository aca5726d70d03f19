// The frame timer and the easing helpers built on its speed factors.
#include "src/extrafuncs.h"
#include "src/game.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

struct FrameRateTest : ::testing::Test {
    // Resetting before and after each test keeps the shared FrameRate statics from leaking between
    // tests.
    void SetUp() override { ResetGameState(); }
    void TearDown() override { ResetGameState(); }
};

TEST_F(FrameRateTest, FactorIsTheFrameInTargetFramesCappedAtEightWithSlowMotionOnTop) {
    struct Row {
        float target;
        int ms;
        float timescale;
        float factor2D;
        float factor;
    } rows[] = {
        {60, 16, 1, 0.96f, 0.96f}, {60, 17, 1, 1.02f, 1.02f},
        {60, 33, 1, 1.98f, 1.98f}, {60, 133, 1, 7.98f, 7.98f},
        {60, 134, 1, 8, 8},        {60, 5000, 1, 8, 8},
        {60, 0, 1, 0, 0},          {120, 17, 1, 2.04f, 2.04f},
        {30, 17, 1, 0.51f, 0.51f}, {60, 17, 0.25f, 1.02f, 0.255f},
    };
    // The factor is the frame's milliseconds times the target rate over 1000: 17 ms gives 1.02 at
    // 60 and 2.04 at 120. 134 ms would give 8.04 and is held at 8. Slow motion scales only
    // SpeedFactor: 1.02 * 0.25 = 0.255.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "target " << r.target << ", " << r.ms << " ms, timescale " << r.timescale);
        ResetGameState();
        FrameRate::host_timescale = r.timescale;
        FrameRate::InitAt(r.target, 1000);
        FrameRate::UpdateAt(1000 + r.ms);
        EXPECT_NEAR(FrameRate::SpeedFactor2D, r.factor2D, 1e-5);
        EXPECT_NEAR(FrameRate::SpeedFactor, r.factor, 1e-5);
        // FrameDelay ends as the time of the last update.
        EXPECT_EQ(FrameRate::FrameDelay, 1000 + r.ms);
    }
}

TEST_F(FrameRateTest, InitKeepsFactorsCountersAndSlowMotion) {
    FrameRate::SpeedFactor2D = 3;
    FrameRate::SpeedFactor = 0.75f;
    FrameRate::host_timescale = 0.25f;
    FrameRate::FPSAddStable = 7;
    // InitAt sets only the target and both timestamps. The factors, the counter and the timescale
    // keep their earlier values.
    FrameRate::InitAt(30, 500);
    EXPECT_EQ(FrameRate::TargetFPS, 30);
    EXPECT_EQ(FrameRate::FrameDelay, 500);
    EXPECT_EQ(FrameRate::FrameDelayStable, 500);
    EXPECT_EQ(FrameRate::SpeedFactor2D, 3);
    EXPECT_EQ(FrameRate::SpeedFactor, 0.75f);
    EXPECT_EQ(FrameRate::host_timescale, 0.25f);
    EXPECT_EQ(FrameRate::FPSAddStable, 7);
}

TEST_F(FrameRateTest, SecondClosesAtTheFirstUpdateStrictlyPastItAndCountsThatFrame) {
    FrameRate::InitAt(60, 0);
    int now = 0;
    for (int i = 0; i < 50; ++i)
        FrameRate::UpdateAt(now += 20); // up to exactly 1000 ms: still open
    EXPECT_EQ(FrameRate::FPSStable, 0);
    EXPECT_EQ(FrameRate::FPSAddStable, 50);
    // The 51st update, at 1020 ms, is the first strictly past 1000. It closes the second, counts
    // itself among the 51, and restarts both the count and the second from 1020.
    FrameRate::UpdateAt(now += 20);
    EXPECT_EQ(FrameRate::FPSStable, 51);
    EXPECT_EQ(FrameRate::FPSAddStable, 0);
    EXPECT_EQ(FrameRate::FrameDelayStable, 1020);
}

TEST_F(FrameRateTest, ClockWrapGivesTheTrueInterval) {
    // From INT_MAX - 5 to INT_MIN + 11 is 5 + 1 + 11 = 17 ms once the clock wraps, giving 17 * 60
    // / 1000 = 1.02.
    FrameRate::InitAt(60, INT_MAX - 5);
    FrameRate::UpdateAt(INT_MIN + 11); // 17 ms later on the wrapped 32-bit clock
    EXPECT_NEAR(FrameRate::SpeedFactor2D, 1.02f, 1e-5);
}

TEST_F(FrameRateTest, LinearActStepsByTheScaledSpeedAndSnapsByTheUnscaledOne) {
    struct Row {
        float factor, from, to, speed, expected;
    } rows[] = {
        {1, 0, 10, 2, 2},
        {1, 9, 10, 2, 10},
        {1, 10, 0, 2, 8},
        {2, 0, 3, 2, 4},
        {2, 4, 3, 2, 3},
        {1, 5, 5, 1, 5},
        {0.5f, 0, 10, 2, 1},
        {0.5f, 0, 1.5f, 2, 1.5f},
        {0, 0, 10, 2, 0},
        {1, 0, 255, 1, 1},
        {1, -3, -9, 2, -5},
        // Equal ends with no positive speed: the direction would be 0 / 0; the value stays at the target.
        {1, 5, 5, 0, 5},
        {1, 5, 5, -1, 5},
        {1, 0, 0, 0, 0},
        // A zero or negative speed away from the target keeps its plain arithmetic.
        {1, 0, 10, 0, 0},
        {1, 0, 10, -1, -1},
    };
    // Each step moves by speed * SpeedFactor toward the target, unless the target is within the
    // unscaled speed, where the value lands on it exactly. At factor 0.5, going from 0 toward 1.5
    // at speed 2 snaps to 1.5 instead of stepping to 1. At factor 2, going from 0 toward 3 is
    // farther than 2 away, so it steps by 4, past the target.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "factor " << r.factor << ": " << r.from << " -> " << r.to << " at "
                                        << r.speed);
        FrameRate::SpeedFactor = r.factor;
        const float v = LinearAct(r.from, r.to, r.speed);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_FLOAT_EQ(v, r.expected);
    }
}

TEST_F(FrameRateTest, LinearAct2DIgnoresTheSlowMotion) {
    FrameRate::InitAt(60, 0);
    FrameRate::host_timescale = 0.25f;
    FrameRate::UpdateAt(33); // factor 1.98 at real speed, 0.495 slowed
    EXPECT_NEAR(LinearAct2D(0, 100, 1), 1.98f, 1e-5);
    EXPECT_NEAR(LinearAct(0, 100, 1), 0.495f, 1e-5);
}

TEST(GameMath, AlignAnglesPointTheForwardAxisAlongTheVector) {
    struct Row {
        float x, y, z, pitch, yaw;
    } rows[] = {
        {0, 0, 1, 0, 0},   {1, 0, 0, 0, -90},  {0, 1, 0, -90, 0},
        {0, -1, 0, 90, 0}, {0, 0, -1, 0, 180}, {1, 1, 0, -45, -90},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "(" << r.x << ", " << r.y << ", " << r.z << ")");
        // (1, 1, 0) tilts up 45 degrees and gets the same -90 yaw as pure x.
        const AlignAngles a = AlignAnglesFor(r.x, r.y, r.z);
        EXPECT_NEAR(a.pitch, r.pitch, 1e-4);
        EXPECT_NEAR(std::fabs(a.yaw), std::fabs(r.yaw), 1e-4); // 180 and -180 are one yaw
        // No roll: a whole number of turns.
        EXPECT_NEAR(std::remainder(a.roll, 360.0f), 0, 1e-3);
    }
}

TEST(GameMath, FaceYawIsTheBearingPlusAQuarterTurn) {
    // Equal positions give 90, the same as a step along the first axis.
    EXPECT_FLOAT_EQ(FaceYawFor(0, 0), 90);
    EXPECT_FLOAT_EQ(FaceYawFor(1, 0), 90);
    EXPECT_FLOAT_EQ(FaceYawFor(0, 1), 180);
    EXPECT_FLOAT_EQ(FaceYawFor(0, -1), 0);
}

TEST(GameMath, ZoomOfAFieldOfViewRefusesOnlyWhatDividesByZero) {
    float zoom = -1;
    // The expected zooms equal 1 / tan(fov / 2): tan 45 degrees is 1 for a fov of 90, and 1 / tan
    // 52.5 degrees is about 0.767327 for 105.
    ASSERT_TRUE(ZoomForFOV(90, zoom));
    EXPECT_NEAR(zoom, 1, 1e-6);
    ASSERT_TRUE(ZoomForFOV(105, zoom));
    EXPECT_NEAR(zoom, 0.767327f, 1e-5);
    ASSERT_TRUE(ZoomForFOV(100, zoom));
    EXPECT_NEAR(zoom, 0.839100f, 1e-5);
    // At 0 and plus or minus 360 degrees, tan(fov / 2) is 0, so these are refused and zoom keeps
    // its 42.
    for (float fov : {0.0f, 360.0f, -360.0f}) {
        zoom = 42;
        EXPECT_FALSE(ZoomForFOV(fov, zoom)) << fov;
        EXPECT_EQ(zoom, 42);
    }
}

TEST(GameMath, VirtualHeightUsesTheWholeNumberScaleOfTheWindow) {
    struct Row {
        int w, h, vw;
        bool ok;
        int vh;
    } rows[] = {
        {1280, 720, 640, true, 360},  {1920, 1080, 640, true, 360}, {1024, 768, 640, true, 768},
        {1280, 720, 320, true, 180},  {639, 480, 640, false, -1},   {1280, 720, 0, false, -1},
        {1280, 720, -640, false, -1},
    };
    // The scale is the window width over the virtual width, in whole numbers, and the height is
    // the window height over that scale: 1920 / 640 = 3 and 1080 / 3 = 360, while 1024 / 640 = 1
    // keeps 768. A scale of 0 (639 / 640) or a width of 0 or less fails and leaves vh at -1.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " at width " << r.vw);
        int vh = -1;
        EXPECT_EQ(VirtualHeightFor(r.w, r.h, r.vw, vh), r.ok);
        EXPECT_EQ(vh, r.vh);
    }
}

} // namespace
