#include "inc/TOcTree.h"

#include "engine/api/Functions.h"
#include "engine/collision/OcTree.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"

TList<TEntity> TOcTree::block_list;

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";

/// The wrapper whose child list holds the entity in the engine: its parent's, or the root's.
std::shared_ptr<TEntity> Holder(Entity* inst) {
    if (Entity* par = EntityEntity_(inst, ENTITY_parent)) return TEntity::GetObject(par);
    return TGlobal::root_ent;
}

/// Brings a child mirror back in step with the engine after the engine moved a child on its own.
void Remirror(const std::shared_ptr<TEntity>& holder) {
    if (holder && holder->exists) holder->CopyList(holder->child_list);
}
} // namespace

TOcTree::TOcTree() {
    LogNew("TOcTree");
}

TOcTree::~TOcTree() {
    LogDel("TOcTree");
}

std::shared_ptr<TOcTree> TOcTree::CreateObject(Entity* inst) {
    return CreateAs<TOcTree>(inst, "TOcTree.CreateObject");
}

void TOcTree::InitStatics() {
    block_list.Clear();
}

void TOcTree::InitFields() {
    TTerrain::InitFields();
}

std::shared_ptr<TOcTree> TOcTree::CreateOcTree(float w, float h, float d, const std::shared_ptr<TEntity>& parent_ent) {
    Require(!parent_ent || parent_ent->exists, "TOcTree.CreateOcTree", kNullObject);
    return CreateObject(CreateOcTree_(w, h, d, GetInstance(parent_ent)));
}

int TOcTree::OctreeBlock(const std::shared_ptr<TMesh>& mesh, int level, float X, float Y, float Z, float Near,
                         float Far) {
    Entity* inst = Self("TOcTree.OctreeBlock");
    Require(mesh && mesh->exists, "TOcTree.OctreeBlock", kNullObject);
    Entity* mesh_inst = GetInstance(mesh.get());
    const std::shared_ptr<TEntity> holder = Holder(mesh_inst);
    OctreeBlock_(static_cast<OcTree*>(inst), static_cast<Mesh*>(mesh_inst), level, X, Y, Z, Near, Far);
    // A block leaves its parent's children in the engine: the mirror and the parent link follow.
    if (EntityEntity_(mesh_inst, ENTITY_parent) == nullptr) {
        Remirror(holder);
        mesh->parent.reset();
        if (!block_list.Contains(mesh.get())) block_list.AddLast(mesh);
    }
    return 0;
}

int TOcTree::OctreeMesh(const std::shared_ptr<TMesh>& mesh, int level, float X, float Y, float Z, float Near,
                        float Far) {
    Entity* inst = Self("TOcTree.OctreeMesh");
    Require(mesh && mesh->exists, "TOcTree.OctreeMesh", kNullObject);
    Entity* mesh_inst = GetInstance(mesh.get());
    const std::shared_ptr<TEntity> holder = Holder(mesh_inst);
    OctreeMesh_(static_cast<OcTree*>(inst), static_cast<Mesh*>(mesh_inst), level, X, Y, Z, Near, Far);
    // The engine moved the mesh under the octree: both child mirrors and the parent link follow.
    if (EntityEntity_(mesh_inst, ENTITY_parent) == inst && holder.get() != this) {
        Remirror(holder);
        CopyList(child_list);
        mesh->parent = shared_from_this();
    }
    return 0;
}

void TOcTree::DropBlocks() {
    for (const std::shared_ptr<TEntity>& block : block_list.ToVector())
        if (block->exists) block->FreeEntityList();
    block_list.Clear();
}
