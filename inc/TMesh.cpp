#include "inc/TMesh.h"

#include "engine/api/Binding.h"
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "inc/TBrush.h"
#include "inc/TMatrix.h"
#include "inc/TSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// The engine bone of a wrapper that is a live bone; null for anything else.
Bone* AsBone(const std::shared_ptr<TEntity>& ent) {
    if (!ent || !ent->exists || EntityClassId_(ent->instance) != BONE_class) return nullptr;
    return static_cast<Bone*>(ent->instance);
}

/// The wrapper a bone-vector slot mirrors as: the registered bone wrapper, else a new one; Null for an empty
/// slot or for an address registered as something other than a bone.
std::shared_ptr<TEntity> BoneWrapper(Bone* p) {
    if (!p) return nullptr;
    if (std::shared_ptr<TEntity> w = TEntity::GetObject(p))
        return EntityClassId_(w->instance) == BONE_class ? w : nullptr;
    return TEntity::CreateObject(p);
}

/// The registered wrapper of an engine surface, made when missing.
std::shared_ptr<TSurface> SurfaceWrapper(Surface* p) {
    std::shared_ptr<TSurface> w = TSurface::GetObject(p);
    if (!w && p) w = TSurface::CreateObject(p);
    return w;
}

/// The engine brush of an optional brush argument: null for Null, the error of function for a freed one.
Brush* BrushOrNull(const std::shared_ptr<TBrush>& brush, const char* function) {
    if (!brush) return nullptr;
    Require(brush->exists != 0, function, "the brush was freed");
    return RequireObject(brush->instance, function);
}

/// The descendants of root (root itself not included) in depth-first pre-order, read in one walk.
std::vector<Entity*> Descendants(Entity* root) {
    std::vector<Entity*> order;
    std::vector<Entity*> stack;
    auto push_children = [&](Entity* e) {
        std::vector<Entity*> children = EntityListEntities_(e, ENTITY_child_list);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) stack.push_back(*it);
    };
    push_children(root);
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        order.push_back(e);
        push_children(e);
    }
    return order;
}

} // namespace

TMesh::TMesh() {
    LogNew("TMesh");
}

TMesh::~TMesh() {
    LogDel("TMesh");
}

std::shared_ptr<TMesh> TMesh::CreateObject(Entity* inst) {
    return CreateAs<TMesh>(inst, "TMesh.CreateObject");
}

Mesh* TMesh::SelfMesh(const char* function) const {
    return static_cast<Mesh*>(Self(function));
}

Mesh* TMesh::LiveMesh(const std::shared_ptr<TMesh>& mesh, const char* function) {
    return static_cast<Mesh*>(Live(mesh, function));
}

// --- binding and mirroring ---

void TMesh::InitFields() {
    CopyList(surf_list);
    CopyList(anim_surf_list);
    CopyList(bones);
    TEntity::InitFields();
    Entity* e = instance;
    no_surfs = MeshInt_(e, MESH_no_surfs);
    reset_col_tree = MeshInt_(e, MESH_reset_col_tree);
    reset_bounds = MeshInt_(e, MESH_reset_bounds);
    min_x = MeshFloat_(e, MESH_min_x);
    min_y = MeshFloat_(e, MESH_min_y);
    min_z = MeshFloat_(e, MESH_min_z);
    max_x = MeshFloat_(e, MESH_max_x);
    max_y = MeshFloat_(e, MESH_max_y);
    max_z = MeshFloat_(e, MESH_max_z);
    Matrix* m = MeshMatrix_(e, MESH_mat_sp);
    mat_sp = TMatrix::GetObject(m);
    if (!mat_sp && m) mat_sp = TMatrix::CreateObject(m);
}

int* TMesh::SurfaceCursor(const TList<TSurface>& list, int& member) {
    if (&list == &surf_list) {
        member = MESH_surf_list;
        return &surf_list_id;
    }
    if (&list == &anim_surf_list) {
        member = MESH_anim_surf_list;
        return &anim_surf_list_id;
    }
    return nullptr;
}

void TMesh::AddList(TList<TSurface>& list) {
    int member = 0;
    int* cursor = SurfaceCursor(list, member);
    if (!cursor || MeshListSize_(instance, member) == 0) return;
    // Past the end the engine hands back its last surface, which is then listed a second time.
    if (std::shared_ptr<TSurface> w = SurfaceWrapper(MeshIterList_(instance, member, *cursor))) list.AddLast(w);
}

