/*
 * Keeps the frame timer and the small math and drawing helpers the game calls each frame.
 * FrameRate::UpdateAt turns the milliseconds since the previous frame into SpeedFactor2D, capped
 * at 8, and SpeedFactor, which also carries host_timescale. LinearAct and LinearAct2D scale their
 * steps by those factors, so Update has to run once a frame before them. The angle and zoom math
 * sits in pure functions that take plain numbers, and engine-facing wrappers such as
 * AlignToVectorA, FaceYaw and SetCameraFOV feed them entity and camera values.
 */
#include "src/extrafuncs.h"

#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/functions.h"
#include "platform/Platform.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

/// Milliseconds from earlier to later on the 32-bit clock, right across its wrap.
int TicksBetween(int earlier, int later) {
    // Unsigned subtraction wraps, so an earlier reading of -16 (0xFFFFFFF0) and a later one of 16
    // give 32, not a huge negative gap.
    return static_cast<int>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

double Atan2Deg(double y, double x) {
    // atan2's radians are turned into degrees, the unit every angle here uses.
    return std::atan2(y, x) / kDegToRad;
}

} // namespace

// These are the same values as the header's initializers, so a reset matches a fresh start.
void FrameRate::InitStatics() {
    TargetFPS = 60;
    TicksPerSecond = 1000;
    SpeedFactor2D = 1;
    host_timescale = 1;
    SpeedFactor = 1;
    CurrentTicks = 0;
    FrameDelay = 0;
    FrameDelayStable = 0;
    FPSAddStable = 0;
    FPSStable = 0;
}

void FrameRate::Init(float target_FPS) {
    InitAt(target_FPS, platform::timeGetTime());
}

void FrameRate::InitAt(float target_FPS, int now) {
    TargetFPS = target_FPS;
    // Both timers restart at now, so the first Update after a change of rate measures from here
    // and not from an older frame.
    FrameDelay = now;
    FrameDelayStable = FrameDelay;
}

void FrameRate::Update() {
    UpdateAt(platform::timeGetTime());
}

void FrameRate::UpdateAt(int now) {
    CurrentTicks = now;
    // Ticks since the last frame become a share of one target frame: 33 ms at 60 frames per second
    // gives 0.033 * 60 = 1.98.
    SpeedFactor2D =
        static_cast<float>(TicksBetween(FrameDelay, CurrentTicks)) / static_cast<float>(TicksPerSecond) * TargetFPS;
    // A long stall cannot make one step huge: a one-second pause at 60 frames per second would
    // give 60, and it is kept to 8.
    if (SpeedFactor2D > 8) SpeedFactor2D = 8;
    // Only SpeedFactor carries host_timescale, so LinearAct2D keeps moving at real speed while the
    // timescale changes.
    SpeedFactor = SpeedFactor2D * host_timescale;
    FrameDelay = CurrentTicks;
    ++FPSAddStable;
    // The frame count is published and restarted once more than TicksPerSecond ticks have passed
    // since the last publish.
    if (TicksBetween(FrameDelayStable, CurrentTicks) > TicksPerSecond) {
        FrameDelayStable = CurrentTicks;
        FPSStable = FPSAddStable;
        FPSAddStable = 0;
    }
}

float LinearActBy(float TMP_SourceFloat, float TMP_DestFloat, float TMP_Speed, float factor) {
    const float Difference = TMP_DestFloat - TMP_SourceFloat;
    const float DifferencePositive = std::fabs(Difference);
    // The snap compares the unscaled speed with the gap: going from 0 toward 10 at speed 2 with
    // factor 1.5 gives 3, while starting from 9 gives 10.
    if (TMP_Speed > DifferencePositive) return TMP_DestFloat;
    // At the target the direction is 0 / 0; a zero or negative speed would turn that into NaN, so the value
    // stays where it is.
    if (DifferencePositive == 0) return TMP_DestFloat;
    // The difference divided by its size is the sign, +1 or -1, which is then multiplied by the
    // scaled step.
    const float NewVar = (Difference / DifferencePositive) * (TMP_Speed * factor) + TMP_SourceFloat;
    return NewVar;
}

float LinearAct(float TMP_SourceFloat, float TMP_DestFloat, float TMP_Speed) {
    return LinearActBy(TMP_SourceFloat, TMP_DestFloat, TMP_Speed, FrameRate::SpeedFactor);
}

float LinearAct2D(float TMP_SourceFloat, float TMP_DestFloat, float TMP_Speed) {
    return LinearActBy(TMP_SourceFloat, TMP_DestFloat, TMP_Speed, FrameRate::SpeedFactor2D);
}

AlignAngles AlignAnglesFor(float x, float y, float z) {
    AlignAngles a;
    // Yaw is in degrees about the vertical axis: along +x, (1, 0, 0), it is -90.
    const double yaw = -Atan2Deg(x, z);
    const double s = std::sin(yaw * kDegToRad), c = std::cos(yaw * kDegToRad);
    // The vector turned about the vertical axis; its x (z * s + x * c) is zero by construction.
    const double y1 = y, z1 = z * c - x * s;
    // Pitch is measured on the yawed vector, where only y and z remain.
    const double pitch = -Atan2Deg(y1, z1);
    const double ps = std::sin(pitch * kDegToRad), pc = std::cos(pitch * kDegToRad);
    // Left as its rounding crumb, that zero x would make the roll of a level vector +-90 (atan2 of a crumb
    // against 0); taken as 0, the entity keeps no roll as intended.
    const double x2 = 0.0, y2 = y1 * pc - z1 * ps;
    double roll = -Atan2Deg(x2, y2);
    // The roll gets an extra half turn when the vector points downward.
    if (y < 0) roll += 180;
    a.pitch = static_cast<float>(pitch);
    a.yaw = static_cast<float>(yaw);
    a.roll = static_cast<float>(roll);
    return a;
}

