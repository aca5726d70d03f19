/*
 * Maps the flat entity, camera, light and pick commands onto the wrapper types. Method commands
 * fetch their receiver through Receiver, which stops only Null, and call the wrapper method of the
 * same name with the other arguments untouched. World and query commands forward to static members
 * of TGlobal, TEntity, TPick or TVector, and a few, such as Wireframe, Animating, AnimSeq and the
 * Projected readers, call the engine directly. The TFormed, Picked and Projected readers take no
 * arguments, so their values come from TEntity's and TPick's statics or from the engine.
 */
#include "inc/functions/EntityCommands.h"

#include "engine/api/Functions.h"
#include "inc/TBrush.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/TVector.h"

namespace {
/// The receiver of a method command; Null ends here, before anything is forwarded.
template <class T> T& Receiver(const std::shared_ptr<T>& obj, const char* command) {
    // Raises the null-object error under the command's own name, so a failure names the command
    // the caller wrote, not the wrapper method.
    Require(obj != nullptr, command, kNullObjectError);
    return *obj;
}
} // namespace

// --- world and global settings ---

void RenderWorld() {
    // World-level commands have no receiver and forward to TGlobal's statics with their arguments
    // unchanged.
    TGlobal::RenderWorld();
}

void UpdateWorld(float anim_speed) {
    TGlobal::UpdateWorld(anim_speed);
}

void ClearWorld(int entities, int brushes, int textures) {
    // The three flags are forwarded as given; what gets cleared is decided in TGlobal.
    TGlobal::ClearWorld(entities, brushes, textures);
}

void AmbientLight(float r, float g, float b) {
    TGlobal::AmbientLight(r, g, b);
}

void Collisions(int src_no, int dest_no, int method_no, int response_no) {
    // The four numbers pass through without a range check at this layer.
    TGlobal::Collisions(src_no, dest_no, method_no, response_no);
}

void ClearCollisions() {
    TGlobal::ClearCollisions();
}

void Wireframe(int enable) {
    // Engine-direct, with no wrapper in between.
    Wireframe_(enable);
}

float VectorPitch(float vx, float vy, float vz) {
    // Same result as TVector::VectorPitch; e.g. a level direction gives 0 because that function
    // snaps values within 0.0001 of zero.
    return TVector::VectorPitch(vx, vy, vz);
}

float VectorYaw(float vx, float vy, float vz) {
    return TVector::VectorYaw(vx, vy, vz);
}

// --- creation ---

std::shared_ptr<TCamera> CreateCamera(const std::shared_ptr<TEntity>& parent) {
    // parent is not checked here; it goes to the factory as given, Null included.
    return TCamera::CreateCamera(parent);
}

std::shared_ptr<TLight> CreateLight(int light_type, const std::shared_ptr<TEntity>& parent) {
    return TLight::CreateLight(light_type, parent);
}

std::shared_ptr<TPivot> CreatePivot(const std::shared_ptr<TEntity>& parent) {
    return TPivot::CreatePivot(parent);
}

std::shared_ptr<TEntity> CopyEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& parent) {
    // Only ent is checked; the new parent goes to the wrapper as given, Null included.
    return Receiver(ent, "CopyEntity").CopyEntity(parent);
}

void FreeEntity(const std::shared_ptr<TEntity>& ent) {
    // Only Null is stopped here; the wrapper object itself lives on while the caller still holds
    // its shared_ptr.
    Receiver(ent, "FreeEntity").FreeEntity();
}

// --- hierarchy ---

void EntityParent(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& parent_ent, int glob) {
    // parent_ent is not checked here, and glob is forwarded as an int flag.
    Receiver(ent, "EntityParent").EntityParent(parent_ent, glob);
}

std::shared_ptr<TEntity> GetParent(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "GetParent").GetParent();
}

int CountChildren(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "CountChildren").CountChildren();
}

std::shared_ptr<TEntity> GetChild(const std::shared_ptr<TEntity>& ent, int child_no) {
    // child_no is handed on unchecked; its range is not tested at this layer.
    return Receiver(ent, "GetChild").GetChild(child_no);
}

