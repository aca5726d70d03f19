/*
 * Declares free-function commands over the scene: world update and global settings, creation and
 * freeing, parent-child links, transforms, animation, appearance, collision, picking, cameras and
 * lights. Every object passes as a std::shared_ptr to a forward-declared type, so callers include
 * the full class headers before touching members. The readers TFormedX/Y/Z, PickedX through
 * PickedTriangle and ProjectedX/Y/Z take no arguments. What they report is therefore state kept
 * from an earlier call, and each must be read after the call that fills it.
 */
#pragma once
// Commands for entities, cameras, lights, pivots, picking and the world. Each hands its arguments unchanged to
// one operation and returns its result; a command on a method tests its receiver for Null first.
#include <memory>
#include <string>

// Forward declarations are enough here because every use below is a shared pointer or a reference
// to one; none reaches a member or needs the type's size.
class TBrush;
class TCamera;
class TEntity;
class TLight;
class TPivot;
class TSurface;
class TTexture;

// --- world and global settings ---
void RenderWorld();
// A bare UpdateWorld() passes anim_speed 1.
void UpdateWorld(float anim_speed = 1);
// Each switch defaults to 1, so ClearWorld() passes 1, 1, 1, and ClearWorld(1, 0, 0) passes 1 for
// entities but 0 for brushes and textures.
void ClearWorld(int entities = 1, int brushes = 1, int textures = 1);
/// Colour in 0-255.
void AmbientLight(float r, float g, float b);
// Only response_no has a default (1); the two type numbers and method_no must always be given.
void Collisions(int src_no, int dest_no, int method_no, int response_no = 1);
void ClearCollisions();
void Wireframe(int enable);
float VectorPitch(float vx, float vy, float vz);
float VectorYaw(float vx, float vy, float vz);

// --- creation ---
std::shared_ptr<TCamera> CreateCamera(const std::shared_ptr<TEntity>& parent = nullptr);
// light_type defaults to 1; the empty-parent default binds a temporary null shared_ptr to the
// const reference, so the call needs no parent object.
std::shared_ptr<TLight> CreateLight(int light_type = 1, const std::shared_ptr<TEntity>& parent = nullptr);
std::shared_ptr<TPivot> CreatePivot(const std::shared_ptr<TEntity>& parent = nullptr);
// Both pointers pass by const reference, so the call itself takes no ownership of the source or
// the parent; the copy comes back in its own shared pointer.
std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& ent,
                                    const std::shared_ptr<TEntity>& parent = nullptr);
// The pointer arrives by const reference and nothing comes back, so the callee cannot reset it:
// the caller's shared pointer stays non-null after the free and still points at the freed wrapper.
void FreeEntity(const std::shared_ptr<TEntity>& ent);

// --- hierarchy ---
void EntityParent(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& parent_ent, int glob = 1);
std::shared_ptr<TEntity> GetParent(const std::shared_ptr<TEntity>& ent);
int CountChildren(const std::shared_ptr<TEntity>& ent);
std::shared_ptr<TEntity> GetChild(const std::shared_ptr<TEntity>& ent, int child_no);
std::shared_ptr<TEntity> FindChild(const std::shared_ptr<TEntity>& ent, const std::string& child_name);

