/*
 * Draws the debug overlay and keeps its helper meshes. DebugWorld counts the wrappers in
 * TEntity::entity_list by type. DebugEntity reads the keypad to move cno through the inspected
 * entity's subtree and surf_no through the selected mesh's surfaces. It passes that selection to
 * UpdateBoundingSphere, UpdateSurface and UpdateMarker, then prints the page chosen by info. The
 * statics carry the selection and page from frame to frame and hold the two debug meshes, which
 * are built again whenever their engine mesh has gone; InitStatics restores every start value.
 */
#include "Glimmerack/TDebug.h"

#include "Glimmerack/Glimmerack.h"
#include "engine/api/Binding.h"
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Maths.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TLight.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "platform/Input.h"

#include <cmath>
#include <cstdio>

int TDebug::show_ents = 1;
int TDebug::info = 1;
int TDebug::cno = 0;
int TDebug::surf_no = 0;
std::shared_ptr<TMesh> TDebug::bounding_sphere;
std::shared_ptr<TMesh> TDebug::debug_mesh;
Surface* TDebug::debug_surf = nullptr;

namespace {

Entity* EngineOf(const std::shared_ptr<TEntity>& ent) {
    return ent ? ent->instance : nullptr;
}

bool IsMesh(Entity* e) {
    return e && TMesh::Accepts(EntityClassId_(e));
}

std::string Int(int value) {
    return std::to_string(value);
}

/// Page 1's values: anything strictly within 0.0001 of 0, in single precision, shows as 0.
std::string Snapped(float value) {
    // This also turns -0 into plain 0. For example, -0.00005 prints as 0, while 0.0001 itself is
    // kept.
    if (value > -0.0001f && value < 0.0001f) value = 0;
    return TDebug::FloatText(value);
}

/// The wrapper of an engine entity, made when it has none yet.
std::shared_ptr<TEntity> WrapperOf(Entity* e) {
    if (!e) return nullptr;
    // An existing wrapper is reused, so repeated frames return the same wrapper instead of
    // creating new ones.
    if (auto found = TEntity::GetObject(e)) return found;
    return TEntity::CreateObject(e);
}

/// A debug mesh is gone once its engine mesh was freed (FreeEntity, ClearWorld): it is made again.
bool Alive(const std::shared_ptr<TMesh>& mesh) {
    // The wrapper must still exist and must still hold an engine mesh.
    return mesh && mesh->exists && mesh->instance;
}

/// The centre of the mesh's bounding box, in world space.
void BoxCentre(Mesh* mesh, float& x, float& y, float& z) {
    // GetBounds refreshes the min and max values first. The mid-point is in mesh space, so min_x
    // -2 and max_x 6 give 2. TFormPoint_ with a null target carries it to world space, and the
    // TFormed getters read it back.
    mesh->GetBounds();
    const float cx = mesh->min_x + (mesh->max_x - mesh->min_x) * 0.5f;
    const float cy = mesh->min_y + (mesh->max_y - mesh->min_y) * 0.5f;
    const float cz = mesh->min_z + (mesh->max_z - mesh->min_z) * 0.5f;
    TFormPoint_(cx, cy, cz, mesh, nullptr);
    x = TFormedX_();
    y = TFormedY_();
    z = TFormedZ_();
}

void BrushLines(const Brush* brush, int x) {
    // Rows run from y 100 in steps of 20. Texture slot s takes three rows from 240 + 60s, so slot
    // 3 ends at 460. An empty slot leaves its rows blank.
    Text(x, 100, "Name: " + brush->name);
    Text(x, 120, "Red: " + TDebug::FloatText(brush->red));
    Text(x, 140, "Green: " + TDebug::FloatText(brush->green));
    Text(x, 160, "Blue: " + TDebug::FloatText(brush->blue));
    Text(x, 180, "Alpha: " + TDebug::FloatText(brush->alpha));
    Text(x, 200, "Blend: " + Int(brush->blend));
    Text(x, 220, "FX: " + Int(brush->fx));
    for (int slot = 0; slot < 4; ++slot) {
        const Texture* tex = brush->tex[slot];
        if (!tex) continue;
        const std::string label = "Tex" + Int(slot);
        const int y = 240 + slot * 60;
        Text(x, y, label + " Name: " + tex->file);
        Text(x, y + 20, label + " Flags: " + Int(tex->flags));
        Text(x, y + 40, label + " Blend: " + Int(tex->blend));
    }
}

} // namespace

void TDebug::InitStatics() {
    show_ents = 1;
    info = 1;
    cno = 0;
    surf_no = 0;
    bounding_sphere = nullptr;
    debug_mesh = nullptr;
    debug_surf = nullptr;
}