void TMesh::AddList(TList<TEntity>& list) {
    if (&list != &bones) {
        TEntity::AddList(list);
        return;
    }
    if (MeshListSize_(instance, MESH_bones) == 0) return;
    if (std::shared_ptr<TEntity> w = BoneWrapper(MeshIterBones_(instance, MESH_bones, bones_id))) list.AddLast(w);
}

void TMesh::CopyList(TList<TSurface>& list) {
    int member = 0;
    int* cursor = SurfaceCursor(list, member);
    if (!cursor) {
        list.Clear();
        return;
    }
    *cursor = 0;
    const int count = MeshListSize_(instance, member);
    std::vector<std::shared_ptr<TSurface>> wrappers;
    wrappers.reserve(count);
    for (int i = 0; i < count; ++i)
        if (std::shared_ptr<TSurface> w = SurfaceWrapper(MeshIterList_(instance, member, *cursor)))
            wrappers.push_back(std::move(w));
    std::vector<const std::shared_ptr<TSurface>*> order;
    order.reserve(wrappers.size());
    for (const auto& w : wrappers)
        order.push_back(&w);
    list.ReplaceWith(order);
}

void TMesh::CopyList(TList<TEntity>& list) {
    TEntity::CopyList(list);
    if (&list != &bones) return;
    bones_id = 0;
    const int count = MeshListSize_(instance, MESH_bones);
    for (int i = 0; i < count; ++i)
        if (std::shared_ptr<TEntity> w = BoneWrapper(MeshIterBones_(instance, MESH_bones, bones_id))) list.AddLast(w);
}

void TMesh::MeshListAdd(TList<TSurface>& list, const std::shared_ptr<TSurface>& surf) {
    const char* const fn = "TMesh.MeshListAdd";
    SelfMesh(fn);
    int member = 0;
    if (!SurfaceCursor(list, member) || !surf) return;
    Require(surf->exists != 0, fn, "the surface was freed");
    MeshListAdd_(instance, member, RequireObject(surf->instance, fn));
    AddList(list);
}

