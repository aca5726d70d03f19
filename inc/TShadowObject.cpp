/*
 * Mirrors engine shadow casters for the API. InitGlobals points the static fields at the engine's
 * shared shadow settings. CreateObject registers a wrapper in shad_map; InitFields then reads the
 * per-shadow fields, wraps the caster and volume meshes, and adds the wrapper to shadow_list,
 * which mirrors the engine's shadow list with shadow_list_id as its cursor. Forget undoes that
 * bookkeeping. FreeShadow calls it before freeing the engine object, and ForgetCasters calls it
 * for shadows whose caster or volume is in a given entity set. The remaining methods forward the
 * engine's shadow steps.
 */
#include "inc/TShadowObject.h"

#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shadow.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"

#include <algorithm>
#include <unordered_set>

// Null until InitGlobals; each then holds the pointer the engine returns for that static, and
// InitStatics resets it to null.
float* TShadowObject::VolumeLength = nullptr;
uint8_t* TShadowObject::top_caps = nullptr;
int* TShadowObject::parallel = nullptr;
float* TShadowObject::light_x = nullptr;
float* TShadowObject::light_y = nullptr;
float* TShadowObject::light_z = nullptr;
int* TShadowObject::midStencilVal = nullptr;
float* TShadowObject::ShadowRed = nullptr;
float* TShadowObject::ShadowGreen = nullptr;
float* TShadowObject::ShadowBlue = nullptr;
float* TShadowObject::ShadowAlpha = nullptr;
TList<TShadowObject> TShadowObject::shadow_list;
// Cursor into the engine's shadow list. CopyList_ sets it to the engine list's length, and Forget
// lowers it by one for each wrapper taken out.
int TShadowObject::shadow_list_id = 0;
TPtrMap<TShadowObject> TShadowObject::shad_map;

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";

Mesh* LiveMesh(const std::shared_ptr<TMesh>& mesh, const char* function) {
    Require(mesh && mesh->exists, function, kNullObject);
    return static_cast<Mesh*>(TEntity::GetInstance(mesh.get()));
}

bool EngineListsEntity(Entity* entity) {
    // Fetches a fresh engine entity list on each call and searches it linearly.
    const std::vector<Entity*> listed = StaticListEntities_(ENTITY_class, ENTITY_entity_list);
    return std::find(listed.begin(), listed.end(), entity) != listed.end();
}
} // namespace

TShadowObject::TShadowObject() {
    LogNew("TShadowObject");
}

TShadowObject::~TShadowObject() {
    LogDel("TShadowObject");
}

// --- binding ---

std::shared_ptr<TShadowObject> TShadowObject::CreateObject(ShadowObject* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TShadowObject>();
    shad_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TShadowObject::FreeObject(ShadowObject* inst) {
    shad_map.Remove(inst);
    return 0;
}

std::shared_ptr<TShadowObject> TShadowObject::GetObject(ShadowObject* inst) {
    return shad_map.ValueForKey(inst);
}

ShadowObject* TShadowObject::GetInstance(const TShadowObject* obj) {
    return obj ? obj->instance : nullptr;
}

int TShadowObject::InitGlobals() {
    VolumeLength = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_VolumeLength);
    top_caps = StaticByte_(SHADOWOBJECT_class, SHADOWOBJECT_top_caps);
    parallel = StaticInt_(SHADOWOBJECT_class, SHADOWOBJECT_parallel);
    light_x = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_light_x);
    light_y = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_light_y);
    light_z = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_light_z);
    midStencilVal = StaticInt_(SHADOWOBJECT_class, SHADOWOBJECT_midStencilVal);
    ShadowRed = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_ShadowRed);
    ShadowGreen = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_ShadowGreen);
    ShadowBlue = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_ShadowBlue);
    ShadowAlpha = StaticFloat_(SHADOWOBJECT_class, SHADOWOBJECT_ShadowAlpha);
    return 0;
}

void TShadowObject::InitStatics() {
    VolumeLength = nullptr;
    top_caps = nullptr;
    parallel = nullptr;
    light_x = light_y = light_z = nullptr;
    midStencilVal = nullptr;
    ShadowRed = ShadowGreen = ShadowBlue = ShadowAlpha = nullptr;
    shadow_list.Clear();
    shadow_list_id = 0;
    shad_map.Clear();
}

