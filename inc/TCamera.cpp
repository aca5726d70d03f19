/*
 * Binds engine cameras to TCamera wrappers, a kind of entity wrapper that also keeps cam_list, a
 * mirror of the engine's camera list. InitFields binds the base entity fields, then the camera's
 * own fields, and joins cam_list last; LeaveTypeLists and CameraListRemove take the camera off
 * again and step cam_list_id down, never below zero. Every operation goes through Live, which
 * treats a freed wrapper as Null, and then forwards to the engine camera call. The projected
 * coordinates are engine statics that InitGlobals binds and InitStatics resets to null, so
 * InitGlobals must run again after a reset before they are read.
 */
#include "inc/TCamera.h"

#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Sprite.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TSprite.h"
#include "platform/GL.h"
#include "platform/Graphics.h"

namespace {
/// The run-time error of an operation on Null or on a freed object.
constexpr const char* kNullObject = "Attempt to access field or method of Null object";
} // namespace

TList<TEntity> TCamera::cam_list;
// Stepped down on each removal from cam_list and reset to 0 by InitStatics.
int TCamera::cam_list_id = 0;
float* TCamera::projected_x = nullptr;
float* TCamera::projected_y = nullptr;
float* TCamera::projected_z = nullptr;

TCamera::TCamera() {
    LogNew("TCamera");
}

TCamera::~TCamera() {
    LogDel("TCamera");
}

std::shared_ptr<TCamera> TCamera::CreateObject(Entity* inst) {
    return CreateAs<TCamera>(inst, "TCamera.CreateObject");
}

int TCamera::InitGlobals() {
    // Each pointer addresses engine storage, so CameraProject's results are read through them
    // without copying.
    projected_x = StaticFloat_(CAMERA_class, CAMERA_projected_x);
    projected_y = StaticFloat_(CAMERA_class, CAMERA_projected_y);
    projected_z = StaticFloat_(CAMERA_class, CAMERA_projected_z);
    return 0;
}

void TCamera::InitStatics() {
    cam_list.Clear();
    cam_list_id = 0;
    // Cleared so that no pointer from before a reset is used; InitGlobals binds them again.
    projected_x = projected_y = projected_z = nullptr;
}

void TCamera::InitFields() {
    // The base entity fields come first, and joining cam_list comes last, once every field is
    // bound.
    TEntity::InitFields();
    cls_color = CameraByte_(instance, CAMERA_cls_color);
    cls_zbuffer = CameraByte_(instance, CAMERA_cls_zbuffer);
    vx = CameraInt_(instance, CAMERA_vx);
    vy = CameraInt_(instance, CAMERA_vy);
    vwidth = CameraInt_(instance, CAMERA_vwidth);
    vheight = CameraInt_(instance, CAMERA_vheight);
    proj_mode = CameraInt_(instance, CAMERA_proj_mode);
    fog_mode = CameraInt_(instance, CAMERA_fog_mode);
    project_enabled = CameraInt_(instance, CAMERA_project_enabled);
    Viewport = CameraInt_(instance, CAMERA_viewport);
    cls_r = CameraFloat_(instance, CAMERA_cls_r);
    cls_g = CameraFloat_(instance, CAMERA_cls_g);
    cls_b = CameraFloat_(instance, CAMERA_cls_b);
    range_near = CameraFloat_(instance, CAMERA_range_near);
    range_far = CameraFloat_(instance, CAMERA_range_far);
    zoom = CameraFloat_(instance, CAMERA_zoom);
    fog_r = CameraFloat_(instance, CAMERA_fog_r);
    fog_g = CameraFloat_(instance, CAMERA_fog_g);
    fog_b = CameraFloat_(instance, CAMERA_fog_b);
    fog_range_near = CameraFloat_(instance, CAMERA_fog_range_near);
    fog_range_far = CameraFloat_(instance, CAMERA_fog_range_far);
    mod_mat = CameraFloat_(instance, CAMERA_mod_mat);
    proj_mat = CameraFloat_(instance, CAMERA_proj_mat);
    frustum = CameraFloat_(instance, CAMERA_frustum);
    AddList_(cam_list);
}

void TCamera::AddList_(TList<TEntity>& list) {
    // The static lists' shared bookkeeping covers cam_list as well.
    TEntity::AddList_(list);
}

int TCamera::CopyList_(TList<TEntity>& list) {
    // Compared by address: only the static cam_list itself is rebuilt, and a different list, even
    // one holding the same cameras, is emptied with 0 returned.
    if (&list != &cam_list) {
        list.Clear();
        return 0;
    }
    return TEntity::CopyList_(list);
}

