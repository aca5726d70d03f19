// The wrappers' lifecycle against the engine's own lists: copied hierarchies, shared sprite quads, the static
// list cursors, bones freed before their mesh, constraints whose ends go, and a seeded random run of every kind of
// create / copy / parent / load / free step checked after each one.
#include "IncFixture.h"
#include "support/LifecycleDriver.h"
#include "support/TempDir.h"

#include "engine/core/Constraint.h"
#include "engine/core/Entity.h"
#include "inc/TSprite.h"

#include <functional>
#include <random>

namespace {

// Each test gets a fresh temporary directory, freshly bound globals and a LifecycleDriver over
// that directory, whose Fault() describes any disagreement between the mirrors and the engine and
// is empty when they agree.
class LifecycleTest : public IncTest {
protected:
    TempDir dir;
    std::unique_ptr<LifecycleDriver> driver;
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
        driver = std::make_unique<LifecycleDriver>(dir.path());
    }
    std::string Fault() const { return driver->Fault(); }
    // rig.b3d and parts.3ds are written into the directory by the LifecycleDriver built in SetUp.
    std::string Rig() const { return dir / "rig.b3d"; }
    std::string Parts() const { return dir / "parts.3ds"; }
};

// Copying a pivot that has a cube child and a pivot child must give copied children whose parent
// is the copy, not the source.
TEST_F(LifecycleTest, CopiedDescendantsLinkToTheirCopiedParents) {
    auto t = CreatePivot();
    CreateCube(t);
    CreatePivot(t);
    auto c = CopyEntity(t);
    ASSERT_EQ(Fault(), "");
    // GetChild counts from 1 in creation order, so 1 is the copied cube and 2 is the copied pivot.
    auto cube = GetChild(c, 1), pivot = GetChild(c, 2);
    ASSERT_TRUE(cube && pivot);
    EXPECT_EQ(cube->parent.lock(), c);
    EXPECT_EQ(pivot->parent.lock(), c);

    // Moved away, the copied child leaves the copy on both sides: freeing the copy, then its new parent, frees
    // every engine entity once.
    auto o = CreatePivot();
    pivot->SetParent(o);
    EXPECT_EQ(Fault(), "");
    EXPECT_EQ(CountChildren(c), 1);
    EXPECT_FALSE(c->child_list.Contains(pivot.get()));
    FreeEntity(c);
    EXPECT_EQ(Fault(), "");
    FreeEntity(o);
    EXPECT_EQ(Fault(), "");

    // A freed or re-parented copied child leaves the copy's child mirror.
    auto c2 = CopyEntity(t);
    auto first = GetChild(c2, 1);
    FreeEntity(first);
    EXPECT_EQ(c2->child_list.Count(), 1);
    EXPECT_EQ(Fault(), "");
    auto second = GetChild(c2, 1);
    // Parenting to nullptr moves the child under the root wrapper.
    EntityParent(second, nullptr);
    EXPECT_TRUE(c2->child_list.IsEmpty());
    EXPECT_TRUE(TGlobal::root_ent->child_list.Contains(second.get()));
    EXPECT_EQ(Fault(), "");
}

TEST_F(LifecycleTest, FreeingOneOfTwoSpritesKeepsTheSharedQuadForTheOther) {
    // The test runs once freeing the copy and once freeing the source, showing that neither holder
    // alone owns the shared quad.
    for (const bool free_the_copy : {true, false}) {
        SCOPED_TRACE(free_the_copy ? "the copy freed" : "the source freed");
        auto s = CreateSprite();
        auto s2 = std::static_pointer_cast<TSprite>(CopyEntity(s));
        // Surfaces count from 1, and the copy shares this very surface, as the survivor's check
        // shows in both runs.
        auto quad = GetSurface(s, 1);
        ASSERT_TRUE(quad);
        auto survivor = free_the_copy ? s : s2;
        FreeEntity(free_the_copy ? std::static_pointer_cast<TMesh>(s2) : std::static_pointer_cast<TMesh>(s));
        EXPECT_EQ(GetSurface(std::static_pointer_cast<TMesh>(survivor), 1), quad);
        EXPECT_EQ(quad->exists, 1);
        EXPECT_TRUE(quad->brush && quad->brush->exists);
        EXPECT_EQ(Fault(), "");
        FreeEntity(survivor);
        EXPECT_EQ(quad->exists, 0) << "the last holder takes the quad with it";
        EXPECT_EQ(Fault(), "");
    }
}

