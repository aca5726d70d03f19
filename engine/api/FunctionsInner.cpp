/*
 * Thin wrappers that hand API calls to the engine's inner camera, entity, mesh, shadow, sprite,
 * surface and terrain methods. Most wrappers first pass each pointer through RequireObject, which
 * raises RuntimeError on null and otherwise returns the pointer, so the checks can be chained
 * straight into the member call. Some wrappers check an argument that the static call they forward
 * to never uses, so a null there still fails. CopyRect_ and the terrain grid helpers do their own
 * range checks before touching any memory.
 */
#include "engine/api/FunctionsInner.h"

#include "engine/api/FlatChecks.h"
#include "engine/api/RuntimeError.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Animation.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Sprite.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/ReaderB3D.h"

#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------- animation

void AnimateMesh_(Mesh* mesh, float frame, int first, int last) {
    // Only the mesh is checked; frame, first and last go to Animation unchanged, as in the two
    // wrappers below.
    Animation::AnimateMesh(RequireObject(mesh, "AnimateMesh_"), frame, first, last);
}

void AnimateMesh2_(Mesh* mesh, float frame, int first, int last) {
    Animation::AnimateMesh2(RequireObject(mesh, "AnimateMesh2_"), frame, first, last);
}

void AnimateMesh3_(Mesh* mesh) {
    Animation::AnimateMesh3(RequireObject(mesh, "AnimateMesh3_"));
}

void VertexDeform_(Mesh* mesh) {
    Animation::VertexDeform(RequireObject(mesh, "VertexDeform_"));
}

// ---------------------------------------------------------------- copies and queries

Brush* BrushCopy_(Brush* brush) {
    return RequireObject(brush, "BrushCopy_")->Copy();
}

int CompareBrushes_(Brush* brush, Brush* other) {
    // Neither brush is checked, so a null one goes on to Brush::CompareBrushes as is.
    return Brush::CompareBrushes(brush, other);
}

Surface* SurfaceCopy_(Surface* surface) {
    return RequireObject(surface, "SurfaceCopy_")->Copy();
}

Texture* TextureCopy_(Texture* texture) {
    return RequireObject(texture, "TextureCopy_")->Copy();
}

Texture* TexInList_(Texture* texture, std::list<Texture*>* list) {
    // The list pointer is checked and then dereferenced, so TexInList receives the list itself
    // rather than a pointer.
    return RequireObject(texture, "TexInList_")->TexInList(*RequireObject(list, "TexInList_"));
}

void FilterFlags_(Texture* texture) {
    RequireObject(texture, "FilterFlags_")->FilterFlags();
}

AnimationKeys* AnimationKeysCopy_(AnimationKeys* keys) {
    return RequireObject(keys, "AnimationKeysCopy_")->Copy();
}

// ---------------------------------------------------------------- cameras

void CameraUpdate_(Camera* camera) {
    RequireObject(camera, "CameraUpdate_")->Update();
}

void RenderCamera_(Camera* camera) {
    RequireObject(camera, "RenderCamera_")->Render();
}

void ExtractFrustum_(Camera* camera) {
    RequireObject(camera, "ExtractFrustum_")->ExtractFrustum();
}

float EntityInFrustum_(Camera* camera, Entity* entity) {
    // Both pointers are checked before the camera is asked, so a null entity raises RuntimeError
    // instead of reaching EntityInFrustum.
    return RequireObject(camera, "EntityInFrustum_")->EntityInFrustum(RequireObject(entity, "EntityInFrustum_"));
}

void UpdateProjMatrix_(Camera* camera) {
    RequireObject(camera, "UpdateProjMatrix_")->UpdateProjMatrix();
}

void UpdateSprite_(Camera* camera, Sprite* sprite) {
    Camera::UpdateSprite(RequireObject(camera, "UpdateSprite_"), RequireObject(sprite, "UpdateSprite_"));
}

void AddTransformedSpriteToSurface_(Camera* camera, Sprite* sprite, Surface* surface) {
    // The camera is only checked for null; the static call that follows takes just the sprite and
    // the surface.
    RequireObject(camera, "AddTransformedSpriteToSurface_");
    Camera::AddTransformedSpriteToSurface(RequireObject(sprite, "AddTransformedSpriteToSurface_"),
                                          RequireObject(surface, "AddTransformedSpriteToSurface_"));
}

