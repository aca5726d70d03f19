/*
 * Builds and draws stencil shadow volumes for caster meshes. CreateShadow copies a mesh's
 * triangles into ShadowTriangle records, and Init links each edge to the record across it. For
 * each shadow-casting light, Update sets the shared light position and VolumeLength, and has each
 * caster in range rebuild its volume surface in UpdateCaster from back-facing triangles,
 * silhouette edges and caps. ShadowRenderWorldZFail then counts the volumes into the stencil
 * buffer and lays the shade over every pixel whose count left the middle value. All of this shares
 * the statics: the list, the light, the stencil middle and the shade colour.
 */
#include "engine/geometry/Shadow.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "platform/GL.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::list<ShadowObject*> ShadowObject::shadow_list;
// A starting value only: Update overwrites it for each caster before that caster's volume is
// rebuilt.
float ShadowObject::VolumeLength = 1000;
unsigned char ShadowObject::top_caps = 1;
int ShadowObject::parallel = 0;
float ShadowObject::light_x = 0, ShadowObject::light_y = 0, ShadowObject::light_z = 0;
int ShadowObject::midStencilVal = 0;
float ShadowObject::ShadowRed = 0, ShadowObject::ShadowGreen = 0, ShadowObject::ShadowBlue = 0;
float ShadowObject::ShadowAlpha = 0.5f;

