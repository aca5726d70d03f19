// The fluid, blob, voxel-sprite and particle types, constraints and rigid bodies, and their commands: the
// wrapper each engine class gets, copies keeping their type and the pick mirror, the state each command leaves
// in the engine, shared field storage, and the null receivers refused before anything reaches the engine.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Fluid.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/VoxelSprite.h"
#include "inc/TBlob.h"
#include "inc/TConstraint.h"
#include "inc/TFluid.h"
#include "inc/TGlobal.h"
#include "inc/TMaterial.h"
#include "inc/TParticleBatch.h"
#include "inc/TParticleEmitter.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TRigidBody.h"
#include "inc/TSprite.h"
#include "inc/TVoxelSprite.h"
#include "inc/functions/EffectObjectCommands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the shared fixture's set-up first and then initialises the globals, so each test here
// starts from a fresh root and empty mirrors.
class EffectsTypesTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
};

// Returns the same value for any point; only its address is compared after FluidFunction, so what
// it returns does not matter.
float HalfField(float, float, float) {
    return 0.5f;
}

// Does nothing; the emitter is only checked to store this exact function's address.
void CountParticle(Entity*, int) {}

// Creates one object of each special class, then checks the wrapper type, the class name and the
// engine-side link for each.
TEST_F(EffectsTypesTest, EachSpecialEngineClassGetsItsOwnWrapperType) {
    auto fluid = CreateFluid();
    ASSERT_NE(fluid, nullptr);
    auto blob = CreateBlob(fluid, 2, nullptr);
    auto voxel = CreateVoxelSprite(4, nullptr);
    auto emitter = CreateParticleEmitter(TPivot::CreatePivot(), nullptr);
    // All three must exist before anything is dereferenced below; ASSERT stops this test at the
    // first failure.
    ASSERT_TRUE(blob && voxel && emitter);

    // Whatever the caller asks through, the engine object's class picks the wrapper.
    EXPECT_EQ(std::dynamic_pointer_cast<TFluid>(TEntity::GetObject(TEntity::GetInstance(fluid))), fluid);
    // The object is looked up from its engine instance and cast to the expected subclass, so a
    // wrapper of any other class would give null.
    EXPECT_NE(std::dynamic_pointer_cast<TBlob>(TEntity::GetObject(TEntity::GetInstance(blob))), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TVoxelSprite>(TEntity::GetObject(TEntity::GetInstance(voxel))), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TParticleEmitter>(TEntity::GetObject(TEntity::GetInstance(emitter))), nullptr);
    // The class names come from the engine object.
    EXPECT_EQ(fluid->EntityClass(), "Fluid");
    EXPECT_EQ(blob->EntityClass(), "Blob");
    EXPECT_EQ(emitter->EntityClass(), "Emitter");

    // The blob feeds the fluid it was made for.
    Fluid* engine_fluid = static_cast<Fluid*>(TEntity::GetInstance(fluid));
    // Exactly one blob was made for this fluid, so its list must hold that blob's engine instance
    // and nothing else.
    ASSERT_EQ(engine_fluid->blobs.size(), 1u);
    EXPECT_EQ(engine_fluid->blobs.front(), TEntity::GetInstance(blob));

    // A batch the engine made for a sprite is wrapped only on request, and then as a particle batch.
    auto sprite = TSprite::CreateSprite();
    // Setting a trail is what makes the engine create the sprite's batch, so BatchOf can only find
    // one after this call.
    ParticleTrail(sprite, 3);
    Entity* batch = ParticleBatch::BatchOf(TEntity::GetInstance(sprite));
    ASSERT_NE(batch, nullptr);
    // No wrapper is registered until CreateObject is called, and that call must produce the
    // particle-batch subclass.
    EXPECT_EQ(TEntity::GetObject(batch), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TParticleBatch>(TEntity::CreateObject(batch)), nullptr);

    // Materials append in order, a Null one as no texture.
    auto* tex = new Texture();
    // The texture is added to the engine's texture list before the material wrapping it is
    // created.
    Texture::tex_list.push_back(tex);
    auto mat = TMaterial::CreateObject(tex);
    VoxelSpriteMaterial(voxel, mat);
    VoxelSpriteMaterial(voxel, nullptr);
    auto* v = static_cast<VoxelSprite*>(TEntity::GetInstance(voxel));
    // Two calls give two slots: the first holds the material's texture and the second a null
    // texture.
    ASSERT_EQ(v->no_materials, 2);
    EXPECT_EQ(v->materials[0], tex);
    EXPECT_EQ(v->materials[1], nullptr);

    // A type asked for an object of another class refuses it.
    EXPECT_THROW(TFluid::CreateObject(TEntity::GetInstance(blob)), RuntimeError);
}

