// Waypoint nodes (numbers, links, the debug overlay) and fake lights (glow alpha and size, the screen tint of
// type 0, removal).
#include "engine/core/Entity.h"
#include "engine/geometry/Sprite.h"
#include "inc/IncFixture.h"
#include "inc/functions.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/obj_light.h"
#include "src/obj_node.h"
#include "src/resources.h"
#include "support/TempDir.h"
#include "tools/writers/PngWriter.h"

#include <gtest/gtest.h>

namespace {

/// The world and front-layer pivots, and the camera at the origin looking along +z.
class WorldObjects : public IncTest {
protected:
    TempDir dir{true};
    void SetUp() override {
        IncTest::SetUp();
        ResetGameState();
        Resources::InitStatics();
        FrameRate::InitStatics();
        Console::InitStatics();
        dir.Write("data/textures/0.png", writers::PngRGBA(2, 2, std::vector<unsigned char>(16, 255)));
        Game::World = CreatePivot(nullptr);
        Game::InFront = CreatePivot(nullptr);
        Game::Camera = CreateCamera(nullptr);
        CameraViewport(Game::Camera, 0, 0, 640, 360);
    }
    void TearDown() override {
        ResetGameState();
        Resources::InitStatics();
        IncTest::TearDown();
    }
    static std::vector<int> Links(const OBJ_Node& node) {
        std::vector<int> ids;
        for (const auto& slot : node.link)
            ids.push_back(slot.expired() ? -1 : slot.lock()->id);
        while (!ids.empty() && ids.back() == -1)
            ids.pop_back();
        return ids;
    }
};

} // namespace

TEST_F(WorldObjects, NodesAreNumberedAndLinkedBothWays) {
    for (int i = 0; i < 3; ++i)
        OBJ_Node::CreateNode(float(i), 0, 0);
    testing::internal::CaptureStdout();
    OBJ_Node::LinkNode(0, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0:0:2\n1:0:2\n2:0:2\n");
    EXPECT_EQ(Links(*OBJ_Node::List[0]), (std::vector<int>{2}));
    EXPECT_EQ(Links(*OBJ_Node::List[1]), (std::vector<int>{}));
    EXPECT_EQ(Links(*OBJ_Node::List[2]), (std::vector<int>{0}));
    // No check against repeats or a node linked with itself.
    OBJ_Node::LinkNode(0, 2);
    OBJ_Node::LinkNode(1, 1);
    EXPECT_EQ(Links(*OBJ_Node::List[0]), (std::vector<int>{2, 2}));
    EXPECT_EQ(Links(*OBJ_Node::List[1]), (std::vector<int>{1, 1}));
    // The cube: red, a quarter size, at its place under the world pivot.
    const Entity* cube = OBJ_Node::List[2]->Entity->instance;
    EXPECT_FLOAT_EQ(cube->brush.red, 1.0f);
    EXPECT_FLOAT_EQ(cube->brush.green, 0.0f);
    EXPECT_FLOAT_EQ(EntityX(OBJ_Node::List[2]->Entity, 0), 2.0f);
    EXPECT_FLOAT_EQ(*OBJ_Node::List[2]->Entity->sx, 0.25f);
}

TEST_F(WorldObjects, FullLinkTableDropsOnlyThatSideAndUnknownNumbersAreReported) {
    for (int i = 0; i < 34; ++i)
        OBJ_Node::CreateNode(0, 0, float(i));
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 33; ++i)
        OBJ_Node::LinkNode(0, static_cast<uint8_t>(i));
    OBJ_Node::LinkNode(3, 200);
    OBJ_Node::LinkNode(99, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Links(*OBJ_Node::List[0]).size(), 32u);
    EXPECT_EQ(Links(*OBJ_Node::List[0]).back(), 32);
    EXPECT_EQ(Links(*OBJ_Node::List[33]), (std::vector<int>{0})) << "the other side still records it";
    EXPECT_EQ(Links(*OBJ_Node::List[3]), (std::vector<int>{0}));
    EXPECT_EQ(Console::StrHistory[0], "Error: No node numbered 99.");
    EXPECT_EQ(Console::StrHistory[1], "Error: No node numbered 200.");
}

TEST_F(WorldObjects, NodeNumbersWrapAtAByte) {
    for (int i = 0; i < 257; ++i)
        OBJ_Node::CreateNode(0, 0, 0);
    EXPECT_EQ(OBJ_Node::List[255]->id, 255);
    EXPECT_EQ(OBJ_Node::List[256]->id, 0);
}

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
    // Node 0 (label, two links with a line each), then node 1 (label, one link); node 2 is out of view.
    ASSERT_EQ(items.size(), 5u + 2u);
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

TEST_F(WorldObjects, TintZonesDarkenTheScreenTowardTheirColour) {
    struct Case {
        float z;
        std::array<int, 3> tint;
    } cases[] = {
        {5, {255, 128, 128}},  // half-way: green and blue lowered by int(255 * 0.5) = 127
        {0, {255, 0, 0}},      // at the light: its colour
        {10, {255, 255, 255}}, // at the range: nothing
        {20, {255, 255, 255}},
    };
    auto light = OBJ_Light::CreateFake(0, 0, 0, 0, 10, 1, 255, 0, 0);
    EXPECT_EQ(light->SpriteEntity, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        PositionEntity(Game::Camera, 0, 0, c.z, 0);
        Game::ScreenColour = {255, 255, 255};
        OBJ_Light::Update();
        EXPECT_EQ(Game::ScreenColour, c.tint);
    }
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
