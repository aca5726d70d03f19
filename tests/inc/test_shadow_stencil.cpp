// The shadow and stencil API types and their commands: the volume mesh's wrapper, the shadow and entity
// mirrors through creation and every way of freeing, the shared shadow colour, and the stencil's settings.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Stencil.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TShadowObject.h"
#include "inc/TStencil.h"
#include "inc/functions/ShaderTerrainCommands.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Each test first runs the base set-up and then InitGlobals; the colour test's assertion relies on
// the latter having bound the TShadowObject colour pointers.
class ShadowStencilTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }

    // Builds an engine cube under the parent's engine instance and wraps it through CreateObject;
    // the cast relies on the wrapper made for a cube being a TMesh.
    static std::shared_ptr<TMesh> Cube(const std::shared_ptr<TEntity>& parent = nullptr) {
        return std::static_pointer_cast<TMesh>(TEntity::CreateObject(CreateCube_(TEntity::GetInstance(parent))));
    }

    /// The entity mirror matches the engine's list: same elements, the cursor at its end.
    static void ExpectEntityMirrorInStep() {
        // Collects the engine pointer behind each wrapper, in wrapper-list order, so the vector
        // compare below checks both membership and order.
        std::vector<Entity*> mirrored;
        for (const auto& e : TEntity::entity_list)
            mirrored.push_back(TEntity::GetInstance(e));
        EXPECT_EQ(mirrored, StaticListEntities_(ENTITY_class, ENTITY_entity_list));
        // The wrapper cursor must equal the engine list's size, so any later mirrored entity is
        // appended exactly once.
        EXPECT_EQ(TEntity::entity_list_id, StaticListSize_(ENTITY_class, ENTITY_entity_list));
    }
};

TEST_F(ShadowStencilTest, ACasterWrapsItsVolumeMeshListedOnce) {
    auto caster = Cube();
    // The second argument is the static flag; 0 leaves the shadow non-static.
    auto shadow = CreateShadow(caster, 0);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->Parent, caster);
    ASSERT_NE(shadow->ShadowMesh, nullptr);
    Entity* volume = TEntity::GetInstance(shadow->ShadowMesh);
    // The wrapper's volume mesh must be the mesh the engine shadow itself holds, read straight
    // from its field.
    EXPECT_EQ(volume, ShadowObjectMesh_(TShadowObject::GetInstance(shadow), SHADOWOBJECT_ShadowMesh));
    EXPECT_EQ(TEntity::GetObject(volume), shadow->ShadowMesh);
    EXPECT_EQ(shadow->ShadowVolume, nullptr);
    // One caster gives exactly one wrapper and a cursor of 1; the cursor follows the count here.
    EXPECT_EQ(TShadowObject::shadow_list.ToVector(), std::vector<std::shared_ptr<TShadowObject>>{shadow});
    EXPECT_EQ(TShadowObject::shadow_list_id, 1);
    ExpectEntityMirrorInStep();
    EXPECT_FALSE(TGlobal::root_ent->child_list.Contains(shadow->ShadowMesh.get())) << "off the scene tree";

    // A second caster after it: every mirror still in step.
    auto second = CreateShadow(Cube(), 1);
    EXPECT_EQ(TShadowObject::shadow_list_id, 2);
    ExpectEntityMirrorInStep();
}

TEST_F(ShadowStencilTest, OnlyTheLowByteOfTheStaticFlagCounts) {
    // Each row pairs a flag with the expected Static value: 256 has low byte 0, so it gives 0; 515
    // (0x203) has low byte 3 and -1 has low byte 0xFF, so both give 1.
    const std::pair<int, int> rows[] = {{0, 0}, {1, 1}, {255, 1}, {256, 0}, {-1, 1}, {512 + 3, 1}};
    for (const auto& [flag, expected] : rows) {
        auto shadow = CreateShadow(Cube(), flag);
        EXPECT_EQ(*shadow->Static, expected) << flag;
    }
}