std::shared_ptr<TEntity> FindChild(const std::shared_ptr<TEntity>& ent, const std::string& child_name) {
    return Receiver(ent, "FindChild").FindChild(child_name);
}

// --- transforms and spatial queries ---

void PositionEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob) {
    // Transform commands share one shape: a receiver check, then the wrapper method with x, y, z
    // and the glob flag as given.
    Receiver(ent, "PositionEntity").PositionEntity(x, y, z, glob);
}

void MoveEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z) {
    // MoveEntity has no glob argument, unlike its neighbours.
    Receiver(ent, "MoveEntity").MoveEntity(x, y, z);
}

void TranslateEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob) {
    Receiver(ent, "TranslateEntity").TranslateEntity(x, y, z, glob);
}

void ScaleEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob) {
    Receiver(ent, "ScaleEntity").ScaleEntity(x, y, z, glob);
}

void RotateEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob) {
    Receiver(ent, "RotateEntity").RotateEntity(x, y, z, glob);
}

void TurnEntity(const std::shared_ptr<TEntity>& ent, float x, float y, float z, int glob) {
    Receiver(ent, "TurnEntity").TurnEntity(x, y, z, glob);
}

void PointEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TEntity>& target_ent, float roll) {
    // Only ent is checked; target_ent and roll go to the wrapper unchanged.
    Receiver(ent, "PointEntity").PointEntity(target_ent, roll);
}

float EntityX(const std::shared_ptr<TEntity>& ent, int glob) {
    // glob is passed through to choose which value the wrapper returns.
    return Receiver(ent, "EntityX").EntityX(glob);
}

float EntityY(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityY").EntityY(glob);
}

float EntityZ(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityZ").EntityZ(glob);
}

float EntityPitch(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityPitch").EntityPitch(glob);
}

float EntityYaw(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityYaw").EntityYaw(glob);
}

float EntityRoll(const std::shared_ptr<TEntity>& ent, int glob) {
    return Receiver(ent, "EntityRoll").EntityRoll(glob);
}

float EntityDistance(const std::shared_ptr<TEntity>& ent1, const std::shared_ptr<TEntity>& ent2) {
    // Only ent1 is tested; ent2 reaches the wrapper as given, so a Null second entity is not
    // stopped at this layer.
    return Receiver(ent1, "EntityDistance").EntityDistance(ent2);
}

float DeltaPitch(const std::shared_ptr<TEntity>& ent1, const std::shared_ptr<TEntity>& ent2) {
    return Receiver(ent1, "DeltaPitch").DeltaPitch(ent2);
}

float DeltaYaw(const std::shared_ptr<TEntity>& ent1, const std::shared_ptr<TEntity>& ent2) {
    return Receiver(ent1, "DeltaYaw").DeltaYaw(ent2);
}

void AlignToVector(const std::shared_ptr<TEntity>& entity, float x, float y, float z, int axis, int rate) {
    // rate arrives as an int and is widened to float for the wrapper; e.g. 1 becomes 1.0f, so no
    // fractional rate can be given through this command.
    Receiver(entity, "AlignToVector").AlignToVector(x, y, z, axis, static_cast<float>(rate));
}

float GetMatElement(const std::shared_ptr<TEntity>& ent, int row, int col) {
    // row and col go through unchecked.
    return Receiver(ent, "GetMatElement").GetMatElement(row, col);
}

void TFormPoint(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                const std::shared_ptr<TEntity>& dest_ent) {
    // Static: no receiver is tested, and neither entity is checked at this layer.
    TEntity::TFormPoint(x, y, z, src_ent, dest_ent);
}

void TFormVector(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                 const std::shared_ptr<TEntity>& dest_ent) {
    TEntity::TFormVector(x, y, z, src_ent, dest_ent);
}

void TFormNormal(float x, float y, float z, const std::shared_ptr<TEntity>& src_ent,
                 const std::shared_ptr<TEntity>& dest_ent) {
    TEntity::TFormNormal(x, y, z, src_ent, dest_ent);
}

