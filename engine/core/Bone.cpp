#include "engine/core/Bone.h"
#include "engine/core/AnimationKeys.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <functional>

namespace {
/// Whether a mesh that is being freed lists the bone. Its list stays as it is (the mesh goes with it); the sets
/// are built once per mesh and free, so taking a whole skeleton down costs one pass over each list.
bool ListedInFreedMesh(Entity::FreeBatch& batch, const Mesh* m, const Bone* bone) {
    auto [it, fresh] = batch.listed_bones.try_emplace(m);
    if (fresh) it->second.insert(m->bones.begin(), m->bones.end());
    return it->second.contains(bone);
}

/// Takes bone out of the bone list of the mesh that names it: an ancestor as a rule. A bone no ancestor lists
/// waits for the end of the free, when one pass over the remaining meshes drops every such bone.
void Unlist(Entity::FreeBatch& batch, Bone* bone) {
    for (Entity* e = bone->parent; e; e = e->parent) {
        Mesh* m = dynamic_cast<Mesh*>(e);
        if (!m) continue;
        if (batch.entities.contains(m)) {
            if (ListedInFreedMesh(batch, m, bone)) return;
        } else if (std::erase(m->bones, bone) > 0) {
            return;
        }
    }
    batch.stray_bones.push_back(bone);
}
} // namespace

Bone::~Bone() {
    delete keys;
}

Bone* Bone::NewBone() {
    return new Bone();
}

Entity* Bone::CopyEntity(Entity* new_parent) {
    Bone* b = NewBone();
    for (Entity* child : child_list)
        child->CopyEntity(b);
    b->AddParent(new_parent);
    entity_list.push_back(b);

    b->mat = mat;
    if (new_parent) {
        b->mat.Overwrite(new_parent->mat);
        b->mat.Multiply(mat);
    }
    b->px = px;
    b->py = py;
    b->pz = pz;
    b->sx = sx;
    b->sy = sy;
    b->sz = sz;
    b->rx = rx;
    b->ry = ry;
    b->rz = rz;
    b->qw = qw;
    b->qx = qx;
    b->qy = qy;
    b->qz = qz;
    b->name = name;
    b->class_name = class_name;
    b->order = order;
    b->n_px = n_px;
    b->n_py = n_py;
    b->n_pz = n_pz;
    b->n_sx = n_sx;
    b->n_sy = n_sy;
    b->n_sz = n_sz;
    b->n_rx = n_rx;
    b->n_ry = n_ry;
    b->n_rz = n_rz;
    b->n_qw = n_qw;
    b->n_qx = n_qx;
    b->n_qy = n_qy;
    b->n_qz = n_qz;
    b->mat2 = mat2;
    b->inv_mat = inv_mat;
    b->tform_mat = tform_mat;
    b->kx = kx;
    b->ky = ky;
    b->kz = kz;
    b->kqw = kqw;
    b->kqx = kqx;
    b->kqy = kqy;
    b->kqz = kqz;
    if (keys) b->keys = keys->Copy();
    // rotmat stays identity until the next posing rebuilds it.
    return b;
}

void Bone::FreeEntity() {
    const FreeScope scope(this);
    delete keys;
    keys = nullptr;
    // Skinning indexes the bone list, so a freed bone must not stay in it.
    Unlist(*freeing, this);
    Entity::FreeEntity();
    delete this;
}

void Bone::UnlistBones(std::vector<Bone*> gone) {
    if (gone.empty()) return;
    std::sort(gone.begin(), gone.end(), std::less<>());
    const auto in = [&gone](Bone* b) { return std::binary_search(gone.begin(), gone.end(), b, std::less<>()); };
    for (Entity* e : Entity::entity_list)
        if (Mesh* m = dynamic_cast<Mesh*>(e); m && !m->bones.empty()) std::erase_if(m->bones, in);
}

Bone* Mesh::CreateBone(Entity* bone_parent) {
    Bone* b = Bone::NewBone();
    bones.push_back(b);
    b->class_name = "Bone";
    b->keys = new AnimationKeys();
    b->AddParent(bone_parent);
    entity_list.push_back(b);

    if (anim == 0) {
        anim = 1;
        anim_render = 1;
        anim_seqs_first[0] = 0;
        anim_seqs_last[0] = 0;
        for (const Surface* s : surf_list) {
            Surface* a = new Surface();
            a->no_verts = s->no_verts;
            a->vert_coords = s->vert_coords;
            const std::size_t n = static_cast<std::size_t>(s->no_verts) + 1;
            for (std::vector<int>* ids : {&a->vert_bone1_no, &a->vert_bone2_no, &a->vert_bone3_no, &a->vert_bone4_no})
                ids->assign(n, 0);
            for (std::vector<float>* w : {&a->vert_weight1, &a->vert_weight2, &a->vert_weight3, &a->vert_weight4})
                w->assign(n, 0.0f);
            a->vmin = s->vmin;
            a->vmax = s->vmax;
            anim_surf_list.push_back(a);
        }
    }
    return b;
}

namespace {
void CollectBones(Entity* ent, std::vector<Bone*>& out) {
    for (Entity* child : ent->child_list) {
        if (Bone* b = dynamic_cast<Bone*>(child)) out.push_back(b);
        CollectBones(child, out);
    }
}
} // namespace

void Mesh::CopyBonesList(Entity* ent, std::vector<Bone*>& out) {
    if (ent) CollectBones(ent, out);
}
