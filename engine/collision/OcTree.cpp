// OcTree: insertion into cells, drawing by distance and frustum, collision geometry around a line, copy and free.
#include "engine/collision/OcTree.h"
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <cmath>

// Meshes are filed into a tree of cells by a point and a depth. Plain meshes stay hidden children
// of the octree, and blocks are cut out of the scene graph and kept in block_list. UpdateTerrain
// moves the camera into local space, then RenderChild walks the cells that pass the frustum test;
// it lists plain meshes and draws blocks scaled into their cells, and the next pass or FreeEntity
// frees the copies made of blended blocks. TreeCheck walks the cells whose bounding sphere the
// move's segment reaches, gathers block triangles and unhides plain meshes until the next check.
// ForgetMesh clears every reference to a freed mesh.
std::list<Mesh*> OcTree::block_list;

// ---------------------------------------------------------------- cells

bool OcTreeChild::Holds(float px, float py, float pz) const {
    // The test is half-open, so a point on a shared face belongs to one cell only: with x = 0 and
    // w = 1, px = -1 is held and px = 1 is not.
    return x - w <= px && px < x + w && y - h <= py && py < y + h && z - d <= pz && pz < z + d;
}

void OcTreeChild::AddToOctree(OcTreeChild* node, Mesh* mesh, int level, float px, float py, float pz, float near,
                              float far, int block) {
    // Every child is tried, but only the one holding the point goes on, so only cells on the
    // point's path are split.
    if (!node->Holds(px, py, pz)) return;
    if (level > 0) {
        --level;
        // All eight children are made together, so a non-null child[0] means all eight exist;
        // RenderChild and TreeCheckChild rely on this.
        const bool made = node->child[0] != nullptr;
        for (int i = 0; i < 8; ++i) {
            if (!made) {
                auto* c = new OcTreeChild();
                c->w = node->w / 2;
                c->h = node->h / 2;
                c->d = node->d / 2;
                // A child's half extent is half its parent's, and its centre is one child half
                // extent from the parent's centre: with parent x = 0 and w = 8, the children have
                // w = 4 at x = -4 and x = 4, covering [-8, 0) and [0, 8).
                c->x = node->x + ((i & 1) ? c->w : -c->w);
                c->y = node->y + ((i & 2) ? c->h : -c->h);
                c->z = node->z + ((i & 4) ? c->d : -c->d);
                node->child[i] = c;
            }
            AddToOctree(node->child[i], mesh, level, px, py, pz, near, far, block);
        }
        return;
    }
    // The cell at the target depth takes the new mesh in place of any earlier one; a null mesh
    // empties the cell but still rewrites block and the distances.
    node->mesh = mesh;
    if (mesh) {
        if (block) {
            // A block hangs under nothing: the camera walk does not reach it and no parent can free it under
            // the cells. The scene clearing frees it through block_list.
            Entity* holder = mesh->parent ? mesh->parent : static_cast<Entity*>(Global::root_ent);
            if (holder) holder->child_list.remove(mesh);
            mesh->parent = nullptr;
            // A block placed in many cells is listed once, so FreeBlocks frees it once.
            if (std::find(OcTree::block_list.begin(), OcTree::block_list.end(), mesh) == OcTree::block_list.end())
                OcTree::block_list.push_back(mesh);
        } else {
            mesh->hide = 1;
        }
        mesh->Alpha();
    }
    node->block = block;
    // The distances are kept squared so the drawing pass compares them without a square root: near
    // = 2 is stored as 4.
    node->near_sq = near * near;
    node->far_sq = far * far;
}

OcTreeChild* OcTreeChild::CopyChild(const OcTreeChild* node) {
    auto* c = new OcTreeChild(*node);
    // Plain meshes are children of the original octree, so a copied cell keeps only a block, and
    // that block is shared with the original.
    if (!c->block) c->mesh = nullptr;
    for (int i = 0; i < 8; ++i)
        c->child[i] = node->child[i] ? CopyChild(node->child[i]) : nullptr;
    return c;
}