// cam_list_id is decremented only when Remove found the camera, and never below zero.
void TCamera::LeaveTypeLists() {
    // Runs for every camera of a freed subtree, so a camera freed with an ancestor leaves cam_list too.
    if (cam_list.Remove(this) && cam_list_id > 0) --cam_list_id;
}

Camera* TCamera::Live(const char* operation) const {
    // A freed wrapper keeps its old engine address: it counts as Null.
    Require(exists && instance, operation, kNullObject);
    return static_cast<Camera*>(instance);
}

// --- creation and copy ---

std::shared_ptr<TCamera> TCamera::CreateCamera(const std::shared_ptr<TEntity>& parent) {
    // A Null parent means the root; a freed parent raises instead of reaching the engine.
    Require(!parent || parent->exists, "TCamera.CreateCamera", kNullObject);
    std::shared_ptr<TCamera> camera = CreateObject(CreateCamera_(GetInstance(parent)));
    // The newest camera becomes the one in use and replaces any earlier one.
    TGlobal::camera_in_use = camera;
    return camera;
}

std::shared_ptr<TCamera> TCamera::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    // Checked here so that a freed camera raises before the base copy runs; the cast assumes that
    // the base copy of a camera is a TCamera.
    Live("TCamera.CopyEntity");
    return std::static_pointer_cast<TCamera>(TEntity::CopyEntity(parent));
}

// --- camera list ---

#if !GRELMOTH_EARLIER_REVISION
int TCamera::CameraListAdd(TList<TEntity>& list) {
    // Live runs before the list test, so a freed camera raises even when given a list other than
    // cam_list.
    Camera* camera = Live("TCamera.CameraListAdd");
    if (&list != &cam_list) return 0;
    CameraListAdd_(CAMERA_cam_list, camera);
    AddList_(list);
    return 0;
}

int TCamera::CameraListRemove(TList<TEntity>& list) {
    Camera* camera = Live("TCamera.CameraListRemove");
    if (&list != &cam_list) return 0;
    CameraListRemove_(CAMERA_cam_list, camera);
    // Remove's result keeps the count in step: nothing is decremented when the camera was not in
    // cam_list.
    if (list.Remove(this) && cam_list_id > 0) --cam_list_id;
    return 0;
}
#endif

// --- set-up ---

int TCamera::UpdateFog() {
    Camera* camera = Live("TCamera.UpdateFog");
    // The engine's flag belongs to the camera drawn last, not to this one's fog mode.
    if (TGlobal::fog_enabled && *TGlobal::fog_enabled == 1) {
        glEnable(GL_FOG);
        glFogf(GL_FOG_MODE, GL_LINEAR);
        // Start, end and colour come straight from this camera's engine fields, not through the
        // bound pointers; the colour's alpha is 0.
        glFogf(GL_FOG_START, camera->fog_range_near);
        glFogf(GL_FOG_END, camera->fog_range_far);
        const float color[4] = {camera->fog_r, camera->fog_g, camera->fog_b, 0};
        glFogfv(GL_FOG_COLOR, color);
    } else {
        // Also reached when fog_enabled is unbound, so a missing flag turns fog off.
        glDisable(GL_FOG);
    }
    return 0;
}

int TCamera::CameraViewport(int x, int y, int width, int height) {
    CameraViewport_(Live("TCamera.CameraViewport"), x, y, width, height);
    return 0;
}

int TCamera::CameraClsColor(float r, float g, float b) {
    CameraClsColor_(Live("TCamera.CameraClsColor"), r, g, b);
    return 0;
}

int TCamera::CameraClsMode(int cls_depth, int cls_zbuffer) {
    CameraClsMode_(Live("TCamera.CameraClsMode"), cls_depth, cls_zbuffer);
    return 0;
}

int TCamera::CameraRange(float nnear, float nfar) {
    CameraRange_(Live("TCamera.CameraRange"), nnear, nfar);
    return 0;
}

int TCamera::CameraZoom(float zoom) {
    CameraZoom_(Live("TCamera.CameraZoom"), zoom);
    return 0;
}

int TCamera::CameraProjMode(int Mode) {
    CameraProjMode_(Live("TCamera.CameraProjMode"), Mode);
    return 0;
}

int TCamera::CameraFogMode(int Mode) {
    CameraFogMode_(Live("TCamera.CameraFogMode"), Mode);
    return 0;
}

