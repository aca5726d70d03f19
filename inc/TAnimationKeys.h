#pragma once
// The keyframe tracks of one bone (positions, scales and rotations by frame, with a flags track), and the
// holder of the engine's mesh animation steps.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>

class AnimationKeys;
class TBone;
class TEntity;
class TMesh;

/// Wrapper of one engine keys record; registered in animkeys_map by its engine address.
class TAnimationKeys : public TObject {
public:
    /// Engine keys record -> its current wrapper.
    static TPtrMap<TAnimationKeys> animkeys_map;

    /// The frame count (a scalar: its address never moves).
    int* frames = nullptr;
    // Data pointers of the growable tracks: valid until the next resize of the same track.
    int* flags = nullptr;
    float *px = nullptr, *py = nullptr, *pz = nullptr;
    float *sx = nullptr, *sy = nullptr, *sz = nullptr;
    float *qw = nullptr, *qx = nullptr, *qy = nullptr, *qz = nullptr;
    AnimationKeys* instance = nullptr;

    TAnimationKeys();
    ~TAnimationKeys() override;

    // --- binding ---
    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TAnimationKeys> CreateObject(AnimationKeys* inst);
    /// Drops inst's registry entry; the engine record is left alone. Returns 0.
    static int FreeObject(AnimationKeys* inst);
    static std::shared_ptr<TAnimationKeys> GetObject(AnimationKeys* inst);
    static AnimationKeys* GetInstance(const std::shared_ptr<TAnimationKeys>& obj);
    static void InitStatics();
    /// Binds the frame count and the data pointers of the eleven tracks. Returns 0.
    int InitFields();

    // --- operations ---
    /// A new zeroed record; given a bone, it becomes the bone's keys. The old record and its wrapper stay until the
    /// bone wrapper is freed.
    static std::shared_ptr<TAnimationKeys> NewAnimationKeys(const std::shared_ptr<TBone>& bone = nullptr);
    /// Resizes the flags track (varid 2) to size Ints, new ones 0; its new data, or null for another varid.
    int* AnimationKeysIntArrayResize(int varid, int size);
    /// Resizes one float track (varid 3 to 12) to size floats, new ones 0; its new data, or null otherwise.
    float* AnimationKeysFloatArrayResize(int varid, int size);
    /// A new record with the same frame count and copies of every track.
    std::shared_ptr<TAnimationKeys> Copy();

private:
    AnimationKeys* Live(const char* function) const;
    /// Set for a record made here without a bone: the wrappers own it.
    std::shared_ptr<AnimationKeys> owned_;
};

/// The engine's mesh animation steps, run on demand (the world update runs them by itself).
class TAnimation : public TObject {
public:
    /// Poses the mesh's bones at framef of the sequence start_frame..end_frame, then skins.
    static int AnimateMesh(const std::shared_ptr<TEntity>& ent1, float framef, int start_frame, int end_frame);
    /// Moves each bone from its pose toward the sequence's keys by framef, then skins.
    static int AnimateMesh2(const std::shared_ptr<TEntity>& ent1, float framef, int start_frame, int end_frame);
    /// Takes each bone's current matrices as the pose, then skins.
    static int AnimateMesh3(const std::shared_ptr<TEntity>& ent1);
    /// Skins only.
    static int VertexDeform(const std::shared_ptr<TMesh>& ent);
};
