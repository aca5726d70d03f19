/*
 * Flat entry points for the world, entity hierarchy, transforms, appearance, animation, cameras
 * and lights, each forwarding to Global, Entity, Camera or Light. Pointers are checked with
 * RequireObject before use, and FlatFlag "global" arguments become bools through Widen(...) != 0.
 * Some results live in shared static state and need a fixed call order: a TForm call must come
 * before TFormedX_, TFormedY_ and TFormedZ_, and CameraProject_ before ProjectedX_, ProjectedY_
 * and ProjectedZ_. Only a few functions compute anything here. VectorYaw_ and VectorPitch_ turn a
 * direction into degrees, Animating_ combines two fields, and EntityInView_ clamps a float into an
 * int.
 */
#include "engine/api/FunctionsScene.h"

#include "engine/api/FlatChecks.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"

#include <climits>
#include <cmath>

namespace {
// 180 / pi, used to turn the radians from atan2 into degrees.
constexpr double kDegreesPerRadian = 57.295779513082320876798154814105;
}

// ---------------------------------------------------------------- world

void UpdateWorld_(float speed) {
    Global::UpdateWorld(speed);
}

void RenderWorld_() {
    Global::RenderWorld();
}

void ClearWorld_(FlatFlag entities, FlatFlag brushes, FlatFlag textures) {
    Global::ClearWorld(Widen(entities), Widen(brushes), Widen(textures));
}

void Graphics3D_(int width, int height, int /*depth*/, int /*mode*/, int /*rate*/) {
    // width and height are stored only after Graphics3D returns, so during that call Global::width
    // and height still hold their earlier values. depth, mode and rate are dropped.
    Global::Graphics3D();
    Global::width = width;
    Global::height = height;
}

void AmbientLight_(float red, float green, float blue) {
    Global::AmbientLight(red, green, blue);
}

// ---------------------------------------------------------------- creation and hierarchy

Pivot* CreatePivot_(Entity* parent) {
    return Pivot::CreatePivot(parent);
}

Camera* CreateCamera_(Entity* parent) {
    return Camera::CreateCamera(parent);
}

Light* CreateLight_(int light_type, Entity* parent) {
    return Light::CreateLight(light_type, parent);
}

Bone* CreateBone_(Mesh* mesh, Entity* parent) {
    // The bone is created through the mesh, so the mesh must not be null. The parent is unchecked.
    return RequireObject(mesh, "CreateBone_")->CreateBone(parent);
}

Bone* NewBone_(Mesh* /*mesh*/) {
    // The mesh argument is ignored and may be null.
    return Bone::NewBone();
}

Entity* CopyEntity_(Entity* entity, Entity* parent) {
    return RequireObject(entity, "CopyEntity_")->CopyEntity(parent);
}

void FreeEntity_(Entity* entity) {
    RequireObject(entity, "FreeEntity_")->FreeEntity();
}

void EntityParent_(Entity* entity, Entity* parent, FlatFlag global) {
    // Widen(global) != 0 turns any non-zero flag into true, and every transform call below does
    // the same.
    RequireObject(entity, "EntityParent_")->EntityParent(parent, Widen(global) != 0);
}

Entity* GetParent_(Entity* entity) {
    return RequireObject(entity, "GetParent_")->GetParent();
}

int CountChildren_(Entity* entity) {
    return RequireObject(entity, "CountChildren_")->CountChildren();
}

Entity* GetChild_(Entity* entity, int child_no) {
    // child_no is not range-checked here.
    return RequireObject(entity, "GetChild_")->GetChild(child_no);
}

Entity* FindChild_(Entity* entity, const char* name) {
    RequireObject(entity, "FindChild_");
    // The entity is checked before the name, so with both null the entity is the one reported.
    return entity->FindChild(RequireObject(name, "FindChild_"));
}

void NameEntity_(Entity* entity, const char* name) {
    RequireObject(entity, "NameEntity_");
    entity->NameEntity(RequireObject(name, "NameEntity_"));
}

const char* EntityName_(Entity* entity) {
    // The result is c_str() of the entity's own name, so it is only good until NameEntity_ renames
    // the entity or the entity is freed.
    return RequireObject(entity, "EntityName_")->name.c_str();
}

