#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Surface.h"
#include "platform/GL.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

/// The camera at the origin looking along +z, a white directional light shining the same way, and a fluid
/// with one blob 5 units ahead whose sphere (radius 2) covers the middle of the view.
class FluidGL : public TextureGLTest {
protected:
    void SetUp() override {
        TextureGLTest::SetUp();
        Light::CreateLight(1);
        fluid = Fluid::CreateFluid();
        blob = Blob::CreateBlob(fluid, 2.0f, nullptr);
        blob->PositionEntity(0, 0, 5);
    }
    static bool Clear(const std::array<int, 3>& p) { return p[0] < 5 && p[1] < 5 && p[2] > 75 && p[2] < 85; }
    static int Brightness(const std::array<int, 3>& p) { return p[0] + p[1] + p[2]; }

    Fluid* fluid = nullptr;
    Blob* blob = nullptr;
};

TEST_F(FluidGL, DrawsAndFollowsItsBlob) {
    Global::RenderWorld();
    EXPECT_FALSE(Clear(Pixel(kCX, kCY)));
    EXPECT_TRUE(Clear(Pixel(2, 2)));
    EXPECT_GT(fluid->surf_list.front()->no_verts, 0);
    // Moved right and away, the sphere leaves the middle and covers a point to the right of it.
    blob->PositionEntity(3.5f, 0, 8);
    Global::RenderWorld();
    EXPECT_TRUE(Clear(Pixel(kCX, kCY)));
    EXPECT_FALSE(Clear(Pixel(kCX + 15, kCY)));
}

TEST_F(FluidGL, FlatAndGradientNormalsBothLight) {
    Global::RenderWorld();
    const int smooth = Brightness(Pixel(kCX, kCY));
    fluid->EntityFX(4);
    Global::RenderWorld();
    const int flat = Brightness(Pixel(kCX, kCY));
    // Facing the light head-on, both are well above the unlit ambient level, and about equally bright.
    EXPECT_GT(smooth, 400);
    EXPECT_GT(flat, 400);
    EXPECT_NEAR(smooth, flat, 60);
}

TEST_F(FluidGL, DrawingLeavesDepthWritesAndGenerationOff) {
    // A textured fluid takes its coordinates from generation; drawn on top, it writes no depth.
    Texture* t = Texture::CreateTexture(2, 2, 1);
    Texture::tex_list.push_back(t);
    fluid->EntityTexture(t, 0, 0);
    fluid->EntityOrder(1);
    Global::RenderWorld();
    GLboolean depth_mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_EQ(depth_mask, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
}

TEST_F(FluidGL, AFieldArraysSurfaceStaysInsideItsGrid) {
    // 1 at the centre of a 3 x 3 x 3 grid whose corner sits at (-1, -1, 4): the surface at 0.5 closes round
    // the centre, half a unit from it along each axis, and no part of it lies outside the grid.
    auto grid = std::make_shared<std::vector<float>>(27, 0.0f);
    (*grid)[13] = 1;
    fluid->FluidArray(grid, 3, 3, 3);
    fluid->PositionEntity(-1, -1, 4);
    Global::RenderWorld();
    const Surface* s = fluid->surf_list.front();
    ASSERT_GT(s->no_verts, 0);
    int outside = 0;
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < s->no_verts; ++v) {
        const float x = s->vert_coords[3 * v], y = s->vert_coords[3 * v + 1], z = -s->vert_coords[3 * v + 2];
        outside += x < -1 || x > 1 || y < -1 || y > 1 || z < 4 || z > 6;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_EQ(outside, 0) << "of " << s->no_verts;
    EXPECT_NEAR(lo, -0.5f, 0.1f);
    EXPECT_NEAR(hi, 0.5f, 0.1f);
}

} // namespace
