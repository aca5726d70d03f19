/*
 * Wraps an engine stencil and registers each wrapper in stencil_map under its engine pointer. The
 * wrapper is usable from CreateObject, which sets exists, until FreeStencil, which clears it.
 * Every method that acts on one stencil gets the engine pointer from Self, so a freed wrapper is
 * rejected before the engine is called. StencilMesh also rebuilds the child mirror of the mesh's
 * former holder.
 */
#include "inc/TStencil.h"

#include "engine/api/Functions.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"

TPtrMap<TStencil> TStencil::stencil_map;

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";
} // namespace

TStencil::TStencil() {
    LogNew("TStencil");
}

TStencil::~TStencil() {
    LogDel("TStencil");
}

// A null engine pointer gives a null wrapper, and nothing is registered. Otherwise the wrapper is
// registered before its fields are set.
std::shared_ptr<TStencil> TStencil::CreateObject(Stencil* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TStencil>();
    stencil_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

// This only unregisters the wrapper. The wrapper's exists flag is cleared by FreeStencil.
int TStencil::FreeObject(Stencil* inst) {
    stencil_map.Remove(inst);
    return 0;
}

std::shared_ptr<TStencil> TStencil::GetObject(Stencil* inst) {
    return stencil_map.ValueForKey(inst);
}

Stencil* TStencil::GetInstance(const TStencil* obj) {
    return obj ? obj->instance : nullptr;
}

// Drops every registration. Wrappers still held elsewhere keep their instance and exists values.
void TStencil::InitStatics() {
    stencil_map.Clear();
}

void TStencil::InitFields() {
    exists = 1;
}

// A wrapper passes only while it is live and has an engine pointer.
Stencil* TStencil::Self(const char* function) const {
    Require(exists && instance, function, kNullObject);
    return instance;
}

std::shared_ptr<TStencil> TStencil::CreateStencil() {
    return CreateObject(CreateStencil_());
}

int TStencil::StencilAlpha(float a) {
    StencilAlpha_(Self("TStencil.StencilAlpha"), a);
    return 0;
}

int TStencil::StencilClsColor(float r, float g, float b) {
    StencilClsColor_(Self("TStencil.StencilClsColor"), r, g, b);
    return 0;
}

int TStencil::StencilClsMode(int cls_color, int cls_zbuffer) {
    StencilClsMode_(Self("TStencil.StencilClsMode"), cls_color, cls_zbuffer);
    return 0;
}

int TStencil::StencilMesh(const std::shared_ptr<TMesh>& mesh, int Mode) {
    Stencil* inst = Self("TStencil.StencilMesh");
    Require(mesh && mesh->exists, "TStencil.StencilMesh", kNullObject);
    Entity* mesh_inst = TEntity::GetInstance(mesh.get());
    // The holder is read before StencilMesh_ runs, because afterwards the mesh is no longer among
    // its children. A mesh with no parent is held by the root.
    Entity* par = EntityEntity_(mesh_inst, ENTITY_parent);
    std::shared_ptr<TEntity> holder = par ? TEntity::GetObject(par) : TGlobal::root_ent;
    StencilMesh_(inst, static_cast<Mesh*>(mesh_inst), Mode);
    // The engine took the mesh out of its holder's children: the holder's mirror follows.
    if (holder && holder->exists) holder->CopyList(holder->child_list);
    return 0;
}

int TStencil::StencilMode(int m, int o) {
    StencilMode_(Self("TStencil.StencilMode"), m, o);
    return 0;
}

int TStencil::UseStencil(const std::shared_ptr<TStencil>& sten) {
    // Null is allowed and reaches the engine as a null pointer. A freed wrapper is rejected.
    Require(!sten || sten->exists, "TStencil.UseStencil", kNullObject);
    UseStencil_(GetInstance(sten));
    return 0;
}

// The engine stencil is freed first, then the wrapper is unregistered, then exists is cleared. A
// second call stops at the first test.
int TStencil::FreeStencil() {
    if (!exists) return 0;
    Stencil* inst = instance;
    FreeStencil_(inst);
    FreeObject(inst);
    exists = 0;
    return 0;
}