TEST_F(ShadowStencilTest, FreeShadowUnregistersTheVolumeAndLowersBothCursors) {
    auto caster = Cube();
    // A second, unrelated shadow keeps Shadows_enabled at 1 after the first free, so the
    // switch-off can be checked only when the last one goes.
    auto kept = CreateShadow(Cube(), 0);
    auto shadow = CreateShadow(caster, 0);
    std::shared_ptr<TMesh> volume = shadow->ShadowMesh;
    Entity* volume_inst = TEntity::GetInstance(volume);
    // Counted before the free; only the volume mesh's wrapper should leave the entity list.
    const int entities = TEntity::entity_list.Count();
    *TGlobal::Shadows_enabled = 1;

    FreeShadow(shadow);
    EXPECT_EQ(shadow->exists, 0);
    EXPECT_EQ(shadow->ShadowMesh, nullptr);
    EXPECT_EQ(volume->exists, 0);
    EXPECT_EQ(TEntity::GetObject(volume_inst), nullptr);
    // The freed wrapper still holds its old instance pointer, but the lookup from it must now find
    // nothing.
    EXPECT_EQ(TShadowObject::GetObject(shadow->instance), nullptr);
    EXPECT_EQ(TShadowObject::shadow_list.ToVector(), std::vector<std::shared_ptr<TShadowObject>>{kept});
    EXPECT_EQ(TShadowObject::shadow_list_id, 1);
    EXPECT_EQ(TEntity::entity_list.Count(), entities - 1);
    ExpectEntityMirrorInStep();
    EXPECT_EQ(*TGlobal::Shadows_enabled, 1) << "another shadow is left";

    // A repeated free on the same wrapper must not lower the cursor again.
    FreeShadow(shadow);
    EXPECT_EQ(TShadowObject::shadow_list_id, 1) << "a second free does nothing";
    kept->FreeShadow();
    EXPECT_EQ(*TGlobal::Shadows_enabled, 0) << "the last shadow switches shadows off";
    EXPECT_EQ(caster->exists, 1) << "the caster itself stays";
}

TEST_F(ShadowStencilTest, FreeingTheCasterTakesTheShadowsWrappersFirst) {
    // The caster hangs under a pivot, so freeing the pivot reaches the shadow only through the
    // hierarchy.
    auto pivot = TPivot::CreatePivot();
    auto caster = Cube(pivot);
    auto shadow = CreateShadow(caster, 0);
    auto volume = shadow->ShadowMesh;
    auto other = CreateShadow(Cube(), 0);

    // Freeing the parent must drop the shadow and volume wrappers and take the shadow out of the
    // mirror, while leaving the unrelated shadow in place.
    pivot->FreeEntity();
    EXPECT_EQ(shadow->exists, 0);
    EXPECT_EQ(volume->exists, 0);
    EXPECT_EQ(TShadowObject::shadow_list.ToVector(), std::vector<std::shared_ptr<TShadowObject>>{other});
    EXPECT_EQ(TShadowObject::shadow_list_id, 1);
    ExpectEntityMirrorInStep();
    // A freeing method on an already-freed shadow is quiet, unlike ResetShadow on a freed shadow,
    // which the last test expects to throw.
    EXPECT_NO_THROW(shadow->FreeShadow()) << "nothing left to free twice";

    // Clearing the world must empty both the wrapper list and the engine's own shadow list.
    TGlobal::ClearWorld(1, 0, 0);
    EXPECT_EQ(other->exists, 0);
    EXPECT_TRUE(TShadowObject::shadow_list.IsEmpty());
    EXPECT_TRUE(ShadowObject::shadow_list.empty());
}

TEST_F(ShadowStencilTest, ListRebuildsAndRemovalFromTheEngineList) {
    auto a = CreateShadow(Cube(), 0);
    auto caster_b = Cube();
    auto b = CreateShadow(caster_b, 0);
    auto c = CreateShadow(Cube(), 0);

    TList<TShadowObject> other;
    other.AddLast(a);
    // CopyList_ only rebuilds from the engine when handed shadow_list itself; a foreign list is
    // just emptied.
    TShadowObject::CopyList_(other);
    EXPECT_TRUE(other.IsEmpty()) << "any other list is only emptied";
    TShadowObject::CopyList_(TShadowObject::shadow_list);
    EXPECT_EQ(TShadowObject::shadow_list.ToVector(), (std::vector<std::shared_ptr<TShadowObject>>{a, b, c}));
    EXPECT_EQ(TShadowObject::shadow_list_id, 3);

    // The engine stops casting b's shadow: the mirror follows, and b can still be freed.
    a->RemoveShadowfromMesh(caster_b);
    EXPECT_EQ(TShadowObject::shadow_list.ToVector(), (std::vector<std::shared_ptr<TShadowObject>>{a, c}));
    EXPECT_EQ(TShadowObject::shadow_list_id, 2);
    EXPECT_EQ(b->exists, 1);
    // Freeing b after its engine entry is gone must not lower the cursor a second time.
    b->FreeShadow();
    EXPECT_EQ(TShadowObject::shadow_list_id, 2);
    ExpectEntityMirrorInStep();
}