float TFormedX() {
    // Takes no argument, so its value comes from TEntity's static state rather than from any
    // entity.
    return TEntity::TFormedX();
}

float TFormedY() {
    return TEntity::TFormedY();
}

float TFormedZ() {
    return TEntity::TFormedZ();
}

// --- animation ---

void Animate(const std::shared_ptr<TEntity>& ent, int Mode, float speed, int seq, int trans) {
    // Mode, speed, seq and trans go to the wrapper unchanged.
    Receiver(ent, "Animate").Animate(Mode, speed, seq, trans);
}

void SetAnimTime(const std::shared_ptr<TEntity>& ent, float time, int seq) {
    Receiver(ent, "SetAnimTime").SetAnimTime(time, seq);
}

// The length comes back as an int, while AnimTime returns a float.
int AnimLength(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "AnimLength").AnimLength();
}

float AnimTime(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "AnimTime").AnimTime();
}

int ExtractAnimSeq(const std::shared_ptr<TEntity>& ent, int first_frame, int last_frame, int seq) {
    return Receiver(ent, "ExtractAnimSeq").ExtractAnimSeq(first_frame, last_frame, seq);
}

int AddAnimSeq(const std::shared_ptr<TEntity>& ent, int length) {
    return Receiver(ent, "AddAnimSeq").AddAnimSeq(length);
}

int LoadAnimSeq(const std::shared_ptr<TEntity>& ent, const std::string& file) {
    return Receiver(ent, "LoadAnimSeq").LoadAnimSeq(file);
}

void SetAnimKey(const std::shared_ptr<TEntity>& ent, float frame, int pos_key, int rot_key, int scale_key) {
    Receiver(ent, "SetAnimKey").SetAnimKey(frame, pos_key, rot_key, scale_key);
}

// These two go straight to the engine; a freed wrapper passes as Null rather than as its dead address.
int Animating(const std::shared_ptr<TEntity>& ent) {
    // Unlike the Receiver commands, Null raises no error here and reaches the engine as nullptr.
    return Animating_(ent && ent->exists ? TEntity::GetInstance(ent) : nullptr);
}

int AnimSeq(const std::shared_ptr<TEntity>& ent) {
    return AnimSeq_(ent && ent->exists ? TEntity::GetInstance(ent) : nullptr);
}

// --- appearance, visibility and names ---

void EntityColor(const std::shared_ptr<TEntity>& ent, float red, float green, float blue) {
    // Colour and material commands forward their values as given; nothing is clamped at this
    // layer.
    Receiver(ent, "EntityColor").EntityColor(red, green, blue);
}

void EntityAlpha(const std::shared_ptr<TEntity>& ent, float alpha) {
    Receiver(ent, "EntityAlpha").EntityAlpha(alpha);
}

void EntityShininess(const std::shared_ptr<TEntity>& ent, float shine) {
    Receiver(ent, "EntityShininess").EntityShininess(shine);
}

void EntityBlend(const std::shared_ptr<TEntity>& ent, int blend) {
    Receiver(ent, "EntityBlend").EntityBlend(blend);
}

void EntityFX(const std::shared_ptr<TEntity>& ent, int fx) {
    Receiver(ent, "EntityFX").EntityFX(fx);
}

void EntityTexture(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TTexture>& tex, int frame, int index) {
    // tex is not checked here; frame and index pass unchanged.
    Receiver(ent, "EntityTexture").EntityTexture(tex, frame, index);
}

void PaintEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TBrush>& brush) {
    Receiver(ent, "PaintEntity").PaintEntity(brush);
}

std::shared_ptr<TBrush> GetEntityBrush(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "GetEntityBrush").GetEntityBrush();
}

void EntityOrder(const std::shared_ptr<TEntity>& ent, int order) {
    Receiver(ent, "EntityOrder").EntityOrder(order);
}

void ShowEntity(const std::shared_ptr<TEntity>& ent) {
    // Only Null is stopped; show and hide go to the wrapper whatever the entity's current state.
    Receiver(ent, "ShowEntity").ShowEntity();
}

void HideEntity(const std::shared_ptr<TEntity>& ent) {
    Receiver(ent, "HideEntity").HideEntity();
}

