#pragma once
// The API type of the engine's stencil shadow caster: one mesh, with a shadow-volume mesh the engine builds
// from its silhouette as the shadow-casting lights see it.
#include "inc/TList.h"
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class Entity;
class ShadowObject;
class TCamera;
class TMesh;
class TSurface;

/// Wrapper of one engine shadow object; registered in shad_map and mirrored in shadow_list.
class TShadowObject : public TObject {
public:
    /// The caster's mesh.
    std::shared_ptr<TMesh> Parent;
    int* cnt_tris = nullptr;
    /// The volume mesh; the engine makes it, so it is wrapped when the shadow is.
    std::shared_ptr<TMesh> ShadowMesh;
    /// Never bound.
    std::shared_ptr<TSurface> ShadowVolume;
    uint8_t* Render = nullptr;
    uint8_t* Static = nullptr;
    /// 0 while the volume must be (re)built.
    uint8_t* VCreated = nullptr;
    ShadowObject* instance = nullptr;
    int exists = 0;

    // Engine statics shared by every shadow, bound by InitGlobals.
    static float* VolumeLength;
    static uint8_t* top_caps;
    static int* parallel;
    static float *light_x, *light_y, *light_z;
    static int* midStencilVal;
    /// Colour of the shade, 0 to 1.
    static float *ShadowRed, *ShadowGreen, *ShadowBlue, *ShadowAlpha;

    static TList<TShadowObject> shadow_list;
    static int shadow_list_id;
    static TPtrMap<TShadowObject> shad_map;

    TShadowObject();
    ~TShadowObject() override;

    // --- binding ---
    static std::shared_ptr<TShadowObject> CreateObject(ShadowObject* inst);
    static int FreeObject(ShadowObject* inst);
    static std::shared_ptr<TShadowObject> GetObject(ShadowObject* inst);
    static ShadowObject* GetInstance(const TShadowObject* obj);
    static ShadowObject* GetInstance(const std::shared_ptr<TShadowObject>& obj) { return GetInstance(obj.get()); }
    static int InitGlobals();
    static void InitStatics();
    void InitFields();
    /// One mirror step of shadow_list; any other list is left alone.
    void AddList_(TList<TShadowObject>& list);
    /// Empties list; shadow_list is then rebuilt from the engine in one pass.
    static int CopyList_(TList<TShadowObject>& list);

    // --- casters ---
    /// A caster for parent; only the low byte of Static counts (non-zero: a static caster).
    static std::shared_ptr<TShadowObject> CreateShadow(const std::shared_ptr<TMesh>& parent, int Static);
    /// Frees the caster and its volume mesh, wrappers first; a second call does nothing.
    int FreeShadow();
    /// The volume is rebuilt at the next shadow pass.
    int ResetShadow();
    /// The engine stops casting the shadows of M (the objects are not freed).
    int RemoveShadowfromMesh(const std::shared_ptr<TMesh>& M);

    // --- the engine's shadow pass and build steps, exposed as they are ---
    static int Update(const std::shared_ptr<TCamera>& Cam);
    static int ShadowInit();
    static int RenderVolume();
    static int ShadowRenderWorldZFail();
    int UpdateAnim();
    int Init();
    int InitShadow();
    int UpdateCaster();

    /// The engine is about to free the entities of subtree: every shadow that names one of them as caster or
    /// volume goes with it, so its wrappers are unregistered first.
    static void ForgetCasters(const std::vector<Entity*>& subtree);

private:
    ShadowObject* Self(const char* function) const;
    /// Unregisters the wrapper and its volume mesh's; the engine objects are left alone.
    void Forget();
};