// --- transforms and spatial queries ---
void PositionEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob = 0);
// Unlike PositionEntity and TranslateEntity, MoveEntity has no glob parameter, so it offers no
// choice of coordinate space.
void MoveEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z);
void TranslateEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob = 0);
void ScaleEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob = 0);
void RotateEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob = 0);
void TurnEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob = 0);
// roll defaults to 0, so PointEntity(ent, target) passes roll 0.
void PointEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& target_ent, float roll = 0);
// Every getter here defaults glob to 0, as the transform setters above do, whereas EntityParent
// defaults it to 1; EntityX(ent) and EntityX(ent, 0) are the same call.
float EntityX(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityY(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityZ(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityPitch(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityYaw(const std::shared_ptr<TEntity>& ent, int glob = 0);
float EntityRoll(const std::shared_ptr<TEntity>& ent, int glob = 0);
// EntityDistance, DeltaPitch and DeltaYaw take two entities and no glob flag.
float EntityDistance(const std::shared_ptr<TEntity>& ent1, const std::shared_ptr<TEntity>& ent2);
float DeltaPitch(const std::shared_ptr<TEntity>& ent1, const std::shared_ptr<TEntity>& ent2);
float DeltaYaw(const std::shared_ptr<TEntity>& ent1, const std::shared_ptr<TEntity>& ent2);
/// Turns axis 1, 2 or 3 toward (x, y, z); the rate is whole here (1 turns all the way).
void AlignToVector(const std::shared_ptr<TEntity>& entity, float x, float y, float z, int axis, int rate = 1);
float GetMatElement(const std::shared_ptr<TEntity>& ent, int row, int col);
// The TForm commands return nothing; their outcome is read afterwards through TFormedX, TFormedY
// and TFormedZ, so read those before another TForm call.
void TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                const std::shared_ptr<TEntity>& dest_ent);
void TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                 const std::shared_ptr<TEntity>& dest_ent);
void TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                 const std::shared_ptr<TEntity>& dest_ent);
float TFormedX();
float TFormedY();
float TFormedZ();

// --- animation ---
void Animate(const std::shared_ptr<TEntity>& ent, int Mode = 1, float speed = 1, int seq = 0, int trans = 0);
// SetAnimTime and Animate both default seq to 0; Animate also defaults Mode and speed to 1 and
// trans to 0.
void SetAnimTime(const std::shared_ptr<TEntity>& ent, float time, int seq = 0);
// AnimLength returns an int, while AnimTime returns a float.
int AnimLength(const std::shared_ptr<TEntity>& ent);
float AnimTime(const std::shared_ptr<TEntity>& ent);
// ExtractAnimSeq takes a first and last frame and returns an int, as do AddAnimSeq and
// LoadAnimSeq.
int ExtractAnimSeq(const std::shared_ptr<TEntity>& ent, int first_frame, int last_frame, int seq = 0);
int AddAnimSeq(const std::shared_ptr<TEntity>& ent, int length);
int LoadAnimSeq(const std::shared_ptr<TEntity>& ent, const std::string& file);
// The three key switches default to 1, so SetAnimKey(ent, 10) passes frame 10 with pos_key,
// rot_key and scale_key all 1.
void SetAnimKey(const std::shared_ptr<TEntity>& ent, float frame, int pos_key = 1, int rot_key = 1, int scale_key = 1);
/// Straight to the engine: 1 while the entity animates.
int Animating(const std::shared_ptr<TEntity>& ent);
/// Straight to the engine: the current sequence.
int AnimSeq(const std::shared_ptr<TEntity>& ent);

// --- appearance, visibility and names ---
/// Colour in 0-255.
void EntityColor(const std::shared_ptr<TEntity>& ent, float red, float green, float blue);
void EntityAlpha(const std::shared_ptr<TEntity>& ent, float alpha);
void EntityShininess(const std::shared_ptr<TEntity>& ent, float shine);
void EntityBlend(const std::shared_ptr<TEntity>& ent, int blend);
void EntityFX(const std::shared_ptr<TEntity>& ent, int fx);
// frame and index default to 0, so EntityTexture(ent, tex) passes 0 for both.
void EntityTexture(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TTexture>& tex, int frame = 0,
                   int index = 0);
void PaintEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TBrush>& brush);
std::shared_ptr<TBrush> GetEntityBrush(const std::shared_ptr<TEntity>& ent);
void EntityOrder(const std::shared_ptr<TEntity>& ent, int order);
void ShowEntity(const std::shared_ptr<TEntity>& ent);
void HideEntity(const std::shared_ptr<TEntity>& ent);
void NameEntity(const std::shared_ptr<TEntity>& ent, const std::string& name);
// EntityName and EntityClass return std::string by value, so the caller owns its copy of the text.
std::string EntityName(const std::shared_ptr<TEntity>& ent);
std::string EntityClass(const std::shared_ptr<TEntity>& ent);

