#pragma once
#include "support/EngineFixture.h"

#include <array>

/// Size of the shared test window.
inline constexpr int kGLWidth = 64;
inline constexpr int kGLHeight = 48;

/// Engine tests that draw: the shared window's context is current, the GL start state is set, every light
/// unit is off and the display size is the window's.
class GLTest : public EngineTest {
protected:
    void SetUp() override;

    /// The back buffer's colour at (x, y), origin at the bottom left, read before any swap.
    static std::array<int, 3> Pixel(int x, int y);
};

/// Checks a pixel against an expected colour with a small tolerance per channel.
#define EXPECT_PIXEL(pixel, r, g, b)                                                                                   \
    do {                                                                                                               \
        const std::array<int, 3> p_ = (pixel);                                                                         \
        EXPECT_NEAR(p_[0], (r), 3);                                                                                    \
        EXPECT_NEAR(p_[1], (g), 3);                                                                                    \
        EXPECT_NEAR(p_[2], (b), 3);                                                                                    \
    } while (0)