std::string TDebug::FloatText(float value) {
    char text[64];
    // Nine significant digits, with the point and trailing zeros kept: 1.0f prints as 1.00000000.
    std::snprintf(text, sizeof text, "%#.9g", static_cast<double>(value));
    return text;
}

void TDebug::DebugWorld() {
    int entities = 0, cameras = 0, lights = 0, pivots = 0, meshes = 0, sprites = 0, bones = 0;
    // Each dynamic_cast is tested on its own, so one wrapper counts under every type it casts to.
    // Bones are told apart by the engine class id, not by the wrapper type.
    for (const auto& ent : TEntity::entity_list) {
        ++entities;
        if (dynamic_cast<const TCamera*>(ent.get())) ++cameras;
        if (dynamic_cast<const TLight*>(ent.get())) ++lights;
        if (dynamic_cast<const TPivot*>(ent.get())) ++pivots;
        if (dynamic_cast<const TMesh*>(ent.get())) ++meshes;
        if (dynamic_cast<const TSprite*>(ent.get())) ++sprites;
        if (ent->instance && EntityClassId_(ent->instance) == BONE_class) ++bones;
    }
    Text(0, 120, "Entities: " + Int(entities));
    Text(0, 140, "Cameras: " + Int(cameras));
    Text(0, 160, "Lights: " + Int(lights));
    Text(0, 180, "Pivots: " + Int(pivots));
    Text(0, 200, "Meshes: " + Int(meshes));
    Text(0, 220, "Sprites: " + Int(sprites));
    Text(0, 240, "Bones: " + Int(bones));
}

std::shared_ptr<TEntity> TDebug::DebugEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
    Entity* root = EngineOf(ent);
    if (!root) return nullptr;

    // The last selection goes back to white; the inspected entity itself is never recoloured.
    if (cno >= 1) {
        int counter = 0;
        // This uses last frame's cno, before the keys change it, so the entity that was
        // highlighted is the one reset to white.
        if (Entity* last = GetChildFromAll_(root, cno, &counter, nullptr)) EntityColor_(last, 255, 255, 255);
    }
    if (platform::KeyHit(platform::KEY_NUMADD)) ++cno;
    if (platform::KeyHit(platform::KEY_NUMSUBTRACT)) --cno;
    // Clamping comes after the keys, so cno stays within 0 to n. An entity with no children keeps
    // cno at 0.
    const int n = CountAllChildren_(root, 0);
    if (cno < 0) cno = 0;
    if (cno > n) cno = n;

    Entity* sel = root;
    if (cno > 0) {
        int counter = 0;
        // If the lookup finds nothing, the inspected entity itself stays selected.
        if (Entity* found = GetChildFromAll_(root, cno, &counter, nullptr)) sel = found;
    }

    Surface* surf = nullptr;
    if (IsMesh(sel)) {
        Mesh* mesh = static_cast<Mesh*>(sel);
        if (platform::KeyHit(platform::KEY_NUMDIVIDE)) --surf_no;
        if (platform::KeyHit(platform::KEY_NUMMULTIPLY)) ++surf_no;
        const int surfaces = CountSurfaces_(mesh);
        // Clamping to 1 and then to the count gives 0 for a mesh with no surfaces, and then no
        // surface is chosen. For example, surf_no 4 on a mesh with 3 surfaces becomes 3.
        if (surf_no < 1) surf_no = 1;
        if (surf_no > surfaces) surf_no = surfaces;
        if (surf_no > 0) surf = GetSurface_(mesh, surf_no);
    } else {
        // Resetting to 0 makes the next mesh selected start at surface 1 after clamping.
        surf_no = 0;
    }

    if (platform::KeyHit(platform::KEY_NUM0)) show_ents = 1 - show_ents;

    const std::shared_ptr<TEntity> selection = WrapperOf(sel);
    // The three helpers run on every frame whatever the page, so the debug meshes and markers
    // follow the selection.
    UpdateBoundingSphere(selection);
    UpdateSurface(selection, surf);
    UpdateMarker(selection, cam);

    // Tested in order, so the highest page pressed wins.
    for (int page = 1; page <= 5; ++page)
        if (platform::KeyHit(platform::KEY_NUM0 + page)) info = page;

    // This header row prints on every page. Pages 4 and 5 share one page below, and any other info
    // value prints only this row.
    Text(0, 0, "Entity: " + Int(cno) + "/" + Int(n) + ". Name: " + EntityName_(sel) + ". Class: " + EntityClass_(sel));
    switch (info) {
    case 1:
        EntityInfo1(selection);
        break;
    case 2:
        EntityInfo2(selection, surf);
        break;
    case 3:
        EntityInfo3(selection, surf);
        break;
    case 4:
    case 5:
        EntityInfo4(selection, cam);
        break;
    default:
        break;
    }
    return selection;
}