void TMesh::MeshListAdd(TList<TEntity>& list, const std::shared_ptr<TEntity>& bone) {
    SelfMesh("TMesh.MeshListAdd");
    Bone* b = AsBone(bone);
    if (&list != &bones || !b) return;
    MeshBonesAdd_(instance, MESH_bones, b);
    AddList(list);
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision could only add to the mesh's lists.
void TMesh::MeshListRemove(TList<TSurface>& list, const std::shared_ptr<TSurface>& surf) {
    const char* const fn = "TMesh.MeshListRemove";
    SelfMesh(fn);
    int member = 0;
    int* cursor = SurfaceCursor(list, member);
    if (!cursor || !surf || !surf->instance) return;
    // The engine drops every occurrence; the mirror and its index follow by as many, so neither drifts.
    const int before = MeshListSize_(instance, member);
    MeshListRemove_(instance, member, surf->instance);
    const int removed = before - MeshListSize_(instance, member);
    for (int i = 0; i < removed; ++i)
        list.Remove(surf.get());
    *cursor = std::max(0, *cursor - removed);
}

void TMesh::MeshListRemove(TList<TEntity>& list, const std::shared_ptr<TEntity>& bone) {
    SelfMesh("TMesh.MeshListRemove");
    Bone* b = AsBone(bone);
    if (&list != &bones || !b) return;
    const int before = MeshListSize_(instance, MESH_bones);
    MeshBonesRemove_(instance, MESH_bones, b);
    const int removed = before - MeshListSize_(instance, MESH_bones);
    for (int i = 0; i < removed; ++i)
        list.Remove(bone.get());
    bones_id = std::max(0, bones_id - removed);
}
#endif

void TMesh::MeshArrayResize(int varid, int size) {
    const char* const fn = "TMesh.MeshArrayResize";
    SelfMesh(fn);
    if (varid != MESH_bones) return;
    Require(size >= 0, fn, "negative size");
    MeshArrayResize_(instance, MESH_bones, static_cast<unsigned>(size));
    CopyList(bones);
}

void TMesh::MeshArraySet(int varid, int pos, const std::shared_ptr<TEntity>& value) {
    const char* const fn = "TMesh.MeshArraySet";
    SelfMesh(fn);
    Bone* b = AsBone(value);
    if (varid != MESH_bones || !b) return;
    Require(pos >= 0 && pos < MeshListSize_(instance, MESH_bones), fn, "bone index out of range");
    MeshArraySet_(instance, MESH_bones, pos, b);
}

void TMesh::CreateAllChildren() {
    Entity* self = Self("TMesh.CreateAllChildren");
    const MirrorBatch batch;
    // One walk in pre-order, so each parent is wrapped before its children and the mirrors stay linear.
    for (Entity* e : Descendants(self))
        if (!GetObject(e)) TEntity::CreateObject(e);
}

// --- lifetime ---

namespace {
/// Unregisters a surface wrapper and its brush's, and marks both gone, so later use is the null-object error
/// and a reused engine address gets a fresh wrapper.
void ForgetSurface(const std::shared_ptr<TSurface>& s) {
    if (s->brush) {
        if (TBrush::GetObject(s->brush->instance) == s->brush) TBrush::FreeObject(s->brush->instance);
        s->brush->exists = 0;
        s->brush.reset();
    }
    if (TSurface::GetObject(s->instance) == s) TSurface::FreeObject(s->instance);
    s->exists = 0;
}
} // namespace

void TMesh::DropMirrored(const TSurface* surf) {
    while (surf_list.Remove(surf))
        surf_list_id = std::max(0, surf_list_id - 1);
    while (anim_surf_list.Remove(surf))
        anim_surf_list_id = std::max(0, anim_surf_list_id - 1);
}

bool TMesh::HeldElsewhere(const TSurface* surf) const {
    for (const std::shared_ptr<TEntity>& e : entity_list) {
        if (e.get() == this || !e->exists || Going(e->instance)) continue;
        if (const auto* m = dynamic_cast<const TMesh*>(e.get()))
            if (m->surf_list.Contains(surf) || m->anim_surf_list.Contains(surf)) return true;
    }
    return false;
}

void TMesh::ReleaseWrappers() {
    TEntity::ReleaseWrappers();
    bones.Clear();
}

void TMesh::LeaveTypeLists() {
    if (mat_sp) TMatrix::FreeObject(TMatrix::GetInstance(mat_sp));
    mat_sp.reset();
    // A repeat shares its source's surfaces: those stay with the source, and only its own go.
    std::shared_ptr<TMesh> owner = repeat_of.lock();
    if (owner && !owner->exists) owner.reset();
    // Copies of a sprite share its quad: the quad goes with the last of them that the free leaves.
    const bool shares = EntityClassId_(instance) == SPRITE_class;
    std::vector<std::shared_ptr<TSurface>> gone;
    for (TList<TSurface>* list : {&surf_list, &anim_surf_list})
        for (const std::shared_ptr<TSurface>& s : *list) {
            if (!s->exists) continue; // listed twice: dealt with once
            if (owner && (owner->surf_list.Contains(s.get()) || owner->anim_surf_list.Contains(s.get()))) continue;
            if (shares && HeldElsewhere(s.get())) continue;
            ForgetSurface(s);
            gone.push_back(s);
        }
    // The engine takes what goes out of the repeats' lists too, and they stop sharing.
    for (const std::weak_ptr<TMesh>& weak : repeats)
        if (std::shared_ptr<TMesh> r = weak.lock()) {
            for (const auto& s : gone)
                r->DropMirrored(s.get());
            r->repeat_of.reset();
        }
    repeats.clear();
    if (owner)
        std::erase_if(owner->repeats, [this](const std::weak_ptr<TMesh>& w) {
            std::shared_ptr<TMesh> r = w.lock();
            return !r || r.get() == this;
        });
    repeat_of.reset();
    // A bone keeps its engine object; only its wrappers go. One outside the freed subtree lives on in the engine,
    // so the mirrors go on counting it.
    for (const std::shared_ptr<TEntity>& b : bones.ToVector())
        if (b->exists) b->FreeEntity();
    surf_list.Clear();
    anim_surf_list.Clear();
    bones.Clear();
    surf_list_id = anim_surf_list_id = bones_id = 0;
}

void TMesh::FreeEntity() {
    if (!exists) return;
    // Dropping the subtree runs LeaveTypeLists on every mesh in it, this one included.
    TEntity::FreeEntity();
}

std::shared_ptr<TMesh> TMesh::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    const char* const fn = "TMesh.CopyEntity";
    Entity* self = Self(fn);
    Entity* par = LiveOrNull(parent, fn);
    // Wrapped by the copy's own engine class, so a copied sprite is a sprite.
    return std::dynamic_pointer_cast<TMesh>(TEntity::CreateObject(CopyEntity_(self, par)));
}