const char* EntityClass_(Entity* entity) {
    // Same lifetime rule as EntityName_, but for class_name.
    return RequireObject(entity, "EntityClass_")->class_name.c_str();
}

// ---------------------------------------------------------------- transforms

void PositionEntity_(Entity* entity, float x, float y, float z, FlatFlag global) {
    RequireObject(entity, "PositionEntity_")->PositionEntity(x, y, z, Widen(global) != 0);
}

void MoveEntity_(Entity* entity, float x, float y, float z) {
    // Takes no global flag, unlike TranslateEntity_.
    RequireObject(entity, "MoveEntity_")->MoveEntity(x, y, z);
}

void TranslateEntity_(Entity* entity, float x, float y, float z, FlatFlag global) {
    RequireObject(entity, "TranslateEntity_")->TranslateEntity(x, y, z, Widen(global) != 0);
}

void ScaleEntity_(Entity* entity, float x, float y, float z, FlatFlag global) {
    RequireObject(entity, "ScaleEntity_")->ScaleEntity(x, y, z, Widen(global) != 0);
}

void RotateEntity_(Entity* entity, float pitch, float yaw, float roll, FlatFlag global) {
    RequireObject(entity, "RotateEntity_")->RotateEntity(pitch, yaw, roll, Widen(global) != 0);
}

void TurnEntity_(Entity* entity, float pitch, float yaw, float roll, FlatFlag global) {
    RequireObject(entity, "TurnEntity_")->TurnEntity(pitch, yaw, roll, Widen(global) != 0);
}

void PointEntity_(Entity* entity, Entity* target, float roll) {
    // The target is dereferenced by the member, so it is checked too. roll is passed as given.
    RequireObject(entity, "PointEntity_")->PointEntity(RequireObject(target, "PointEntity_"), roll);
}

float EntityX_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityX_")->EntityX(Widen(global) != 0);
}
float EntityY_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityY_")->EntityY(Widen(global) != 0);
}
float EntityZ_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityZ_")->EntityZ(Widen(global) != 0);
}

float EntityPitch_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityPitch_")->EntityPitch(Widen(global) != 0);
}
float EntityYaw_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityYaw_")->EntityYaw(Widen(global) != 0);
}
float EntityRoll_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityRoll_")->EntityRoll(Widen(global) != 0);
}

float EntityScaleX_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityScaleX_")->EntityScaleX(Widen(global) != 0);
}
float EntityScaleY_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityScaleY_")->EntityScaleY(Widen(global) != 0);
}
float EntityScaleZ_(Entity* entity, FlatFlag global) {
    return RequireObject(entity, "EntityScaleZ_")->EntityScaleZ(Widen(global) != 0);
}

Matrix* EntityMatrix_(Entity* entity) {
    return RequireObject(entity, "EntityMatrix_")->EntityMatrix();
}

float EntityDistance_(Entity* entity, Entity* other) {
    return RequireObject(entity, "EntityDistance_")->EntityDistance(RequireObject(other, "EntityDistance_"));
}

float DeltaYaw_(Entity* entity, Entity* other) {
    return RequireObject(entity, "DeltaYaw_")->DeltaYaw(RequireObject(other, "DeltaYaw_"));
}

float DeltaPitch_(Entity* entity, Entity* other) {
    return RequireObject(entity, "DeltaPitch_")->DeltaPitch(RequireObject(other, "DeltaPitch_"));
}

void TFormPoint_(float x, float y, float z, Entity* src, Entity* dest) {
    // src and dest are passed unchecked. Nothing is returned: the result is read afterwards with
    // TFormedX_, TFormedY_ and TFormedZ_.
    Entity::TFormPoint(x, y, z, src, dest);
}
void TFormVector_(float x, float y, float z, Entity* src, Entity* dest) {
    Entity::TFormVector(x, y, z, src, dest);
}
void TFormNormal_(float x, float y, float z, Entity* src, Entity* dest) {
    Entity::TFormNormal(x, y, z, src, dest);
}
float TFormedX_() {
    // Reads what the last TFormPoint_, TFormVector_ or TFormNormal_ left behind.
    return Entity::TFormedX();
}
float TFormedY_() {
    return Entity::TFormedY();
}
float TFormedZ_() {
    return Entity::TFormedZ();
}