// After each row, a new pivot must still be mirrored, and ClearWorld(1, 1, 1) must leave no fault;
// the loader is then set back to "qnl" because some rows switch it to "cpp".
TEST_F(LifecycleTest, CursorsCountEveryEngineElementAfterEachOperation) {
    // Each row a sequence of operations after which both mirrors and their cursors must agree with the engine.
    struct Row {
        const char* name;
        std::function<void(const std::string& rig, const std::string& parts)> run;
    };
    const Row rows[] = {
        {"a 3DS freed, then a B3D read by the engine",
         [](const std::string& rig, const std::string& parts) {
             FreeEntity(LoadAnimMesh(parts));
             MeshLoader("cpp");
             LoadAnimMesh(rig);
         }},
        {"terrain, geosphere and octree",
         [](const std::string&, const std::string&) {
             CreateTerrain(8, nullptr);
             CreateGeosphere(8, nullptr);
             CreateOcTree(10, 10, 10, nullptr);
             CreatePivot();
         }},
        {"a B3D rig read by the object layer", [](const std::string& rig, const std::string&) { LoadAnimMesh(rig); }},
        {"a 3DS hierarchy read by the object layer",
         [](const std::string&, const std::string& parts) { LoadAnimMesh(parts); }},
        {"a B3D rig read by the engine, then copied",
         [](const std::string& rig, const std::string&) {
             MeshLoader("cpp");
             auto mesh = LoadAnimMesh(rig);
             Animate(mesh);
             CopyEntity(mesh);
         }},
        {"a light holding a light, a camera and a terrain, all pickable, copied",
         [](const std::string&, const std::string&) {
             auto light = CreateLight(1);
             // The light itself and its three children are each made pickable before the light is
             // copied, so the copy carries pickable entities of four kinds.
             for (const std::shared_ptr<TEntity>& child :
                  {std::shared_ptr<TEntity>(light), std::shared_ptr<TEntity>(CreateLight(2, light)),
                   std::shared_ptr<TEntity>(CreateCamera(light)), std::shared_ptr<TEntity>(CreateTerrain(8, light))})
                 EntityPickMode(child, 1);
             CopyEntity(light);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.run(Rig(), Parts());
        EXPECT_EQ(Fault(), "");
        // A later entity is mirrored too.
        auto after = CreatePivot();
        EXPECT_TRUE(TEntity::entity_list.Contains(after.get()));
        EXPECT_EQ(Fault(), "");
        ClearWorld(1, 1, 1);
        MeshLoader("qnl");
        EXPECT_EQ(Fault(), "");
    }
}

// owned records the addresses of the bone's mat, rotmat, old_mat and brush members while the
// entity is alive; after both the bone and the mesh are freed, neither matrix_map nor brush_map
// may hold an entry under those addresses.
TEST_F(LifecycleTest, ABoneFreedBeforeItsMeshLeavesNoWrapperUnderFreedAddresses) {
    auto m = CreateCube();
    auto b = CreateBone(m, m);
    ASSERT_TRUE(b);
    Entity* bone = b->instance;
    const std::vector<const void*> owned = {&bone->mat, &bone->rotmat, &bone->old_mat, &bone->brush};
    FreeEntity(b);
    EXPECT_EQ(b->exists, 0);
    EXPECT_FALSE(b->mat || b->rotmat || b->old_mat || b->brush);
    EXPECT_EQ(Fault(), "");
    FreeEntity(m);
    for (const void* address : owned) {
        EXPECT_FALSE(TMatrix::matrix_map.count(static_cast<Matrix*>(const_cast<void*>(address))));
        EXPECT_FALSE(TBrush::brush_map.Contains(address));
    }
    EXPECT_EQ(Fault(), "");
}

TEST_F(LifecycleTest, AConstraintOutlivesItsFreedEndsUntilItsOwnFree) {
    // The test frees one end and then both ends; freeing a alone already nulls both p1 and p2.
    for (const bool both : {false, true}) {
        auto a = CreatePivot(), b = CreatePivot();
        PositionEntity(b, 2, 0, 0);
        auto c = CreateConstraint(a, b, 1);
        Constraint* record = c->instance;
        FreeEntity(a);
        if (both) FreeEntity(b);
        // Still listed, so nothing loses it; its freed ends are never stepped.
        EXPECT_EQ(std::count(Constraint::constraint_list.begin(), Constraint::constraint_list.end(), record), 1);
        EXPECT_EQ(record->p1, nullptr);
        EXPECT_EQ(record->p2, nullptr);
        // UpdateWorld must run with both ends nulled, and FreeConstraint then removes the record
        // from the list.
        UpdateWorld();
        Constraint::FreeConstraint(record);
        EXPECT_TRUE(Constraint::constraint_list.empty());
    }
}

TEST_F(LifecycleTest, ARandomLifeKeepsEveryMirrorInStepWithTheEngine) {
    // Fixed seeds make each run repeatable; each of the 300 steps feeds the driver three random
    // bytes, an operation and two arguments, and checks Fault after every step.
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::mt19937 random(seed);
        LifecycleDriver life(dir.path());
        std::vector<std::string> trace;
        for (int step = 0; step < 300; ++step) {
            const auto op = static_cast<uint8_t>(random()), a = static_cast<uint8_t>(random()),
                       b = static_cast<uint8_t>(random());
            life.Step(op, a, b);
            trace.push_back(life.Last());
            const std::string why = life.Fault();
            if (!why.empty()) {
                // A failure reports at most the last 12 steps: with 40 traced steps, i runs from
                // 28 to 39.
                std::string steps;
                for (size_t i = trace.size() > 12 ? trace.size() - 12 : 0; i < trace.size(); ++i)
                    steps += "\n  " + trace[i];
                FAIL() << "seed " << seed << ", step " << step << ": " << why << "\nlast steps:" << steps;
            }
        }
        // The final clear of the run must also leave the mirrors in step.
        ClearWorld(1, 1, 1);
        ASSERT_EQ(life.Fault(), "") << "seed " << seed;
    }
}

TEST_F(LifecycleTest, StepsTheFuzzerFoundKeepEveryMirrorInStep) {
    // Each a fuzzer input, three bytes a step, cut down to the steps that showed a fault.
    const char* const inputs[] = {
        // A bone wrapped again under a root that holds an unwrapped bone and a later sibling.
        "da7f0000a7e770ff6502621ce1a63ff32e68d9e764f32e68d9340c00ff716e6c1cce060e681e88f32e68d9e7f2",
    };
    for (const char* hex : inputs) {
        SCOPED_TRACE(hex);
        std::vector<uint8_t> bytes;
        // Each pair of hex digits becomes one byte, and a trailing lone digit is dropped.
        for (const char* at = hex; at[0] && at[1]; at += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(at, 2), nullptr, 16)));
        LifecycleDriver life(dir.path());
        // Bytes are taken three to a step, so 7 bytes give two steps and the last byte is unused.
        for (size_t at = 0; at + 3 <= bytes.size(); at += 3) {
            life.Step(bytes[at], bytes[at + 1], bytes[at + 2]);
            ASSERT_EQ(life.Fault(), "") << "after " << life.Last();
        }
        ClearWorld(1, 1, 1);
    }
}

} // namespace