int TMesh::Update() {
    MeshRender_(SelfMesh("TMesh.Update"));
    return 0;
}

int TMesh::Render() {
    MeshRender_(SelfMesh("TMesh.Render"));
    return 0;
}

// --- bare creators ---

std::shared_ptr<TMesh> TMesh::NewMesh() {
    return CreateObject(NewMesh_());
}

std::shared_ptr<TSurface> TMesh::NewSurface() {
    return TSurface::CreateObject(NewSurface_(SelfMesh("TMesh.NewSurface")));
}

std::shared_ptr<TEntity> TMesh::NewBone() {
    return TEntity::CreateObject(NewBone_(SelfMesh("TMesh.NewBone")));
}

// --- creation ---

std::shared_ptr<TMesh> TMesh::CreateMesh(const std::shared_ptr<TEntity>& parent) {
    return CreateObject(CreateMesh_(LiveOrNull(parent, "TMesh.CreateMesh")));
}

std::shared_ptr<TMesh> TMesh::CreateCube(const std::shared_ptr<TEntity>& parent) {
    return CreateObject(CreateCube_(LiveOrNull(parent, "TMesh.CreateCube")));
}

std::shared_ptr<TMesh> TMesh::CreateSphere(int segments, const std::shared_ptr<TEntity>& parent) {
    return CreateObject(CreateSphere_(segments, LiveOrNull(parent, "TMesh.CreateSphere")));
}

std::shared_ptr<TMesh> TMesh::CreateCylinder(int segments, int solid, const std::shared_ptr<TEntity>& parent) {
    return CreateObject(
        CreateCylinder_(segments, static_cast<FlatFlag>(solid), LiveOrNull(parent, "TMesh.CreateCylinder")));
}

std::shared_ptr<TMesh> TMesh::CreateCone(int segments, int solid, const std::shared_ptr<TEntity>& parent) {
    return CreateObject(CreateCone_(segments, static_cast<FlatFlag>(solid), LiveOrNull(parent, "TMesh.CreateCone")));
}

std::shared_ptr<TMesh> TMesh::CreateQuad(const std::shared_ptr<TEntity>& parent) {
    return CreateObject(CreateQuad_(LiveOrNull(parent, "TMesh.CreateQuad")));
}

std::shared_ptr<TMesh> TMesh::CreatePlane(int divisions, const std::shared_ptr<TEntity>& parent) {
    LiveOrNull(parent, "TMesh.CreatePlane");
    const int d = divisions;
    // 0 would divide by zero; past 255 the grid has more vertices than 16-bit corners can name. A negative
    // count makes an empty grid, as it always did.
    constexpr int kMostDivisions = 255;
    static_assert((kMostDivisions + 1) * (kMostDivisions + 1) <= SURFACE_MAX_VERTS);
    if (d == 0 || d > kMostDivisions) return nullptr;
    std::shared_ptr<TMesh> mesh = CreateMesh(parent);
    std::shared_ptr<TSurface> surf = mesh->CreateSurface();
    // The cell size is truncated, so a count that does not divide 50000 gives a slightly narrower plane.
    const float size = static_cast<float>(50000 / d);
    const float uvscale = 10.0f;
    for (int iz = 0; iz <= d; ++iz)
        for (int ix = 0; ix <= d; ++ix) {
            const float ptx = ix * size - d * size * 0.5f;
            const float ptz = iz * size - d * size * 0.5f;
            const int iv = (d + 1) * iz + ix;
            surf->AddVertex(ptx, 0, ptz, 0, 0, 0);
            surf->VertexTexCoords(iv, iz * uvscale, ix * uvscale, 0, 0);
            surf->VertexNormal(iv, 0, 1, 0);
        }
    for (int iz = 0; iz < d; ++iz)
        for (int ix = 0; ix < d; ++ix) {
            const int iv = (d + 1) * iz + ix;
            surf->AddTriangle(iv, iv + d + 1, iv + d + 2);
            surf->AddTriangle(iv + d + 2, iv + 1, iv);
        }
    mesh->RotateMesh(0, -90, 0);
    return mesh;
}

std::shared_ptr<TMesh> TMesh::MeshCSG(const std::shared_ptr<TMesh>& m1, const std::shared_ptr<TMesh>& m2,
                                      int method_no) {
    const char* const fn = "TMesh.MeshCSG";
    Mesh* a = LiveMesh(m1, fn);
    Mesh* b = LiveMesh(m2, fn);
    return CreateObject(MeshCSG_(a, b, method_no));
}