// For a blob and an emitter, a copy must be a new object of the same dynamic type, and a pickable
// source must add its copy to the pick list.
TEST_F(EffectsTypesTest, CopiesKeepTheirTypeAndPickableOnesJoinThePickList) {
    auto fluid = CreateFluid();
    // Each case pairs a label with a factory; the blob factory captures the fluid by reference, so
    // every blob it makes feeds that same fluid.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<TEntity>()>>> cases = {
        {"blob", [&] { return CreateBlob(fluid, 1, nullptr); }},
        {"emitter", [] { return CreateParticleEmitter(TPivot::CreatePivot(), nullptr); }},
    };
    for (const auto& [label, make] : cases) {
        SCOPED_TRACE(label);
        auto original = make();
        // Pick mode 1 makes the source pickable, which is what should put the copy on the pick
        // list.
        original->EntityPickMode(1);
        // The pick count is taken after the source joined, so the copy must add exactly one entry.
        const int picks = TPick::ent_list.Count();
        std::shared_ptr<TEntity> copy;
        // CopyEntity is called through the concrete type so that assigning to a shared_ptr of that
        // type checks its return type at compile time; with two cases, anything that is not a blob
        // is the emitter.
        if (auto blob = std::dynamic_pointer_cast<TBlob>(original)) {
            std::shared_ptr<TBlob> c = blob->CopyEntity();
            copy = c;
        } else {
            std::shared_ptr<TParticleEmitter> c = std::static_pointer_cast<TParticleEmitter>(original)->CopyEntity();
            copy = c;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        const TEntity* copied = copy.get();
        const TEntity* source = original.get();
        // typeid of the dereferenced pointers compares the dynamic types, not the static TEntity
        // type.
        EXPECT_EQ(typeid(*copied), typeid(*source));
        EXPECT_EQ(TPick::ent_list.Count(), picks + 1);
        EXPECT_TRUE(TPick::ent_list.Contains(copy.get()));
        // A fresh copy's Update must return 0.
        EXPECT_EQ(copy->Update(), 0);
    }
}