void TShadowObject::InitFields() {
    // These are pointers the engine returns for this shadow's fields, read once at wrapping.
    Render = ShadowObjectByte_(instance, SHADOWOBJECT_Render);
    Static = ShadowObjectByte_(instance, SHADOWOBJECT_Static);
    VCreated = ShadowObjectByte_(instance, SHADOWOBJECT_VCreated);
    cnt_tris = ShadowObjectInt_(instance, SHADOWOBJECT_cnt_tris);
    // Parent is Null when the caster has no wrapper or its wrapper is not a TMesh.
    Parent = std::dynamic_pointer_cast<TMesh>(TEntity::GetObject(ShadowObjectMesh_(instance, SHADOWOBJECT_Parent)));
    Mesh* volume = ShadowObjectMesh_(instance, SHADOWOBJECT_ShadowMesh);
    ShadowMesh = std::dynamic_pointer_cast<TMesh>(TEntity::GetObject(volume));
    if (!ShadowMesh && volume) {
        // The engine made the volume mesh itself: it gets its wrapper here. The mirror of the entity list must
        // list it once if the engine lists it, and neither list it nor move its cursor if the engine does not.
        const int cursor = TEntity::entity_list_id;
        ShadowMesh = TMesh::CreateObject(volume);
        if (!EngineListsEntity(volume)) {
            TEntity::entity_list.Remove(ShadowMesh.get());
            // For example, with the cursor at 5, restoring 5 undoes any step CreateObject made for
            // a volume the engine does not list.
            TEntity::entity_list_id = cursor;
        }
    }
    // Done last, after every field is read, and before exists is set.
    AddList_(shadow_list);
    exists = 1;
}

void TShadowObject::AddList_(TList<TShadowObject>& list) {
    // Only the shadow_list mirror is fed, and only while the engine list has entries; it reads the
    // engine entry at the current cursor.
    if (&list != &shadow_list || StaticListSize_(SHADOWOBJECT_class, SHADOWOBJECT_shadow_list) == 0) return;
    auto obj = GetObject(StaticIterListShadowObject_(SHADOWOBJECT_class, SHADOWOBJECT_shadow_list, shadow_list_id));
    // An unwrapped entry or a wrapper already in the mirror is skipped, so repeated calls add no
    // duplicates.
    if (obj && !list.Contains(obj.get())) list.AddLast(obj);
}

int TShadowObject::CopyList_(TList<TShadowObject>& list) {
    // Cleared first, so any list other than shadow_list comes back empty.
    list.Clear();
    if (&list != &shadow_list) return 0;
    shadow_list_id = 0;
    for (ShadowObject* shadow : ShadowObject::shadow_list) {
        // The cursor counts every engine entry, wrapped or not. For example, three engine shadows
        // with one unwrapped give two mirror entries and a cursor of 3.
        ++shadow_list_id;
        if (auto obj = GetObject(shadow)) list.AddLast(obj);
    }
    return 0;
}

ShadowObject* TShadowObject::Self(const char* function) const {
    Require(exists && instance, function, kNullObject);
    return instance;
}

// --- casters ---

std::shared_ptr<TShadowObject> TShadowObject::CreateShadow(const std::shared_ptr<TMesh>& parent, int Static) {
    // A Null or freed parent mesh gives the error before the engine is reached.
    Mesh* mesh = LiveMesh(parent, "TShadowObject.CreateShadow");
    // The engine takes the flag as one signed byte: 256 is a moving caster, 255 a static one.
    return CreateObject(CreateShadow_(mesh, static_cast<signed char>(Static)));
}

void TShadowObject::Forget() {
    // The cursor drops only when this wrapper was actually in the mirror, and never below 0.
    if (shadow_list.Remove(this) && shadow_list_id > 0) --shadow_list_id;
    // FreeEntityList takes the volume's wrapper off the registry and the entity mirror (its cursor with it, only
    // when it was listed there) and marks it freed.
    if (ShadowMesh) ShadowMesh->FreeEntityList();
    // Drops this wrapper's hold on the volume wrapper after it was freed.
    ShadowMesh = nullptr;
    // Unregisters only when the entry for this address is this wrapper, so a newer wrapper at a
    // reused address keeps its entry.
    if (const auto* registered = shad_map.Find(instance); registered && registered->get() == this) FreeObject(instance);
    exists = 0;
}