int TCamera::CameraFogColor(float r, float g, float b) {
    CameraFogColor_(Live("TCamera.CameraFogColor"), r, g, b);
    return 0;
}

int TCamera::CameraFogRange(float nnear, float nfar) {
    CameraFogRange_(Live("TCamera.CameraFogRange"), nnear, nfar);
    return 0;
}

// --- projection and picking ---

std::shared_ptr<TEntity> TCamera::CameraPick(float x, float y) {
    Camera* camera = Live("TCamera.CameraPick");
    // The engine measures y from the bottom of the window.
    const int height = TGlobal::height ? *TGlobal::height : platform::GraphicsHeight();
    // GetObject returns only a registered wrapper, so a miss gives Null.
    return GetObject(CameraPick_(camera, x, static_cast<float>(height) - y));
}

int TCamera::CameraProject(float x, float y, float z) {
    CameraProject_(Live("TCamera.CameraProject"), x, y, z);
    return 0;
}

float TCamera::ProjectedX() {
    // The projected values are type-level, shared by all cameras, so each CameraProject overwrites
    // the last result.
    return ProjectedX_();
}

float TCamera::ProjectedY() {
    return ProjectedY_();
}

float TCamera::ProjectedZ() {
    return ProjectedZ_();
}

int TCamera::EntityInView(const std::shared_ptr<TEntity>& ent) {
    Camera* camera = Live("TCamera.EntityInView");
    // The camera is checked first, then the entity, which must be bound and not freed.
    Require(ent && ent->exists, "TCamera.EntityInView", kNullObject);
    return EntityInView_(ent->instance, camera);
}

// --- render side ---

int TCamera::Update() {
    CameraUpdate_(Live("TCamera.Update"));
    return 0;
}

int TCamera::Render() {
    RenderCamera_(Live("TCamera.Render"));
    return 0;
}

int TCamera::UpdateSprite(const std::shared_ptr<TSprite>& sprite) {
    Camera* camera = Live("TCamera.UpdateSprite");
    Require(sprite && sprite->exists, "TCamera.UpdateSprite", kNullObject);
    // The cast takes the sprite wrapper's instance to be an engine Sprite.
    UpdateSprite_(camera, static_cast<Sprite*>(sprite->instance));
    return 0;
}

int TCamera::RenderListAdd(const std::shared_ptr<TMesh>& mesh) {
    Camera* camera = Live("TCamera.RenderListAdd");
    Require(mesh && mesh->exists, "TCamera.RenderListAdd", kNullObject);
    // The cast takes the mesh wrapper's instance to be an engine Mesh.
    RenderListAdd_(camera, static_cast<Mesh*>(mesh->instance));
    return 0;
}

int TCamera::ExtractFrustum() {
    ExtractFrustum_(Live("TCamera.ExtractFrustum"));
    return 0;
}

float TCamera::EntityInFrustum(const std::shared_ptr<TEntity>& ent) {
    Camera* camera = Live("TCamera.EntityInFrustum");
    Require(ent && ent->exists, "TCamera.EntityInFrustum", kNullObject);
    // Unlike EntityInView, this returns the engine's float result without truncation.
    return EntityInFrustum_(camera, ent->instance);
}

int TCamera::accPerspective(float fovy, float aspect, float zNear, float zFar, float pixdx, float pixdy, float eyedx,
                            float eyedy, float focus) {
    accPerspective_(Live("TCamera.accPerspective"), fovy, aspect, zNear, zFar, pixdx, pixdy, eyedx, eyedy, focus);
    return 0;
}

int TCamera::accFrustum(float left_, float right_, float bottom, float top, float zNear, float zFar, float pixdx,
                        float pixdy, float eyedx, float eyedy, float focus) {
    accFrustum_(Live("TCamera.accFrustum"), left_, right_, bottom, top, zNear, zFar, pixdx, pixdy, eyedx, eyedy, focus);
    return 0;
}

int TCamera::UpdateProjMatrix() {
    UpdateProjMatrix_(Live("TCamera.UpdateProjMatrix"));
    return 0;
}

int TCamera::UpdateEntityRender(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam) {
    // The entity is checked before the camera, so when both are invalid the entity's error is
    // raised.
    Require(ent && ent->exists, "TCamera.UpdateEntityRender", kNullObject);
    UpdateEntityRender_(ent->instance, cam->Live("TCamera.UpdateEntityRender"));
    return 0;
}