// Each emitter setter's value is read back from the engine emitter; then two sprites' particle
// settings are read from the batch they share.
TEST_F(EffectsTypesTest, EmitterAndParticleCommandsLeaveTheirValuesInTheEngine) {
    auto emit = CreateParticleEmitter(TPivot::CreatePivot(), nullptr);
    auto* e = static_cast<ParticleEmitter*>(TEntity::GetInstance(emit));
    EmitterVector(emit, 1, -2, 3);
    EmitterRate(emit, 0.25f);
    EmitterParticleLife(emit, 40);
    EmitterParticleSpeed(emit, 0.5f);
    EmitterVariance(emit, 0.125f);
    EmitterParticleFunction(emit, CountParticle);
    // A rate of 0.25 is stored as an interval of 1 / 0.25 = 4 frames.
    EXPECT_EQ(e->interval, 4); // one spawn every 4 frames
    EXPECT_EQ(e->life, 40);
    EXPECT_FLOAT_EQ(e->vector_x, 1);
    EXPECT_FLOAT_EQ(e->vector_y, -2);
    EXPECT_FLOAT_EQ(e->vector_z, 3);
    EXPECT_FLOAT_EQ(e->speed, 0.5f);
    EXPECT_FLOAT_EQ(e->variance, 0.125f);
    // The function pointer is stored as given.
    EXPECT_EQ(e->particle_function, &CountParticle);

    // Two sprites alike in texture, blend and order share one batch: the later colour wins, with its +2 offset.
    auto s1 = TSprite::CreateSprite();
    auto s2 = TSprite::CreateSprite();
    ParticleColor(s1, 255, 0, 0, 0.5f);
    ParticleColor(s2, 0, 51, 255, 0.25f);
    // The particle vector set on s2 ends up in the shared batch, since both sprites share it.
    ParticleVector(s2, 0.5f, 1, -1);
    // The trail is set through s1 and still reaches the batch that s2 uses.
    ParticleTrail(s1, 6);
    auto* batch = ParticleBatch::BatchOf(TEntity::GetInstance(s1));
    // Both sprites must map to the same engine batch, or the values below would not be shared.
    ASSERT_EQ(batch, ParticleBatch::BatchOf(TEntity::GetInstance(s2)));
    // Worked from s2's colour: 0/255 + 2 = 2, 51/255 + 2 = 2.2, 255/255 + 2 = 3 and alpha 0.25 + 2
    // = 2.25; a red of 2 shows that s1's 255 was replaced.
    EXPECT_FLOAT_EQ(batch->brush.red, 2);
    EXPECT_FLOAT_EQ(batch->brush.green, 2.2f);
    EXPECT_FLOAT_EQ(batch->brush.blue, 3);
    EXPECT_FLOAT_EQ(batch->brush.alpha, 2.25f);
    EXPECT_FLOAT_EQ(batch->px, 0.5f);
    EXPECT_FLOAT_EQ(batch->py, 1);
    EXPECT_FLOAT_EQ(batch->pz, -1);
    EXPECT_EQ(batch->trail, 6);
}

// The fluid stores its threshold and field function, and it shares, rather than copies, the
// caller's grid while rejecting grids that are too small or null.
TEST_F(EffectsTypesTest, TheFluidKeepsItsShareOfTheFieldStorage) {
    auto fluid = CreateFluid();
    auto* f = static_cast<Fluid*>(TEntity::GetInstance(fluid));
    FluidThreshold(fluid, 0.75f);
    EXPECT_FLOAT_EQ(f->threshold, 0.75f);

    // The grid holds 2 * 3 * 4 = 24 floats, exactly the size the dimensions need.
    FluidGrid field = std::make_shared<std::vector<float>>(2 * 3 * 4, 0.0f);
    // The weak pointer watches the grid's lifetime without owning a share of it.
    std::weak_ptr<std::vector<float>> watch = field;
    FluidArray(fluid, field, 2, 3, 4);
    ASSERT_NE(f->field_array, nullptr);
    (*field)[5] = 9; // a later write is what the fluid reads
    // A write made after FluidArray shows up in the fluid, so the fluid points at the same vector.
    EXPECT_FLOAT_EQ((*f->field_array->grid)[5], 9);
    // Dropping the caller's share leaves the fluid as the only owner, which keeps the vector
    // alive.
    field.reset();
    EXPECT_FALSE(watch.expired()); // the caller let go; the fluid still holds it

    FluidGrid too_small = std::make_shared<std::vector<float>>(5, 0.0f);
    // 5 floats cannot hold a 2 x 3 x 4 grid (24), so this call must throw.
    EXPECT_THROW(FluidArray(fluid, too_small, 2, 3, 4), RuntimeError);
    EXPECT_THROW(FluidArray(fluid, nullptr, 1, 1, 1), RuntimeError);

    FluidFunction(fluid, HalfField);
    EXPECT_EQ(f->field_function, &HalfField);
    // A null field function is refused with RuntimeError.
    EXPECT_THROW(FluidFunction(fluid, nullptr), RuntimeError);
}

