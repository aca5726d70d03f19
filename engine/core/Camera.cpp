/*
 * Camera settings are stored on the entity, and a change of viewport, range or zoom rebuilds
 * proj_mat at once. Update pushes those settings into GL state: viewport, scissor, clear, fog and
 * projection. It then takes mod_mat as the inverse of the camera's world matrix and derives the
 * six frustum planes from proj_mat times mod_mat. EntityInFrustum tests bounding spheres against
 * those planes, and CameraProject maps points through mod_mat, proj_mat and viewport, so both
 * reflect the camera's last Update. cam_list holds every live camera.
 */
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "platform/GL.h"

#include <algorithm>
#include <cmath>

std::list<Camera*> Camera::cam_list;
std::list<Entity*> Camera::render_list;
float Camera::projected_x = 0;
float Camera::projected_y = 0;
float Camera::projected_z = 0;

// The viewport size is taken from Global::width and Global::height at construction.
Camera::Camera() {
    vwidth = Global::width;
    vheight = Global::height;
    // Before its first update a camera projects through the viewport it was made with.
    viewport[2] = vwidth;
    viewport[3] = vheight;
}

Camera* Camera::CreateCamera(Entity* parent) {
    Camera* cam = new Camera();
    cam->UpdateProjMatrix();
    cam->class_name = "Camera";
    cam->AddParent(parent);
    entity_list.push_back(cam);
    cam_list.push_back(cam);
    cam->UpdateMat();
    cam->UpdateProjMatrix();
    // mod_mat is set here so projection works before the camera's first Update.
    cam->mat.GetInverse(cam->mod_mat);
    return cam;
}

void Camera::CopyCameraMembers(const Camera& s) {
    vx = s.vx;
    vy = s.vy;
    vwidth = s.vwidth;
    vheight = s.vheight;
    cls_r = s.cls_r;
    cls_g = s.cls_g;
    cls_b = s.cls_b;
    cls_color = s.cls_color;
    cls_zbuffer = s.cls_zbuffer;
    range_near = s.range_near;
    range_far = s.range_far;
    zoom = s.zoom;
    proj_mode = s.proj_mode;
    fog_mode = s.fog_mode;
    fog_r = s.fog_r;
    fog_g = s.fog_g;
    fog_b = s.fog_b;
    fog_range_near = s.fog_range_near;
    fog_range_far = s.fog_range_far;
}

Entity* Camera::CopyEntity(Entity* parent) {
    Camera* cam = new Camera();
    cam->CopyEntityPart(*this, parent);
    cam_list.push_back(cam);
    cam->CopyCameraMembers(*this);
    cam->UpdateProjMatrix();
    return cam;
}

// The camera leaves cam_list, and stops being Global::camera_in_use, before it is deleted, so
// neither can reach the freed object.
void Camera::FreeEntity() {
    Entity::FreeEntity();
    cam_list.remove(this);
    if (Global::camera_in_use == this) Global::camera_in_use = nullptr;
    delete this;
}

// ---------------------------------------------------------------- settings

void Camera::CameraViewport(int x, int y, int width, int height) {
    vx = x;
    vy = y;
    vwidth = width;
    vheight = height;
    UpdateProjMatrix();
}

void Camera::CameraClsColor(float red, float green, float blue) {
    cls_r = red * COLOR_SCALE;
    cls_g = green * COLOR_SCALE;
    cls_b = blue * COLOR_SCALE;
}

void Camera::CameraClsMode(int color, int zbuffer) {
    // Any nonzero argument is stored as 1.
    cls_color = color != 0 ? 1 : 0;
    cls_zbuffer = zbuffer != 0 ? 1 : 0;
}

void Camera::CameraRange(float near_range, float far_range) {
    range_near = near_range;
    range_far = far_range;
    UpdateProjMatrix();
}

void Camera::CameraZoom(float z) {
    zoom = z;
    UpdateProjMatrix();
}

// Mode 1 is perspective and 2 orthographic. For other values UpdateProjMatrix leaves proj_mat
// alone, and accFrustum loads an identity projection.
void Camera::CameraProjMode(int mode) {
    proj_mode = mode;
}