float FaceYawFor(float dx, float dz) {
    // A quarter turn is added to the angle from the x axis: dx 1 and dz 0 give 90.
    return static_cast<float>(Atan2Deg(dz, dx) + 90);
}

bool ZoomForFOV(float TMP_FOV, float& zoom) {
    // Zoom is 1 / tan(half the view): a 90-degree view gives tan 45 = 1, so the zoom is 1.
    const double t = std::tan(TMP_FOV * 0.5 * kDegToRad);
    // A whole turn (or none) has no width to divide by.
    if (!std::isfinite(t) || std::fabs(t) < 1e-6) return false;
    zoom = static_cast<float>(1.0 / t);
    return true;
}

bool VirtualHeightFor(int windowWidth, int windowHeight, int virtualWidth, int& virtualHeight) {
    if (virtualWidth <= 0) return false;
    // Integer division keeps only whole scales: a 1920 x 1080 window with a virtual width of 640
    // has scale 3 and a virtual height of 1080 / 3 = 360.
    const int scale = windowWidth / virtualWidth;
    if (scale == 0) return false;
    virtualHeight = windowHeight / scale;
    return true;
}

int DrawBorderText(const std::string& TMP_Txt, float TMP_X, float TMP_Y, int TMP_Red, int TMP_Green, int TMP_Blue) {
    const int x = static_cast<int>(TMP_X), y = static_cast<int>(TMP_Y);
    // The shadow goes first in half the colour, so the main text drawn after it sits on top.
    platform::SetColor(TMP_Red / 2, TMP_Green / 2, TMP_Blue / 2);
    platform::DrawText(TMP_Txt, static_cast<float>(x + 1), static_cast<float>(y + 1));
    platform::SetColor(TMP_Red, TMP_Green, TMP_Blue);
    platform::DrawText(TMP_Txt, static_cast<float>(x), static_cast<float>(y));
    return 0;
}

int DrawImpactText(const std::string& TMP_Txt, float TMP_X, float TMP_Y, int TMP_Red, int TMP_Green, int TMP_Blue) {
    const int x = static_cast<int>(TMP_X), y = static_cast<int>(TMP_Y);
    platform::SetColor(0, 0, 0);
    // The outline is made from four straight offsets, with no diagonals.
    const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : offsets)
        platform::DrawText(TMP_Txt, static_cast<float>(x + o[0]), static_cast<float>(y + o[1]));
    platform::SetColor(TMP_Red, TMP_Green, TMP_Blue);
    platform::DrawText(TMP_Txt, static_cast<float>(x), static_cast<float>(y));
    return 0;
}

void SetCameraFOV(const std::shared_ptr<TCamera>& TMP_Camera, float TMP_FOV) {
    float zoom = 0;
    // When there is no zoom for the view, the camera is left untouched and the field of view is
    // logged.
    if (ZoomForFOV(TMP_FOV, zoom))
        CameraZoom(TMP_Camera, zoom);
    else
        platform::DebugLog("A field of view of " + std::to_string(TMP_FOV) + " degrees has no zoom; the zoom stays");
}

int AlignToVectorA(const std::shared_ptr<TEntity>& ent, float x, float y, float z) {
    const AlignAngles a = AlignAnglesFor(x, y, z);
    RotateEntity(ent, a.pitch, a.yaw, a.roll, 0);
    return 0;
}

float FaceYaw(const std::shared_ptr<TEntity>& TMP_SourceEntity, const std::shared_ptr<TEntity>& TMP_DestEntity) {
    return FaceYawFor(EntityX(TMP_DestEntity, 0) - EntityX(TMP_SourceEntity, 0),
                      EntityZ(TMP_DestEntity, 0) - EntityZ(TMP_SourceEntity, 0));
}

float FacePitch(const std::shared_ptr<TEntity>& TMP_SourceEntity, const std::shared_ptr<TEntity>& TMP_DestEntity) {
    // This is the height difference over the straight-line distance: a source 10 units above and
    // 10 units away gives atan2(10, 10) = 45.
    return static_cast<float>(Atan2Deg(EntityY(TMP_SourceEntity, 0) - EntityY(TMP_DestEntity, 0),
                                       EntityDistance(TMP_SourceEntity, TMP_DestEntity)));
}

int LineXYZ(const std::shared_ptr<TEntity>& observer, const std::shared_ptr<TEntity>& target) {
    // The target is made pickable for this one pick only and is made unpickable again right after
    // it.
    EntityPickMode(target, 1, 1);
    const float dx = EntityX(target, 1) - EntityX(observer, 1);
    const float dy = EntityY(target, 1) - EntityY(observer, 1);
    const float dz = EntityZ(target, 1) - EntityZ(observer, 1);
    const std::shared_ptr<TEntity> picked =
        LinePick(EntityX(observer, 1), EntityY(observer, 1), EntityZ(observer, 1), dx, dy, dz, 0.01f);
    EntityPickMode(target, 0, 1);
    // An empty pick, or a hit on anything nearer than the target, gives 0.
    return picked && picked == target ? 1 : 0;
}

float EntityDistanceXYZ(float TMP_X, float TMP_Y, float TMP_Z, const std::shared_ptr<TEntity>& ent) {
    const float dx = EntityX(ent, 0) - TMP_X, dy = EntityY(ent, 0) - TMP_Y, dz = EntityZ(ent, 0) - TMP_Z;
    // The distance stays squared, with no square root, so callers compare it against a squared
    // range.
    return dx * dx + dy * dy + dz * dz;
}
