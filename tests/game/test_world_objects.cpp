// Waypoint nodes (numbers and links) and the screen tint of type-0 fake lights; what needs a rendered camera is
// in gl/test_world_objects_gl.cpp.
#include "engine/core/Entity.h"
#include "engine/geometry/Sprite.h"
#include "inc/IncFixture.h"
#include "inc/TCamera.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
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
    // The flag given to TempDir lets the data/ paths written below be found as game files.
    TempDir dir{true};
    void SetUp() override {
        IncTest::SetUp();
        ResetGameState();
        Resources::InitStatics();
        FrameRate::InitStatics();
        Console::InitStatics();
        // A 2x2 all-white RGBA texture (2 * 2 * 4 = 16 bytes of 255), written as texture 0 for the
        // node cubes and lights to load.
        dir.Write("data/textures/0.png", writers::PngRGBA(2, 2, std::vector<unsigned char>(16, 255)));
        Game::World = CreatePivot(nullptr);
        Game::InFront = CreatePivot(nullptr);
        Game::Camera = CreateCamera(nullptr);
        // A 640x360 viewport for the camera at the origin.
        CameraViewport(Game::Camera, 0, 0, 640, 360);
    }
    void TearDown() override {
        ResetGameState();
        Resources::InitStatics();
        IncTest::TearDown();
    }
    // Gives the id of each link slot, or -1 where the slot is empty or its node is gone. Trailing
    // -1 entries are trimmed, so the result ends at the last filled slot.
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
    // LinkNode prints one line per existing node: three lines here, one for each node made above.
    testing::internal::CaptureStdout();
    OBJ_Node::LinkNode(0, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0:0:2\n1:0:2\n2:0:2\n");
    // Captures the output of the next links only to discard it, at the end of this group.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Links(*OBJ_Node::List[0]), (std::vector<int>{2}));
    EXPECT_EQ(Links(*OBJ_Node::List[1]), (std::vector<int>{}));
    EXPECT_EQ(Links(*OBJ_Node::List[2]), (std::vector<int>{0}));
    // No check against repeats or a node linked with itself.
    OBJ_Node::LinkNode(0, 2);
    OBJ_Node::LinkNode(1, 1);
    EXPECT_EQ(Links(*OBJ_Node::List[0]), (std::vector<int>{2, 2}));
    EXPECT_EQ(Links(*OBJ_Node::List[1]), (std::vector<int>{1, 1}));
    testing::internal::GetCapturedStdout();
    // The cube: red, a quarter size, at its place under the world pivot.
    const Entity* cube = OBJ_Node::List[2]->Entity->instance;
    EXPECT_FLOAT_EQ(cube->brush.red, 1.0f);
    EXPECT_FLOAT_EQ(cube->brush.green, 0.0f);
    EXPECT_FLOAT_EQ(EntityX(OBJ_Node::List[2]->Entity, 0), 2.0f);
    EXPECT_FLOAT_EQ(*OBJ_Node::List[2]->Entity->sx, 0.25f);
}

TEST_F(WorldObjects, FullLinkTableDropsOnlyThatSideAndUnknownNumbersAreReported) {
    // 34 nodes, numbered 0 to 33, so that node 0 can be linked to 33 others.
    for (int i = 0; i < 34; ++i)
        OBJ_Node::CreateNode(0, 0, float(i));
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 33; ++i)
        OBJ_Node::LinkNode(0, static_cast<uint8_t>(i));
    OBJ_Node::LinkNode(3, 200);
    OBJ_Node::LinkNode(99, 1);
    testing::internal::GetCapturedStdout();
    // Node 0 holds at most 32 links: 1 to 32 fit and the link to 33 is dropped on this side.
    EXPECT_EQ(Links(*OBJ_Node::List[0]).size(), 32u);
    EXPECT_EQ(Links(*OBJ_Node::List[0]).back(), 32);
    EXPECT_EQ(Links(*OBJ_Node::List[33]), (std::vector<int>{0})) << "the other side still records it";
    // A link to the unknown number 200 is refused, so node 3 keeps only its link to 0.
    EXPECT_EQ(Links(*OBJ_Node::List[3]), (std::vector<int>{0}));
    // The two unknown numbers, 200 and 99, are reported to the console history in the order they
    // were tried.
    EXPECT_EQ(Console::StrHistory[0], "Error: No node numbered 200.");
    EXPECT_EQ(Console::StrHistory[1], "Error: No node numbered 99.");
}

TEST_F(WorldObjects, NodeNumbersWrapAtAByte) {
    for (int i = 0; i < 257; ++i)
        OBJ_Node::CreateNode(0, 0, 0);
    // Ids are one byte: node 256 wraps around to 0, and two nodes then share that id.
    EXPECT_EQ(OBJ_Node::List[255]->id, 255);
    EXPECT_EQ(OBJ_Node::List[256]->id, 0);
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
    // A type-0 fake light at the origin with range 10 and colour 255, 0, 0.
    auto light = OBJ_Light::CreateFake(0, 0, 0, 0, 10, 1, 255, 0, 0);
    // A type-0 light is a screen tint only, with no sprite of its own.
    EXPECT_EQ(light->SpriteEntity, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        PositionEntity(Game::Camera, 0, 0, c.z, 0);
        // Update lowers the screen colour from what it already holds, so the colour is reset to
        // white for each case.
        Game::ScreenColour = {255, 255, 255};
        OBJ_Light::Update();
        EXPECT_EQ(Game::ScreenColour, c.tint);
    }
}
