#pragma once
#include "inc/TEntity.h"
#include "platform/BuildVariant.h"

class Camera;
class TMesh;
class TSprite;

/// Wrapper of an engine camera; mirrors the engine's camera list.
class TCamera : public TEntity {
public:
    // Pointers into the engine camera, bound once by InitFields.
    int* vx = nullptr;
    int* vy = nullptr;
    int* vwidth = nullptr;
    int* vheight = nullptr;
    float* cls_r = nullptr;
    float* cls_g = nullptr;
    float* cls_b = nullptr;
    uint8_t* cls_color = nullptr;
    uint8_t* cls_zbuffer = nullptr;
    float* range_near = nullptr;
    float* range_far = nullptr;
    float* zoom = nullptr;
    int* proj_mode = nullptr;
    int* fog_mode = nullptr;
    float* fog_r = nullptr;
    float* fog_g = nullptr;
    float* fog_b = nullptr;
    float* fog_range_near = nullptr;
    float* fog_range_far = nullptr;
    int* project_enabled = nullptr;
    /// First of the 16 floats of the modelview matrix.
    float* mod_mat = nullptr;
    /// First of the 16 floats of the projection matrix.
    float* proj_mat = nullptr;
    /// First of the 4 ints of the GL viewport.
    int* Viewport = nullptr;
    /// First of the 6 x 4 floats of the frustum planes.
    float* frustum = nullptr;

    static TList<TEntity> cam_list;
    static int cam_list_id;
    static float* projected_x;
    static float* projected_y;
    static float* projected_z;

    TCamera();
    ~TCamera() override;
    static std::shared_ptr<TCamera> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == CAMERA_class; }
    /// Binds projected_x, projected_y and projected_z to the engine statics.
    static int InitGlobals();
    static void InitStatics();
    void InitFields() override;
    /// Also steps cam_list.
    void AddList_(TList<TEntity>& list) override;
    /// Rebuilds cam_list from the engine in one pass; any other list is only emptied.
    static int CopyList_(TList<TEntity>& list);

    // --- creation and copy ---
    /// A new camera under parent (the root for Null); it becomes TGlobal::camera_in_use.
    static std::shared_ptr<TCamera> CreateCamera(const std::shared_ptr<TEntity>& parent = nullptr);
    /// A copy of the camera under parent, in the engine's camera list and, when pickable, the pick list.
    std::shared_ptr<TCamera> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);

#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no camera list operations on the API type.
    // --- camera list ---
    /// Appends the camera to the engine's camera list and cam_list; any other list is left alone.
    int CameraListAdd(TList<TEntity>& list);
    /// Takes every occurrence of the camera off the engine's camera list and off cam_list.
    int CameraListRemove(TList<TEntity>& list);
#endif

    // --- set-up ---
    /// Puts the fog of the camera drawn last back into GL after 2D drawing.
    int UpdateFog();
    int CameraViewport(int x, int y, int width, int height);
    /// Colour in 0-255.
    int CameraClsColor(float r, float g, float b);
    int CameraClsMode(int cls_depth, int cls_zbuffer);
    int CameraRange(float nnear, float nfar);
    int CameraZoom(float zoom);
    int CameraProjMode(int Mode);
    int CameraFogMode(int Mode);
    /// Colour in 0-255.
    int CameraFogColor(float r, float g, float b);
    int CameraFogRange(float nnear, float nfar);

    // --- projection and picking ---
    /// The entity under window point (x, y), y from the top; Null when nothing is hit.
    std::shared_ptr<TEntity> CameraPick(float x, float y);
    /// Projects a world point; the results go to projected_x, projected_y and projected_z.
    int CameraProject(float x, float y, float z);
    static float ProjectedX();
    static float ProjectedY();
    static float ProjectedZ();
    /// The engine's in-view measure truncated toward zero: 0 when the entity is out of view.
    int EntityInView(const std::shared_ptr<TEntity>& ent);

    // --- render side ---
    int Update() override;
    int Render();
    int UpdateSprite(const std::shared_ptr<TSprite>& sprite);
    int RenderListAdd(const std::shared_ptr<TMesh>& mesh);
    int ExtractFrustum();
    float EntityInFrustum(const std::shared_ptr<TEntity>& ent);
    int accPerspective(float fovy, float aspect, float zNear, float zFar, float pixdx, float pixdy, float eyedx,
                       float eyedy, float focus);
    int accFrustum(float left_, float right_, float bottom, float top, float zNear, float zFar, float pixdx,
                   float pixdy, float eyedx, float eyedy, float focus);
    int UpdateProjMatrix();
    static int UpdateEntityRender(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);

protected:
    void LeaveTypeLists() override;

private:
    /// The live engine camera; RuntimeError naming operation when the wrapper no longer has one.
    Camera* Live(const char* operation) const;
};
