// Loading models through the readers, flattening hierarchies into one mesh, and repeating a mesh over shared
// surfaces.
#include "engine/geometry/MeshLoad.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/core/Animation.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ModelReaders.h"

#include <algorithm>

namespace {
constexpr ModelReaderTable kEngineReaders{LoadB3DFile, Load3DSFile, LoadXFile, LoadMD2File};

ModelReaderTable& Table() {
    static ModelReaderTable table = kEngineReaders;
    return table;
}

/// A vertex-animated mesh keeps every frame in its surfaces, one block after another, and counts no surfaces.
/// Its static copy is the first block (the pose at load), so the surfaces are cut to it and counted again.
void KeepFirstFrame(Mesh* m) {
    if (m->no_surfs >= 0) return;
    for (Surface* s : m->surf_list) {
        const size_t n = static_cast<size_t>(std::max(s->no_verts, 0));
        auto cut = [n](std::vector<float>& a, size_t stride) {
            if (a.size() > n * stride) a.resize(n * stride);
        };
        cut(s->vert_coords, 3);
        cut(s->vert_norm, 3);
        cut(s->vert_col, 4);
        cut(s->vert_tex_coords0, 2);
        cut(s->vert_tex_coords1, 2);
    }
    m->no_surfs = static_cast<int>(m->surf_list.size());
}

// The extension test is byte for byte and case-sensitive, as the loaders have always done it.
bool EndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}
} // namespace

ModelReaderTable& ModelReaders() {
    return Table();
}

void ResetModelReaders() {
    Table() = kEngineReaders;
}

Entity* Mesh::LoadAnimMesh(const std::string& file, Entity* parent) {
    const ModelReaderTable& r = Table();
    if (EndsWith(file, ".3ds")) return r.three_ds(file, parent);
    if (EndsWith(file, ".md2")) return r.md2(file, parent);
    // Everything else, .x included, goes to the B3D reader here.
    return r.b3d(file, parent);
}

Entity* Mesh::LoadMesh(const std::string& file, Entity* parent) {
    const ModelReaderTable& r = Table();
    if (EndsWith(file, ".3ds")) return r.three_ds(file, parent);
    if (EndsWith(file, ".x")) return r.x(file, parent);

    Entity* top = LoadAnimMesh(file, nullptr);
    if (!top) {
        PrintMessage("LoadMesh: '%s' gave no model", file.c_str());
        return nullptr;
    }
    top->hide = 1;
    Mesh* mesh;
    if (Mesh* top_mesh = dynamic_cast<Mesh*>(top)) {
        KeepFirstFrame(top_mesh);
        mesh = top_mesh->CollapseAnimMesh(nullptr);
    } else {
        // A top entity that is no mesh still has its meshes below it flattened.
        mesh = CollapseChildren(top, new Mesh());
    }
    top->FreeEntity();

    mesh->class_name = "Mesh";
    mesh->AddParent(parent);
    entity_list.push_back(mesh);
    mesh->UpdateMat(parent == nullptr);
    return mesh;
}

Mesh* Mesh::CollapseAnimMesh(Mesh* dest) {
    if (!dest) dest = new Mesh();
    TransformMesh(mat);
    AddMesh(this, dest);
    return CollapseChildren(this, dest);
}

Mesh* Mesh::CollapseChildren(Entity* ent, Mesh* dest) {
    if (!ent || !dest) {
        PrintMessage("CollapseChildren: an entity or the destination is missing, nothing collapsed");
        return dest;
    }
    for (Entity* child : ent->child_list) {
        if (Mesh* m = dynamic_cast<Mesh*>(child)) {
            m->TransformMesh(m->mat);
            AddMesh(m, dest);
        }
        CollapseChildren(child, dest);
    }
    return dest;
}

Mesh* Mesh::RepeatMesh(Entity* parent) {
    Mesh* m = CreateMesh(parent);
    if (collision_type > 0 && collision_type < COLLISION_TYPES) CollisionPair::ent_lists[collision_type].push_back(m);
    if (pick_mode != 0) Pick::ent_list.push_back(m);

    m->name = name;
    m->class_name = class_name;
    m->order = order;
    m->CopyMeshValues(*this);
    m->cull_radius = cull_radius;
    m->collision_type = collision_type;
    m->radius_x = radius_x;
    m->radius_y = radius_y;
    m->box_x = box_x;
    m->box_y = box_y;
    m->box_z = box_z;
    m->box_w = box_w;
    m->box_h = box_h;
    m->box_d = box_d;
    m->pick_mode = pick_mode;
    m->obscurer = obscurer;
    m->anim_render = anim_mode != 0 ? 1 : 0;
    // The repeat is not on animate_list, and its anim_list says so, so that Animate can still add it.
    m->anim_list = 0;

    m->no_surfs = -1;
    m->surf_list = surf_list;

    if ((anim & ~64) != 0 && repeat_of) {
        // Baked frames belong to the mesh that owns the surfaces; a repeat cannot own them, so it shares its
        // posed surfaces as they stand.
        PrintMessage("RepeatMesh: a repeated mesh's animation is not baked again; its frames are shared as posed");
        m->anim_surf_list = anim_surf_list;
        m->anim = anim;
    } else if ((anim & ~64) != 0) {
        // Bone or vertex animation not yet baked: every frame of sequence 0 is posed and kept as surfaces.
        const int first = anim_seqs_first.empty() ? 0 : anim_seqs_first[0];
        const int last = anim_seqs_last.empty() ? 0 : anim_seqs_last[0];
        std::vector<Surface*> baked;
        for (int f = first; f <= last; ++f) {
            Animation::AnimateMesh(this, static_cast<float>(f), first, last);
            for (const Surface* a : anim_surf_list) {
                Surface* b = new Surface();
                b->no_verts = a->no_verts;
                b->vert_coords = a->vert_coords;
                b->vert_array_size = a->vert_array_size;
                b->tri_array_size = a->tri_array_size;
                b->vmin = a->vmin;
                b->vmax = a->vmax;
                b->vbo_enabled = a->vbo_enabled;
                baked.push_back(b);
            }
        }
        // The posed surfaces the baked frames replace are released by their owner.
        if (no_surfs >= 0) {
            for (Mesh* r : repeats)
                std::erase_if(r->anim_surf_list, [this](Surface* s) {
                    return std::find(anim_surf_list.begin(), anim_surf_list.end(), s) != anim_surf_list.end();
                });
            for (Surface* old : anim_surf_list)
                delete old;
        }
        anim_surf_list = baked;
        m->anim_surf_list = baked;
        anim = 64;
        m->anim = 64;
    } else {
        m->anim_surf_list = anim_surf_list;
        m->anim = anim;
    }

    Mesh* owner = repeat_of ? repeat_of : this;
    m->repeat_of = owner;
    owner->repeats.push_back(m);

    TreeCheck();
    m->c_col_tree = c_col_tree;
    m->reset_bounds = reset_bounds;
    return m;
}
