#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Sprite.h"
#include "support/TextureFiles.h"

#include <string>

namespace {

/// The camera at the origin; a red sprite 4 units ahead along its view shows as a 16 x 16 pixel square from
/// (24, 16) to (40, 32) when it faces the camera.
class SpriteGL : public TextureGLTest {
protected:
    Sprite* RedSpriteAhead(int view_mode) {
        Entity::TFormPoint(0, 0, 4, cam, nullptr);
        Sprite* s = Sprite::CreateSprite();
        s->PositionEntity(Entity::TFormedX(), Entity::TFormedY(), Entity::TFormedZ());
        s->EntityColor(255, 0, 0);
        s->SpriteViewMode(view_mode);
        return s;
    }
    static bool Red(const std::array<int, 3>& p) { return p[0] > 250 && p[1] < 5 && p[2] < 5; }
    static bool Clear(const std::array<int, 3>& p) { return p[0] < 5 && p[1] < 5 && p[2] > 75 && p[2] < 85; }
};

TEST_F(SpriteGL, ViewModeOneRollsWithTheCameraAndThreeAndFourDoNot) {
    cam->RotateEntity(0, 0, 45);
    for (int mode : {1, 3, 4}) {
        SCOPED_TRACE(mode);
        Sprite* s = RedSpriteAhead(mode);
        Global::RenderWorld();
        EXPECT_TRUE(Red(Pixel(kCX, kCY)));
        // Square on screen with the camera's roll; a diamond without it.
        EXPECT_EQ(Red(Pixel(25, 17)), mode == 1);
        EXPECT_EQ(Clear(Pixel(25, 17)), mode != 1);
        s->FreeEntity();
    }
}

TEST_F(SpriteGL, ViewModeThreeFacesAPitchedCameraAndFourStaysUpright) {
    cam->RotateEntity(60, 30, 0);
    for (int mode : {3, 4}) {
        SCOPED_TRACE(mode);
        Sprite* s = RedSpriteAhead(mode);
        Global::RenderWorld();
        EXPECT_TRUE(Red(Pixel(kCX, kCY)));
        EXPECT_TRUE(Red(Pixel(kCX + 6, kCY)));
        // Facing the camera the sprite reaches 8 pixels up; upright, seen from 60 degrees, about half that.
        EXPECT_EQ(Red(Pixel(kCX, kCY + 6)), mode == 3);
        s->FreeEntity();
    }
}

TEST_F(SpriteGL, ViewModeTwoKeepsTheSpritesOwnTurn) {
    Sprite* s = RedSpriteAhead(2);
    Global::RenderWorld();
    EXPECT_TRUE(Red(Pixel(kCX, kCY)));
    s->TurnEntity(0, 90, 0); // edge on
    Global::RenderWorld();
    EXPECT_TRUE(Clear(Pixel(kCX, kCY)));
    s->SpriteViewMode(1);
    Global::RenderWorld();
    EXPECT_TRUE(Red(Pixel(kCX, kCY)));
}

TEST_F(SpriteGL, HandleScaleAndAnglePlaceTheQuad) {
    Sprite* s = RedSpriteAhead(1);
    s->HandleSprite(-1, -1);
    Global::RenderWorld();
    // Vertex 0, the lower-left corner, sits on the position: the quad lies up and to the right of it.
    EXPECT_TRUE(Red(Pixel(kCX + 4, kCY + 4)));
    EXPECT_TRUE(Clear(Pixel(kCX - 4, kCY - 4)));

    s->HandleSprite(0, 0);
    s->ScaleSprite(2, 0.5f);
    Global::RenderWorld();
    EXPECT_TRUE(Red(Pixel(kCX + 14, kCY)));
    EXPECT_TRUE(Clear(Pixel(kCX, kCY + 6)));
    s->RotateSprite(90); // the long axis now stands up
    Global::RenderWorld();
    EXPECT_TRUE(Clear(Pixel(kCX + 14, kCY)));
    EXPECT_TRUE(Red(Pixel(kCX, kCY + 12)));
}

TEST_F(SpriteGL, LoadedSpriteDrawsItsTextureAdditively) {
    std::string path = texfiles::TempPath("glow.png");
    texfiles::WritePng(path, 4, 4, texfiles::Solid(4, 4, 100, 0, 0));
    Sprite* s = Sprite::LoadSprite(path, 0);
    s->PositionEntity(0, 0, 4);
    Global::RenderWorld();
    EXPECT_PIXEL(Pixel(kCX, kCY), 100, 0, 80);
}

Entity* batched = nullptr;

TEST_F(SpriteGL, RenderModesThreeAndZero) {
    batched = nullptr;
    WorldHooks::batch_sprite = [](Entity* sprite, Camera*) { batched = sprite; };
    Sprite* point = RedSpriteAhead(1);
    point->SpriteRenderMode(3);
    Global::RenderWorld();
    EXPECT_EQ(batched, point);
    EXPECT_TRUE(Camera::render_list.empty());
    EXPECT_TRUE(Clear(Pixel(kCX, kCY)));
    point->FreeEntity();

    // Never turned, a sprite of render mode 0 draws with the identity sprite matrix: at the world origin.
    cam->PositionEntity(0, 0, -4);
    Sprite* unturned = Sprite::CreateSprite();
    unturned->PositionEntity(3, 0, 0);
    unturned->EntityColor(255, 0, 0);
    unturned->SpriteRenderMode(0);
    Global::RenderWorld();
    EXPECT_EQ(Camera::render_list, std::list<Entity*>{unturned});
    EXPECT_TRUE(Red(Pixel(kCX, kCY)));
    EXPECT_TRUE(Clear(Pixel(kCX + 24, kCY)));
}

} // namespace
