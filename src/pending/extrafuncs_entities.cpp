// Joins src/extrafuncs.cpp once the command set lands.
#include "inc/functions.h"
#include "src/extrafuncs.h"

// When ZoomForFOV finds no zoom for the angle, the camera keeps whatever zoom it had and only a
// debug line records the refusal.
void SetCameraFOV(const std::shared_ptr<TCamera>& TMP_Camera, float TMP_FOV) {
    float zoom = 0;
    if (ZoomForFOV(TMP_FOV, zoom)) CameraZoom(TMP_Camera, zoom);
    else platform::DebugLog("A field of view of " + std::to_string(TMP_FOV) + " degrees has no zoom; kept the old one");
}

int AlignToVectorA(const std::shared_ptr<TEntity>& ent, float x, float y, float z) {
    const AlignAngles a = AlignAnglesFor(x, y, z);
    RotateEntity(ent, a.pitch, a.yaw, a.roll, 0);
    return 0;
}

// Only the x and z differences go in, so a target straight above or below yields the same yaw as
// one at its foot.
float FaceYaw(const std::shared_ptr<TEntity>& TMP_SourceEntity, const std::shared_ptr<TEntity>& TMP_DestEntity) {
    return FaceYawFor(EntityX(TMP_DestEntity, 0) - EntityX(TMP_SourceEntity, 0),
                      EntityZ(TMP_DestEntity, 0) - EntityZ(TMP_SourceEntity, 0));
}

// The result is in degrees and is positive when the source is higher than the destination. The
// adjacent side is the full 3D distance, not the ground distance. Two entities at one spot give
// atan2(0, 0), that is 0.
float FacePitch(const std::shared_ptr<TEntity>& TMP_SourceEntity, const std::shared_ptr<TEntity>& TMP_DestEntity) {
    return static_cast<float>(std::atan2(EntityY(TMP_SourceEntity, 0) - EntityY(TMP_DestEntity, 0),
                                         EntityDistance(TMP_SourceEntity, TMP_DestEntity)) * 180.0 / 3.14159265358979323846);
}

// The target is made pickable only for this one line pick from observer to target, in global
// coordinates, with radius 0.01. It returns 1 only when the first thing hit is the target itself,
// so any pickable entity in between blocks the line. Afterwards the target is left at pick mode 0,
// whatever mode it had before.
int LineXYZ(const std::shared_ptr<TEntity>& observer, const std::shared_ptr<TEntity>& target) {
    EntityPickMode(target, 1, 1);
    const float dx = EntityX(target, 1) - EntityX(observer, 1);
    const float dy = EntityY(target, 1) - EntityY(observer, 1);
    const float dz = EntityZ(target, 1) - EntityZ(observer, 1);
    std::shared_ptr<TEntity> picked = LinePick(EntityX(observer, 1), EntityY(observer, 1), EntityZ(observer, 1), dx, dy, dz, 0.01f);
    EntityPickMode(target, 0, 1);
    return picked && picked == target ? 1 : 0;
}

// No square root is taken, so compare the result against a squared range. A point 3, 4, 0 away
// gives 25, not 5.
float EntityDistanceXYZ(float TMP_X, float TMP_Y, float TMP_Z, const std::shared_ptr<TEntity>& ent) {
    const float dx = EntityX(ent, 0) - TMP_X, dy = EntityY(ent, 0) - TMP_Y, dz = EntityZ(ent, 0) - TMP_Z;
    return dx * dx + dy * dy + dz * dz;
}
