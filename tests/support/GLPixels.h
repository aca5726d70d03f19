#pragma once
// Reading back what the GL tests of the engine and of the object layer drew.
#include <gtest/gtest.h>

#include <array>

/// The back buffer's colour at (x, y), origin at the bottom left, read before any swap.
std::array<int, 3> BackBufferPixel(int x, int y);

/// Checks a pixel against an expected colour with a small tolerance per channel.
#define EXPECT_PIXEL(pixel, r, g, b)                                                                                   \
    do {                                                                                                               \
        const std::array<int, 3> p_ = (pixel);                                                                         \
        EXPECT_NEAR(p_[0], (r), 3);                                                                                    \
        EXPECT_NEAR(p_[1], (g), 3);                                                                                    \
        EXPECT_NEAR(p_[2], (b), 3);                                                                                    \
    } while (0)
