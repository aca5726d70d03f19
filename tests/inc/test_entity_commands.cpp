// The command set's entity family over a small headless scene: every command reaches its operation, a Null
// receiver stops before anything moves, picks and collisions report where things are, and freeing in any order
// leaves nothing registered.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/functions/EntityCommands.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Tolerance for positions and angles that come out of float trigonometry.
constexpr float kEps = 1e-4f;

// Fixture that initialises the globals for each test and offers a pickable cube and a check that
// only the root is left.
class EntityCommandsTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
    /// A unit cube (half size 1) under parent, pickable by polygon.
    static std::shared_ptr<TMesh> PickableCube(const std::shared_ptr<TEntity>& parent = nullptr) {
        auto cube = TMesh::CreateObject(CreateCube_(TEntity::GetInstance(parent)));
        EntityPickMode(cube, 2);
        return cube;
    }
    /// What the API side must have dropped: only the root pivot stays registered and listed.
    static void ExpectOnlyTheRootLeft() {
        // The one entry left in ent_map is the root pivot.
        EXPECT_EQ(TEntity::ent_map.Count(), 1);
        EXPECT_EQ(TEntity::entity_list.Count(), 0);
        // The mirror's cursor must equal the engine's own list size.
        EXPECT_EQ(TEntity::entity_list_id, StaticListSize_(ENTITY_class, ENTITY_entity_list));
        EXPECT_EQ(TGlobal::root_ent->child_list.Count(), 0);
        EXPECT_EQ(TGlobal::root_ent->child_list_id, 0);
        EXPECT_EQ(TCamera::cam_list.Count(), 0);
        EXPECT_EQ(TCamera::cam_list_id, 0);
        EXPECT_EQ(TLight::light_list.Count(), 0);
        EXPECT_EQ(TPick::ent_list.Count(), 0);
        EXPECT_EQ(TPick::ent_list_id, 0);
        EXPECT_EQ(TEntity::child_list_queue.Count(), 0);
    }
};

/// Runs call and expects the system's null-object error, naming command.
void ExpectNullObject(const std::string& command, const std::function<void()>& call) {
    SCOPED_TRACE(command);
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        // The whole message must match, prefixed with the command's bare name.
        EXPECT_EQ(std::string(e.what()), command + ": Attempt to access field or method of Null object");
    }
}

