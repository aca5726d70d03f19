#pragma once
#include "engine/core/Entity.h"
#include "platform/BuildVariant.h"

#include <list>

/// An entity through which the world is drawn: a viewport, clearing, range, zoom, projection and fog, with
/// the view and projection matrices and frustum of its last update. Members are in their binding order.
class Camera : public Entity {
public:
    static std::list<Camera*> cam_list;
    /// The meshes the last camera pass drew, in drawing order.
    static std::list<Entity*> render_list;
    int vx = 0, vy = 0;
    int vwidth = 0, vheight = 0;
    float cls_r = 0, cls_g = 0, cls_b = 0;
    unsigned char cls_color = 1;
    unsigned char cls_zbuffer = 1;
    float range_near = 1, range_far = 1000;
    float zoom = 1;
    int proj_mode = 1;
    int fog_mode = 0;
    float fog_r = 0, fog_g = 0, fog_b = 0;
    float fog_range_near = 1, fog_range_far = 1000;
    int project_enabled = 0;
    Matrix mod_mat;
    Matrix proj_mat;
    int viewport[4] = {};
    static float projected_x, projected_y, projected_z;
    float frustum[6][4] = {};

    Camera();

    // --- virtual operations, in slot order ---
    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    /// Sets GL up for this camera: viewport, scissor, clear, fog, projection, view matrix; then the frustum.
    void Update() override;
    /// This camera's whole pass: update, lights, the walk that builds render_list, and drawing the list.
    void Render() override;

    /// A new camera under parent (under the root pivot when null).
    static Camera* CreateCamera(Entity* parent = nullptr);

    void CameraViewport(int x, int y, int width, int height);
    void CameraClsColor(float red, float green, float blue);
    void CameraClsMode(int color, int zbuffer);
    void CameraRange(float near_range, float far_range);
    void CameraZoom(float zoom);
    /// Stores the mode only: proj_mat keeps its contents until the next UpdateProjMatrix.
    void CameraProjMode(int mode);
    void CameraFogMode(int mode);
    void CameraFogColor(float red, float green, float blue);
    void CameraFogRange(float near_range, float far_range);
    void UpdateProjMatrix();
    Matrix* CameraProjMatrix() { return &proj_mat; }

    /// Projects a world point (API axes) into pixels of this camera's viewport, origin at its top left.
    void CameraProject(float x, float y, float z);
    static float ProjectedX() { return projected_x; }
    static float ProjectedY() { return projected_y; }
    static float ProjectedZ() { return projected_z; }

    /// 0 when the entity's bounding sphere is outside the frustum of the last update, else a positive number.
    float EntityInFrustum(Entity* entity);
    float EntityInView(Entity* entity);
    void ExtractFrustum();

    /// Loads the GL projection for proj_mode. fovy is in radians; the jitter arguments have no effect.
    void accPerspective(float fovy, float aspect, float near_range, float far_range, float pixdx, float pixdy,
                        float eyedx, float eyedy, float focus);
    void accFrustum(float left, float right, float bottom, float top, float near_range, float far_range, float pixdx,
                    float pixdy, float eyedx, float eyedy, float focus);

    /// Sums over the surfaces (with at least one vertex and one triangle) of the meshes the last camera drew.
    static int TrisRendered();
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision counted triangles only.
    static int VertsRendered();
    static int SurfsRendered();
#endif

    // --- the render walk ---
    /// The per-entity step of a camera's walk: previous-frame values, then culling and listing of meshes.
    static void UpdateEntityRender(Entity* entity, Camera* camera);
    /// Inserts an entity into render_list by its order and, for blended entries, by its distance.
    static void RenderListAdd(Entity* entity);
    /// Turns a sprite towards camera and builds its sprite matrix (defined with the sprites).
    static void UpdateSprite(Camera* camera, class Sprite* sprite);
    /// Appends a sprite's oriented quad to surface (defined with the sprites).
    static void AddTransformedSpriteToSurface(class Sprite* sprite, class Surface* surface);

private:
    /// right and top of the near plane's rectangle, from viewport, range and zoom.
    void NearPlane(float& right, float& top, float& aspect) const;
    void CopyCameraMembers(const Camera& source);
};