void RenderListAdd_(Camera* camera, Mesh* mesh) {
    // As above, the camera must be non-null even though Camera::RenderListAdd takes only the mesh.
    RequireObject(camera, "RenderListAdd_");
    Camera::RenderListAdd(RequireObject(mesh, "RenderListAdd_"));
}

void accPerspective_(Camera* camera, float fovy, float aspect, float z_near, float z_far, float pixdx, float pixdy,
                     float eyedx, float eyedy, float focus) {
    RequireObject(camera, "accPerspective_")
        ->accPerspective(fovy, aspect, z_near, z_far, pixdx, pixdy, eyedx, eyedy, focus);
}

void accFrustum_(Camera* camera, float left, float right, float bottom, float top, float z_near, float z_far,
                 float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
    RequireObject(camera, "accFrustum_")
        ->accFrustum(left, right, bottom, top, z_near, z_far, pixdx, pixdy, eyedx, eyedy, focus);
}

void UpdateEntityRender_(Entity* entity, Camera* camera) {
    Camera::UpdateEntityRender(RequireObject(entity, "UpdateEntityRender_"),
                               RequireObject(camera, "UpdateEntityRender_"));
}

// ---------------------------------------------------------------- entities

int CountAllChildren_(Entity* entity, int start) {
    return RequireObject(entity, "CountAllChildren_")->CountAllChildren(start);
}

Entity* GetChildFromAll_(Entity* entity, int child_no, int* counter, Entity* from) {
    // The counter must point somewhere because the walk writes through it, while from goes through
    // unchecked.
    RequireObject(entity, "GetChildFromAll_");
    return entity->GetChildFromAll(child_no, RequireObject(counter, "GetChildFromAll_"), from);
}

int Hidden_(Entity* entity) {
    return RequireObject(entity, "Hidden_")->Hidden();
}

void AlignToVector_(Entity* entity, float x, float y, float z, int axis, float rate) {
    RequireObject(entity, "AlignToVector_")->AlignToVector(x, y, z, axis, rate);
}

void UpdateMat_(Entity* entity, FlatFlag load_identity) {
    // Any non-zero widened flag becomes true, so the caller's byte need not be exactly 1.
    RequireObject(entity, "UpdateMat_")->UpdateMat(Widen(load_identity) != 0);
}

void AddParent_(Entity* entity, Entity* parent) {
    // Only the child is checked, so the parent passes through unchecked and may be null.
    RequireObject(entity, "AddParent_")->AddParent(parent);
}

void UpdateChildren_(Entity* entity) {
    RequireObject(entity, "UpdateChildren_")->UpdateChildren();
}

float EntityDistanceSquared_(Entity* entity, Entity* other) {
    return RequireObject(entity, "EntityDistanceSquared_")
        ->EntityDistanceSquared(RequireObject(other, "EntityDistanceSquared_"));
}

void MQ_Update_(Entity* entity) {
    RequireObject(entity, "MQ_Update_")->MQ_Update();
}

void MQ_GetMatrix_(Entity* entity, Matrix* matrix) {
    RequireObject(entity, "MQ_GetMatrix_")->MQ_GetMatrix(*RequireObject(matrix, "MQ_GetMatrix_"));
}

void MQ_GetInvMatrix_(Entity* entity, Matrix* matrix) {
    RequireObject(entity, "MQ_GetInvMatrix_")->MQ_GetInvMatrix(*RequireObject(matrix, "MQ_GetInvMatrix_"));
}

void MQ_GetScaleXYZ_(Entity* entity, float* width, float* height, float* depth) {
    // One name is shared by all four checks, so a null entity or a null out-pointer is reported
    // under the same function.
    const char* const name = "MQ_GetScaleXYZ_";
    RequireObject(entity, name)
        ->MQ_GetScaleXYZ(*RequireObject(width, name), *RequireObject(height, name), *RequireObject(depth, name));
}

void MQ_Turn_(Entity* entity, float angle, float x, float y, float z, int global) {
    // Any non-zero global becomes true.
    RequireObject(entity, "MQ_Turn_")->MQ_Turn(angle, x, y, z, global != 0);
}

