#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"
#include "platform/GL.h"

#include <vector>

namespace {

/// The camera at the origin looking along +z; point sprites 4 units ahead.
class ParticleGL : public TextureGLTest {
protected:
    /// A listed white texture of 4 x 4 texels: point size 0.5 x 4 x 48 = 96, 24 pixels wide at distance 4.
    Texture* White() {
        Texture* t = Texture::CreateTexture(4, 4, 1);
        Texture::tex_list.push_back(t);
        const std::vector<unsigned char> texels(4 * 4 * 4, 255);
        glBindTexture(GL_TEXTURE_2D, t->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return t;
    }
    Sprite* PointSprite(float x, float y) {
        Sprite* s = Sprite::CreateSprite();
        s->SpriteRenderMode(3);
        s->EntityTexture(tex);
        s->EntityColor(255, 0, 0);
        s->PositionEntity(x, y, 4);
        return s;
    }
    // Points are lit by the light model's ambient colour (half grey here), as every lit drawing is.
    static bool Red(const std::array<int, 3>& p) { return p[0] > 40 && p[1] < 5 && p[2] < 5; }
    static bool Clear(const std::array<int, 3>& p) { return p[0] < 5 && p[1] < 5 && p[2] > 75 && p[2] < 85; }

    void SetUp() override {
        TextureGLTest::SetUp();
        tex = White();
    }
    Texture* tex = nullptr;
};

TEST_F(ParticleGL, PointSpritesOfOneKeyAreDrawnAsOneBatch) {
    PointSprite(0, 0);
    PointSprite(2, 0); // right of centre by a quarter of the view at distance 4
    Global::RenderWorld();
    ASSERT_EQ(ParticleBatch::batch_list.size(), 1u);
    EXPECT_TRUE(Red(Pixel(kCX, kCY)));
    EXPECT_TRUE(Red(Pixel(kCX + 16, kCY)));
    EXPECT_TRUE(Clear(Pixel(kCX - 20, kCY)));
    EXPECT_TRUE(Clear(Pixel(kCX, kCY + 18)));
    // Trail 1: the points lived for one draw.
    EXPECT_EQ(ParticleBatch::batch_list.front()->surf_list.front()->no_verts, 0);
}

TEST_F(ParticleGL, TrailLeavesTheOldPointBehind) {
    Sprite* s = PointSprite(-2, 0);
    ParticleBatch::ParticleTrail(s, 2);
    Global::RenderWorld();
    s->PositionEntity(2, 0, 4);
    Global::RenderWorld();
    // The point from the first draw is still there, faded by half; the new one at full colour.
    EXPECT_TRUE(Red(Pixel(kCX - 16, kCY)));
    EXPECT_TRUE(Red(Pixel(kCX + 16, kCY)));
    EXPECT_NEAR(Pixel(kCX - 16, kCY)[0] * 2, Pixel(kCX + 16, kCY)[0], 6);

    ParticleBatch::ParticleTrail(s, 1);
    Global::RenderWorld();
    EXPECT_TRUE(Clear(Pixel(kCX - 16, kCY)));
}

TEST_F(ParticleGL, EmitterParticlesReachTheScreenThroughTheBatch) {
    Sprite* templ = PointSprite(0, 0);
    templ->HideEntity();
    ParticleEmitter* e = ParticleEmitter::CreateParticleEmitter(templ, nullptr);
    e->PositionEntity(0, 0, 4);
    e->EmitterRate(2);
    e->EmitterParticleLife(5);
    e->EmitterParticleSpeed(0);
    Global::UpdateWorld();
    Global::RenderWorld();
    EXPECT_TRUE(Red(Pixel(kCX, kCY)));
    e->FreeEntity();
    Global::RenderWorld();
    EXPECT_TRUE(Clear(Pixel(kCX, kCY)));
}

} // namespace
