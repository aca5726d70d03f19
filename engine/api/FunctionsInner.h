#pragma once
// Inner engine operations that the API layer's object types mirror: per-frame steps of cameras, lights and
// meshes, entity matrix operations, copies, shadow-object steps, and the picture block copy.
// The rules of the whole set are in Functions.h.
#include "engine/api/FlatTypes.h"

#include <list>
#include <vector>

class AnimationKeys;
class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Matrix;
class Mesh;
class ShadowObject;
class Sprite;
class Surface;
class Terrain;
class Texture;

// --- animation ---
void AnimateMesh_(Mesh* mesh, float frame, int first, int last);
void AnimateMesh2_(Mesh* mesh, float frame, int first, int last);
void AnimateMesh3_(Mesh* mesh);
void VertexDeform_(Mesh* mesh);

// --- copies and queries ---
Brush* BrushCopy_(Brush* brush);
int CompareBrushes_(Brush* brush, Brush* other);
Surface* SurfaceCopy_(Surface* surface);
Texture* TextureCopy_(Texture* texture);
Texture* TexInList_(Texture* texture, std::list<Texture*>* list);
void FilterFlags_(Texture* texture);
/// A copy sharing no storage with keys, in no list.
AnimationKeys* AnimationKeysCopy_(AnimationKeys* keys);

// --- cameras ---
void CameraUpdate_(Camera* camera);
void RenderCamera_(Camera* camera);
void ExtractFrustum_(Camera* camera);
float EntityInFrustum_(Camera* camera, Entity* entity);
void UpdateProjMatrix_(Camera* camera);
void UpdateSprite_(Camera* camera, Sprite* sprite);
void AddTransformedSpriteToSurface_(Camera* camera, Sprite* sprite, Surface* surface);
void RenderListAdd_(Camera* camera, Mesh* mesh);
void accPerspective_(Camera* camera, float fovy, float aspect, float z_near, float z_far, float pixdx, float pixdy,
                     float eyedx, float eyedy, float focus);
void accFrustum_(Camera* camera, float left, float right, float bottom, float top, float z_near, float z_far,
                 float pixdx, float pixdy, float eyedx, float eyedy, float focus);
void UpdateEntityRender_(Entity* entity, Camera* camera);

// --- entities ---
int CountAllChildren_(Entity* entity, int start);
Entity* GetChildFromAll_(Entity* entity, int child_no, int* counter, Entity* from);
int Hidden_(Entity* entity);
void AlignToVector_(Entity* entity, float x, float y, float z, int axis, float rate);
void UpdateMat_(Entity* entity, FlatFlag load_identity);
void AddParent_(Entity* entity, Entity* parent);
void UpdateChildren_(Entity* entity);
float EntityDistanceSquared_(Entity* entity, Entity* other);
void MQ_Update_(Entity* entity);
void MQ_GetMatrix_(Entity* entity, Matrix* matrix);
void MQ_GetInvMatrix_(Entity* entity, Matrix* matrix);
void MQ_GetScaleXYZ_(Entity* entity, float* width, float* height, float* depth);
void MQ_Turn_(Entity* entity, float angle, float x, float y, float z, int global);
void SetEntityMatrix_(Entity* entity, Matrix* matrix);

// --- lights, meshes, the animation step and picking ---
void LightUpdate_(Light* light);
void UpdateEntityAnim_(Mesh* mesh);
void MeshRender_(Mesh* mesh);
void MeshColor_(Mesh* mesh, float red, float green, float blue, float alpha);
void MeshRed_(Mesh* mesh, float value);
void MeshGreen_(Mesh* mesh, float value);
void MeshBlue_(Mesh* mesh, float value);
void MeshAlpha_(Mesh* mesh, float value);
void CopyBonesList_(Entity* entity, std::vector<Bone*>* bones);
Mesh* CollapseAnimMesh_(Mesh* mesh, Mesh* target);
Mesh* CollapseChildren_(Mesh* mesh, Entity* entity, Mesh* target);
void TransformMesh_(Mesh* mesh, Matrix* matrix);
void GetBounds_(Mesh* mesh);
int Alpha_(Mesh* mesh);
void TreeCheck_(Mesh* mesh);
void UpdateShadow_(Mesh* mesh);
/// Compacts the surface to the vertices its triangles use; a surface without triangles is left alone.
void TrimVerts_(Surface* surface);
Entity* Pick_(float ax, float ay, float az, float bx, float by, float bz, float radius);

// --- shadow objects ---
void SetShadowColor_(int red, int green, int blue, int alpha);
void ShadowInit_();
void RemoveShadowfromMesh_(ShadowObject* shadow, Mesh* mesh);
void ShadowObjectUpdate_(Camera* camera);
void RenderVolume_();
void UpdateAnim_(ShadowObject* shadow);
void Init_(ShadowObject* shadow);
void InitShadow_(ShadowObject* shadow);
void UpdateCaster_(ShadowObject* shadow);
void ShadowRenderWorldZFail_();

// --- sprites and surfaces ---
void SpriteTexCoords_(Sprite* sprite, int cell_x, int cell_y, int cell_w, int cell_h, int tex_w, int tex_h, int uv_set);
void SpriteVertexColor_(Sprite* sprite, int corner, float red, float green, float blue);
void SurfaceColor_(Surface* surface, float red, float green, float blue, float alpha);
void SurfaceRed_(Surface* surface, float value);
void SurfaceGreen_(Surface* surface, float value);
void SurfaceBlue_(Surface* surface, float value);
void SurfaceAlpha_(Surface* surface, float value);
void SurfaceUpdateNormals_(Surface* surface);
float TriangleNX_(Surface* surface, int tri);
float TriangleNY_(Surface* surface, int tri);
float TriangleNZ_(Surface* surface, int tri);
void UpdateVBO_(Surface* surface);
void FreeVBO_(Surface* surface);
void RemoveTri_(Surface* surface, int tri);

// --- terrains ---
/// The terrain's own drawing (a geosphere's or an octree's for those).
void UpdateTerrain_(Terrain* terrain);
// The four below work on a terrain's height grid: a geosphere or an octree, which have none of their own, raises
// RuntimeError. Corner points are (x, height, z) in grid space; a null one raises RuntimeError.
/// Rebuilds the drawn triangles for the camera in the terrain's eye point.
void RecreateROAM_(Terrain* terrain);
/// One step of the drawing split; below level 20 the terrain needs an eye point. A negative level raises.
void drawsub_(Terrain* terrain, int level, const float* p1, const float* p2, const float* p3);
/// One step of the collision split, into the collision tree being built; with none under way it raises.
void col_tree_sub_(Terrain* terrain, int level, const float* p1, const float* p2, const float* p3);
void TerrainUpdateNormals_(Terrain* terrain);

// --- picture blocks ---
/// Copies the dst_w x dst_h block at (src_x, src_y) of a src_w x src_h picture of bpp bytes a pixel into dst,
/// row after row; with invert set the rows are taken bottom-up. The block must lie inside the source.
void CopyRect_(const unsigned char* src, int src_w, int src_h, int src_x, int src_y, unsigned char* dst, int dst_w,
               int dst_h, int bpp, int invert);