std::shared_ptr<TSurface> TMesh::CreateSurface(const std::shared_ptr<TBrush>& brush) {
    const char* const fn = "TMesh.CreateSurface";
    Mesh* m = SelfMesh(fn);
    std::shared_ptr<TSurface> surf = TSurface::CreateObject(CreateSurface_(m, BrushOrNull(brush, fn)));
    CopyList(surf_list);
    return surf;
}

std::shared_ptr<TEntity> TMesh::CreateBone(const std::shared_ptr<TEntity>& parent_ent) {
    const char* const fn = "TMesh.CreateBone";
    Mesh* m = SelfMesh(fn);
    Bone* p = CreateBone_(m, LiveOrNull(parent_ent, fn));
    CopyList(bones);
    if (!is_anim) {
        is_anim = 1;
        CopyList(anim_surf_list);
        // The animation copies were just made: their coordinate, bone and weight arrays are new.
        for (const std::shared_ptr<TSurface>& s : anim_surf_list) {
            Surface* si = s->instance;
            s->vert_coords = SurfaceFloat_(si, SURFACE_vert_coords);
            s->vert_bone1_no = SurfaceInt_(si, SURFACE_vert_bone1_no);
            s->vert_bone2_no = SurfaceInt_(si, SURFACE_vert_bone2_no);
            s->vert_bone3_no = SurfaceInt_(si, SURFACE_vert_bone3_no);
            s->vert_bone4_no = SurfaceInt_(si, SURFACE_vert_bone4_no);
            s->vert_weight1 = SurfaceFloat_(si, SURFACE_vert_weight1);
            s->vert_weight2 = SurfaceFloat_(si, SURFACE_vert_weight2);
            s->vert_weight3 = SurfaceFloat_(si, SURFACE_vert_weight3);
            s->vert_weight4 = SurfaceFloat_(si, SURFACE_vert_weight4);
        }
    }
    return GetObject(p);
}

namespace {
/// The mesh wrapper of an engine mesh that may already have one (a collapse can land in an existing mesh).
std::shared_ptr<TMesh> WrapMesh(Mesh* p) {
    if (!p) return nullptr;
    if (std::shared_ptr<TEntity> w = TEntity::GetObject(p)) return std::dynamic_pointer_cast<TMesh>(w);
    return std::dynamic_pointer_cast<TMesh>(TEntity::CreateObject(p));
}
} // namespace

std::shared_ptr<TMesh> TMesh::CopyMesh(const std::shared_ptr<TEntity>& parent) {
    const char* const fn = "TMesh.CopyMesh";
    Mesh* m = SelfMesh(fn);
    return std::dynamic_pointer_cast<TMesh>(TEntity::CreateObject(CopyMesh_(m, LiveOrNull(parent, fn))));
}

std::shared_ptr<TMesh> TMesh::RepeatMesh(const std::shared_ptr<TEntity>& parent) {
    const char* const fn = "TMesh.RepeatMesh";
    Mesh* m = SelfMesh(fn);
    Entity* par = LiveOrNull(parent, fn);
    // Repeating an animated mesh bakes its frames: the posed surfaces it had are replaced, and destroyed when
    // the mesh owns them.
    const std::vector<std::shared_ptr<TSurface>> posed = anim_surf_list.ToVector();
    const bool owns_posed = *no_surfs >= 0;
    Mesh* p = RepeatMesh_(m, par);
    CopyList(anim_surf_list);
    std::vector<std::shared_ptr<TSurface>> replaced;
    for (const auto& s : posed)
        if (s->exists && !anim_surf_list.Contains(s.get())) replaced.push_back(s);
    for (const std::weak_ptr<TMesh>& weak : repeats)
        if (std::shared_ptr<TMesh> r = weak.lock())
            for (const auto& s : replaced)
                r->DropMirrored(s.get());
    if (owns_posed)
        for (const auto& s : replaced)
            ForgetSurface(s);

    auto copy = std::dynamic_pointer_cast<TMesh>(TEntity::CreateObject(p));
    if (copy) {
        std::shared_ptr<TMesh> owner = repeat_of.lock();
        if (!owner || !owner->exists) owner = std::static_pointer_cast<TMesh>(shared_from_this());
        copy->repeat_of = owner;
        owner->repeats.push_back(copy);
    }
    return copy;
}

