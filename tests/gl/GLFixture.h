#pragma once
#include "support/EngineFixture.h"
#include "support/GLPixels.h"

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
    static std::array<int, 3> Pixel(int x, int y) { return BackBufferPixel(x, y); }
};