// A constraint pulls two pivots toward its rest length at each update, and a rigid body places its
// entity at the origin point of four marker pivots.
TEST_F(EffectsTypesTest, ConstraintsAndRigidBodiesActAtTheNextUpdate) {
    auto p1 = TPivot::CreatePivot();
    auto p2 = TPivot::CreatePivot();
    p2->PositionEntity(10, 0, 0);
    // The pivots start 10 apart and the constraint's rest length is 4.
    auto con = CreateConstraint(p1, p2, 4);
    ASSERT_NE(con, nullptr);
    EXPECT_NE(TConstraint::GetInstance(con), nullptr);
    UpdateWorld_(1);
    EXPECT_NEAR(p1->EntityDistance(p2), 5.8, 1e-4); // each end moves a quarter of the squared excess
    // After 60 more updates the distance has settled on the rest length of 4, within 1e-3.
    for (int i = 0; i < 60; ++i)
        UpdateWorld_(1);
    EXPECT_NEAR(p1->EntityDistance(p2), 4, 1e-3);

    // Origin at (1, 2, 3), axes one unit along x, y and z: the body lands on the origin.
    auto body = TPivot::CreatePivot();
    std::vector<std::shared_ptr<TEntity>> pts;
    // The first row is the origin and the other three are the origin plus one unit along x, y and
    // z.
    const float at[4][3] = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}, {1, 2, 4}};
    for (const auto& p : at) {
        pts.push_back(TPivot::CreatePivot());
        pts.back()->PositionEntity(p[0], p[1], p[2]);
    }
    // The body comes first, then the origin point, then the three axis points, in the order of the
    // rows above.
    auto rb = CreateRigidBody(body, pts[0], pts[1], pts[2], pts[3]);
    ASSERT_NE(rb, nullptr);
    // The body's position is read only after an update, and it is read in world space (flag 1).
    UpdateWorld_(1);
    EXPECT_NEAR(body->EntityX(1), 1, 1e-4);
    EXPECT_NEAR(body->EntityY(1), 2, 1e-4);
    EXPECT_NEAR(body->EntityZ(1), 3, 1e-4);
}

// Each command given a null or freed receiver must throw a RuntimeError that mentions a Null
// object; a null fluid for a blob is the one value accepted.
TEST_F(EffectsTypesTest, NullOrFreedReceiversAreRefusedBeforeTheEngine) {
    auto fluid = CreateFluid();
    auto sprite = TSprite::CreateSprite();
    auto pivot = TPivot::CreatePivot();
    auto gone = TPivot::CreatePivot();
    // The wrapper stays held after the free, so passing it tests a freed object rather than an
    // empty pointer.
    gone->FreeEntity();
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"EmitterRate", [] { EmitterRate(nullptr, 1); }},
        {"EmitterVector", [] { EmitterVector(nullptr, 1, 1, 1); }},
        {"ParticleColor", [] { ParticleColor(nullptr, 1, 1, 1, 1); }},
        {"ParticleVector", [] { ParticleVector(nullptr, 1, 1, 1); }},
        {"ParticleTrail", [] { ParticleTrail(nullptr, 2); }},
        {"FluidThreshold", [] { FluidThreshold(nullptr, 1); }},
        {"FluidArray", [] { FluidArray(nullptr, std::make_shared<std::vector<float>>(1), 1, 1, 1); }},
        {"FluidFunction", [] { FluidFunction(nullptr, HalfField); }},
        {"VoxelSpriteMaterial", [] { VoxelSpriteMaterial(nullptr, nullptr); }},
        {"CreateParticleEmitter without particle", [] { CreateParticleEmitter(nullptr, nullptr); }},
        {"CreateParticleEmitter of a freed particle", [&] { CreateParticleEmitter(gone, nullptr); }},
        {"CreateBlob under a freed parent", [&] { CreateBlob(fluid, 1, gone); }},
        {"CreateConstraint with Null", [&] { CreateConstraint(pivot, nullptr, 1); }},
        {"CreateRigidBody with a freed point", [&] { CreateRigidBody(pivot, pivot, pivot, pivot, gone); }},
    };
    // A call that returns normally is recorded as a failure; an exception that is not a
    // RuntimeError escapes the loop and fails the test.
    for (const auto& [label, call] : cases) {
        SCOPED_TRACE(label);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find("Null object"), std::string::npos) << e.what();
        }
    }
    // Null is a valid fluid for a blob: it feeds nothing.
    auto loose = CreateBlob(nullptr, 1, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(static_cast<Blob*>(TEntity::GetInstance(loose))->fluid, nullptr);
}

} // namespace