void TDebug::UpdateBoundingSphere(const std::shared_ptr<TEntity>& ent) {
    if (!Alive(bounding_sphere)) {
        // A 16-segment sphere, red and a quarter opaque, is made on first use or after its engine
        // mesh was freed.
        Mesh* sphere = CreateSphere_(16, nullptr);
        EntityAlpha_(sphere, 0.25f);
        EntityColor_(sphere, 255, 0, 0);
        bounding_sphere = TMesh::CreateObject(sphere);
    }
    Entity* sphere = bounding_sphere->instance;
    Entity* e = EngineOf(ent);
    // The sphere is hidden, not freed, for a non-mesh selection or while show_ents is 0.
    if (!show_ents || !IsMesh(e)) {
        HideEntity_(sphere);
        return;
    }
    ShowEntity_(sphere);
    Mesh* mesh = static_cast<Mesh*>(e);
    float cx = 0, cy = 0, cz = 0;
    BoxCentre(mesh, cx, cy, cz);
    // cull_radius may be negative, so its magnitude is scaled per axis. For example, r 2 with
    // scales 1, 3 and 2 gives 2, 6 and 4, so the radius is 6.
    const float r = std::fabs(mesh->cull_radius);
    const float rx = EntityScaleX_(e, 1) * r;
    const float ry = EntityScaleY_(e, 1) * r;
    const float rz = EntityScaleZ_(e, 1) * r;
    // Chosen by the signed values, so a mirrored axis can lose to a smaller positive one.
    float radius = rz;
    if (rx >= ry && rx >= rz)
        radius = rx;
    else if (ry >= rx && ry >= rz)
        radius = ry;
    radius = std::fabs(radius);
    PositionEntity_(sphere, cx, cy, cz, 1);
    ScaleEntity_(sphere, radius, radius, radius, 0);
}

void TDebug::UpdateSurface(const std::shared_ptr<TEntity>& ent, Surface* surf) {
    if (!Alive(debug_mesh)) {
        Mesh* mesh = CreateMesh_(nullptr);
        // debug_surf is only set here, together with a new debug_mesh, so the two are replaced as
        // a pair.
        debug_surf = CreateSurface_(mesh, nullptr);
        EntityColor_(mesh, 255, 0, 0);
        EntityAlpha_(mesh, 0.5f);
        // Drawn after everything else, with neither depth test nor depth writes.
        EntityOrder_(mesh, -99);
        debug_mesh = TMesh::CreateObject(mesh);
    } else {
        // A reused mesh has its surface cleared first, so each frame's copy replaces the last one
        // instead of adding to it.
        ClearSurface_(debug_surf, 1, 1);
    }
    Mesh* mesh = static_cast<Mesh*>(debug_mesh->instance);
    Entity* e = EngineOf(ent);
    if (!show_ents || !surf || !e) {
        HideEntity_(mesh);
        return;
    }
    ShowEntity_(mesh);
    // Three new vertices per triangle: past this count the 16-bit vertex numbers would wrap.
    const int tris = std::min(CountTriangles_(surf), kMaxCopiedTriangles);
    // Each corner is carried from the selection's space into world space, so the copy lies over
    // the selected mesh while debug_mesh stays at the origin. For example, 21845 triangles use
    // vertex numbers 0 to 65534.
    for (int tri = 0; tri < tris; ++tri) {
        int first = 0;
        for (int corner = 0; corner < 3; ++corner) {
            const int vid = TriangleVertex_(surf, tri, corner);
            TFormPoint_(VertexX_(surf, vid), VertexY_(surf, vid), VertexZ_(surf, vid), e, nullptr);
            const int added = AddVertex_(debug_surf, TFormedX_(), TFormedY_(), TFormedZ_(), 0, 0, 0);
            if (corner == 0) first = added;
        }
        // Corners 1 and 2 are taken as first + 1 and first + 2, the order in which AddVertex_
        // added them.
        AddTriangle_(debug_surf, static_cast<unsigned short>(first), static_cast<unsigned short>(first + 1),
                     static_cast<unsigned short>(first + 2));
    }
    // Leaves the vertices in place but marks bounds, collision tree and buffers as changed.
    PositionMesh_(mesh, 0, 0, 0);
}