float VectorYaw_(float x, float /*y*/, float z) {
    // Yaw is atan2(-x, z) in degrees, and y is ignored. For example, (0,0,1) gives 0, (1,0,0)
    // gives atan2(-1,0) = -90, and (-1,0,0) gives 90.
    return static_cast<float>(std::atan2(-static_cast<double>(x), static_cast<double>(z)) * kDegreesPerRadian);
}

float VectorPitch_(float x, float y, float z) {
    // d is the angle in degrees between the vector and the +y axis: the horizontal length against
    // y.
    const double d =
        std::atan2(std::sqrt(static_cast<double>(x) * x + static_cast<double>(z) * z), static_cast<double>(y)) *
        kDegreesPerRadian;
    // A flat vector gives d of about 90. Within 0.0001 it returns exactly 0 instead of a tiny
    // leftover. For example, (0,0,1) gives d = 90, so 0.
    if (d - 90 >= -0.0001 && d - 90 <= 0.0001) return 0;
    // Pitch is 90 - d. For example, (0,1,0) gives d = 0, so 90, and (0,-1,0) gives d = 180, so
    // -90.
    return static_cast<float>(90 - d);
}

// ---------------------------------------------------------------- appearance

void EntityColor_(Entity* entity, float red, float green, float blue) {
    // Every appearance setter in this section passes 0 as the last argument to the Entity member.
    RequireObject(entity, "EntityColor_")->EntityColor(red, green, blue, 0);
}

void EntityAlpha_(Entity* entity, float alpha) {
    RequireObject(entity, "EntityAlpha_")->EntityAlpha(alpha, 0);
}

void EntityShininess_(Entity* entity, float shininess) {
    RequireObject(entity, "EntityShininess_")->EntityShininess(shininess, 0);
}

void EntityTexture_(Entity* entity, Texture* texture, int frame, int index) {
    RequireObject(entity, "EntityTexture_");
    // The slot index is checked before the call. The texture may be null and frame is unchecked.
    RequireTextureSlot(index, "EntityTexture_");
    entity->EntityTexture(texture, frame, index, 0);
}

void EntityBlend_(Entity* entity, int blend) {
    RequireObject(entity, "EntityBlend_")->EntityBlend(blend, 0);
}

void EntityFX_(Entity* entity, int fx) {
    RequireObject(entity, "EntityFX_")->EntityFX(fx, 0);
}

void EntityOrder_(Entity* entity, int order) {
    RequireObject(entity, "EntityOrder_")->EntityOrder(order, 0);
}

void PaintEntity_(Entity* entity, Brush* brush) {
    // The brush is dereferenced here to pass it on, so it is checked before the entity call.
    RequireObject(entity, "PaintEntity_")->PaintEntity(*RequireObject(brush, "PaintEntity_"));
}

void ShowEntity_(Entity* entity) {
    RequireObject(entity, "ShowEntity_")->ShowEntity();
}

void HideEntity_(Entity* entity) {
    RequireObject(entity, "HideEntity_")->HideEntity();
}

// ---------------------------------------------------------------- animation

void Animate_(Entity* entity, int mode, float speed, int seq, int trans) {
    RequireObject(entity, "Animate_")->Animate(mode, speed, seq, trans);
}

void SetAnimTime_(Entity* entity, float time, int seq) {
    RequireObject(entity, "SetAnimTime_")->SetAnimTime(time, seq);
}

int AddAnimSeq_(Entity* entity, int length) {
    return RequireObject(entity, "AddAnimSeq_")->AddAnimSeq(length);
}

int ExtractAnimSeq_(Entity* entity, int first, int last, int seq) {
    return RequireObject(entity, "ExtractAnimSeq_")->ExtractAnimSeq(first, last, seq);
}

int LoadAnimSeq_(Entity* entity, const char* file) {
    RequireObject(entity, "LoadAnimSeq_");
    return entity->LoadAnimSeq(RequireObject(file, "LoadAnimSeq_"));
}