// The weak_ptrs are taken inside a block so that no local shared_ptr outlives it, and dropping the
// driver leaves the module's own state as the only holder that the reset must release despite the
// cycle.
TEST_F(LifecycleTest, AModuleResetReleasesWrappersThatHoldOneAnother) {
    // A mesh under one of its own bones: the mesh holds the bone in bones, the bone the mesh in child_list.
    std::weak_ptr<TEntity> mesh, bone, child;
    {
        auto m = CreateCube();
        auto b = TBone::CreateBone(m, nullptr);
        EntityParent(m, b);
        auto c = CreatePivot(m);
        ASSERT_EQ(Fault(), "");
        mesh = m;
        bone = b;
        child = c;
    }
    driver.reset();
    ResetTessaloomModule();
    EXPECT_TRUE(mesh.expired());
    EXPECT_TRUE(bone.expired());
    EXPECT_TRUE(child.expired());
    // Re-initialising the module and the globals makes them usable again for what follows.
    InitTessaloomModule();
    TGlobal::InitGlobals();
}

// Two loaders, two files and both load calls give eight cases, and in each a load under a freed
// parent must throw.
TEST_F(LifecycleTest, ALoadUnderAFreedParentIsRefusedBeforeAnythingIsBuilt) {
    LifecycleDriver life(dir.path()); // writes rig.b3d and parts.3ds
    for (const char* loader : {"cpp", "qnl"})
        for (const char* file : {"rig.b3d", "parts.3ds"})
            for (const bool anim : {false, true}) {
                SCOPED_TRACE(std::string(loader) + " " + file + (anim ? " anim" : ""));
                auto parent = CreatePivot();
                FreeEntity(parent);
                MeshLoader(loader);
                const size_t entities = Entity::entity_list.size();
                const std::string path = dir.path() + "/" + file;
                EXPECT_THROW(anim ? LoadAnimMesh(path, parent) : LoadMesh(path, parent), RuntimeError);
                // An unchanged engine entity count shows that the refusal comes before any entity
                // is created.
                EXPECT_EQ(Entity::entity_list.size(), entities);
                EXPECT_EQ(life.Fault(), "");
            }
}
