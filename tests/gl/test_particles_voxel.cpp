#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/VoxelSprite.h"
#include "platform/GL.h"

#include <vector>

namespace {

/// The camera at the origin looking along +z; a voxel sprite 4 units ahead covering the middle of the view.
class VoxelSpriteGL : public TextureGLTest {
protected:
    /// A listed 2 x 2 x 2 volume: its near layer (r = 0) red, its far layer green; drawn as it stands.
    Texture* Volume() {
        Texture* t = Texture::CreateTexture(2, 2, 1);
        t->blend = 0;
        t->flags = 1; // no mipmaps here: no name filter may ask for them
        Texture::tex_list.push_back(t);
        std::vector<unsigned char> texels;
        for (int layer = 0; layer < 2; ++layer)
            for (int i = 0; i < 4; ++i)
                texels.insert(texels.end(), {static_cast<unsigned char>(layer ? 0 : 255),
                                             static_cast<unsigned char>(layer ? 255 : 0), 0, 255});
        glBindTexture(GL_TEXTURE_3D, t->texture);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_3D, 0);
        return t;
    }
    static bool Red(const std::array<int, 3>& p) { return p[0] > 250 && p[1] < 5 && p[2] < 5; }
    static bool Green(const std::array<int, 3>& p) { return p[0] < 5 && p[1] > 250 && p[2] < 5; }
    static bool Clear(const std::array<int, 3>& p) { return p[0] < 5 && p[1] < 5 && p[2] > 75 && p[2] < 85; }
};

TEST_F(VoxelSpriteGL, NearestSliceShowsItsLayerOfTheVolume) {
    for (bool vbo : {true, false}) {
        SCOPED_TRACE(vbo);
        Global::vbo_enabled = vbo ? 1 : 0;
        VoxelSprite* v = VoxelSprite::CreateVoxelSprite(4);
        v->VoxelSpriteMaterial(Volume());
        v->PositionEntity(0, 0, 4);
        Global::RenderWorld();
        EXPECT_TRUE(Red(Pixel(kCX, kCY)));
        EXPECT_TRUE(Clear(Pixel(2, 2)));
        // Seen from the side the x stack is drawn, and its slices sample the volume by position: the near
        // layer shows on one side of the screen and the far layer on the other.
        v->TurnEntity(0, 90, 0);
        Global::RenderWorld();
        const auto left = Pixel(kCX - 6, kCY), right = Pixel(kCX + 6, kCY);
        EXPECT_TRUE((Red(left) && Green(right)) || (Green(left) && Red(right)));
        v->FreeEntity();
    }
}

TEST_F(VoxelSpriteGL, FarBeyondTheCameraRangeNothingIsDrawn) {
    cam->CameraRange(1, 100);
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(4);
    v->VoxelSpriteMaterial(Volume());
    v->PositionEntity(0, 0, 99);
    v->ScaleEntity(30, 30, 30);
    Global::RenderWorld();
    // Depth 99 of range 100 is level 15: fewer than four indices, no quad.
    EXPECT_TRUE(Clear(Pixel(kCX, kCY)));
    v->ScaleEntity(1, 1, 1);
    v->PositionEntity(0, 0, 5);
    Global::RenderWorld();
    EXPECT_FALSE(Clear(Pixel(kCX, kCY)));
}

} // namespace

namespace {
TEST_F(VoxelSpriteGL, DrawingLeavesNoArraysOrBuffersForLaterDrawing) {
    VoxelSprite* v = VoxelSprite::CreateVoxelSprite(2);
    v->VoxelSpriteMaterial(Volume());
    Global::fx1 = 1;
    v->Render();
    GLint buffer = -1, elements = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(elements, 0);
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // The normal array is on again, so the caches no longer claim it is off.
    EXPECT_EQ(Global::fx1, -1);
    glMatrixMode(GL_MODELVIEW);
}
} // namespace