void OcTreeChild::FreeChild(OcTreeChild* node) {
    if (!node) return;
    for (OcTreeChild*& c : node->child) {
        FreeChild(c);
        c = nullptr;
    }
    delete node;
}

// ---------------------------------------------------------------- creation, copy, free

OcTree::~OcTree() {
    for (OcTreeChild*& c : root.child) {
        OcTreeChild::FreeChild(c);
        c = nullptr;
    }
}

OcTree* OcTree::CreateOcTree(float w, float h, float d, Entity* parent) {
    auto* o = new OcTree();
    o->class_name = "OcTree";
    o->root.w = w;
    o->root.h = h;
    o->root.d = d;
    o->InitTerrainPart(parent);
    return o;
}

void OcTree::OctreeMesh(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far) {
    if (!octree) return;
    if (mesh) {
        // The mesh is drawn through the cells, not as a normal child, so it stays hidden.
        mesh->EntityParent(octree, true);
        mesh->hide = 1;
    }
    OcTreeChild::AddToOctree(&octree->root, mesh, level, x, y, z, near, far, 0);
}

void OcTree::OctreeBlock(OcTree* octree, Mesh* mesh, int level, float x, float y, float z, float near, float far) {
    if (!octree) return;
    OcTreeChild::AddToOctree(&octree->root, mesh, level, x, y, z, near, far, 1);
}

Entity* OcTree::CopyEntity(Entity* parent) {
    auto* o = new OcTree();
    o->CopyTerrainPart(*this, parent);
    o->hide = 0;
    o->root.x = root.x;
    o->root.y = root.y;
    o->root.z = root.z;
    o->root.w = root.w;
    o->root.h = root.h;
    o->root.d = root.d;
    o->root.near_sq = root.near_sq;
    o->root.far_sq = root.far_sq;
    o->root.block = root.block;
    o->root.mesh = root.block ? root.mesh : nullptr;
    for (int i = 0; i < 8; ++i)
        o->root.child[i] = root.child[i] ? OcTreeChild::CopyChild(root.child[i]) : nullptr;
    return o;
}

void OcTree::ReleaseCopies() {
    std::list<Mesh*> copies;
    // block_copies is already empty before the first copy is freed.
    copies.swap(block_copies);
    for (Mesh* copy : copies) {
        // The surfaces are the block's: the copy lets go of them before it is freed.
        copy->surf_list.clear();
        copy->anim_surf_list.clear();
        copy->no_surfs = 0;
        copy->FreeEntity();
    }
}

void OcTree::FreeEntity() {
    // The copies share block surfaces, so they go first. The blocks themselves are not freed here;
    // FreeBlocks frees them through block_list.
    ReleaseCopies();
    col_meshes.clear();
    root.mesh = nullptr;
    for (OcTreeChild*& c : root.child) {
        OcTreeChild::FreeChild(c);
        c = nullptr;
    }
    FreeTerrainPart();
    delete this;
}

namespace {
void ForgetInCells(OcTreeChild* node, const Entity* entity, bool& was_block) {
    if (!node) return;
    // One mesh may sit in many cells, so the whole tree is searched and each matching cell is
    // cleared.
    if (node->mesh == entity) {
        was_block = was_block || node->block;
        node->mesh = nullptr;
    }
    for (OcTreeChild* c : node->child)
        ForgetInCells(c, entity, was_block);
}
} // namespace