void SetEntityMatrix_(Entity* entity, Matrix* matrix) {
    // The entity receives the matrix's raw data() array, not the Matrix object.
    RequireObject(entity, "SetEntityMatrix_")->SetMatrix(RequireObject(matrix, "SetEntityMatrix_")->data());
}

// ---------------------------------------------------------------- lights, meshes, animation step, picking

void LightUpdate_(Light* light) {
    RequireObject(light, "LightUpdate_")->Update();
}

void UpdateEntityAnim_(Mesh* mesh) {
    Global::UpdateAnimatedEntity(RequireObject(mesh, "UpdateEntityAnim_"));
}

void MeshRender_(Mesh* mesh) {
    RequireObject(mesh, "MeshRender_")->Render();
}

void MeshColor_(Mesh* mesh, float red, float green, float blue, float alpha) {
    RequireObject(mesh, "MeshColor_")->MeshColor(red, green, blue, alpha);
}

void MeshRed_(Mesh* mesh, float value) {
    RequireObject(mesh, "MeshRed_")->MeshRed(value);
}
void MeshGreen_(Mesh* mesh, float value) {
    RequireObject(mesh, "MeshGreen_")->MeshGreen(value);
}
void MeshBlue_(Mesh* mesh, float value) {
    RequireObject(mesh, "MeshBlue_")->MeshBlue(value);
}
void MeshAlpha_(Mesh* mesh, float value) {
    RequireObject(mesh, "MeshAlpha_")->MeshAlpha(value);
}

void CopyBonesList_(Entity* entity, std::vector<Bone*>* bones) {
    Mesh::CopyBonesList(RequireObject(entity, "CopyBonesList_"), *RequireObject(bones, "CopyBonesList_"));
}

Mesh* CollapseAnimMesh_(Mesh* mesh, Mesh* target) {
    // Only the source mesh is checked; target passes through unchecked.
    return RequireObject(mesh, "CollapseAnimMesh_")->CollapseAnimMesh(target);
}

Mesh* CollapseChildren_(Mesh* mesh, Entity* entity, Mesh* target) {
    // The mesh is checked but unused: the static collapse works only on the entity and the target.
    RequireObject(mesh, "CollapseChildren_");
    return Mesh::CollapseChildren(RequireObject(entity, "CollapseChildren_"),
                                  RequireObject(target, "CollapseChildren_"));
}

void TransformMesh_(Mesh* mesh, Matrix* matrix) {
    RequireObject(mesh, "TransformMesh_")->TransformMesh(*RequireObject(matrix, "TransformMesh_"));
}

void GetBounds_(Mesh* mesh) {
    RequireObject(mesh, "GetBounds_")->GetBounds();
}

int Alpha_(Mesh* mesh) {
    return RequireObject(mesh, "Alpha_")->Alpha();
}

void TreeCheck_(Mesh* mesh) {
    RequireObject(mesh, "TreeCheck_")->TreeCheck();
}

void UpdateShadow_(Mesh* mesh) {
    RequireObject(mesh, "UpdateShadow_")->UpdateShadow();
}

void TrimVerts_(Surface* surface) {
    // A surface with no triangles returns here, so TrimVerts runs only on surfaces that have
    // triangles to keep vertices for.
    if (RequireObject(surface, "TrimVerts_")->no_tris == 0) return;
    TrimVerts(surface);
}

Entity* Pick_(float ax, float ay, float az, float bx, float by, float bz, float radius) {
    // No argument is checked here; the segment from a to b and the radius go to PickCore
    // unchanged.
    return PickCore(ax, ay, az, bx, by, bz, radius);
}

// ---------------------------------------------------------------- shadow objects

void SetShadowColor_(int red, int green, int blue, int alpha) {
    ShadowObject::SetShadowColor(red, green, blue, alpha);
}

void ShadowInit_() {
    ShadowObject::ShadowInit();
}

void RemoveShadowfromMesh_(ShadowObject* shadow, Mesh* mesh) {
    // The shadow is checked but not passed on; the static removal works from the mesh alone.
    RequireObject(shadow, "RemoveShadowfromMesh_");
    ShadowObject::RemoveShadowfromMesh(RequireObject(mesh, "RemoveShadowfromMesh_"));
}

