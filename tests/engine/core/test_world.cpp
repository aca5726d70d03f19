/*
 * Tests Global's world functions with WorldHooks replaced by recording lambdas: UpdateWorld's pass
 * order and stored speed, AmbientLight's scaling, RenderWorld's camera sort and ClearWorld's
 * freeing of the scene or of textures. The hooks append to the file-wide calls list, which SetUp
 * empties before each test.
 */
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Texture.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

namespace {

// The hook lambdas capture nothing, so the record they write to must be a global.
std::vector<std::string> calls;

class WorldTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cleared after the base setup, so every test starts with an empty record.
        calls.clear();
    }
};

TEST_F(WorldTest, UpdateRunsItsPassesInOrderWithTheSpeedStored) {
    WorldHooks::update_emitters = [] { calls.push_back("emitters"); };
    // Recording anim_speed here shows the speed is stored before the actions pass runs.
    WorldHooks::update_actions = [] { calls.push_back("actions " + std::to_string(Global::anim_speed)); };
    WorldHooks::update_entity_anim = [](Entity* e) { calls.push_back("anim " + e->name); };
    WorldHooks::update_constraints = [] { calls.push_back("constraints"); };
    WorldHooks::update_rigid_bodies = [] { calls.push_back("rigid bodies"); };
    WorldHooks::update_collisions = [] { calls.push_back("collisions"); };

    // Only entries that animate and are being advanced reach the animation pass, in list order.
    struct Setup {
        const char* name;
        int anim, anim_update;
    };
    // Only entries with nonzero anim and nonzero anim_update reach the animation hook. "stopped"
    // and "still" are skipped, and "b" with anim 64 shows any nonzero value counts.
    for (Setup s : {Setup{"a", 1, 1}, Setup{"stopped", 2, 0}, Setup{"still", 0, 1}, Setup{"b", 64, 1}}) {
        Pivot* p = Pivot::CreatePivot();
        p->name = s.name;
        p->anim = s.anim;
        p->anim_update = s.anim_update;
        Entity::animate_list.push_back(p);
    }

    Global::UpdateWorld(0.5f);
    // The animation calls come between actions and constraints, in animate_list order.
    EXPECT_EQ(calls, (std::vector<std::string>{"emitters", "actions 0.500000", "anim a", "anim b", "constraints",
                                               "rigid bodies", "collisions"}));
    EXPECT_FLOAT_EQ(Global::anim_speed, 0.5f);
}

TEST_F(WorldTest, AmbientLightStoresZeroToOne) {
    Global::AmbientLight(255, 128, 0);
    EXPECT_FLOAT_EQ(Global::ambient_red, 1.0f);
    // 128 / 255 is about 0.502.
    EXPECT_NEAR(Global::ambient_green, 0.502f, 1e-3);
    EXPECT_FLOAT_EQ(Global::ambient_blue, 0.0f);
}

TEST_F(WorldTest, CamerasSortByOrderKeepingCreationOrderForTies) {
    std::vector<Camera*> made;
    // Orders 1, 5, 1, 5, 0 sort highest first, with ties in creation order: made[1], made[3],
    // made[0], made[2], made[4].
    for (int order : {1, 5, 1, 5, 0}) {
        Camera* cam = Camera::CreateCamera();
        cam->EntityOrder(order);
        cam->HideEntity(); // hidden cameras are visited without drawing, so no GL is needed
        made.push_back(cam);
    }
    Global::RenderWorld();
    const std::vector<Camera*> sorted(Camera::cam_list.begin(), Camera::cam_list.end());
    EXPECT_EQ(sorted, (std::vector<Camera*>{made[1], made[3], made[0], made[2], made[4]}));
    // Each camera becomes the one in use when it is visited, hidden or not; the last one stays.
    EXPECT_EQ(Global::camera_in_use, made[4]);
}

TEST_F(WorldTest, ClearWorldFreesTheSceneButKeepsTheRoot) {
    Pivot* root = Global::root_ent;
    Pivot* group = Pivot::CreatePivot();
    Camera* cam = Camera::CreateCamera(group);
    Light::CreateLight(2);
    group->EntityPickMode(1);
    Entity::animate_list.push_back(group);
    CollisionPair::cp_list.push_back(new CollisionPair());
    Camera::render_list.push_back(group);
    Global::camera_in_use = cam;
    Texture::tex_list.push_back(new Texture());

    // The third argument is 0, so tex_list keeps its texture while the scene lists,
    // Light::no_lights and camera_in_use are reset.
    Global::ClearWorld(1, 1, 0);

    EXPECT_EQ(Global::root_ent, root);
    EXPECT_TRUE(root->child_list.empty());
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_TRUE(Entity::animate_list.empty());
    EXPECT_TRUE(Camera::cam_list.empty());
    EXPECT_TRUE(Camera::render_list.empty());
    EXPECT_TRUE(Light::light_list.empty());
    EXPECT_EQ(Light::no_lights, 0);
    EXPECT_TRUE(CollisionPair::cp_list.empty());
    EXPECT_TRUE(Pick::ent_list.empty());
    EXPECT_EQ(Global::camera_in_use, nullptr);
    EXPECT_EQ(Texture::tex_list.size(), 1u);

    // Later entities hang under the same root.
    Pivot* later = Pivot::CreatePivot();
    // The kept root is reused as the parent of new entities.
    EXPECT_EQ(later->GetParent(), root);
    EXPECT_EQ(root->child_list.size(), 1u);
}

TEST_F(WorldTest, ClearWorldOfTexturesOnlyLeavesEntities) {
    Pivot::CreatePivot();
    for (int i = 0; i < 3; ++i) {
        Texture* t = new Texture();
        Texture::tex_list.push_back(t);
        Texture::tex_list_all.push_back(t);
    }
    std::vector<Texture*> freed;
    // The hook captures nothing, so it reaches the local vector through a static pointer.
    static std::vector<Texture*>* sink;
    sink = &freed;
    WorldHooks::free_texture = [](Texture* t) {
        sink->push_back(t);
        // The hook itself takes the texture off tex_list, and ClearWorld frees the textures front
        // first, one after another.
        Texture::tex_list.remove(t);
        delete t;
    };
    const std::vector<Texture*> loaded(Texture::tex_list.begin(), Texture::tex_list.end());

    Global::ClearWorld(0, 0, 1);
    EXPECT_EQ(freed, loaded); // first texture of the list, one after another
    EXPECT_TRUE(Texture::tex_list.empty());
    // tex_list_all also ends empty, though the hook only removes from tex_list.
    EXPECT_TRUE(Texture::tex_list_all.empty());
    // The pivot made at the start is still the one entity.
    EXPECT_EQ(Entity::entity_list.size(), 1u);
}

} // namespace