void TDebug::UpdateMarker(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
    Entity* e = EngineOf(ent);
    Camera* camera = cam ? static_cast<Camera*>(cam->instance) : nullptr;
    // Neither marker is drawn without both a camera and an entity.
    if (!camera || !e) return;
    // Only a mesh has a bounding box to mark.
    if (IsMesh(e)) {
        float cx = 0, cy = 0, cz = 0;
        BoxCentre(static_cast<Mesh*>(e), cx, cy, cz);
        CameraProject_(camera, cx, cy, cz);
        // X marks the box centre, and O below marks the entity's own world position. The projected
        // floats are truncated to whole pixels.
        Text(static_cast<int>(ProjectedX_()), static_cast<int>(ProjectedY_()), "X");
    }
    CameraProject_(camera, EntityX_(e, 1), EntityY_(e, 1), EntityZ_(e, 1));
    Text(static_cast<int>(ProjectedX_()), static_cast<int>(ProjectedY_()), "O");
}

void TDebug::EntityInfo1(const std::shared_ptr<TEntity>& ent) {
    Entity* e = EngineOf(ent);
    if (!e) return;
    Text(0, 40, "1. Entity Position Info");
    const char* labels[6] = {"X: ", "Y: ", "Z: ", "Pitch: ", "Yaw: ", "Roll: "};
    for (int global = 1; global >= 0; --global) {
        // Global values fill rows 100 to 200 and local values rows 260 to 360, each block under a
        // heading 20 pixels higher.
        const int top = global ? 100 : 260;
        Text(0, top - 20, global ? "Global:" : "Local:");
        const float values[6] = {EntityX_(e, global),     EntityY_(e, global),   EntityZ_(e, global),
                                 EntityPitch_(e, global), EntityYaw_(e, global), EntityRoll_(e, global)};
        for (int i = 0; i < 6; ++i)
            Text(0, top + 20 * i, labels[i] + Snapped(values[i]));
    }
    // Screen column c, row r shows grid[c][r]: the translation shows as the right-hand column.
    const Matrix* mat = EntityMatrix_(e);
    // The grid fills x 0 to 300 and y 400 to 460.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            Text(100 * c, 400 + 20 * r, Snapped(mat->grid[c][r]));
}

void TDebug::EntityInfo2(const std::shared_ptr<TEntity>& ent, Surface* surf) {
    Entity* e = EngineOf(ent);
    if (!IsMesh(e)) {
        Text(0, 80, "Entity is not a mesh!");
        return;
    }
    Mesh* mesh = static_cast<Mesh*>(e);
    Text(0, 40, "2. Surface Info");
    if (!surf) {
        Text(0, 80, "No surface");
        return;
    }
    // The totals over all surfaces, counted from 1, are the second numbers of the vertex and
    // triangle rows.
    const int surfaces = CountSurfaces_(mesh);
    int verts = 0, tris = 0;
    for (int i = 1; i <= surfaces; ++i) {
        Surface* s = GetSurface_(mesh, i);
        verts += CountVertices_(s);
        tris += CountTriangles_(s);
    }
    Text(0, 80, "Surface " + Int(surf_no) + "/" + Int(surfaces));
    Text(0, 100, "Vertices: " + Int(CountVertices_(surf)) + "/" + Int(verts));
    Text(0, 120, "Triangles: " + Int(CountTriangles_(surf)) + "/" + Int(tris));
    Text(0, 160, "Alpha Enabled: " + Int(surf->alpha_enable));
    Text(0, 200, "Surf Vmin: " + Int(surf->vmin));
    Text(0, 220, "Surf Vmax: " + Int(surf->vmax));
}

void TDebug::EntityInfo3(const std::shared_ptr<TEntity>& ent, Surface* surf) {
    Entity* e = EngineOf(ent);
    if (!e) return;
    Text(0, 40, "3. Brush Info");
    if (!surf) {
        Text(0, 100, "No surface");
    } else {
        const int surfaces = IsMesh(e) ? CountSurfaces_(static_cast<Mesh*>(e)) : 0;
        Text(0, 80, "Surface " + Int(surf_no) + "/" + Int(surfaces) + " Brush:");
        if (surf->brush)
            BrushLines(surf->brush, 0);
        else
            Text(0, 100, "No brush");
    }
    Text(200, 80, "Entity Brush:");
    // The entity's own brush prints at x 200 whether or not a surface was chosen.
    BrushLines(&e->brush, 200);
}

void TDebug::EntityInfo4(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
    Entity* e = EngineOf(ent);
    if (!e) return;
    Text(0, 40, "3. Camera Info");
    Camera* camera = cam ? static_cast<Camera*>(cam->instance) : nullptr;
    if (!camera) {
        Text(0, 80, "Camera entity not specified!");
        return;
    }
    Text(0, 80, "EntityInView: " + Int(EntityInView_(e, camera)));
}