namespace {
// Exact comparison, so two edges pair up only when their corners hold identical coordinates;
// corners off by rounding leave both edges open.
bool Same(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

/// The two corners of edge s of a record, in the edge's direction.
const float* EdgeFrom(const ShadowTriangle& t, int s) {
    return s == 0 ? t.corner1 : s == 1 ? t.corner2 : t.corner3;
}
const float* EdgeTo(const ShadowTriangle& t, int s) {
    return s == 0 ? t.corner2 : s == 1 ? t.corner3 : t.corner1;
}

/// Edges that join the same two points in opposite directions.
bool EdgesMatch(const ShadowTriangle& a, int t, const ShadowTriangle& b, int s) {
    // Two triangles wound the same way trace a shared edge in opposite directions: a's edge from P
    // to Q matches b's edge from Q to P.
    return Same(EdgeFrom(a, t), EdgeTo(b, s)) && Same(EdgeTo(a, t), EdgeFrom(b, s));
}

/// A caster-space corner (API coordinates) taken to world space by m, in API coordinates again.
void ToWorld(const Matrix& m, const float* p, float* out) {
    // z is flipped into the matrix's convention before multiplying and flipped back at the end.
    const float v[4] = {p[0], p[1], -p[2], 1};
    const float w = m.grid[0][3] + m.grid[1][3] + m.grid[2][3] + m.grid[3][3];
    for (int r = 0; r < 3; ++r) {
        float sum = 0;
        for (int c = 0; c < 4; ++c)
            sum += m.grid[c][r] * v[c];
        out[r] = sum / w;
    }
    out[2] = -out[2];
}

// Pushes a corner away from the light by VolumeLength times its offset; with the light at the
// origin, (1,0,0) and VolumeLength 1000 give (1001,0,0).
void Extrude(const float* p, float* out) {
    const float l[3] = {ShadowObject::light_x, ShadowObject::light_y, ShadowObject::light_z};
    for (int i = 0; i < 3; ++i)
        out[i] = p[i] + ShadowObject::VolumeLength * (p[i] - l[i]);
}

int Add(Surface* s, const float* p) {
    return s->AddVertex(p[0], p[1], p[2]);
}

/// Reads the three corners of triangle tri of positions, with the corner indices of base.
bool ReadCorners(const Surface* base, const Surface* positions, int tri, ShadowTriangle& rec) {
    float* corners[3] = {rec.corner1, rec.corner2, rec.corner3};
    // Vertices held by positions; any corner index at or past this count is refused.
    const int held = positions->VertsIn(positions->vert_coords, 3);
    for (int c = 0; c < 3; ++c) {
        const int v = base->TriangleVertex(tri, c);
        // Stops at the first corner naming a vertex outside the array, leaving that corner and the
        // later ones as they were.
        if (v < 0 || v >= held) return false;
        corners[c][0] = positions->vert_coords[3 * v];
        corners[c][1] = positions->vert_coords[3 * v + 1];
        // Corners are kept with z negated from the surface arrays, as ToWorld expects.
        corners[c][2] = -positions->vert_coords[3 * v + 2];
    }
    return true;
}

/// The full-viewport quad the shade and stencil clears are laid with, under the current state.
void DrawViewportQuad() {
    // Corners from (0,0) to (1,1), which cover the whole viewport under the glOrtho(0, 1, 1, 0,
    // ...) that ShadowRenderWorldZFail sets.
    static const float quad[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    // With buffer 0 bound, glVertexPointer takes quad as client memory instead of an offset into a
    // buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}
} // namespace

int ShadowObject::StencilMid() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return (bits - 1) ^ 2;
}

ShadowObject* ShadowObject::CreateShadow(Mesh* mesh, int is_static) {
    // A null mesh returns null without listing anything.
    if (!mesh) return nullptr;
    auto* shadow = new ShadowObject();
    shadow->ShadowMesh = Mesh::CreateMesh();
    Global::root_ent->child_list.remove(shadow->ShadowMesh);
    shadow->ShadowMesh->EntityBlend(0);
    shadow->ShadowMesh->EntityAlpha(0.2f);
    shadow->ShadowMesh->EntityColor(255, 0, 0);
    shadow->ShadowMesh->EntityFX(17);
    // The volume's one surface, emptied and refilled by UpdateCaster.
    shadow->ShadowVolume = shadow->ShadowMesh->CreateSurface();
    // VCreated 0 makes the first UpdateCaster build the volume, even for a static shadow.
    shadow->VCreated = 0;
    shadow->Parent = mesh;
    shadow->Static = is_static != 0 ? 1 : 0;
    shadow_list.push_back(shadow);
    shadow->Init();
    return shadow;
}

// Deletes any earlier records first, so Init can be run again to rebuild the records from the
// caster's current geometry.
void ShadowObject::Init() {
    for (ShadowTriangle* t : tris)
        delete t;
    tris.clear();
    cnt_tris = -1;
    for (int s = 1; s <= Parent->CountSurfaces(); ++s) {
        const Surface* surf = Parent->GetSurface(s);
        if (!surf) continue;
        for (int j = 0; j < surf->TrisHeld(); ++j) {
            auto* rec = new ShadowTriangle();
            rec->tri_no = j;
            // A triangle naming a missing vertex keeps corners at the origin rather than reading past the array.
            ReadCorners(surf, surf, j, *rec);
            tris.push_back(rec);
            ++cnt_tris;
        }
    }
    // Compares every pair of records. Each edge takes at most one neighbour, the first match
    // found, and an edge left at -1 is treated as open and so counts as silhouette.
    for (std::size_t j = 0; j < tris.size(); ++j) {
        for (std::size_t k = j + 1; k < tris.size(); ++k) {
            ShadowTriangle& a = *tris[j];
            ShadowTriangle& b = *tris[k];
            for (int s = 0; s < 3; ++s) {
                if (b.nb_index[s] != -1) continue;
                for (int t = 0; t < 3; ++t) {
                    if (a.nb_index[t] == -1 && EdgesMatch(a, t, b, s)) {
                        a.nb_index[t] = static_cast<int>(k);
                        b.nb_index[s] = static_cast<int>(j);
                        break;
                    }
                }
            }
        }
    }
    InitShadow();
}

void ShadowObject::InitShadow() {
    // The first shadow while none are live switches shadows on and sets the stencil clear value;
    // FreeShadow switches them off again when the last one goes.
    if (Global::Shadows_enabled == 0) {
        Global::Shadows_enabled = 1;
        ShadowInit();
    }
    for (ShadowTriangle* rec : tris)
        for (int e = 0; e < 3; ++e) {
            const int n = rec->nb_index[e];
            // An index outside the records becomes null, the same as having no neighbour.
            rec->nb[e] = n >= 0 && n < static_cast<int>(tris.size()) ? tris[n] : nullptr;
        }
}

void ShadowObject::ShadowInit() {
    midStencilVal = StencilMid();
    glClearStencil(midStencilVal);
}

void ShadowObject::UpdateAnim() {
    // Pairs each record in turn with triangle j of the base surface, taking the posed positions;
    // this holds only while the records follow the triangle order of surf_list.
    std::size_t rec = 0;
    const std::size_t pairs = std::min(Parent->surf_list.size(), Parent->anim_surf_list.size());
    for (std::size_t s = 0; s < pairs && rec < tris.size(); ++s) {
        const Surface* base = Parent->surf_list[s];
        const Surface* posed = Parent->anim_surf_list[s];
        if (!base || !posed) continue;
        for (int j = 0; j < base->TrisHeld() && rec < tris.size(); ++j, ++rec)
            ReadCorners(base, posed, j, *tris[rec]);
    }
}

void ShadowObject::UpdateCaster() {
    // A static shadow builds its volume once and then keeps it for every later light and frame.
    if (Static == 1 && VCreated == 1) return;
    VCreated = 1;
    ShadowVolume->ClearSurface(1, 1);
    // Animated casters take their posed corners again before the world transform.
    if (Parent->anim != 0) UpdateAnim();

    const Matrix& m = Parent->mat;
    const float l[3] = {light_x, light_y, light_z};
    for (ShadowTriangle* t : tris) {
        ToWorld(m, t->corner1, t->world1);
        ToWorld(m, t->corner2, t->world2);
        ToWorld(m, t->corner3, t->world3);
        float a[3], b[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = t->world3[i] - t->world2[i];
            b[i] = t->world2[i] - t->world1[i];
        }
        // Normal is (w3 - w2) x (w2 - w1). d is its dot product with the offset from the light to
        // corner 1, and facing is 1 when d is positive; only triangles with facing 0 are extruded.
        const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float d = n[0] * (t->world1[0] - l[0]) + n[1] * (t->world1[1] - l[1]) + n[2] * (t->world1[2] - l[2]);
        t->facing = d > 0 ? 1 : 0;
    }

    Surface* vol = ShadowVolume;
    for (ShadowTriangle* t : tris) {
        if (t->facing != 0) continue;
        float e1[3], e2[3], e3[3];
        Extrude(t->world1, e1);
        Extrude(t->world2, e2);
        Extrude(t->world3, e3);
        // An edge is on the silhouette when it has no neighbour or its neighbour faces the other
        // way.
        auto silhouette = [t](int edge) { return !t->nb[edge] || t->nb[edge]->facing == 1; };
        if (silhouette(0)) {
            // Each silhouette edge becomes a two-triangle wall from its corners to their extruded
            // copies. Edge 2 lists its corners as 1 then 3, so its triangles at 407 are wound the
            // other way to keep the walls facing alike.
            const int v0 = Add(vol, t->world1), v1 = Add(vol, t->world2), v2 = Add(vol, e1), v3 = Add(vol, e2);
            vol->AddTriangle(v0, v2, v3);
            vol->AddTriangle(v0, v3, v1);
        }
        if (silhouette(1)) {
            const int v0 = Add(vol, t->world2), v1 = Add(vol, t->world3), v2 = Add(vol, e2), v3 = Add(vol, e3);
            vol->AddTriangle(v0, v2, v3);
            vol->AddTriangle(v0, v3, v1);
        }
        if (silhouette(2)) {
            const int v0 = Add(vol, t->world1), v1 = Add(vol, t->world3), v2 = Add(vol, e1), v3 = Add(vol, e3);
            vol->AddTriangle(v0, v3, v2);
            vol->AddTriangle(v0, v1, v3);
        }
        // Near cap on the triangle itself; the far cap below uses the extruded corners with the
        // winding reversed.
        if (top_caps != 0) {
            const int v0 = Add(vol, t->world1), v1 = Add(vol, t->world2), v2 = Add(vol, t->world3);
            vol->AddTriangle(v0, v1, v2);
        }
        if (parallel == 0) {
            const int v0 = Add(vol, e1), v1 = Add(vol, e2), v2 = Add(vol, e3);
            vol->AddTriangle(v0, v2, v1);
        }
    }
}

void ShadowObject::Update(Camera* camera) {
    if (!camera) return;
    for (Light* light : Light::light_list) {
        if (light->hide == 1 || light->cast_shadow == 0) continue;
        const float scale = static_cast<float>(parallel + 1);
        light_x = light->EntityX(true) * scale;
        light_y = light->EntityY(true) * scale;
        light_z = light->EntityZ(true) * scale;

        camera->CameraClsMode(0, 0);
        camera->Update();
        // A stored reciprocal of 0 is a light without limit.
        const float light_range = light->range != 0 ? 1.0f / light->range : std::numeric_limits<float>::infinity();
        for (ShadowObject* s : shadow_list) {
            // Cleared for every shadow at each light, so a caster out of this light's range is not
            // drawn with the volume built for an earlier light.
            s->Render = 0;
            if (!s->Parent || !s->ShadowMesh || s->Parent->hide != 0) continue;
            const float to_light = s->Parent->EntityDistance(light);
            // Written as a negated less-than so a NaN distance also skips the caster.
            if (!(to_light < light_range)) continue;
            const float reach = to_light + std::fabs(s->Parent->cull_radius);
            // A light at the centre of a caster without a radius would extrude to infinity.
            if (reach <= 0) continue;
            // For example, far range 1000, camera distance 100, light distance 40 and cull radius
            // 5 give 900 / 45 = 20.
            VolumeLength = (camera->range_far - s->Parent->EntityDistance(camera)) / reach;
            s->ShadowMesh->reset_bounds = 1;
            s->ShadowMesh->GetBounds();
            s->UpdateCaster();
            s->Render = 1;
        }
        camera->CameraClsMode(0, 0);
        // Draws the shade for this light's volumes before the next light replaces them.
        ShadowRenderWorldZFail();
    }
    camera->CameraClsMode(1, 1);
}

void ShadowObject::RenderVolume() {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, 4);
    for (ShadowObject* s : shadow_list)
        if (s->Render == 1 && s->ShadowMesh) s->ShadowMesh->UpdateShadow();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void ShadowObject::ShadowRenderWorldZFail() {
    glEnable(GL_STENCIL_TEST);
    glClearStencil(midStencilVal);
    // Counts start from the middle value, so a pixel with no net change is not in shadow.
    glClear(GL_STENCIL_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    // Colour and depth writes stay off while the volumes only count.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    glStencilFunc(GL_ALWAYS, midStencilVal, ~0u);
    // The volumes are plain positions: other arrays could be read past the ends of the volume's.
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    // Z-fail: back faces add one where they fail the depth test, and front faces subtract one at
    // 479, so a pixel behind the scene inside a volume ends up away from the middle.
    glStencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP);
    glCullFace(GL_BACK);
    RenderVolume();
    glStencilOp(GL_KEEP, GL_DECR_WRAP, GL_KEEP);
    glCullFace(GL_FRONT);
    RenderVolume();

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    // Only pixels whose count moved off the middle take the shade.
    glStencilFunc(GL_NOTEQUAL, midStencilVal, 0xFFFFFF);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Identity projection with this ortho gives 0-to-1 screen coordinates for DrawViewportQuad.
    glOrtho(0, 1, 1, 0, 0, 1);

    const float ambient[4] = {ShadowRed, ShadowGreen, ShadowBlue, 1};
    // With lighting on, the lit alpha comes from the diffuse alpha, so ShadowAlpha becomes the
    // shade's opacity.
    const float diffuse[4] = {0, 0, 0, ShadowAlpha};
    const float specular[4] = {0, 0, 0, 0.5f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 0);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth testing is off so that the quad covers every pixel the stencil test passes.
    glDisable(GL_DEPTH_TEST);
    // The current colour would stand in for the shade's material while vertex colours are on.
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(0, 0, 0, 1);
    DrawViewportQuad();

    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glCullFace(GL_BACK);
    glDisable(GL_STENCIL_TEST);
    // Blending and the client arrays were changed behind the renderers' backs.
    Global::ResetRenderCaches();
}

void ShadowObject::FreeShadow(ShadowObject* shadow) {
    if (!shadow) return;
    shadow_list.remove(shadow);
    Mesh* volume = shadow->ShadowMesh;
    shadow->ShadowMesh = nullptr;
    shadow->ShadowVolume = nullptr;
    if (volume) volume->FreeEntity();
    for (ShadowTriangle* t : shadow->tris)
        delete t;
    shadow->tris.clear();
    delete shadow;
    // Switching shadows off here makes the next CreateShadow set the stencil middle and clear
    // value again.
    if (shadow_list.empty()) Global::Shadows_enabled = 0;
}

void ShadowObject::RemoveShadowfromMesh(Mesh* mesh) {
    const auto it = std::find_if(shadow_list.begin(), shadow_list.end(),
                                 [mesh](const ShadowObject* s) { return s->Parent == mesh; });
    if (it != shadow_list.end()) shadow_list.erase(it);
}

void ShadowObject::SetShadowColor(int red, int green, int blue, int alpha) {
    // One 255th: 255 maps to 1.0 and 128 to about 0.502.
    constexpr double kStep = 0.00392156862745098;
    ShadowRed = static_cast<float>(red * kStep);
    ShadowGreen = static_cast<float>(green * kStep);
    ShadowBlue = static_cast<float>(blue * kStep);
    ShadowAlpha = static_cast<float>(alpha * kStep);
}

void ShadowObject::ForgetEntity(Entity* entity) {
    for (auto it = shadow_list.begin(); it != shadow_list.end();) {
        // The iterator is moved on before FreeShadow erases s from the list.
        ShadowObject* s = *it++;
        if (s->ShadowMesh == entity) {
            // Its volume is going from elsewhere: the shadow object cannot draw any more.
            s->ShadowMesh = nullptr;
            s->ShadowVolume = nullptr;
            FreeShadow(s);
        } else if (s->Parent == entity) {
            FreeShadow(s);
        }
    }
}

void ShadowObject::ClearShadows() {
    // FreeShadow unlists each one, so the front is always the next to free.
    while (!shadow_list.empty())
        FreeShadow(shadow_list.front());
}