void ShadowObjectUpdate_(Camera* camera) {
    // The update is static, so it covers the shadow objects as a class for this one camera rather
    // than a single shadow.
    ShadowObject::Update(RequireObject(camera, "ShadowObjectUpdate_"));
}

void RenderVolume_() {
    ShadowObject::RenderVolume();
}

void UpdateAnim_(ShadowObject* shadow) {
    RequireObject(shadow, "UpdateAnim_")->UpdateAnim();
}
void Init_(ShadowObject* shadow) {
    RequireObject(shadow, "Init_")->Init();
}
void InitShadow_(ShadowObject* shadow) {
    RequireObject(shadow, "InitShadow_")->InitShadow();
}
void UpdateCaster_(ShadowObject* shadow) {
    RequireObject(shadow, "UpdateCaster_")->UpdateCaster();
}

void ShadowRenderWorldZFail_() {
    ShadowObject::ShadowRenderWorldZFail();
}

// ---------------------------------------------------------------- sprites and surfaces

void SpriteTexCoords_(Sprite* sprite, int cell_x, int cell_y, int cell_w, int cell_h, int tex_w, int tex_h,
                      int uv_set) {
    RequireObject(sprite, "SpriteTexCoords_")->SpriteTexCoords(cell_x, cell_y, cell_w, cell_h, tex_w, tex_h, uv_set);
}

void SpriteVertexColor_(Sprite* sprite, int corner, float red, float green, float blue) {
    RequireObject(sprite, "SpriteVertexColor_");
    // A sprite has four corners, 0 to 3; a corner out of that range raises before the sprite is
    // touched.
    Require(corner >= 0 && corner <= 3, "SpriteVertexColor_", "corner out of range");
    sprite->SpriteVertexColor(corner, red, green, blue);
}

void SurfaceColor_(Surface* surface, float red, float green, float blue, float alpha) {
    RequireObject(surface, "SurfaceColor_")->SurfaceColor(red, green, blue, alpha);
}

void SurfaceRed_(Surface* surface, float value) {
    RequireObject(surface, "SurfaceRed_")->SurfaceRed(value);
}
void SurfaceGreen_(Surface* surface, float value) {
    RequireObject(surface, "SurfaceGreen_")->SurfaceGreen(value);
}
void SurfaceBlue_(Surface* surface, float value) {
    RequireObject(surface, "SurfaceBlue_")->SurfaceBlue(value);
}
void SurfaceAlpha_(Surface* surface, float value) {
    RequireObject(surface, "SurfaceAlpha_")->SurfaceAlpha(value);
}

void SurfaceUpdateNormals_(Surface* surface) {
    RequireObject(surface, "SurfaceUpdateNormals_")->UpdateNormals();
}

float TriangleNX_(Surface* surface, int tri) {
    // RequireTriangle hands back the surface once its checks on the surface and tri pass, and the
    // same holds for the Y and Z wrappers below.
    return RequireTriangle(surface, tri, "TriangleNX_")->TriangleNX(tri);
}
float TriangleNY_(Surface* surface, int tri) {
    return RequireTriangle(surface, tri, "TriangleNY_")->TriangleNY(tri);
}
float TriangleNZ_(Surface* surface, int tri) {
    return RequireTriangle(surface, tri, "TriangleNZ_")->TriangleNZ(tri);
}

void UpdateVBO_(Surface* surface) {
    RequireObject(surface, "UpdateVBO_")->UpdateVBO();
}

void FreeVBO_(Surface* surface) {
    RequireObject(surface, "FreeVBO_")->FreeVBO();
}

void RemoveTri_(Surface* surface, int tri) {
    // A number that names no triangle removes nothing; the surface still counts as rebuilt.
    RequireObject(surface, "RemoveTri_")->RemoveTri(tri);
}

// ---------------------------------------------------------------- picture blocks