int TShadowObject::FreeShadow() {
    // A second call finds exists at 0 and returns without touching the engine.
    if (!exists) return 0;
    ShadowObject* inst = instance;
    // The bookkeeping is undone first, using fields the engine free would invalidate; the saved
    // address is then passed to the engine.
    Forget();
    FreeShadow_(inst);
    return 0;
}

int TShadowObject::ResetShadow() {
    // Called only for its check; the pointer is unused because VCreated already points at this
    // shadow's field.
    Self("TShadowObject.ResetShadow");
    *VCreated = 0;
    return 0;
}

int TShadowObject::RemoveShadowfromMesh(const std::shared_ptr<TMesh>& M) {
    ShadowObject* inst = Self("TShadowObject.RemoveShadowfromMesh");
    RemoveShadowfromMesh_(inst, LiveMesh(M, "TShadowObject.RemoveShadowfromMesh"));
    // The engine list lost an element on its own: the mirror is rebuilt so that it keeps the engine's order
    // and its cursor. The wrappers stay registered, so FreeShadow still frees what was removed.
    CopyList_(shadow_list);
    return 0;
}

void TShadowObject::ForgetCasters(const std::vector<Entity*>& subtree) {
    // Nothing is mirrored or registered, so there is nothing to forget.
    if (shadow_list.IsEmpty() && shad_map.Count() == 0) return;
    const std::unordered_set<Entity*> going(subtree.begin(), subtree.end());
    // A snapshot of the engine list, taken once, for constant-time membership tests in the loop.
    const std::unordered_set<ShadowObject*> listed(ShadowObject::shadow_list.begin(), ShadowObject::shadow_list.end());
    std::vector<std::shared_ptr<TShadowObject>> doomed;
    for (const auto& obj : shadow_list.ToVector()) {
        // Only a listed shadow is freed by the engine with its caster or volume; one taken off the list stays.
        if (!obj->exists || !listed.count(obj->instance)) continue;
        Entity* caster = ShadowObjectMesh_(obj->instance, SHADOWOBJECT_Parent);
        Entity* volume = ShadowObjectMesh_(obj->instance, SHADOWOBJECT_ShadowMesh);
        // A null volume is never looked up, so only the caster can mark such a shadow.
        if (going.count(caster) || (volume && going.count(volume))) doomed.push_back(obj);
    }
    // Forget changes shadow_list and shad_map, so it runs only after the scan has finished.
    for (const auto& obj : doomed)
        obj->Forget();
}

// --- the engine's steps ---

int TShadowObject::Update(const std::shared_ptr<TCamera>& Cam) {
    // A Null camera is allowed and goes to the engine as null; a freed one is an error.
    Require(!Cam || Cam->exists, "TShadowObject.Update", kNullObject);
    ShadowObjectUpdate_(static_cast<Camera*>(TEntity::GetInstance(Cam.get())));
    return 0;
}

int TShadowObject::ShadowInit() {
    // These global steps need no receiver and change no wrapper state.
    ShadowInit_();
    return 0;
}

int TShadowObject::RenderVolume() {
    RenderVolume_();
    return 0;
}

int TShadowObject::ShadowRenderWorldZFail() {
    ShadowRenderWorldZFail_();
    return 0;
}

int TShadowObject::UpdateAnim() {
    // Per-shadow steps check the receiver through Self first, so a freed shadow is the null-object
    // error.
    UpdateAnim_(Self("TShadowObject.UpdateAnim"));
    return 0;
}

int TShadowObject::Init() {
    Init_(Self("TShadowObject.Init"));
    return 0;
}

int TShadowObject::InitShadow() {
    InitShadow_(Self("TShadowObject.InitShadow"));
    return 0;
}

int TShadowObject::UpdateCaster() {
    UpdateCaster_(Self("TShadowObject.UpdateCaster"));
    return 0;
}