std::shared_ptr<TMesh> TMesh::CollapseAnimMesh(const std::shared_ptr<TMesh>& mesh) {
    const char* const fn = "TMesh.CollapseAnimMesh";
    Mesh* m = SelfMesh(fn);
    Mesh* target = mesh ? LiveMesh(mesh, fn) : nullptr;
    std::shared_ptr<TMesh> result = WrapMesh(CollapseAnimMesh_(m, target));
    // Collapsing into an existing mesh grows its surface list behind its mirror.
    if (result) result->RefreshSurfaces();
    return result;
}

std::shared_ptr<TMesh> TMesh::CollapseChildren(const std::shared_ptr<TEntity>& ent0,
                                               const std::shared_ptr<TMesh>& mesh) {
    const char* const fn = "TMesh.CollapseChildren";
    Mesh* m = SelfMesh(fn);
    Entity* e0 = LiveOrNull(ent0, fn);
    Mesh* target = mesh ? LiveMesh(mesh, fn) : nullptr;
    std::shared_ptr<TMesh> result = WrapMesh(CollapseChildren_(m, e0, target));
    if (result) result->RefreshSurfaces();
    return result;
}

void TMesh::RefreshSurfaces() {
    CopyList(surf_list);
    CopyList(anim_surf_list);
    for (TList<TSurface>* list : {&surf_list, &anim_surf_list})
        for (const std::shared_ptr<TSurface>& s : *list)
            s->InitFields();
}

// --- editing ---

void TMesh::AddMesh(const std::shared_ptr<TMesh>& mesh2) {
    const char* const fn = "TMesh.AddMesh";
    Mesh* m = SelfMesh(fn);
    Mesh* dest = LiveMesh(mesh2, fn);
    AddMesh_(m, dest);
    // The engine grew mesh2's arrays and may have added surfaces: its wrappers read everything again.
    mesh2->RefreshSurfaces();
}

void TMesh::FlipMesh() {
    FlipMesh_(SelfMesh("TMesh.FlipMesh"));
}

void TMesh::PaintMesh(const std::shared_ptr<TBrush>& bru) {
    const char* const fn = "TMesh.PaintMesh";
    Mesh* m = SelfMesh(fn);
    Brush* b = BrushOrNull(bru, fn);
    RequireObject(b, fn);
    PaintMesh_(m, b);
    for (const std::shared_ptr<TSurface>& s : surf_list)
        if (s->brush) s->brush->InitFields();
}

void TMesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
    FitMesh_(SelfMesh("TMesh.FitMesh"), x, y, z, width, height, depth, static_cast<FlatFlag>(uniform));
}

void TMesh::ScaleMesh(float sx, float sy, float sz) {
    ScaleMesh_(SelfMesh("TMesh.ScaleMesh"), sx, sy, sz);
}

void TMesh::RotateMesh(float pitch, float yaw, float roll) {
    // The API's pitch is the negative of the engine's.
    RotateMesh_(SelfMesh("TMesh.RotateMesh"), -pitch, yaw, roll);
}

void TMesh::PositionMesh(float px, float py, float pz) {
    PositionMesh_(SelfMesh("TMesh.PositionMesh"), px, py, pz);
}

void TMesh::UpdateNormals() {
    UpdateNormals_(SelfMesh("TMesh.UpdateNormals"));
}

void TMesh::TransformMesh(const std::shared_ptr<TMatrix>& mat) {
    const char* const fn = "TMesh.TransformMesh";
    Mesh* m = SelfMesh(fn);
    TransformMesh_(m, RequireObject(TMatrix::GetInstance(mat), fn));
}

void TMesh::TransformVertices(const std::shared_ptr<TMatrix>& matrix) {
    const char* const fn = "TMesh.TransformVertices";
    SelfMesh(fn);
    RequireObject(TMatrix::GetInstance(matrix), fn);
    for (const std::shared_ptr<TSurface>& s : surf_list) {
        Surface* si = RequireObject(s->exists ? s->instance : nullptr, fn);
        const int count = CountVertices_(si);
        // Read through the engine each time: the surface's own field may be stale after a growth elsewhere.
        float* coords = SurfaceFloat_(si, SURFACE_vert_coords);
        s->vert_coords = coords;
        for (int v = 0; v < count; ++v) {
            float x = coords[3 * v], y = coords[3 * v + 1], z = coords[3 * v + 2];
            matrix->TransformVec(x, y, z, 1);
            coords[3 * v] = x;
            coords[3 * v + 1] = y;
            coords[3 * v + 2] = z;
        }
        // Written behind the engine's back: the buffers must upload the new positions.
        if (s->reset_vbo) *s->reset_vbo |= 1;
    }
    // So must the bounds and the collision tree be rebuilt.
    *reset_bounds = 1;
    *reset_col_tree = 1;
}

