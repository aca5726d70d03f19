/*
 * Wraps engine keyframe records and runs the engine's mesh animation steps on a chosen entity.
 * Each wrapper is registered in animkeys_map under its engine address, and CreateObject binds its
 * live field pointers through InitFields. A record made here without a bone is held through
 * owned_, which a later rewrap of the same address inherits. The resize methods return the track's
 * new data without storing it, so callers must put it back into the matching field.
 */
#include "inc/TAnimationKeys.h"

#include "engine/api/Functions.h"
#include "engine/core/AnimationKeys.h"
#include "engine/geometry/Mesh.h"
#include "inc/TBone.h"
#include "inc/TMesh.h"

TPtrMap<TAnimationKeys> TAnimationKeys::animkeys_map;

TAnimationKeys::TAnimationKeys() {
    LogNew("TAnimationKeys");
}

TAnimationKeys::~TAnimationKeys() {
    LogDel("TAnimationKeys");
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::CreateObject(AnimationKeys* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TAnimationKeys>();
    // A rewrap of a record the API layer made keeps it owned, whichever wrapper goes first.
    if (auto earlier = animkeys_map.ValueForKey(inst)) obj->owned_ = earlier->owned_;
    animkeys_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TAnimationKeys::FreeObject(AnimationKeys* inst) {
    animkeys_map.Remove(inst);
    return 0;
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::GetObject(AnimationKeys* inst) {
    return animkeys_map.ValueForKey(inst);
}

AnimationKeys* TAnimationKeys::GetInstance(const std::shared_ptr<TAnimationKeys>& obj) {
    return obj ? obj->instance : nullptr;
}

void TAnimationKeys::InitStatics() {
    animkeys_map.Clear();
}

int TAnimationKeys::InitFields() {
    frames = AnimationKeysInt_(instance, ANIMATIONKEYS_frames);
    flags = AnimationKeysInt_(instance, ANIMATIONKEYS_flags);
    px = AnimationKeysFloat_(instance, ANIMATIONKEYS_px);
    py = AnimationKeysFloat_(instance, ANIMATIONKEYS_py);
    pz = AnimationKeysFloat_(instance, ANIMATIONKEYS_pz);
    sx = AnimationKeysFloat_(instance, ANIMATIONKEYS_sx);
    sy = AnimationKeysFloat_(instance, ANIMATIONKEYS_sy);
    sz = AnimationKeysFloat_(instance, ANIMATIONKEYS_sz);
    qw = AnimationKeysFloat_(instance, ANIMATIONKEYS_qw);
    qx = AnimationKeysFloat_(instance, ANIMATIONKEYS_qx);
    qy = AnimationKeysFloat_(instance, ANIMATIONKEYS_qy);
    qz = AnimationKeysFloat_(instance, ANIMATIONKEYS_qz);
    return 0;
}

AnimationKeys* TAnimationKeys::Live(const char* function) const {
    // A null instance fails through Require with the Null-object message; every operation below
    // goes through this check first.
    Require(instance != nullptr, function, "Attempt to access field or method of Null object");
    return instance;
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::NewAnimationKeys(const std::shared_ptr<TBone>& bone) {
    const char* const fn = "TAnimationKeys.NewAnimationKeys";
    if (!bone) {
        // With no bone the engine record goes into a shared_ptr, so it is deleted when the last
        // wrapper sharing owned_ goes.
        std::shared_ptr<AnimationKeys> owner(NewAnimationKeys_(nullptr));
        auto obj = CreateObject(owner.get());
        obj->owned_ = std::move(owner);
        return obj;
    }
    Require(bone->exists && bone->instance, fn, "Attempt to access field or method of Null object");
    // The bone's old record lives on with it, and so does its wrapper, until the bone wrapper is freed.
    auto obj = CreateObject(NewAnimationKeys_(bone->instance));
    // The bone wrapper's keys field is looked up again from the engine bone, so it names the
    // wrapper CreateObject has just registered for the new record.
    bone->keys = GetObject(BoneAnimationKeys_(bone->instance, BONE_keys));
    return obj;
}

int* TAnimationKeys::AnimationKeysIntArrayResize(int varid, int size) {
    AnimationKeys* keys = Live("TAnimationKeys.AnimationKeysIntArrayResize");
    // Only the flags track holds Ints; a negative size is refused before the unsigned cast, where
    // -1 would become a huge size.
    if (varid != ANIMATIONKEYS_flags || size < 0) return nullptr;
    return AnimationKeysIntArrayResize_(keys, varid, static_cast<unsigned>(size));
}

float* TAnimationKeys::AnimationKeysFloatArrayResize(int varid, int size) {
    AnimationKeys* keys = Live("TAnimationKeys.AnimationKeysFloatArrayResize");
    // The float tracks are taken as one unbroken varid range, px through qz; anything outside it,
    // or a negative size, gives null and changes nothing.
    if (varid < ANIMATIONKEYS_px || varid > ANIMATIONKEYS_qz || size < 0) return nullptr;
    return AnimationKeysFloatArrayResize_(keys, varid, static_cast<unsigned>(size));
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::Copy() {
    // The copy belongs to its new wrapper, as in the no-bone case of NewAnimationKeys.
    std::shared_ptr<AnimationKeys> owner(AnimationKeysCopy_(Live("TAnimationKeys.Copy")));
    auto obj = CreateObject(owner.get());
    obj->owned_ = std::move(owner);
    return obj;
}

namespace {
Mesh* LiveMesh(const std::shared_ptr<TEntity>& ent, const char* function) {
    Require(ent && ent->exists && ent->instance, function, "Attempt to access field or method of Null object");
    // An entity whose engine object is not a Mesh is refused here; VertexDeform's TMesh argument
    // gets the same check through its TEntity base.
    Mesh* mesh = dynamic_cast<Mesh*>(ent->instance);
    Require(mesh != nullptr, function, "the entity is not a mesh");
    return mesh;
}
} // namespace

int TAnimation::AnimateMesh(const std::shared_ptr<TEntity>& ent1, float framef, int start_frame, int end_frame) {
    // LiveMesh runs first, so a missing or non-mesh entity fails before the engine step is called;
    // the result is always 0.
    AnimateMesh_(LiveMesh(ent1, "TAnimation.AnimateMesh"), framef, start_frame, end_frame);
    return 0;
}

int TAnimation::AnimateMesh2(const std::shared_ptr<TEntity>& ent1, float framef, int start_frame, int end_frame) {
    AnimateMesh2_(LiveMesh(ent1, "TAnimation.AnimateMesh2"), framef, start_frame, end_frame);
    return 0;
}

int TAnimation::AnimateMesh3(const std::shared_ptr<TEntity>& ent1) {
    AnimateMesh3_(LiveMesh(ent1, "TAnimation.AnimateMesh3"));
    return 0;
}

int TAnimation::VertexDeform(const std::shared_ptr<TMesh>& ent) {
    VertexDeform_(LiveMesh(ent, "TAnimation.VertexDeform"));
    return 0;
}
