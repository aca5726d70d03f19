// Waypoint-node overlay and fake-light glows against a camera that has rendered a frame (the view and the
// frustum are set up by the render), on an off-screen window.
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/geometry/Sprite.h"
#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/Tessaloom.h"
#include "inc/functions.h"
#include "platform/Graphics.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/obj_light.h"
#include "src/obj_node.h"
#include "src/resources.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "tools/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

/// The world and front-layer pivots, and the camera at the origin looking along +z over a 640 x 360 viewport.
class WorldObjects : public EngineTest {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(platform::Graphics(640, 360, 0, 60));
    }
    static void TearDownTestSuite() { platform::EndGraphics(); }

    TempDir dir{true};
    void SetUp() override {
        EngineTest::SetUp();
        Global::width = 640;
        Global::height = 360;
        Global::Graphics3D();
        ResetTessaloomModule();
        InitTessaloomModule();
        TGlobal::InitGlobals();
        TFlensk2D::DisplayOpened();
        ResetGameState();
        Resources::InitStatics();
        FrameRate::InitStatics();
        Console::InitStatics();
        dir.Write("data/textures/0.png", writers::PngRGBA(2, 2, std::vector<unsigned char>(16, 255)));
        Game::World = CreatePivot(nullptr);
        Game::InFront = CreatePivot(nullptr);
        Game::Camera = CreateCamera(nullptr);
        CameraViewport(Game::Camera, 0, 0, 640, 360);
        RenderWorld();
    }
    void TearDown() override {
        ResetGameState();
        Resources::InitStatics();
        if (TFlensk2D::SavedStates()) TFlensk2D::RestoreState();
        TFlensk2D::ForgetSavedState();
        ResetTessaloomModule();
        EngineTest::TearDown();
    }
};

} // namespace

TEST_F(WorldObjects, OverlayLabelsNodesInViewWithTheirLinks) {
    OBJ_Node::CreateNode(0, 0, 10);
    OBJ_Node::CreateNode(2, 0, 10);
    OBJ_Node::CreateNode(0, 0, -10); // behind the camera
    testing::internal::CaptureStdout();
    OBJ_Node::LinkNode(0, 1);
    OBJ_Node::LinkNode(0, 2);
    testing::internal::GetCapturedStdout();
    Game::DebugMode = 0;
    EXPECT_TRUE(OBJ_Node::Overlay().empty());
    Game::DebugMode = 1;
    const auto items = OBJ_Node::Overlay();
    // Node 0 (label, two links with a line each), then node 1 (label, one link and its line); node 2 is out of
    // view, but the line toward it is drawn all the same.
    ASSERT_EQ(items.size(), 5u + 3u);
    EXPECT_EQ(items[0].text, "0");
    EXPECT_EQ(items[0].x, 320);
    EXPECT_EQ(items[0].y, 180);
    EXPECT_EQ(items[1].text, "Linked with: 1");
    EXPECT_EQ(items[1].y, 190);
    EXPECT_EQ(items[2].text, "");
    EXPECT_GT(items[2].x2, 320.0f) << "a line toward node 1, on the right";
    EXPECT_EQ(items[3].text, "Linked with: 2");
    EXPECT_EQ(items[3].y, 200);
    EXPECT_EQ(items[5].text, "1");
}

TEST_F(WorldObjects, GlowFadesWithDistanceAndScalesWithIt) {
    auto light = OBJ_Light::CreateFake(1, 0, 0, 50, 100, 8, 255, 220, 180);
    ASSERT_TRUE(light->SpriteEntity);
    auto* sprite = static_cast<Sprite*>(light->SpriteEntity->instance);
    EXPECT_EQ(light->SpriteEntity->instance->parent, Game::InFront->instance);
    EXPECT_EQ(*light->SpriteEntity->order, -1);
    // The first update measures the sprite where it was made (at the camera); the second where the light is.
    OBJ_Light::Update();
    OBJ_Light::Update();
    EXPECT_NEAR(sprite->brush.alpha, 0.5f, 1e-4);
    EXPECT_NEAR(sprite->scale_x, 4.0f, 1e-4);
    EXPECT_NEAR(*light->SpriteEntity->sx, 4.0f, 1e-4);
    EXPECT_FLOAT_EQ(EntityZ(light->SpriteEntity, 0), 50.0f);
    // At the range: no glow.
    PositionEntity(Game::Camera, 0, 0, -50, 0);
    OBJ_Light::Update();
    EXPECT_EQ(sprite->brush.alpha, 0.0f);
}

TEST_F(WorldObjects, NegativeScaleKeepsTheCamerasTurnAtCreation) {
    RotateEntity(Game::Camera, 10.7f, 33.9f, 0, 0);
    auto light = OBJ_Light::CreateFake(4, 0, 0, 20, 100, -8, 255, 255, 255);
    auto* sprite = static_cast<Sprite*>(light->SpriteEntity->instance);
    EXPECT_EQ(sprite->view_mode, 2);
    EXPECT_NEAR(EntityPitch(light->SpriteEntity, 0), 10.0f, 1e-3);
    EXPECT_NEAR(EntityYaw(light->SpriteEntity, 0), 33.0f, 1e-3);
    EXPECT_EQ(sprite->brush.blend, 3);
}

TEST_F(WorldObjects, UndoRemovesTheLastLightAndClearRemovesAll) {
    OBJ_Light::DeleteLight(1); // empty: nothing
    auto a = OBJ_Light::CreateFake(1, 0, 0, 5, 100, 1, 255, 255, 255);
    auto b = OBJ_Light::CreateFake(0, 0, 0, 5, 100, 1, 255, 255, 255);
    auto c = OBJ_Light::CreateFake(2, 0, 0, 5, 100, 1, 255, 255, 255);
    OBJ_Light::DeleteLight(1);
    ASSERT_EQ(OBJ_Light::List.size(), 2u);
    EXPECT_EQ(c->Entity->exists, 0);
    EXPECT_EQ(c->SpriteEntity->exists, 0);
    // A light whose pivot went with the world pivot is still taken off the list, and not freed twice.
    FreeEntity(Game::World);
    OBJ_Light::Update();
    OBJ_Light::DeleteLight(0);
    EXPECT_TRUE(OBJ_Light::List.empty());
    EXPECT_EQ(a->SpriteEntity->exists, 0);
    EXPECT_EQ(b->Entity->exists, 0);
}