void Camera::CameraFogMode(int mode) {
    fog_mode = mode;
}

void Camera::CameraFogColor(float red, float green, float blue) {
    fog_r = red * COLOR_SCALE;
    fog_g = green * COLOR_SCALE;
    fog_b = blue * COLOR_SCALE;
}

void Camera::CameraFogRange(float near_range, float far_range) {
    fog_range_near = near_range;
    fog_range_far = far_range;
}

// ---------------------------------------------------------------- projection

void Camera::NearPlane(float& right, float& top, float& aspect) const {
    // top works out to range_near / (zoom * aspect) and right to range_near / zoom. For example,
    // an 800×600 viewport with zoom 1 and range_near 1 gives aspect 1.333, top 0.75 and right 1.
    aspect = static_cast<float>(vwidth) / static_cast<float>(vheight);
    // Zoom 1 gives a 90 degree horizontal field of view whatever the aspect.
    const float half = std::atan(1.0f / (zoom * aspect));
    top = range_near * std::tan(half);
    right = top * aspect;
}

void Camera::UpdateProjMatrix() {
    if (proj_mode != 1 && proj_mode != 2) return;
    float right, top, aspect;
    NearPlane(right, top, aspect);
    const float n = range_near, f = range_far;
    for (auto& column : proj_mat.grid)
        for (float& v : column)
            v = 0;
    if (proj_mode == 1) {
        // The grid is indexed [column][row], which is GL's column-major layout, so [2][3] puts -z
        // into w.
        proj_mat.grid[0][0] = n / right;
        proj_mat.grid[1][1] = n / top;
        proj_mat.grid[2][2] = (n + f) / (n - f);
        proj_mat.grid[2][3] = -1;
        // With n = 1 and f = 1000, [2][2] is about -1.002 and [3][2] about -2.002.
        proj_mat.grid[3][2] = -2 * n * f / (f - n);
    } else {
        // The orthographic view spans the near plane's rectangle.
        proj_mat.grid[0][0] = 1 / right;
        proj_mat.grid[1][1] = 1 / top;
        proj_mat.grid[2][2] = -2 / (f - n);
        proj_mat.grid[3][2] = (n + f) / (n - f);
        proj_mat.grid[3][3] = 1;
    }
}

void Camera::accPerspective(float fovy, float aspect, float near_range, float far_range, float pixdx, float pixdy,
                            float eyedx, float eyedy, float focus) {
    // Update passes fovy = 2·atan(1/(zoom·aspect)), so this gives the same near rectangle that
    // NearPlane gives.
    const float top = near_range * std::tan(fovy / 2);
    const float right = top * aspect;
    accFrustum(-right, right, -top, top, near_range, far_range, pixdx, pixdy, eyedx, eyedy, focus);
}