void NameEntity(const std::shared_ptr<TEntity>& ent, const std::string& name) {
    // The name is passed by const reference; what is stored is up to the wrapper.
    Receiver(ent, "NameEntity").NameEntity(name);
}

std::string EntityName(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "EntityName").EntityName();
}

std::string EntityClass(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "EntityClass").EntityClass();
}

// --- collision ---

void EntityRadius(const std::shared_ptr<TEntity>& ent, float radius_x, float radius_y) {
    Receiver(ent, "EntityRadius").EntityRadius(radius_x, radius_y);
}

void EntityBox(const std::shared_ptr<TEntity>& ent, float x, float y, float z, float w, float h, float d) {
    // (x, y, z) and (w, h, d) pass unchanged to the wrapper.
    Receiver(ent, "EntityBox").EntityBox(x, y, z, w, h, d);
}

void EntityType(const std::shared_ptr<TEntity>& ent, int type_no, int recursive) {
    // recursive is an int flag forwarded as is.
    Receiver(ent, "EntityType").EntityType(type_no, recursive);
}

int GetEntityType(const std::shared_ptr<TEntity>& ent) {
    // The type number comes from the wrapper, not from the engine directly.
    return Receiver(ent, "GetEntityType").GetEntityType();
}

void ResetEntity(const std::shared_ptr<TEntity>& ent) {
    Receiver(ent, "ResetEntity").ResetEntity();
}

std::shared_ptr<TEntity> EntityCollided(const std::shared_ptr<TEntity>& ent, int type_no) {
    // type_no is forwarded unchecked.
    return Receiver(ent, "EntityCollided").EntityCollided(type_no);
}

int CountCollisions(const std::shared_ptr<TEntity>& ent) {
    return Receiver(ent, "CountCollisions").CountCollisions();
}

float CollisionX(const std::shared_ptr<TEntity>& ent, int index) {
    // index is not range-checked at this layer in any of the Collision readers.
    return Receiver(ent, "CollisionX").CollisionX(index);
}

float CollisionY(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionY").CollisionY(index);
}

float CollisionZ(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionZ").CollisionZ(index);
}

float CollisionNX(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionNX").CollisionNX(index);
}

float CollisionNY(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionNY").CollisionNY(index);
}

float CollisionNZ(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionNZ").CollisionNZ(index);
}

float CollisionTime(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionTime").CollisionTime(index);
}

std::shared_ptr<TEntity> CollisionEntity(const std::shared_ptr<TEntity>& ent, int index) {
    // Returns a wrapper rather than an engine pointer, so the result can be passed on to other
    // commands.
    return Receiver(ent, "CollisionEntity").CollisionEntity(index);
}

std::shared_ptr<TSurface> CollisionSurface(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionSurface").CollisionSurface(index);
}

int CollisionTriangle(const std::shared_ptr<TEntity>& ent, int index) {
    return Receiver(ent, "CollisionTriangle").CollisionTriangle(index);
}

// --- picking ---

void EntityPickMode(const std::shared_ptr<TEntity>& ent, int pick_mode, int obscurer) {
    Receiver(ent, "EntityPickMode").EntityPickMode(pick_mode, obscurer);
}

std::shared_ptr<TEntity> EntityPick(const std::shared_ptr<TEntity>& ent, float Range) {
    return Receiver(ent, "EntityPick").EntityPick(Range);
}

std::shared_ptr<TEntity> LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    // Static: the ray's start (x, y, z), its (dx, dy, dz) and radius go to TPick with no entity to
    // test.
    return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}

int EntityVisible(const std::shared_ptr<TEntity>& src_ent, const std::shared_ptr<TEntity>& dest_ent) {
    // Both entities go to TPick untested here.
    return TPick::EntityVisible(src_ent, dest_ent);
}

float PickedX() {
    // Like the TFormed readers, the Picked readers take no arguments and read TPick's statics.
    return TPick::PickedX();
}

float PickedY() {
    return TPick::PickedY();
}

float PickedZ() {
    return TPick::PickedZ();
}