void SetAnimKey_(Entity* entity, float frame, int position, int rotation, int scale) {
    RequireObject(entity, "SetAnimKey_")->SetAnimKey(frame, position, rotation, scale);
}

int AnimSeq_(Entity* entity) {
    // Read straight from the anim_seq field, not through a member function.
    return RequireObject(entity, "AnimSeq_")->anim_seq;
}

int AnimLength_(Entity* entity) {
    return RequireObject(entity, "AnimLength_")->AnimLength();
}

float AnimTime_(Entity* entity) {
    return RequireObject(entity, "AnimTime_")->AnimTime();
}

int Animating_(Entity* entity) {
    RequireObject(entity, "Animating_");
    // Returns 1 while either a mode or a transition is set. For example, anim_mode 0 with
    // anim_trans 2 still counts as animating.
    return entity->anim_mode != 0 || entity->anim_trans != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- cameras

void CameraViewport_(Camera* camera, int x, int y, int width, int height) {
    RequireObject(camera, "CameraViewport_")->CameraViewport(x, y, width, height);
}

void CameraClsColor_(Camera* camera, float red, float green, float blue) {
    RequireObject(camera, "CameraClsColor_")->CameraClsColor(red, green, blue);
}

void CameraClsMode_(Camera* camera, int color, int zbuffer) {
    RequireObject(camera, "CameraClsMode_")->CameraClsMode(color, zbuffer);
}

void CameraRange_(Camera* camera, float near_range, float far_range) {
    RequireObject(camera, "CameraRange_")->CameraRange(near_range, far_range);
}

void CameraZoom_(Camera* camera, float zoom) {
    RequireObject(camera, "CameraZoom_")->CameraZoom(zoom);
}

void CameraProjMode_(Camera* camera, int mode) {
    RequireObject(camera, "CameraProjMode_")->CameraProjMode(mode);
}

void CameraFogMode_(Camera* camera, int mode) {
    RequireObject(camera, "CameraFogMode_")->CameraFogMode(mode);
}

void CameraFogColor_(Camera* camera, float red, float green, float blue) {
    RequireObject(camera, "CameraFogColor_")->CameraFogColor(red, green, blue);
}

void CameraFogRange_(Camera* camera, float near_range, float far_range) {
    RequireObject(camera, "CameraFogRange_")->CameraFogRange(near_range, far_range);
}

void CameraProject_(Camera* camera, float x, float y, float z) {
    // The projection is not returned. It is written to Camera::projected_x, projected_y and
    // projected_z, which ProjectedX_ and the others read.
    RequireObject(camera, "CameraProject_")->CameraProject(x, y, z);
}

float ProjectedX_() {
    // A static shared by all cameras, so it holds the result of whichever CameraProject_ ran last.
    return Camera::projected_x;
}
float ProjectedY_() {
    return Camera::projected_y;
}
float ProjectedZ_() {
    return Camera::projected_z;
}

Matrix* CameraProjMatrix_(Camera* camera) {
    return RequireObject(camera, "CameraProjMatrix_")->CameraProjMatrix();
}

int EntityInView_(Entity* entity, Camera* camera) {
    RequireObject(entity, "EntityInView_");
    // The float answer is turned into an int below. For example, 2.7 gives 2, -0.5 gives 0, NaN
    // gives 0, and anything at or above 2147483648 gives INT_MAX.
    const float answer = RequireObject(camera, "EntityInView_")->EntityInView(entity);
    // Truncation toward zero; an answer past the Int range (or not a number) is kept from overflowing it.
    if (!(answer < static_cast<float>(INT_MAX))) return answer > 0 ? INT_MAX : 0;
    return static_cast<int>(answer);
}

// ---------------------------------------------------------------- lights

void LightColor_(Light* light, float red, float green, float blue) {
    // Only the light is checked. The colour is passed as given.
    RequireObject(light, "LightColor_")->LightColor(red, green, blue);
}

void LightRange_(Light* light, float range) {
    // The range is passed to the light unchecked.
    RequireObject(light, "LightRange_")->LightRange(range);
}

void LightConeAngles_(Light* light, float inner, float outer) {
    // Inner and outer angles go to the light as given, with no ordering check here.
    RequireObject(light, "LightConeAngles_")->LightConeAngles(inner, outer);
}