void Camera::accFrustum(float left, float right, float bottom, float top, float near_range, float far_range, float,
                        float, float, float, float) {
    // GL gets its own projection from glFrustum or glOrtho here. The call ends in modelview mode
    // with identity, which Update then replaces with mod_mat.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (proj_mode == 1)
        glFrustum(left, right, bottom, top, near_range, far_range);
    else if (proj_mode == 2)
        glOrtho(left, right, bottom, top, near_range, far_range);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Camera::Update() {
    glViewport(vx, vy, vwidth, vheight);
    // The scissor test is on from the start state, so clears stay inside the viewport.
    glScissor(vx, vy, vwidth, vheight);
    glClearColor(cls_r, cls_g, cls_b, 1.0f);
    GLbitfield clear = 0;
    if (cls_color) clear |= GL_COLOR_BUFFER_BIT;
    if (cls_zbuffer) clear |= GL_DEPTH_BUFFER_BIT;
    // With both flags off, nothing is cleared.
    if (clear) glClear(clear);

    // Any fog_mode of 1 or more gives linear fog, and Global::fog_enabled mirrors the GL state.
    if (fog_mode < 1) {
        glDisable(GL_FOG);
        Global::fog_enabled = 0;
    } else {
        glEnable(GL_FOG);
        glFogf(GL_FOG_MODE, GL_LINEAR);
        Global::fog_enabled = 1;
        glFogf(GL_FOG_START, fog_range_near);
        glFogf(GL_FOG_END, fog_range_far);
        const float colour[4] = {fog_r, fog_g, fog_b, 1.0f};
        glFogfv(GL_FOG_COLOR, colour);
    }

    const float aspect = static_cast<float>(vwidth) / static_cast<float>(vheight);
    accPerspective(2 * std::atan(1.0f / (zoom * aspect)), aspect, range_near, range_far, 0, 0, 0, 0, 0);

    // Scale on the camera or its parents stays in the view: the inverse is taken as a rigid transform.
    mat.GetInverse(mod_mat);
    glLoadMatrixf(mod_mat.data());

    // The viewport is only read back from GL after CameraProject has set project_enabled. Until
    // then, it keeps the constructor's size.
    if (project_enabled != 0) {
        glGetIntegerv(GL_VIEWPORT, viewport);
        project_enabled = 0;
    }
    ExtractFrustum();
}

void Camera::ExtractFrustum() {
    Matrix clip = proj_mat;
    clip.Multiply(mod_mat);
    auto row = [&clip](int r, int c) { return clip.grid[c][r]; };
    // Left, right, bottom, top, far, near: row 3 plus or minus rows 0, 1 and 2.
    const int source_row[6] = {0, 0, 1, 1, 2, 2};
    const float sign[6] = {-1, 1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p) {
        for (int c = 0; c < 4; ++c)
            frustum[p][c] = row(3, c) + sign[p] * row(source_row[p], c);
        const float len =
            std::sqrt(frustum[p][0] * frustum[p][0] + frustum[p][1] * frustum[p][1] + frustum[p][2] * frustum[p][2]);
        // Dividing by the normal's length makes each plane value a signed distance in world units,
        // comparable with a radius.
        for (float& v : frustum[p])
            v /= len;
    }
}

float Camera::EntityInFrustum(Entity* entity) {
    float x, y, z, radius;
    if (const Mesh* mesh = dynamic_cast<const Mesh*>(entity)) {
        // The centre of the bounding box in world space; the radius grows with the largest world scale.
        x = mesh->min_x + (mesh->max_x - mesh->min_x) / 2;
        y = mesh->min_y + (mesh->max_y - mesh->min_y) / 2;
        z = mesh->min_z + (mesh->max_z - mesh->min_z) / 2;
        mesh->mat.TransformVec(x, y, z, 1);
        const float largest = std::max({mesh->EntityScaleX(true), mesh->EntityScaleY(true), mesh->EntityScaleZ(true)});
        // For example, cull_radius -2 under a world scale of (1, 3, 1) gives a radius of 6.
        radius = std::fabs(std::fabs(mesh->cull_radius) * largest);
    } else {
        x = entity->EntityX(true);
        y = entity->EntityY(true);
        z = entity->EntityZ(true);
        radius = std::fabs(entity->cull_radius);
    }
    float m = 0;
    for (int p = 0; p < 6; ++p) {
        // The centre is in API axes, the planes in GL's: z changes sign.
        const float d = frustum[p][0] * x + frustum[p][1] * y - frustum[p][2] * z + frustum[p][3];
        // A sphere lying wholly beyond any one plane is culled. Otherwise the result is radius
        // plus the distance to the sixth plane: radius 1 at distance 4 returns 5, which is always
        // above 0.
        if (d <= -radius) return 0;
        m = d;
    }
    return radius + m;
}

float Camera::EntityInView(Entity* entity) {
    // The bounds may be stale (never measured, or the mesh changed since).
    if (Mesh* mesh = dynamic_cast<Mesh*>(entity)) mesh->GetBounds();
    return EntityInFrustum(entity);
}

void Camera::CameraProject(float x, float y, float z) {
    project_enabled = 1;
    float wx = 0, wy = 0, wz = 0;
    ProjectPoint(x, y, -z, mod_mat.data(), proj_mat.data(), viewport, &wx, &wy, &wz);
    // The result is relative to the viewport's left edge. Y is flipped from GL's bottom-up window
    // rows: with viewport (0, 0, 800, 600), a wy of 100 gives 500.
    projected_x = wx - vx;
    projected_y = (vy + vheight) - wy;
    projected_z = wz;
}
