#pragma once
// The flat functions of the scene side: the world passes, entities and their hierarchy, transforms,
// appearance, animation, cameras and lights. Each takes the engine object it acts on first and raises
// RuntimeError for a null one; creators take the parent last, null meaning the root pivot.
// The rules of the whole set are in Functions.h.
#include "engine/api/FlatTypes.h"
#include "platform/BuildVariant.h"

class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Mesh;
class Pivot;
class Texture;
class Matrix;

// --- world ---
void UpdateWorld_(float speed);
void RenderWorld_();
void ClearWorld_(FlatFlag entities, FlatFlag brushes, FlatFlag textures);
/// The engine's GL start state and the display size; depth, mode and rate are accepted and not used.
void Graphics3D_(int width, int height, int depth, int mode, int rate);
void AmbientLight_(float red, float green, float blue);

// --- creation, copying, freeing and hierarchy ---
Pivot* CreatePivot_(Entity* parent);
Camera* CreateCamera_(Entity* parent);
/// Null when all eight lights exist.
Light* CreateLight_(int light_type, Entity* parent);
Bone* CreateBone_(Mesh* mesh, Entity* parent);
/// A bare bone in no list; the mesh is not used.
Bone* NewBone_(Mesh* mesh);
Entity* CopyEntity_(Entity* entity, Entity* parent);
void FreeEntity_(Entity* entity);
void EntityParent_(Entity* entity, Entity* parent, FlatFlag global);
Entity* GetParent_(Entity* entity);
int CountChildren_(Entity* entity);
/// The child numbered from 1, or null past the end.
Entity* GetChild_(Entity* entity, int child_no);
Entity* FindChild_(Entity* entity, const char* name);
void NameEntity_(Entity* entity, const char* name);
/// The entity's name as stored; valid until the name changes or the entity is freed.
const char* EntityName_(Entity* entity);
const char* EntityClass_(Entity* entity);

// --- transforms and spatial queries ---
void PositionEntity_(Entity* entity, float x, float y, float z, FlatFlag global);
void MoveEntity_(Entity* entity, float x, float y, float z);
void TranslateEntity_(Entity* entity, float x, float y, float z, FlatFlag global);
void ScaleEntity_(Entity* entity, float x, float y, float z, FlatFlag global);
void RotateEntity_(Entity* entity, float pitch, float yaw, float roll, FlatFlag global);
void TurnEntity_(Entity* entity, float pitch, float yaw, float roll, FlatFlag global);
void PointEntity_(Entity* entity, Entity* target, float roll);
float EntityX_(Entity* entity, FlatFlag global);
float EntityY_(Entity* entity, FlatFlag global);
float EntityZ_(Entity* entity, FlatFlag global);
float EntityPitch_(Entity* entity, FlatFlag global);
float EntityYaw_(Entity* entity, FlatFlag global);
float EntityRoll_(Entity* entity, FlatFlag global);
float EntityScaleX_(Entity* entity, FlatFlag global);
float EntityScaleY_(Entity* entity, FlatFlag global);
float EntityScaleZ_(Entity* entity, FlatFlag global);
Matrix* EntityMatrix_(Entity* entity);
float EntityDistance_(Entity* entity, Entity* other);
float DeltaYaw_(Entity* entity, Entity* other);
float DeltaPitch_(Entity* entity, Entity* other);
/// Either entity may be null for world space.
void TFormPoint_(float x, float y, float z, Entity* src, Entity* dest);
void TFormVector_(float x, float y, float z, Entity* src, Entity* dest);
void TFormNormal_(float x, float y, float z, Entity* src, Entity* dest);
float TFormedX_();
float TFormedY_();
float TFormedZ_();
/// Yaw in degrees of the direction (x, y, z); y is not used.
float VectorYaw_(float x, float y, float z);
/// Pitch in degrees of the direction (x, y, z): 90 straight up, -90 straight down.
float VectorPitch_(float x, float y, float z);

// --- appearance (the entity alone, never its children) ---
void EntityColor_(Entity* entity, float red, float green, float blue);
void EntityAlpha_(Entity* entity, float alpha);
void EntityShininess_(Entity* entity, float shininess);
void EntityTexture_(Entity* entity, Texture* texture, int frame, int index);
void EntityBlend_(Entity* entity, int blend);
void EntityFX_(Entity* entity, int fx);
void EntityOrder_(Entity* entity, int order);
void PaintEntity_(Entity* entity, Brush* brush);
void ShowEntity_(Entity* entity);
void HideEntity_(Entity* entity);

// --- animation ---
void Animate_(Entity* entity, int mode, float speed, int seq, int trans);
void SetAnimTime_(Entity* entity, float time, int seq);
int AddAnimSeq_(Entity* entity, int length);
int ExtractAnimSeq_(Entity* entity, int first, int last, int seq);
int LoadAnimSeq_(Entity* entity, const char* file);
void SetAnimKey_(Entity* entity, float frame, int position, int rotation, int scale);
int AnimSeq_(Entity* entity);
int AnimLength_(Entity* entity);
float AnimTime_(Entity* entity);
/// 1 while the entity animates or a transition still runs.
int Animating_(Entity* entity);

// --- cameras ---
void CameraViewport_(Camera* camera, int x, int y, int width, int height);
void CameraClsColor_(Camera* camera, float red, float green, float blue);
void CameraClsMode_(Camera* camera, int color, int zbuffer);
void CameraRange_(Camera* camera, float near_range, float far_range);
void CameraZoom_(Camera* camera, float zoom);
void CameraProjMode_(Camera* camera, int mode);
void CameraFogMode_(Camera* camera, int mode);
void CameraFogColor_(Camera* camera, float red, float green, float blue);
void CameraFogRange_(Camera* camera, float near_range, float far_range);
void CameraProject_(Camera* camera, float x, float y, float z);
float ProjectedX_();
float ProjectedY_();
float ProjectedZ_();
Matrix* CameraProjMatrix_(Camera* camera);
/// The camera's answer truncated to an Int: 0 outside its view (and for answers below 1).
int EntityInView_(Entity* entity, Camera* camera);

// --- lights ---
void LightColor_(Light* light, float red, float green, float blue);
void LightRange_(Light* light, float range);
void LightConeAngles_(Light* light, float inner, float outer);