float PickedNX() {
    return TPick::PickedNX();
}

float PickedNY() {
    return TPick::PickedNY();
}

float PickedNZ() {
    return TPick::PickedNZ();
}

float PickedTime() {
    return TPick::PickedTime();
}

std::shared_ptr<TEntity> PickedEntity() {
    // Returns a wrapper, so the result works directly with the entity commands above.
    return TPick::PickedEntity();
}

std::shared_ptr<TSurface> PickedSurface() {
    return TPick::PickedSurface();
}

int PickedTriangle() {
    return TPick::PickedTriangle();
}

// --- cameras ---

void CameraClsColor(const std::shared_ptr<TCamera>& cam, float r, float g, float b) {
    // Camera commands take a TCamera receiver, so the Null check is on the camera.
    Receiver(cam, "CameraClsColor").CameraClsColor(r, g, b);
}

void CameraClsMode(const std::shared_ptr<TCamera>& cam, int cls_depth, int cls_zbuffer) {
    Receiver(cam, "CameraClsMode").CameraClsMode(cls_depth, cls_zbuffer);
}

void CameraFogColor(const std::shared_ptr<TCamera>& cam, float r, float g, float b) {
    Receiver(cam, "CameraFogColor").CameraFogColor(r, g, b);
}

void CameraFogMode(const std::shared_ptr<TCamera>& cam, int Mode) {
    Receiver(cam, "CameraFogMode").CameraFogMode(Mode);
}

void CameraFogRange(const std::shared_ptr<TCamera>& cam, float nnear, float nfar) {
    // nnear and nfar pass unchanged; their order is not checked here.
    Receiver(cam, "CameraFogRange").CameraFogRange(nnear, nfar);
}

std::shared_ptr<TEntity> CameraPick(const std::shared_ptr<TCamera>& cam, float x, float y) {
    // x and y are handed on as given.
    return Receiver(cam, "CameraPick").CameraPick(x, y);
}

void CameraProject(const std::shared_ptr<TCamera>& cam, float x, float y, float z) {
    // Returns nothing itself; the Projected readers below take no arguments and read from the
    // engine directly.
    Receiver(cam, "CameraProject").CameraProject(x, y, z);
}

void CameraProjMode(const std::shared_ptr<TCamera>& cam, int Mode) {
    Receiver(cam, "CameraProjMode").CameraProjMode(Mode);
}

void CameraRange(const std::shared_ptr<TCamera>& cam, float nnear, float nfar) {
    Receiver(cam, "CameraRange").CameraRange(nnear, nfar);
}

void CameraViewport(const std::shared_ptr<TCamera>& cam, int x, int y, int width, int height) {
    // The viewport values are ints and go unchanged.
    Receiver(cam, "CameraViewport").CameraViewport(x, y, width, height);
}

void CameraZoom(const std::shared_ptr<TCamera>& cam, float zoom) {
    Receiver(cam, "CameraZoom").CameraZoom(zoom);
}

int EntityInView(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
    // The receiver is cam, the second argument, and ent is passed to it unchecked, so a Null ent
    // is not stopped here.
    return Receiver(cam, "EntityInView").EntityInView(ent);
}

float ProjectedX() {
    // Engine-direct, with no wrapper and no receiver.
    return ProjectedX_();
}

float ProjectedY() {
    return ProjectedY_();
}

float ProjectedZ() {
    return ProjectedZ_();
}

// --- lights ---

void LightColor(const std::shared_ptr<TLight>& light, float red, float green, float blue) {
    // Light commands check only the TLight receiver; colour values pass unclamped.
    Receiver(light, "LightColor").LightColor(red, green, blue);
}

void LightConeAngles(const std::shared_ptr<TLight>& light, float inner_ang, float outer_ang) {
    // The inner and outer angles go unchanged; their order is not checked here.
    Receiver(light, "LightConeAngles").LightConeAngles(inner_ang, outer_ang);
}

void LightRange(const std::shared_ptr<TLight>& light, float Range) {
    // Range goes to the wrapper unchanged.
    Receiver(light, "LightRange").LightRange(Range);
}