void OcTree::ForgetMesh(Entity* entity) {
    for (Terrain* t : terrain_list) {
        auto* o = dynamic_cast<OcTree*>(t);
        if (!o || o == entity) continue;
        auto same = [entity](const Mesh* m) { return static_cast<const Entity*>(m) == entity; };
        // The entity is one of this octree's temporary copies, which sit in no cell.
        if (std::any_of(o->block_copies.begin(), o->block_copies.end(), same)) continue;
        bool was_block = false;
        ForgetInCells(&o->root, entity, was_block);
        o->col_meshes.remove_if(same);
        // Copies share the block's surfaces, which are going.
        if (was_block) o->ReleaseCopies();
    }
    // FreeBlocks only ends because each freed block leaves this list here.
    block_list.remove_if([entity](const Mesh* m) { return static_cast<const Entity*>(m) == entity; });
}

void OcTree::FreeBlocks() {
    while (!block_list.empty())
        block_list.front()->FreeEntity(); // takes itself off block_list
}

// ---------------------------------------------------------------- drawing

float OcTree::RadiusFactor() const {
    // Multiplied by a cell's w, this gives a radius around its centre that covers the cell,
    // because every cell's extents keep the root's proportions. With root extents 1, 2, 1 and
    // scale 1, the factor is about 3.46, so a cell with w = 0.5 gets r ≈ 1.73, more than its
    // half-diagonal of about 1.22.
    const float s = std::max({sx, sy, sz});
    // A root of zero width gives every cell a zero radius.
    if (root.w == 0) return 0;
    return std::sqrt(3.0f) * s * std::max({root.w, root.h, root.d}) / root.w;
}

void OcTree::UpdateTerrain() {
    ReleaseCopies();
    if (!eyepoint) return;
    // The eye is taken into the octree's local space, where RenderChild measures its distance to
    // cell centres.
    TFormPoint(eyepoint->EntityX(true), eyepoint->EntityY(true), eyepoint->EntityZ(true), nullptr, this);
    eye_lx = tformed_x;
    eye_ly = tformed_y;
    eye_lz = tformed_z;
    radius_k = RadiusFactor();
    RenderChild(&root);
}

void OcTree::RenderChild(OcTreeChild* node) {
    Camera* camera = eyepoint;
    float cx = node->x, cy = node->y, cz = node->z;
    if (!line_local_) mat.TransformVec(cx, cy, cz, 1);
    const float r = node->w * radius_k;
    for (const auto& pl : camera->frustum)
        if (pl[0] * cx + pl[1] * cy - pl[2] * cz + pl[3] <= -r) return;
    const float dx = node->x - eye_lx, dy = node->y - eye_ly, dz = node->z - eye_lz;
    const float l = dx * dx + dy * dy + dz * dz;
    // The mesh shows only when the eye is farther than near. With near = 2, an eye at distance 3
    // gives l = 9 > 4.
    if (l > node->near_sq && node->mesh) {
        Mesh* mesh = node->mesh;
        if (!node->block) {
            if (mesh->Alpha()) mesh->alpha_order = camera->EntityDistanceSquared(mesh);
            Camera::RenderListAdd(mesh);
            mesh->hide = 1;
        } else {
            // The block's unit cell, -1 to 1 on each axis, fills this cell.
            Matrix m;
            m.Overwrite(mat);
            m.Translate(node->x, node->y, -node->z);
            m.Scale(node->w, node->h, node->d);
            if (!mesh->Alpha()) {
                mesh->mat.Overwrite(m);
                mesh->Render();
            } else {
                // A blended block gets a copy per cell, so each cell has its own matrix and sort
                // distance. The copy shares the block's surfaces and is released by the next
                // UpdateTerrain.
                auto* copy = new Mesh();
                copy->brush.CopyFrom(mesh->brush);
                if (mesh->anim_render) {
                    copy->anim = mesh->anim;
                    copy->anim_render = mesh->anim_render;
                    copy->anim_surf_list = mesh->anim_surf_list;
                }
                copy->surf_list = mesh->surf_list;
                copy->no_surfs = mesh->no_surfs;
                copy->mat.Overwrite(m);
                copy->alpha_order = camera->EntityDistanceSquared(copy);
                Camera::RenderListAdd(copy);
                block_copies.push_back(copy);
            }
        }
    }
    // Subcells are visited only while the eye is closer than far.
    if (node->child[0] && l < node->far_sq)
        for (OcTreeChild* c : node->child)
            RenderChild(c);
}