void CopyRect_(const unsigned char* src, int src_w, int src_h, int src_x, int src_y, unsigned char* dst, int dst_w,
               int dst_h, int bpp, int invert) {
    // One name serves every check, so any failure reports CopyRect_.
    const char* const name = "CopyRect_";
    // Negative sizes and a zero bpp are rejected even when the block is empty, because this check
    // comes first.
    Require(src_w >= 0 && src_h >= 0 && dst_w >= 0 && dst_h >= 0 && bpp > 0, name, "size out of range");
    // An empty block returns before the pointer checks, so a zero-sized copy accepts null buffers.
    if (dst_w == 0 || dst_h == 0) return;
    RequireObject(src, name);
    RequireObject(dst, name);
    // The block must lie inside the source picture; the destination is exactly the block.
    Require(src_x >= 0 && src_y >= 0 && static_cast<std::int64_t>(src_x) + dst_w <= src_w &&
                static_cast<std::int64_t>(src_y) + dst_h <= src_h,
            name, "block outside the source picture");
    // Sizes are computed in size_t; src_pitch is one full source row and row_bytes one block row,
    // so the destination rows are packed with no gap.
    const std::size_t src_pitch = static_cast<std::size_t>(src_w) * static_cast<std::size_t>(bpp);
    const std::size_t row_bytes = static_cast<std::size_t>(dst_w) * static_cast<std::size_t>(bpp);
    const std::size_t x_offset = static_cast<std::size_t>(src_x) * static_cast<std::size_t>(bpp);
    // Example: a 4x3 source at 3 bytes a pixel and a 2x2 block at (1,1) give pitch 12, row 6 and
    // offset 3; row 0 reads from byte 15, or from byte 27 (source row 2) when inverted.
    for (int row = 0; row < dst_h; ++row) {
        // Inverted, block row r reads source row src_y + dst_h - 1 - r, so the first destination
        // row is the block's last.
        const int src_row = invert != 0 ? src_y + dst_h - 1 - row : src_y + row;
        std::memcpy(dst + static_cast<std::size_t>(row) * row_bytes,
                    src + static_cast<std::size_t>(src_row) * src_pitch + x_offset, row_bytes);
    }
}

// ---------------------------------------------------------------- terrains

namespace {
/// The terrain, when it has a height grid with a normal per point for the grid operations to walk.
Terrain* RequireGrid(Terrain* terrain, const char* function) {
    // The grid walks need heights plus three normal components per height point; an empty grid or
    // mismatched normals raises.
    RequireObject(terrain, function);
    Require(!terrain->height.empty() && terrain->normals.size() == terrain->height.size() * 3, function,
            "the terrain has no height grid");
    return terrain;
}

// Reads three floats from p, the corner's x, height and z, after the null check.
TPoint Corner(const float* p, const char* function) {
    RequireObject(p, function);
    return {p[0], p[1], p[2]};
}
} // namespace

void UpdateTerrain_(Terrain* terrain) {
    // RequireObject rather than RequireGrid is used here, so terrains without a height grid are
    // accepted.
    RequireObject(terrain, "UpdateTerrain_")->UpdateTerrain();
}

void RecreateROAM_(Terrain* terrain) {
    RequireGrid(terrain, "RecreateROAM_")->RecreateROAM();
}

void drawsub_(Terrain* terrain, int level, const float* p1, const float* p2, const float* p3) {
    RequireGrid(terrain, "drawsub_");
    // A negative level raises RuntimeError before any corner is read.
    Require(level >= 0, "drawsub_", "level out of range");
    // Steps above the last level test the frustum of the eye point's camera.
    Require(level > 19 || terrain->eyepoint != nullptr, "drawsub_", "the terrain has no eye point");
    // All three corners raise under the same name, so the unspecified order in which they are
    // evaluated does not change the error.
    terrain->drawsub(level, Corner(p1, "drawsub_"), Corner(p2, "drawsub_"), Corner(p3, "drawsub_"));
}

void col_tree_sub_(Terrain* terrain, int level, const float* p1, const float* p2, const float* p3) {
    RequireGrid(terrain, "col_tree_sub_");
    Require(level >= 0, "col_tree_sub_", "level out of range");
    // A non-null static mesh_info is what shows a collision tree is under way; without one this
    // raises instead of splitting.
    Require(Terrain::mesh_info != nullptr, "col_tree_sub_", "no collision tree is being built");
    terrain->col_tree_sub(level, Corner(p1, "col_tree_sub_"), Corner(p2, "col_tree_sub_"), Corner(p3, "col_tree_sub_"));
}

void TerrainUpdateNormals_(Terrain* terrain) {
    // Uses the grid check, so the normals array already matches the heights three to one when
    // UpdateNormals runs.
    RequireGrid(terrain, "TerrainUpdateNormals_")->UpdateNormals();
}
