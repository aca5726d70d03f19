// A camera's pass over the scene: the walk from the root pivot that culls, orders and lists what it draws.
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

void Camera::Render() {
    Update();
    for (Light* light : Light::light_list)
        light->Update();
    render_list.clear();
    Global::root_ent->ForEachVisibleChild(UpdateEntityRender, this);
    for (Entity* entry : render_list)
        entry->Render();
}

void Camera::UpdateEntityRender(Entity* entity, Camera* camera) {
    // Where the next collision pass starts this entity from.
    entity->old_x = entity->EntityX(true);
    entity->old_y = entity->EntityY(true);
    entity->old_z = entity->EntityZ(true);
    entity->old_mat = entity->mat;

    // Terrains are never listed: a visible one draws itself at once for this camera.
    if (WorldHooks::render_terrain && WorldHooks::render_terrain(entity, camera)) return;

    Mesh* mesh = dynamic_cast<Mesh*>(entity);
    if (!mesh) return;
    // A mesh sharing another's surfaces has no_surfs -1 and is drawn.
    if (mesh->Hidden() || mesh->brush.alpha == 0 || mesh->no_surfs == 0) return;
    mesh->GetBounds();
    // Any part of the bounding sphere inside the frustum is enough: a mesh just past the near plane is drawn.
    if (camera->EntityInFrustum(mesh) <= 0) return;
    if (WorldHooks::place_sprite && WorldHooks::place_sprite(mesh, camera)) return;
    mesh->alpha_order = mesh->Alpha() ? camera->EntityDistanceSquared(mesh) : 0;
    RenderListAdd(mesh);
}

void Camera::RenderListAdd(Entity* entity) {
    const int order = entity->order;
    auto& list = render_list;
    if (order > 0) {
        // Highest order first; a new entry goes in front of earlier ones of the same order.
        auto it = list.begin();
        while (it != list.end() && (*it)->order > order)
            ++it;
        list.insert(it, entity);
    } else if (order == 0 && entity->alpha_order <= 0) {
        // Opaque entries follow the positive orders, newest first.
        auto it = list.begin();
        while (it != list.end() && (*it)->order > 0)
            ++it;
        list.insert(it, entity);
    } else if (order == 0) {
        // Blended entries follow the opaque ones, farthest first: walk back to the first entry that is opaque
        // or at least as far, and go behind it.
        auto it = list.end();
        while (it != list.begin()) {
            Entity* prev = *std::prev(it);
            if (prev->order >= 0 && (prev->alpha_order == 0 || prev->alpha_order >= entity->alpha_order)) break;
            --it;
        }
        list.insert(it, entity);
    } else {
        // Negative orders come last, in descending order; a new entry goes behind earlier ones of its order.
        auto it = list.end();
        while (it != list.begin() && (*std::prev(it))->order < order)
            --it;
        list.insert(it, entity);
    }
}

namespace {
/// Adds up what count gives for each drawable surface of the listed meshes.
template <class Count> int SumOverDrawnSurfaces(Count count) {
    int sum = 0;
    for (Entity* entry : Camera::render_list) {
        const Mesh* mesh = dynamic_cast<const Mesh*>(entry);
        if (!mesh) continue;
        for (const Surface* surf : mesh->surf_list)
            if (surf->no_verts > 0 && surf->no_tris > 0) sum += count(*surf);
    }
    return sum;
}
} // namespace

int Camera::TrisRendered() {
    return SumOverDrawnSurfaces([](const Surface& s) { return s.no_tris; });
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision counted triangles only.
int Camera::VertsRendered() {
    return SumOverDrawnSurfaces([](const Surface& s) { return s.no_verts; });
}

int Camera::SurfsRendered() {
    return SumOverDrawnSurfaces([](const Surface&) { return 1; });
}
#endif