// ---------------------------------------------------------------- collision

void OcTree::TreeCheck(CollisionInfo& info) {
    // Meshes opened by the previous check are hidden again.
    for (Mesh* m : col_meshes)
        m->hide = 1;
    col_meshes.clear();
    StartMeshInfo();
    // The move's line lives in a space squashed along y; cells are placed in the real world.
    const float ys = info.y_scale_inv;
    line_o[0] = info.coll_line.o.x;
    // Only y is scaled back, so the line meets the cells in their real proportions.
    line_o[1] = info.coll_line.o.y * ys;
    line_o[2] = info.coll_line.o.z;
    line_d[0] = info.coll_line.d.x;
    line_d[1] = info.coll_line.d.y * ys;
    line_d[2] = info.coll_line.d.z;
    line_local_ = info.line_local;
    // A line in the octree's own space meets the cells unscaled.
    radius_k = line_local_ ? (root.w == 0 ? 0 : std::sqrt(3.0f) * std::max({root.w, root.h, root.d}) / root.w)
                           : RadiusFactor();
    TreeCheckChild(&root);
    TakeMeshInfo();
}

void OcTree::TreeCheckChild(OcTreeChild* node) {
    const float* o = line_o;
    const float* d = line_d;
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A zero-length move meets nothing.
    if (dd == 0) return;
    float cx = node->x, cy = node->y, cz = node->z;
    if (!line_local_) mat.TransformVec(cx, cy, cz, 1);
    const float r = node->w * radius_k;
    const float v[3] = {o[0] - cx, o[1] - cy, o[2] - cz};
    const float b = 2 * (d[0] * v[0] + d[1] * v[1] + d[2] * v[2]);
    const float c = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - r * r;
    const float disc = b * b - 4 * dd * c;
    // This solves |o + t·d − centre|² = r² and drops the cell if the line misses the sphere or
    // only enters it after the move ends (t > 1). With o = (0,0,0), d = (10,0,0), centre (5,0,0)
    // and r = 1: dd = 100, b = −100, c = 24, disc = 400, entry t = 0.4, so the cell is kept.
    if (disc < 0 || (-b - std::sqrt(disc)) / (2 * dd) > 1) return;
    // Only cells whose near distance is zero collide, so a mesh that vanishes up close never
    // blocks a move.
    if (node->mesh && node->near_sq < 0.0000001f) {
        Mesh* mesh = node->mesh;
        if (node->block) {
            for (const Surface* s : mesh->surf_list) {
                const int verts = std::min(s->no_verts, static_cast<int>(s->vert_coords.size() / 3));
                const int count = std::min(s->no_tris, static_cast<int>(s->tris.size() / 3));
                if (verts <= 0 || count <= 0) continue;
                // The indices are shifted past the vertices already gathered from earlier surfaces
                // and cells.
                const int base = static_cast<int>(mesh_info->vertices.size());
                for (int k = 0; k < count; ++k)
                    mesh_info->AddTriangle(k, s->tris[3 * k + 2] + base, s->tris[3 * k + 1] + base,
                                           s->tris[3 * k] + base, 0);
                for (int i = 0; i < verts; ++i)
                    mesh_info->AddVertex(node->x + node->w * s->vert_coords[3 * i],
                                         node->y + node->h * s->vert_coords[3 * i + 1],
                                         node->z - node->d * s->vert_coords[3 * i + 2]);
            }
        } else {
            // The mesh is unhidden for this collision pass and listed so that the next TreeCheck
            // hides it again.
            mesh->hide = 0;
            col_meshes.push_back(mesh);
        }
    }
    if (node->child[0])
        for (OcTreeChild* c : node->child)
            TreeCheckChild(c);
}