#if !GRELMOTH_EARLIER_REVISION
// Baked vertex lighting came after the earlier revision.
void TMesh::LightMesh(float red, float green, float blue, float range, float light_x, float light_y, float light_z) {
    LightMesh_(SelfMesh("TMesh.LightMesh"), red, green, blue, range, light_x, light_y, light_z);
}
#endif

void TMesh::SkinMesh(int surf_no_get, int vid, int bone1, float weight1, int bone2, float weight2, int bone3,
                     float weight3, int bone4, float weight4) {
    const char* const fn = "TMesh.SkinMesh";
    Mesh* m = SelfMesh(fn);
    const int surfaces = MeshListSize_(m, MESH_anim_surf_list);
    Require(surf_no_get >= 1 && surf_no_get <= surfaces, fn, "surface index out of range");
    int at = surf_no_get - 1;
    Surface* s = MeshIterList_(m, MESH_anim_surf_list, at);
    Require(vid >= 0 && vid < CountVertices_(s), fn, "vertex index out of range");
    SkinMesh_(m, surf_no_get, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
}

void TMesh::MeshColor(float r, float g, float b, float a) {
    MeshColor_(SelfMesh("TMesh.MeshColor"), r, g, b, a);
}

void TMesh::MeshRed(float r) {
    MeshRed_(SelfMesh("TMesh.MeshRed"), r);
}

void TMesh::MeshGreen(float g) {
    MeshGreen_(SelfMesh("TMesh.MeshGreen"), g);
}

void TMesh::MeshBlue(float b) {
    MeshBlue_(SelfMesh("TMesh.MeshBlue"), b);
}

void TMesh::MeshAlpha(float a) {
    MeshAlpha_(SelfMesh("TMesh.MeshAlpha"), a);
}

namespace {
/// The wrapped, live meshes below root in pre-order; anything else (pivots, bones, unwrapped) is skipped.
std::vector<std::shared_ptr<TMesh>> MeshesBelow(Entity* root) {
    std::vector<std::shared_ptr<TMesh>> meshes;
    for (Entity* e : Descendants(root))
        if (auto m = std::dynamic_pointer_cast<TMesh>(TEntity::GetObject(e)); m && m->exists)
            meshes.push_back(std::move(m));
    return meshes;
}
} // namespace

void TMesh::PositionAnimMesh(float px, float py, float pz) {
    for (const auto& m : MeshesBelow(SelfMesh("TMesh.PositionAnimMesh")))
        m->PositionMesh(px, py, pz);
}

void TMesh::RotateAnimMesh(float rx, float ry, float rz) {
    for (const auto& m : MeshesBelow(SelfMesh("TMesh.RotateAnimMesh")))
        m->RotateMesh(rx, ry, rz);
}

void TMesh::ScaleAnimMesh(float sx, float sy, float sz) {
    for (const auto& m : MeshesBelow(SelfMesh("TMesh.ScaleAnimMesh")))
        m->ScaleMesh(sx, sy, sz);
}

void TMesh::CopyBonesList(const std::shared_ptr<TEntity>& ent) {
    const char* const fn = "TMesh.CopyBonesList";
    Entity* e = Live(ent, fn);
    Require(Accepts(EntityClassId_(e)), fn, "the entity is not a mesh");
    CopyBonesList_(e, MeshBoneVector_(e, MESH_bones));
}

// --- queries ---

float TMesh::MeshWidth() {
    return MeshWidth_(SelfMesh("TMesh.MeshWidth"));
}

float TMesh::MeshHeight() {
    return MeshHeight_(SelfMesh("TMesh.MeshHeight"));
}

float TMesh::MeshDepth() {
    return MeshDepth_(SelfMesh("TMesh.MeshDepth"));
}

int TMesh::CountSurfaces() {
    return CountSurfaces_(SelfMesh("TMesh.CountSurfaces"));
}

std::shared_ptr<TSurface> TMesh::GetSurface(int surf_no) {
    // A number outside the surface list gives Null, as GetChild does.
    return TSurface::GetObject(GetSurface_(SelfMesh("TMesh.GetSurface"), surf_no));
}

std::shared_ptr<TSurface> TMesh::FindSurface(const std::shared_ptr<TBrush>& brush) {
    SelfMesh("TMesh.FindSurface");
    for (const std::shared_ptr<TSurface>& s : surf_list)
        if (TBrush::CompareBrushes(brush, s->brush) == 1) return s;
    return nullptr;
}

int TMesh::CountVertices() {
    Mesh* m = SelfMesh("TMesh.CountVertices");
    // Counted on the engine's list, so a surface without a wrapper still counts, and so does every surface of a
    // mesh whose count reads -1 (a repeat, an MD2 mesh).
    int total = 0;
    for (int n = 1, count = MeshListSize_(m, MESH_surf_list); n <= count; ++n)
        if (Surface* s = GetSurface_(m, n)) total += CountVertices_(s);
    return total;
}

int TMesh::CountTriangles() {
    Mesh* m = SelfMesh("TMesh.CountTriangles");
    int total = 0;
    for (int n = 1, count = MeshListSize_(m, MESH_surf_list); n <= count; ++n)
        if (Surface* s = GetSurface_(m, n)) total += CountTriangles_(s);
    return total;
}

int TMesh::MeshesIntersect(const std::shared_ptr<TMesh>& mesh2) {
    const char* const fn = "TMesh.MeshesIntersect";
    Mesh* m = SelfMesh(fn);
    return MeshesIntersect_(m, LiveMesh(mesh2, fn));
}

void TMesh::GetBounds() {
    GetBounds_(SelfMesh("TMesh.GetBounds"));
}

int TMesh::Alpha() {
    return Alpha_(SelfMesh("TMesh.Alpha"));
}

void TMesh::TreeCheck() {
    TreeCheck_(SelfMesh("TMesh.TreeCheck"));
}

void TMesh::UpdateShadow() {
    UpdateShadow_(SelfMesh("TMesh.UpdateShadow"));
}

// --- vertex-normal smoothing ---

int TMesh::UpdateVerticesNormals(const std::shared_ptr<TSurface>& surf) {
    const char* const fn = "TMesh.UpdateVerticesNormals";
    SelfMesh(fn);
    if (!surf) return 0;
    const int tri_count = surf->CountTriangles();
    const int vert_count = surf->CountVertices();
    std::shared_ptr<TEntity> self = shared_from_this();

    // Per vertex, the sum of the unit face normals of the triangles that use it, gathered in triangle order
    // (the order the mean is summed in), and how many there were.
    std::vector<float> sum_x(vert_count, 0.0f), sum_y(vert_count, 0.0f), sum_z(vert_count, 0.0f);
    std::vector<int> used(vert_count, 0);
    for (int t = 0; t < tri_count; ++t) {
        int corner[3];
        float wx[3], wy[3], wz[3];
        for (int c = 0; c < 3; ++c) {
            corner[c] = surf->TriangleVertex(t, c);
            // Corners are checked against the vertex count by VertexX and the rest.
            TFormPoint(surf->VertexX(corner[c]), surf->VertexY(corner[c]), surf->VertexZ(corner[c]), self, nullptr);
            wx[c] = TFormedX();
            wy[c] = TFormedY();
            wz[c] = TFormedZ();
        }
        const float ax = wx[0] - wx[1], ay = wy[0] - wy[1], az = wz[0] - wz[1];
        const float bx = wx[0] - wx[2], by = wy[0] - wy[2], bz = wz[0] - wz[2];
        const float cx = ay * bz - az * by;
        const float cy = az * bx - ax * bz;
        const float cz = ax * by - ay * bx;
        const float length = static_cast<float>(
            std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy + static_cast<double>(cz) * cz));
        // A triangle of no area has no direction to give.
        if (!(length > 0.0f)) continue;
        const float nx = cx / length, ny = cy / length, nz = cz / length;
        for (int c = 0; c < 3; ++c) {
            // A triangle naming a vertex twice counts once for it.
            bool seen = false;
            for (int k = 0; k < c; ++k)
                seen = seen || corner[k] == corner[c];
            if (seen) continue;
            const int v = corner[c];
            sum_x[v] += nx;
            sum_y[v] += ny;
            sum_z[v] += nz;
            ++used[v];
        }
    }
    for (int v = 0; v < vert_count; ++v) {
        // A vertex no triangle uses keeps the normal it had.
        if (used[v] == 0) continue;
        const float n = static_cast<float>(used[v]);
        surf->VertexNormal(v, sum_x[v] / n, sum_y[v] / n, sum_z[v] / n);
    }
    return 1;
}