// --- collision ---
void EntityRadius(const std::shared_ptr<TEntity>& ent, float radius_x, float radius_y = 0);
// EntityRadius defaults radius_y to 0, but all six EntityBox values must be given.
void EntityBox(const std::shared_ptr<TEntity>& ent, float x, float y, float z, float w, float h, float d);
// recursive defaults to 0, so EntityType(ent, 2) passes 0.
void EntityType(const std::shared_ptr<TEntity>& ent, int type_no, int recursive = 0);
int GetEntityType(const std::shared_ptr<TEntity>& ent);
void ResetEntity(const std::shared_ptr<TEntity>& ent);
std::shared_ptr<TEntity> EntityCollided(const std::shared_ptr<TEntity>& ent, int type_no);
// The Collision* readers below all take this entity plus an index; CountCollisions is the only one
// that takes no index.
int CountCollisions(const std::shared_ptr<TEntity>& ent);
float CollisionX(const std::shared_ptr<TEntity>& ent, int index);
float CollisionY(const std::shared_ptr<TEntity>& ent, int index);
float CollisionZ(const std::shared_ptr<TEntity>& ent, int index);
float CollisionNX(const std::shared_ptr<TEntity>& ent, int index);
float CollisionNY(const std::shared_ptr<TEntity>& ent, int index);
float CollisionNZ(const std::shared_ptr<TEntity>& ent, int index);
float CollisionTime(const std::shared_ptr<TEntity>& ent, int index);
std::shared_ptr<TEntity> CollisionEntity(const std::shared_ptr<TEntity>& ent, int index);
std::shared_ptr<TSurface> CollisionSurface(const std::shared_ptr<TEntity>& ent, int index);
int CollisionTriangle(const std::shared_ptr<TEntity>& ent, int index);

// --- picking ---
void EntityPickMode(const std::shared_ptr<TEntity>& ent, int pick_mode, int obscurer = 1);
// EntityPickMode defaults obscurer to 1.
std::shared_ptr<TEntity> EntityPick(const std::shared_ptr<TEntity>& ent, float Range);
// radius defaults to 0, so LinePick(x, y, z, dx, dy, dz) passes 0.
std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0);
int EntityVisible(const std::shared_ptr<TEntity>& src_ent, const std::shared_ptr<TEntity>& dest_ent);
// Like the TFormed readers, PickedX through PickedTriangle take no arguments, so they report state
// kept from an earlier pick rather than anything tied to a handle.
float PickedX();
float PickedY();
float PickedZ();
float PickedNX();
float PickedNY();
float PickedNZ();
float PickedTime();
std::shared_ptr<TEntity> PickedEntity();
std::shared_ptr<TSurface> PickedSurface();
int PickedTriangle();

// --- cameras ---
/// Colour in 0-255.
void CameraClsColor(const std::shared_ptr<TCamera>& cam, float r, float g, float b);
void CameraClsMode(const std::shared_ptr<TCamera>& cam, int cls_depth, int cls_zbuffer);
/// Colour in 0-255.
void CameraFogColor(const std::shared_ptr<TCamera>& cam, float r, float g, float b);
void CameraFogMode(const std::shared_ptr<TCamera>& cam, int Mode);
// CameraFogRange and CameraRange both take the near value before the far one.
void CameraFogRange(const std::shared_ptr<TCamera>& cam, float nnear, float nfar);
std::shared_ptr<TEntity> CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y);
void CameraProject(const std::shared_ptr<TCamera>& cam, float x, float y, float z);
void CameraProjMode(const std::shared_ptr<TCamera>& cam, int Mode);
void CameraRange(const std::shared_ptr<TCamera>& cam, float nnear, float nfar);
void CameraViewport(const std::shared_ptr<TCamera>& cam, int x, int y, int width, int height);
void CameraZoom(const std::shared_ptr<TCamera>& cam, float zoom);
/// The entity comes first, the camera (the receiver) second.
int EntityInView(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);
/// Straight to the engine: the results of the last CameraProject.
float ProjectedX();
float ProjectedY();
float ProjectedZ();

// --- lights ---
/// Colour in 0-255.
void LightColor(const std::shared_ptr<TLight>& light, float red, float green, float blue);
// inner_ang comes before outer_ang; neither has a default.
void LightConeAngles(const std::shared_ptr<TLight>& light, float inner_ang, float outer_ang);
void LightRange(const std::shared_ptr<TLight>& light, float Range);