TEST_F(ShadowStencilTest, ShadowColourAndResetReachTheEngineStatics) {
    ASSERT_NE(TShadowObject::ShadowRed, nullptr) << "bound by the globals set-up";
    // The colour goes in on a 0-255 scale and is stored divided by 255: 255 gives 1, 0 gives 0, 51
    // gives 0.2.
    SetShadowColor(255, 0, 51, 128);
    EXPECT_FLOAT_EQ(*TShadowObject::ShadowRed, 1.0f);
    EXPECT_FLOAT_EQ(*TShadowObject::ShadowGreen, 0.0f);
    EXPECT_FLOAT_EQ(*TShadowObject::ShadowBlue, 0.2f);
    // Alpha is given on the same 0-255 scale as the colour.
    EXPECT_FLOAT_EQ(*TShadowObject::ShadowAlpha, 128.0f / 255.0f);
    // The wrapper's pointer is the engine static's own address, so writes through it need no copy
    // back.
    EXPECT_EQ(TShadowObject::ShadowAlpha, &ShadowObject::ShadowAlpha);

    auto shadow = CreateShadow(Cube(), 0);
    *shadow->VCreated = 1;
    // Reset is called twice to show that a second reset is harmless; the engine byte is then read
    // raw to confirm VCreated is 0.
    ResetShadow(shadow);
    ResetShadow(shadow);
    EXPECT_EQ(ShadowObjectByte_(TShadowObject::GetInstance(shadow), SHADOWOBJECT_VCreated)[0], 0);
}

TEST_F(ShadowStencilTest, StencilSettingsLeaveTheseEngineValues) {
    // These checks give the defaults of a new stencil before any setting is applied.
    auto stencil = CreateStencil();
    ASSERT_NE(stencil, nullptr);
    auto* s = TStencil::GetInstance(stencil);
    EXPECT_EQ(s->cls_r, 0.0f);
    EXPECT_EQ(s->alpha, 1.0f);
    EXPECT_EQ(s->cls_color, 1);
    EXPECT_EQ(s->cls_zbuffer, 1);
    EXPECT_EQ(s->stencil_ref, 1);
    EXPECT_EQ(s->stencil_func, 1);

    // 255, 128 and 0 are stored divided by 255: 1, about 0.502 and 0.
    StencilClsColor(stencil, 255, 128, 0);
    StencilAlpha(stencil, 0.25f);
    // A nonzero depth flag such as 7 is stored as 1, and the colour flag of 0 clears colour
    // clearing.
    StencilClsMode(stencil, 0, 7);
    StencilMode(stencil, 3, 2);
    EXPECT_FLOAT_EQ(s->cls_r, 1.0f);
    EXPECT_FLOAT_EQ(s->cls_g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(s->cls_b, 0.0f);
    EXPECT_EQ(s->alpha, 0.25f);
    EXPECT_EQ(s->cls_color, 0);
    EXPECT_EQ(s->cls_zbuffer, 1);
    EXPECT_EQ(s->stencil_ref, 3);
    EXPECT_EQ(s->stencil_func, 2);

    // A stencil mesh leaves the scene tree; the holder's mirror follows.
    auto pivot = TPivot::CreatePivot();
    auto mask = Cube(pivot);
    auto loose = Cube();
    // Meshes and their modes are kept in call order, and a mode may be negative: mask goes with
    // -2, loose with 1.
    StencilMesh(stencil, mask, -2);
    StencilMesh(stencil, loose, 1);
    EXPECT_EQ(s->meshes, (std::list<Mesh*>{static_cast<Mesh*>(TEntity::GetInstance(mask)),
                                           static_cast<Mesh*>(TEntity::GetInstance(loose))}));
    EXPECT_EQ(s->modes, (std::list<int>{-2, 1}));
    EXPECT_TRUE(pivot->child_list.IsEmpty());
    EXPECT_FALSE(TGlobal::root_ent->child_list.Contains(loose.get()));

    // Freeing the stencil drops its wrapper lookup but leaves the meshes it held; a second free
    // does not throw.
    stencil->FreeStencil();
    EXPECT_EQ(stencil->exists, 0);
    EXPECT_EQ(TStencil::GetObject(s), nullptr);
    EXPECT_NO_THROW(stencil->FreeStencil());
    EXPECT_EQ(mask->exists, 1) << "the meshes stay";
}

TEST_F(ShadowStencilTest, NullOrFreedReceiversStopBeforeTheEngine) {
    auto stencil = CreateStencil();
    auto freed_stencil = CreateStencil();
    freed_stencil->FreeStencil();
    auto shadow = CreateShadow(Cube(), 0);
    auto freed_shadow = CreateShadow(Cube(), 0);
    freed_shadow->FreeShadow();
    // Covers a null receiver, a freed receiver and a null argument; each must raise RuntimeError
    // rather than reach the engine.
    const std::vector<std::function<void()>> calls = {
        [] { FreeShadow(nullptr); },
        [] { ResetShadow(nullptr); },
        [&] { ResetShadow(freed_shadow); },
        [] { CreateShadow(nullptr, 0); },
        [&] { shadow->RemoveShadowfromMesh(nullptr); },
        [] { StencilAlpha(nullptr, 1); },
        [&] { StencilAlpha(freed_stencil, 1); },
        [] { StencilMode(nullptr, 1, 1); },
        [&] { StencilMesh(stencil, nullptr, 1); },
        [&] { UseStencil(freed_stencil); },
    };
    // The index in the message names which entry failed to throw.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_THROW(calls[i](), RuntimeError) << "call " << i;
}

} // namespace