// The rows run in order over one scene and share a, b, cam and light, so each row starts from the
// state the earlier rows left.
TEST_F(EntityCommandsTest, CommandsReachTheirOperationsOnAHeadlessScene) {
    auto cam = CreateCamera();
    auto light = CreateLight(2);
    auto a = CreatePivot();
    auto b = CreatePivot(a);
    ASSERT_TRUE(cam && light && a && b);
    struct Row {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Row> rows = {
        {"PositionEntity and the getters, local and global",
         [&] {
             PositionEntity(a, 1, 2, 3);
             PositionEntity(b, 1, 0, 0);
             // Local x is 1; in world space it is a's 1 plus 1 = 2, and y and z come from a's (2,
             // 3).
             EXPECT_EQ(EntityX(b), 1);
             EXPECT_EQ(EntityX(b, 1), 2);
             EXPECT_EQ(EntityY(b, 1), 2);
             EXPECT_EQ(EntityZ(b, 1), 3);
             EXPECT_EQ(GetMatElement(a, 3, 2), -3) << "the world matrix stores z negated";
         }},
        {"MoveEntity goes along the entity's own turned axes",
         [&] {
             // b's local position is reset, but a is still at (1, 2, 3); only local values are
             // read here.
             PositionEntity(b, 0, 0, 0);
             RotateEntity(b, 0, 90, 0);
             MoveEntity(b, 0, 0, 2);
             EXPECT_NEAR(EntityX(b), -2, kEps);
             EXPECT_NEAR(EntityZ(b), 0, kEps);
         }},
        {"pitch crosses the API negated; yaw and roll do not",
         [&] {
             RotateEntity(a, 30, 40, 50);
             EXPECT_NEAR(EntityPitch(a), 30, kEps);
             EXPECT_NEAR(EntityPitch_(a->instance, 0), -30, kEps) << "the engine keeps the other sign";
             EXPECT_NEAR(EntityYaw(a), 40, kEps);
             EXPECT_NEAR(EntityRoll(a), 50, kEps);
             RotateEntity(a, 0, 0, 0);
             // Two turns of 10 add up to 20.
             TurnEntity(a, 10, 0, 0);
             TurnEntity(a, 10, 0, 0);
             EXPECT_NEAR(EntityPitch(a), 20, kEps);
         }},
        {"ScaleEntity, EntityDistance and TFormVector",
         [&] {
             RotateEntity(a, 0, 0, 0);
             RotateEntity(b, 0, 0, 0);
             PositionEntity(a, 0, 0, 0);
             PositionEntity(b, 3, 4, 0);
             // From (0, 0, 0) to (3, 4, 0) is 5; scaling a by 2 doubles b's world offset, so 10.
             EXPECT_NEAR(EntityDistance(a, b), 5, kEps);
             ScaleEntity(a, 2, 2, 2);
             EXPECT_NEAR(EntityDistance(a, b), 10, kEps);
             // A vector along a's x is doubled by a's scale of 2, so 2.
             TFormVector(1, 0, 0, a, nullptr);
             EXPECT_NEAR(TFormedX(), 2, kEps);
             // The scale is restored so that the next row sees b at world x 3.
             ScaleEntity(a, 1, 1, 1);
         }},
        {"EntityParent moves the child on both sides, keeping its world place",
         [&] {
             // Without a glob argument b keeps its world place, and Null moves it to the root.
             EntityParent(b, nullptr);
             EXPECT_EQ(GetParent(b), nullptr);
             EXPECT_TRUE(TGlobal::root_ent->child_list.Contains(b.get()));
             EXPECT_EQ(CountChildren(a), 0);
             EntityParent(b, a);
             EXPECT_EQ(GetParent(b), a);
             EXPECT_EQ(GetChild(a, 1), b);
             // b ends at world x 3 under a, which sits at the origin.
             EXPECT_NEAR(EntityX(b, 1), 3, kEps);
         }},
        {"colour, alpha, blend, fx and order reach the entity's brush and fields",
         [&] {
             EntityColor(a, 255, 128, 0);
             ASSERT_NE(a->brush, nullptr);
             EXPECT_NEAR(*a->brush->red, 1, kEps);
             // Colours are divided by 255, so 128 becomes 128 / 255.
             EXPECT_NEAR(*a->brush->green, 128 / 255.0f, kEps);
             EXPECT_NEAR(*a->brush->blue, 0, kEps);
             EntityAlpha(a, 0.25f);
             EXPECT_EQ(*a->brush->alpha, 0.25f);
             EntityBlend(a, 3);
             EXPECT_EQ(*a->brush->blend, 3);
             EntityFX(a, 17);
             EXPECT_EQ(*a->brush->fx, 17);
             EntityOrder(a, -4);
             EXPECT_EQ(*a->order, -4);
             EntityTexture(a, nullptr, 0, 0);
         }},
        {"HideEntity and ShowEntity; a shown camera is the camera in use",
         [&] {
             HideEntity(a);
             EXPECT_EQ(*a->hide, 1);
             // Hiding is inherited: b's own flag is unchanged, but Hidden() reports 1.
             EXPECT_EQ(b->Hidden(), 1) << "a child of a hidden parent is hidden";
             ShowEntity(a);
             EXPECT_EQ(*a->hide, 0);
             auto other = CreateCamera();
             // Showing a camera makes it the camera in use; showing a non-camera (a) afterwards
             // leaves that unchanged.
             ShowEntity(cam);
             EXPECT_EQ(TGlobal::camera_in_use, cam);
             ShowEntity(a);
             EXPECT_EQ(TGlobal::camera_in_use, cam);
             FreeEntity(other);
         }},
        {"collision settings",
         [&] {
             // The second argument 1 applies the type to the children too, which is why b reads 3.
             EntityType(a, 3, 1);
             EXPECT_EQ(GetEntityType(a), 3);
             EXPECT_EQ(GetEntityType(b), 3) << "recursive";
             // The type is reset to 0 so that later rows see no collision type.
             EntityType(a, 0, 1);
             EntityRadius(a, 1.5f);
             EXPECT_EQ(*a->radius_x, 1.5f);
             EXPECT_EQ(*a->radius_y, 1.5f) << "radius_y 0 means radius_x";
             ResetEntity(a);
             EXPECT_EQ(CountCollisions(a), 0);
             EXPECT_EQ(CollisionNY(a, 1), 0);
         }},
        {"camera set-up",
         [&] {
             CameraViewport(cam, 1, 2, 30, 40);
             EXPECT_EQ(*cam->vwidth, 30);
             CameraRange(cam, 0.5f, 200);
             EXPECT_EQ(*cam->range_far, 200);
             CameraZoom(cam, 2);
             EXPECT_EQ(*cam->zoom, 2);
             CameraClsMode(cam, 0, 1);
             EXPECT_EQ(*cam->cls_color, 0);
             CameraFogMode(cam, 1);
             EXPECT_EQ(*cam->fog_mode, 1);
             CameraFogColor(cam, 255, 0, 51);
             // The fog colour is divided by 255: 51 / 255 = 0.2.
             EXPECT_NEAR(*cam->fog_b, 0.2f, kEps);
             CameraFogRange(cam, 3, 9);
             EXPECT_EQ(*cam->fog_range_far, 9);
         }},
        {"light set-up and ambient light",
         [&] {
             LightColor(light, 0, 255, 0);
             EXPECT_EQ(*light->green, 1);
             LightRange(light, 4);
             // The range is stored as its reciprocal: 1 / 4 = 0.25.
             EXPECT_NEAR(*light->Range, 0.25f, kEps);
             AmbientLight(51, 102, 255);
             // 102 / 255 = 0.4.
             EXPECT_NEAR(*TGlobal::ambient_green, 0.4f, kEps);
         }},
        {"animation on an entity with nothing to play",
         [&] {
             Animate(a, 1, 1, 0, 0);
             // Animate puts the entity on the animate list even with no sequence to play; length,
             // time and sequence all read 0.
             EXPECT_TRUE(TEntity::animate_list.Contains(a.get()));
             EXPECT_EQ(AnimLength(a), 0);
             EXPECT_EQ(AnimTime(a), 0);
             EXPECT_EQ(AnimSeq(a), 0);
         }},
        {"sequences, keys and alignment",
         [&] {
             EXPECT_EQ(AddAnimSeq(a, 5), 0) << "a pivot has nothing to animate";
             // Loading from a path that does not exist returns 0.
             EXPECT_EQ(LoadAnimSeq(a, "no/such/model.b3d"), 0);
             SetAnimKey(a, 0);
             RotateEntity(b, 0, 0, 0);
             // Axis 3 is z, and a rate of 1 turns it fully onto world +x, which is a world yaw of
             // -90.
             AlignToVector(b, 1, 0, 0, 3, 1);
             EXPECT_NEAR(EntityYaw(b, 1), -90, 1e-3f) << "the z axis turned all the way to world +x";
         }},
        {"names",
         [&] {
             NameEntity(a, "lamp post");
             EXPECT_EQ(EntityName(a), "lamp post");
             EXPECT_STREQ(a->name, "lamp post") << "the name field follows the engine text";
             EXPECT_EQ(EntityClass(a), "Pivot");
             // The search from the root finds a by its new name.
             EXPECT_EQ(FindChild(TGlobal::root_ent, "lamp post"), a);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.run();
    }
}

// Each command family with a Null receiver must throw the exact null-object message before acting,
// and freed objects are caught inside the operation under a class-qualified name.
TEST_F(EntityCommandsTest, ANullReceiverStopsEachFamilyBeforeAnythingRuns) {
    const std::shared_ptr<TEntity> no_ent;
    const std::shared_ptr<TCamera> no_cam;
    const std::shared_ptr<TLight> no_light;
    auto live = CreatePivot();
    PositionEntity(live, 1, 2, 3);
    // The command-level check names the bare command; the 9s would move nothing even if they were
    // applied.
    ExpectNullObject("PositionEntity", [&] { PositionEntity(no_ent, 9, 9, 9); });
    ExpectNullObject("EntityX", [&] { EntityX(no_ent); });
    ExpectNullObject("FreeEntity", [&] { FreeEntity(no_ent); });
    ExpectNullObject("CopyEntity", [&] { CopyEntity(no_ent, live); });
    ExpectNullObject("Animate", [&] { Animate(no_ent); });
    ExpectNullObject("EntityPickMode", [&] { EntityPickMode(no_ent, 2); });
    ExpectNullObject("CountCollisions", [&] { CountCollisions(no_ent); });
    ExpectNullObject("EntityColor", [&] { EntityColor(no_ent, 1, 2, 3); });
    ExpectNullObject("CameraZoom", [&] { CameraZoom(no_cam, 2); });
    ExpectNullObject("EntityInView", [&] { EntityInView(live, no_cam); });
    ExpectNullObject("LightColor", [&] { LightColor(no_light, 1, 2, 3); });
    ExpectNullObject("AlignToVector", [&] { AlignToVector(no_ent, 1, 0, 0, 3); });
    ExpectNullObject("AddAnimSeq", [&] { AddAnimSeq(no_ent, 1); });
    // A freed object counts as Null in the operation it reaches.
    auto gone = CreatePivot();
    FreeEntity(gone);
    // A freed object passes the command's check and is refused inside the method, so the message
    // carries the class prefix.
    ExpectNullObject("TEntity.PositionEntity", [&] { PositionEntity(gone, 9, 9, 9); });
    ExpectNullObject("TEntity.EntityDistance", [&] { EntityDistance(live, gone); });
    ExpectNullObject("TPick.EntityVisible", [&] { EntityVisible(live, gone); });
    // live is still at x 1, so none of the refused calls moved anything.
    EXPECT_EQ(EntityX(live), 1) << "nothing moved";
    // The engine commands pass Null on; the engine names its own function.
    EXPECT_THROW(Animating(no_ent), RuntimeError);
}

TEST_F(EntityCommandsTest, LinePickThroughATurnedScaledHierarchyReportsTheWorldHit) {
    // The cube sits 5 along the parent's z; the parent is yawed 90 (its z points along world -x) and scaled 2, so
    // the cube's centre lands at the world origin with a half size of 2.
    auto parent = CreatePivot();
    PositionEntity(parent, 10, 0, 0);
    TurnEntity(parent, 0, 90, 0);
    ScaleEntity(parent, 2, 2, 2);
    auto cube = PickableCube(parent);
    PositionEntity(cube, 0, 0, 5);
    struct Row {
        float x, y, z, dx, dy, dz;
        float hit_x, hit_y, hit_z, nx, ny, nz, time;
    };
    // Each ray starts 20 outside a face; for the first two rows the direction is 100 long and the
    // hit is 18 away, so the time is 18 / 100 = 0.18; the third direction is 20 long and the hit
    // is 8 away, so 8 / 20 = 0.4; each normal faces back toward the ray's start.
    const Row rows[] = {
        {-20, 1.5f, 0, 100, 0, 0, -2, 1.5f, 0, -1, 0, 0, 0.18f}, // y 1.5 lies inside only because of the scale
        {0, 0.5f, -20, 0, 0, 100, 0, 0.5f, -2, 0, 0, -1, 0.18f},
        {0, 10, 0.5f, 0, -20, 0, 0, 2, 0.5f, 0, 1, 0, 0.4f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "from " << r.x << " " << r.y << " " << r.z);
        EXPECT_EQ(LinePick(r.x, r.y, r.z, r.dx, r.dy, r.dz), cube);
        EXPECT_NEAR(PickedX(), r.hit_x, 1e-3f);
        EXPECT_NEAR(PickedY(), r.hit_y, 1e-3f);
        EXPECT_NEAR(PickedZ(), r.hit_z, 1e-3f);
        EXPECT_NEAR(PickedNX(), r.nx, 1e-3f);
        EXPECT_NEAR(PickedNY(), r.ny, 1e-3f);
        EXPECT_NEAR(PickedNZ(), r.nz, 1e-3f);
        EXPECT_NEAR(PickedTime(), r.time, 1e-3f);
        EXPECT_EQ(PickedEntity(), cube);
        // The static field and PickedEntity report the same entity.
        EXPECT_EQ(TPick::picked_ent, cube);
    }
    // A pick through empty space resets only the entity and the time.
    const float last_x = PickedX();
    EXPECT_EQ(LinePick(50, 50, 50, 1, 0, 0), nullptr);
    EXPECT_EQ(PickedEntity(), nullptr);
    // A miss reports a time of 1 and no entity.
    EXPECT_EQ(PickedTime(), 1);
    EXPECT_EQ(PickedX(), last_x);
    // An entity pick from a pivot looking down the world z axis at the cube.
    auto eye = CreatePivot();
    // The eye's default facing is +z; the cube's near face is 8 away at z = -2.
    PositionEntity(eye, 0, 0.5f, -10);
    EXPECT_EQ(EntityPick(eye, 20), cube);
    EXPECT_NEAR(PickedZ(), -2, 1e-3f);
    // A range of 5 does not reach the face 8 away.
    EXPECT_EQ(EntityPick(eye, 5), nullptr) << "out of range";
    // Visibility leaves the last results alone.
    auto beyond = CreatePivot();
    PositionEntity(beyond, 0, 0.5f, 10);
    // A known pick is made first so that any change made by EntityVisible would show in PickedX.
    EXPECT_EQ(LinePick(-20, 1.5f, 0, 100, 0, 0), cube);
    EXPECT_EQ(EntityVisible(eye, beyond), 0) << "the cube is in the way";
    EXPECT_NEAR(PickedX(), -2, 1e-3f);
}

// Two type-tagged pivots with radius 1 report nothing while apart and a collision after an update
// once they overlap, with 1-based indices and ResetEntity clearing the record.
TEST_F(EntityCommandsTest, CollisionsBetweenTypesAreReportedAfterAnUpdate) {
    auto mover = CreatePivot();
    auto wall = CreatePivot();
    PositionEntity(wall, 0, 0, 10);
    EntityRadius(mover, 1);
    EntityRadius(wall, 1);
    EntityType(mover, 1);
    EntityType(wall, 2);
    Collisions(1, 2, 1, 1);
    UpdateWorld();
    // 10 apart with radii of 1 each, so the first update finds no contact.
    EXPECT_EQ(CountCollisions(mover), 0);
    EXPECT_EQ(EntityCollided(mover, 2), nullptr);
    // Now 1 apart with radii of 1, so they overlap; the contact is only reported after the next
    // update.
    PositionEntity(mover, 0, 0, 9);
    UpdateWorld();
    ASSERT_EQ(CountCollisions(mover), 1);
    EXPECT_EQ(EntityCollided(mover, 2), wall);
    EXPECT_EQ(CollisionEntity(mover, 1), wall);
    EXPECT_NEAR(CollisionNZ(mover, 1), -1, 1e-3f) << "the wall pushes back toward the start";
    EXPECT_LT(EntityZ(mover), 9) << "stopped short of the wall";
    // Collision indices start at 1, so index 0, and index 2 with one contact, give 0 and null.
    EXPECT_EQ(CollisionX(mover, 0), 0);
    EXPECT_EQ(CollisionEntity(mover, 2), nullptr);
    ResetEntity(mover);
    EXPECT_EQ(CountCollisions(mover), 0);
}

// Every permutation of freeing top, cam, lamp and cube over a fresh scene must leave only the root
// registered, with every mirror and list empty.
TEST_F(EntityCommandsTest, FreeingInEveryOrderLeavesNothingRegistered) {
    // top > (cam > lamp, cube); each order frees the three named ones, whatever is left of them.
    std::vector<int> order = {0, 1, 2, 3};
    // Starting from the sorted order, next_permutation visits all 4! = 24 orders before it returns
    // false.
    do {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2] << order[3]);
        auto top = CreatePivot();
        auto cam = CreateCamera(top);
        auto lamp = CreateLight(1, cam);
        auto cube = PickableCube(top);
        // The cube is animated and the lamp made pickable so that the animate and pick lists have
        // entries to clear.
        Animate(cube, 1);
        EntityPickMode(lamp, 1);
        const std::vector<std::shared_ptr<TEntity>> all = {top, cam, lamp, cube};
        for (int i : order)
            FreeEntity(all[i]);
        for (const auto& ent : all) {
            EXPECT_EQ(ent->exists, 0);
            EXPECT_EQ(ent->mat, nullptr);
            EXPECT_EQ(ent->brush, nullptr);
        }
        ExpectOnlyTheRootLeft();
        EXPECT_EQ(TEntity::animate_list.Count(), 0);
        EXPECT_EQ(StaticListSize_(PICK_class, PICK_ent_list), 0);
        // top was freed in the loop above; a second free must change nothing.
        FreeEntity(top); // a second free does nothing
    } while (std::next_permutation(order.begin(), order.end()));
}

// Copying a pivot with a camera subtree, a light and a mesh wraps every copy in its own type, and
// every mirror must match a rebuild from its engine list.
TEST_F(EntityCommandsTest, CopyingASubtreeWrapsEveryCopyAndKeepsTheMirrorsInStep) {
    auto top = CreatePivot();
    auto cam = CreateCamera(top);
    auto inner = CreateCamera(cam); // the engine lists a copied subtree children first
    auto lamp = CreateLight(2, top);
    auto cube = PickableCube(top);
    EntityPickMode(top, 1);
    // With nullptr as the parent the copy is made at the top level.
    auto copy = CopyEntity(top, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TPivot>(copy), nullptr);
    ASSERT_EQ(CountChildren(copy), 3);
    EXPECT_NE(std::dynamic_pointer_cast<TCamera>(GetChild(copy, 1)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TCamera>(GetChild(GetChild(copy, 1), 1)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TLight>(GetChild(copy, 2)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TMesh>(GetChild(copy, 3)), nullptr);
    EXPECT_EQ(copy->child_list.Count(), 3);
    // Each mirror equals a fresh rebuild from its engine list.
    const auto cams = TCamera::cam_list.ToVector();
    const auto lights = TLight::light_list.ToVector();
    const auto picks = TPick::ent_list.ToVector();
    const auto ents = TEntity::entity_list.ToVector();
    const int cam_id = TCamera::cam_list_id, pick_id = TPick::ent_list_id, ent_id = TEntity::entity_list_id;
    // CopyList rebuilds each mirror from its engine list; equal vectors and cursors show the
    // mirrors were already in step after the copy.
    TGlobal::CopyList(TCamera::cam_list);
    TGlobal::CopyList(TLight::light_list);
    TGlobal::CopyList(TPick::ent_list);
    TGlobal::CopyList(TEntity::entity_list);
    EXPECT_EQ(cams, TCamera::cam_list.ToVector());
    EXPECT_EQ(lights, TLight::light_list.ToVector());
    EXPECT_EQ(picks, TPick::ent_list.ToVector());
    EXPECT_EQ(ents, TEntity::entity_list.ToVector());
    EXPECT_EQ(cam_id, TCamera::cam_list_id);
    EXPECT_EQ(pick_id, TPick::ent_list_id);
    EXPECT_EQ(ent_id, TEntity::entity_list_id);
    // Four cameras: cam and inner plus their copies; four picks: top and the cube plus their
    // copies.
    EXPECT_EQ(TCamera::cam_list.Count(), 4);
    EXPECT_EQ(TPick::ent_list.Count(), 4);
    // Freeing the copy and the source leaves only the root, so the copy shared no registration
    // with its source.
    FreeEntity(copy);
    FreeEntity(top);
    ExpectOnlyTheRootLeft();
}

} // namespace
