#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "platform/GL.h"

namespace {
/// True when every index of surf's triangles names a vertex that positions holds.
bool IndicesInside(const Surface* surf, int held, int count) {
    for (int i = 0; i < count * 3; ++i)
        if (surf->tris[i] >= held) return false;
    return true;
}
} // namespace

void Mesh::UpdateShadow() {
    for (std::size_t i = 0; i < surf_list.size(); ++i) {
        const Surface* surf = surf_list[i];
        if (!surf) continue;
        const Surface* anim_surf = anim != 0 && i < anim_surf_list.size() ? anim_surf_list[i] : nullptr;
        const Surface* positions = anim_render != 0 && anim_surf ? anim_surf : surf;
        const int count = surf->TrisHeld();
        const int held = positions->VertsIn(positions->vert_coords, 3);
        // Indices past the arrays would be read by the driver from memory that is not ours.
        if (count == 0 || !IndicesInside(surf, held, count)) continue;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 0, positions->vert_coords.data());
        glNormalPointer(GL_FLOAT, 0, surf->vert_norm.data());
        glColorPointer(4, GL_FLOAT, 0, surf->vert_col.data());
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(sprite_matrix ? mat_sp.data() : mat.data());
        glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_SHORT, surf->tris.data());
        glPopMatrix();
    }
}
