#pragma once
// The frame timer and the game's small math and drawing helpers.
#include <memory>
#include <string>

class TCamera;
class TEntity;

/// The frame timer: turns the time between two frames into the speed factor that scales every move.
struct FrameRate {
    static inline float TargetFPS = 60;
    static inline int TicksPerSecond = 1000;
    static inline float SpeedFactor2D = 1;
    static inline float host_timescale = 1;
    static inline float SpeedFactor = 1;
    static inline int CurrentTicks = 0;
    static inline int FrameDelay = 0;
    static inline int FrameDelayStable = 0;
    static inline int FPSAddStable = 0;
    static inline int FPSStable = 0;

    /// The start values above.
    static void InitStatics();
    /// Sets the target rate and measures the next frame from now.
    static void Init(float target_FPS);
    /// Once a frame: the speed factors for the next frame and the frames-per-second count.
    static void Update();
    /// Update with the clock reading given (the frame loop passes the platform clock).
    static void UpdateAt(int now);
    /// Init with the clock reading given.
    static void InitAt(float target_FPS, int now);
};

/// Eases TMP_SourceFloat toward TMP_DestFloat by TMP_Speed per target frame, scaled by the speed factor; a value
/// within TMP_Speed of the target snaps onto it.
float LinearAct(float TMP_SourceFloat, float TMP_DestFloat, float TMP_Speed);
/// LinearAct at real speed: scaled by the factor without the slow motion.
float LinearAct2D(float TMP_SourceFloat, float TMP_DestFloat, float TMP_Speed);
/// The easing step with the factor given.
float LinearActBy(float TMP_SourceFloat, float TMP_DestFloat, float TMP_Speed, float factor);

/// The pitch, yaw and roll that turn the +z axis along (x, y, z).
struct AlignAngles {
    float pitch = 0, yaw = 0, roll = 0;
};
AlignAngles AlignAnglesFor(float x, float y, float z);
/// Yaw that turns something at (dx, dz) behind the target toward it, as FaceYaw gives it.
float FaceYawFor(float dx, float dz);

/// The camera zoom for a horizontal field of view in degrees; false for a view whose zoom would divide by zero.
bool ZoomForFOV(float TMP_FOV, float& zoom);
/// The virtual height that the window's whole-number scale gives the virtual width; false when the window is
/// narrower than that width (the scale would be zero).
bool VirtualHeightFor(int windowWidth, int windowHeight, int virtualWidth, int& virtualHeight);

/// Sets the camera's zoom from a horizontal field of view in degrees; a view with no zoom (a whole turn or none)
/// leaves the zoom as it was.
void SetCameraFOV(const std::shared_ptr<TCamera>& TMP_Camera, float TMP_FOV);
/// Turns ent (relative to its parent) so its forward axis points along (x, y, z), without roll. Returns 0.
int AlignToVectorA(const std::shared_ptr<TEntity>& ent, float x, float y, float z);
/// The yaw that turns the source toward the destination.
float FaceYaw(const std::shared_ptr<TEntity>& TMP_SourceEntity, const std::shared_ptr<TEntity>& TMP_DestEntity);
/// The pitch between the two: positive when the source is above the destination.
float FacePitch(const std::shared_ptr<TEntity>& TMP_SourceEntity, const std::shared_ptr<TEntity>& TMP_DestEntity);
/// 1 when a line pick from the observer reaches the target first, else 0; the target is left unpickable.
int LineXYZ(const std::shared_ptr<TEntity>& observer, const std::shared_ptr<TEntity>& target);
/// The squared distance from the point to the entity's position relative to its parent.
float EntityDistanceXYZ(float TMP_X, float TMP_Y, float TMP_Z, const std::shared_ptr<TEntity>& ent);

/// Text with a drop shadow one pixel down and right, in half the colour.
int DrawBorderText(const std::string& TMP_Txt, float TMP_X, float TMP_Y, int TMP_Red, int TMP_Green, int TMP_Blue);
/// Text with a black outline one pixel wide.
int DrawImpactText(const std::string& TMP_Txt, float TMP_X, float TMP_Y, int TMP_Red, int TMP_Green, int TMP_Blue);
