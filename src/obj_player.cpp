/*
 * Drives the first-person player in two halves each frame, and both halves do nothing without a
 * player or in free camera. Update reads the mouse and keys: it turns the view, eases the walking,
 * running and crouching speeds, drains and refills stamina, fires bullets, swaps the weapon model
 * and pulls the pivot down by Gravity. UpdatePositions then places the camera, weapon anchor and
 * body from that state. It also reads the map collisions that followed to set OnGround, Gravity,
 * CanUnCrouch and the start of a jump. OnGround counts down from 2 after the last floor contact,
 * so a jump can still start on the first frame without it.
 */
#include "src/obj_player.h"

#include "inc/TCamera.h"
#include "inc/TPivot.h"
#include "inc/functions.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "src/console.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/inventory.h"
#include "src/obj_bullet.h"
#include "src/resources.h"
#include "src/sound.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace platform;

constexpr float kPi = 3.14159265358979323846f;
float SinDeg(float deg) {
    return std::sin(deg * kPi / 180.0f);
}

using P = OBJ_Player;

void SetHeight(float height) {
    P::PlrHeight = height;
    ScaleEntity(P::Player, DEFS::PlayerThiccnessX, P::PlrHeight, DEFS::PlayerThiccnessX, 0);
    EntityRadius(P::Player, DEFS::PlayerThiccnessX, P::PlrHeight);
}

/// Replaces the weapon model by a fresh copy of model id, placed where the anchor is.
void ShowWeapon(int id) {
    // The anchor V_Model keeps the placement; the new copy only takes its position and angles
    // before it is parented to it.
    FreeEntity(P::V_Mesh);
    P::V_Mesh = StoreMesh(id, nullptr);
    PositionEntity(P::V_Mesh, EntityX(P::V_Model, 0), EntityY(P::V_Model, 0), EntityZ(P::V_Model, 0), 0);
    RotateEntity(P::V_Mesh, EntityPitch(P::V_Model, 0), EntityYaw(P::V_Model, 0), 0, 0);
    EntityParent(P::V_Mesh, P::V_Model, 1);
}

void Landing() {
    const float rate = static_cast<float>(Rnd(0.8, 1.2)) * FrameRate::host_timescale;
    // This is called before UpdatePositions resets Gravity, so it still sees the fall speed. From
    // 3 (MaxGravity less 2) up, a hard landing dips the camera by the full height through
    // SmoothCrouch. Above 0.6, a soft landing plays a quieter step and restarts the bob and step
    // timers.
    if (P::Gravity >= P::MaxGravity - 2) {
        P::SmoothCrouch = -P::PlrHeight;
        SND::CreateSound(Resources::SND_Step, 0, 1.0f, rate);
    } else if (P::Gravity > 2 * P::DefaultGravity) {
        SND::CreateSound(Resources::SND_Step, 0, 0.5f, rate);
        P::BobMovementSpeed = P::MaxSpeed * P::BobsPerMovement + 0.25f;
        P::WalkSNDTime = 0;
    }
}

} // namespace

void OBJ_Player::InitStatics() {
    Player.reset();
    CrouchHelper.reset();
    V_Model.reset();
    V_Mesh.reset();
    V_Body.reset();
    Yaw = Pitch = 0;
    MovementSpeed = 0;
    MaxSpeed = 0.8f;
    MaxSpeedRunning = 1.3f;
    MaxSpeedCrouch = 0.4f;
    Momentum = 0.1f;
    MovementX = MovementZ = 0;
    OnGround = 1;
    DefaultGravity = 0.3f;
    Gravity = 0.3f;
    GravityStrength = 0.05f;
    MaxGravity = 5.0f;
    IsJumping = 0;
    JumpHeight = 0.8f;
    IsCrouching = 0;
    CanUnCrouch = 0;
    PlrHeight = 8.0f;
    SmoothCrouch = 0;
    HasFlipped = 0;
    NoClip = 0;
    Stamina = 100;
    StaminaRecharge = 0;
    WalkSNDTime = 0;
    Health = 100;
    Recoil = BobX = BobY = BobXsin = BobYsin = SideBobX = SideBobY = 0;
    BobMovementSpeed = 0.25f;
    BobsPerMovement = 1.3f;
}

std::shared_ptr<TEntity> OBJ_Player::CreatePlayer(float TMP_X, float TMP_Y, float TMP_Z, float TMP_Yaw) {
    if (Player) {
        Console::AddText("Error: Player already exists!");
        return Player;
    }
    Player = CreatePivot(Game::World);
    PositionEntity(Player, TMP_X, TMP_Y, TMP_Z, 0);
    RotateEntity(Player, 0, TMP_Yaw, 0, 0);
    Collisions(DEFS::Collision_Player, DEFS::Collision_Map, 2, 2);
    EntityType(Player, DEFS::Collision_Player, 0);
    EntityRadius(Player, DEFS::PlayerThiccnessX, PlrHeight);

    V_Model = CreatePivot(Game::InFront);
    V_Mesh = StoreMesh(Resources::MDL_Pistol, V_Model);
    V_Body = CreatePivot(Game::World);

    // The head-room probe has no parent and its own collision pair with the map; it is as wide as
    // the player but only 0.1 tall.
    CrouchHelper = CreatePivot(nullptr);
    EntityRadius(CrouchHelper, DEFS::PlayerThiccnessX, 0.1f);
    Collisions(DEFS::Collision_CrouchHelper, DEFS::Collision_Map, 2, 1);
    EntityType(CrouchHelper, DEFS::Collision_CrouchHelper, 0);

    Console::AddText("Player created at " + Console::FloatText(TMP_X) + ", " + Console::FloatText(TMP_Y) + ", " +
                     Console::FloatText(TMP_Z) + ", Yaw: " + Console::FloatText(TMP_Yaw));
    return Player;
}

int OBJ_Player::RemovePlayer() {
    if (!Player) {
        Console::AddText("Error: What player?");
        return 0;
    }
    FreeEntity(Player);
    FreeEntity(CrouchHelper);
    FreeEntity(V_Mesh);
    FreeEntity(V_Body);
    FreeEntity(V_Model);
    Player.reset();
    CrouchHelper.reset();
    V_Model.reset();
    V_Mesh.reset();
    V_Body.reset();
    Console::AddText("Unloading player");
    return 0;
}

int OBJ_Player::Update() {
    if (!Player || Game::FreeCam) return 0;
    const float sf = FrameRate::SpeedFactor;
    const bool inventory = Inventory::IsInInventory != 0;
    const int g = GraphicsWidth() / 2, h = GraphicsHeight() / 2;
    const float sens = DEFS::MouseSensitivity;

    if (!inventory) {
        HideMouse();
        // The pointer is put back at the centre each frame, so its offset is this frame's motion:
        // 20 pixels left of centre at sensitivity 0.1 adds 2 degrees to Yaw.
        if (const int mx = MouseX(); mx != g) {
            Yaw += static_cast<float>(g - mx) * sens;
            SideBobX += sens * 0.01f * static_cast<float>(g - mx);
        }
        if (const int my = MouseY(); my != h) {
            Pitch += static_cast<float>(h - my) * sens * static_cast<float>(DEFS::InvertMouse);
            if (HasFlipped || (Pitch > -90 && Pitch < 90))
                SideBobY += sens * 0.01f * static_cast<float>(DEFS::InvertMouse) * static_cast<float>(h - my);
        }
        MoveMouse(g, h);
    }

    // Pitch past 90 degrees sets HasFlipped only while jumping; otherwise the pitch is held to
    // ±90. A flipped view is eased toward 0 with step 8 until it is back in range, where the flag
    // clears.
    if (IsJumping) {
        if (Pitch > 90 || Pitch < -90) HasFlipped = 1;
    } else if (!HasFlipped) {
        if (Pitch < -90) Pitch = -90;
        if (Pitch > 90) Pitch = 90;
    } else if (Pitch > 90 || Pitch < -90) {
        Pitch = LinearAct(Pitch, 0, 8);
    } else {
        HasFlipped = 0;
    }

    // Both angles are wrapped into -180 to 180, so a pitch of 185 becomes -175.
    if (Pitch < -180)
        Pitch += 360;
    else if (Pitch > 180)
        Pitch -= 360;
    if (Yaw < -180)
        Yaw += 360;
    else if (Yaw > 180)
        Yaw -= 360;

    // The inventory screen takes the walking keys; the others keep working.
    const bool w = !inventory && KeyDown(KEY_W), s = !inventory && KeyDown(KEY_S);
    const bool a = !inventory && KeyDown(KEY_A), d = !inventory && KeyDown(KEY_D);
    const bool shift = KeyDown(KEY_LSHIFT) != 0;
    if (w || s || a || d) {
        // Crouching changes the speed only on the ground, and running needs shift, stamina left
        // and no recharge lock.
        if (IsCrouching) {
            if (OnGround) MovementSpeed = LinearAct(MovementSpeed, MaxSpeedCrouch, Momentum);
        } else if (shift && Stamina > 0 && !StaminaRecharge) {
            MovementSpeed = LinearAct(MovementSpeed, MaxSpeedRunning, Momentum);
        } else {
            MovementSpeed = LinearAct(MovementSpeed, MaxSpeed, Momentum);
        }
    } else {
        MovementSpeed = LinearAct(MovementSpeed, 0, Momentum);
    }

    if (w)
        MovementZ = MovementSpeed;
    else if (s)
        MovementZ = -MovementSpeed;
    else
        MovementZ = LinearAct(MovementZ, 0, Momentum);
    if (a) {
        MovementX = -MovementSpeed;
        SideBobX = LinearAct(SideBobX, 1, MovementSpeed * 0.0625f);
    } else if (d) {
        MovementX = MovementSpeed;
        SideBobX = LinearAct(SideBobX, -1, MovementSpeed * 0.0625f);
    } else {
        MovementX = LinearAct(MovementX, 0, Momentum);
    }

    // The step timer adds the distance walked. At speed 0.8 and SpeedFactor 1 it passes 18 after
    // 23 frames and a step sounds, quieter when crouching.
    if (MovementSpeed > 0 && OnGround) WalkSNDTime += MovementSpeed * sf;
    if (WalkSNDTime >= 18 && OnGround) {
        SND::CreateSound(Resources::SND_Step, 0, IsCrouching ? 0.125f : 0.25f,
                         static_cast<float>(Rnd(0.8, 1.2)) * FrameRate::host_timescale);
        WalkSNDTime = 0;
    }

    // Running above MaxSpeed drains stamina. Reaching 0 with shift held sets the lock, which lifts
    // only when shift is released with stamina above 0.
    if (MovementSpeed > MaxSpeed)
        Stamina = LinearAct(Stamina, 0, 0.1f);
    else
        Stamina = LinearAct(Stamina, 100, 0.08f);
    if (Stamina <= 0 && shift) StaminaRecharge = 1;
    if (Stamina > 0 && !shift) StaminaRecharge = 0;

    MoveEntity(Player, MovementX * sf, 0, MovementZ * sf);
    if (KeyDown(KEY_E))
        MoveEntity(Player, 0, 1, 0);
    else if (KeyDown(KEY_Q))
        MoveEntity(Player, 0, -1, 0);

    // The head-room probe starts this frame at the player, unswept, and the collision pass sweeps it 12 up.
    const float px = EntityX(Player, 0), py = EntityY(Player, 0), pz = EntityZ(Player, 0);
    PositionEntity(CrouchHelper, px, py, pz, 0);
    RotateEntity(CrouchHelper, 0, EntityYaw(Player, 0), 0, 0);
    ResetEntity(CrouchHelper);
    PositionEntity(CrouchHelper, px, py + 12, pz, 0);

    // Crouching drops the pivot by 4 and adds 8 to SmoothCrouch, so the camera eases down instead
    // of jumping. Standing up needs CanUnCrouch, which UpdatePositions sets only when the probe
    // met nothing, and it lifts the pivot clear of the floor before the next pull.
    if (KeyDown(KEY_C) || HasFlipped) {
        if (!IsCrouching) {
            SetHeight(4);
            PositionEntity(Player, EntityX(Player, 0), EntityY(Player, 0) - 4, EntityZ(Player, 0), 0);
            SmoothCrouch += 8;
            CanUnCrouch = 0;
            IsCrouching = 1;
        }
    } else if (IsCrouching && CanUnCrouch) {
        SetHeight(8);
        PositionEntity(Player, EntityX(Player, 0), EntityY(Player, 0) + 5 + 2 * GravityStrength + Gravity * sf,
                       EntityZ(Player, 0), 0);
        SmoothCrouch -= 8;
        IsCrouching = 0;
    }

    // SmoothCrouch eases toward 0 by MaxSpeed a frame without passing it, so 8 reaches 0 in 10
    // frames at SpeedFactor 1.
    if (SmoothCrouch < 0)
        SmoothCrouch = std::min(0.0f, SmoothCrouch + MaxSpeed * sf);
    else if (SmoothCrouch > 0)
        SmoothCrouch = std::max(0.0f, SmoothCrouch - MaxSpeed * sf);

    // The lift of 0.8 a frame works against the growing gravity pull below, which overtakes it
    // once Gravity passes 0.8. The jump ends only on a floor or ceiling contact.
    if (IsJumping) MoveEntity(Player, 0, JumpHeight * sf, 0);

    // In the air the bob speed settles at 0.5. On the ground it follows the movement speed: 0.8 ×
    // 1.3 + 0.25 = 1.29 when walking.
    if (Gravity > 2 * DefaultGravity || IsJumping)
        BobMovementSpeed = LinearAct(BobMovementSpeed, 0.5f, Momentum);
    else
        BobMovementSpeed = LinearAct(BobMovementSpeed, MovementSpeed * BobsPerMovement + 0.25f, Momentum);

    // One shot a frame at most, inventory open or not.
    if (MouseHit(1)) {
        // The bullet starts at the camera with the view pitch and the pivot's yaw, speed 10,
        // spread 0.5 each way and radius 0.1. Recoil, which UpdatePositions reads, tilts the
        // camera further.
        OBJ_Bullet::CreateBullet(EntityX(Game::Camera, 0), EntityY(Game::Camera, 0), EntityZ(Game::Camera, 0), Pitch,
                                 EntityYaw(Player, 0), 10, 0.5f, 0.5f, 15, 0.1f);
        SND::CreateSound(Resources::SND_PistolFire, 0, 0.6f,
                         static_cast<float>(Rnd(1.0, 1.2)) * FrameRate::host_timescale);
        SND::IntensiveAmount += 100;
        Recoil += 5;
        Pitch -= 2;
    }

    if (KeyHit(KEY_1)) ShowWeapon(Resources::MDL_Pistol);
    if (KeyHit(KEY_2)) ShowWeapon(Resources::MDL_Shotgun);

    // The hit is taken either way, so a press made with debug mode off does not toggle later.
    if (KeyHit(KEY_V) && Game::DebugMode) NoClip = NoClip ? 0 : 1;

    BobX += BobMovementSpeed * sf * 3;
    BobY += BobMovementSpeed * sf * 6;
    BobXsin = SinDeg(BobX) * 0.125f;
    BobYsin = SinDeg(BobY) * 0.125f;

    // NoClip holds OnGround at 2 and clears the collision state every frame, so neither gravity
    // nor landing applies while flying.
    if (NoClip) {
        Gravity = 0;
        OnGround = 2;
        IsJumping = 0;
        ResetEntity(Player);
        Stamina = 100;
    } else {
        // Standing, this small pull's floor contact is what keeps OnGround at 2.
        MoveEntity(Player, 0, -Gravity * sf, 0);
    }
    return 0;
}

int OBJ_Player::UpdatePositions() {
    if (!Player || Game::FreeCam) return 0;
    const float sf = FrameRate::SpeedFactor;

    if (SideBobX != 0) SideBobX = LinearAct(SideBobX, 0, std::fabs(SideBobX) * 0.05f);
    if (SideBobY != 0) SideBobY = LinearAct(SideBobY, 0, std::fabs(SideBobY) * 0.05f);
    SideBobX = std::clamp(SideBobX, -1.0f, 1.0f);
    SideBobY = std::clamp(SideBobY, -1.0f, 1.0f);

    const auto& cam = Game::Camera;
    // The eye sits 2.6 below the top of the player's height, shifted by the crouch easing and the
    // vertical bob.
    PositionEntity(cam, EntityX(Player, 0),
                   EntityY(Player, 0) + PlrHeight + SmoothCrouch - 2.6f - BobYsin * BobMovementSpeed * 4,
                   EntityZ(Player, 0), 0);
    RotateEntity(cam, Pitch - Recoil, Yaw, SideBobX * 2, 0);
    // Recoil eases to 0 by 10% of itself plus 0.2 a frame, so 5 drops to 4.3 in the first frame.
    Recoil = LinearAct(Recoil, 0, Recoil * 0.1f + 0.2f);
    if (Recoil > 10 && Pitch >= 90) Recoil = 10;

    // The pivot takes the pitch only in NoClip, so MoveEntity then flies along the view; otherwise
    // the pivot stays upright.
    RotateEntity(Player, NoClip ? Pitch : 0, Yaw, 0, 0);

    const float cx = EntityX(cam, 0), cy = EntityY(cam, 0), cz = EntityZ(cam, 0);
    PositionEntity(V_Model, cx, cy + std::fabs(Pitch * 0.01f), cz, 0);
    MoveEntity(V_Model, SideBobX - BobMovementSpeed * BobXsin, BobYsin * BobMovementSpeed + SideBobY, 0);
    RotateEntity(V_Model, EntityPitch(cam, 0), EntityYaw(cam, 0), EntityRoll(cam, 1), 0);
    TurnEntity(V_Model, 0, 0, BobXsin * BobMovementSpeed * 16, 0);
    PositionEntity(V_Body, cx, cy - 6, cz, 0);
    // The body faces away from the view's yaw and leans with the side bob; it tilts with the
    // camera only when flipped.
    RotateEntity(V_Body, HasFlipped ? EntityPitch(cam, 0) - 90 : 0, Yaw + 180 + SideBobX * 20, 0, 0);

    if (EntityCollided(Player, DEFS::Collision_Map)) {
        const int n = CountCollisions(Player);
        // Collisions are numbered from 1. A floor normal (ny above 0.5) lands the player and ends
        // the scan, a ceiling ends a jump and sets OnGround to 0, and a wall only lowers the
        // count.
        for (int i = 1; i <= n; ++i) {
            const float ny = CollisionNY(Player, i);
            if (ny > 0.5f) {
                Landing();
                OnGround = 2;
                Gravity = DefaultGravity;
                IsJumping = 0;
                break;
            }
            if (ny < -0.5f) {
                Gravity = DefaultGravity;
                IsJumping = 0;
                OnGround = 0;
            } else if (OnGround > 0) {
                --OnGround;
            }
        }
    } else if (OnGround > 0 && !NoClip) {
        --OnGround;
    }

    // On the ground Gravity is held at 0.01. In the air it grows by GravityStrength a frame: since
    // 0.01 is below 0.0105, it restarts at 0.3 × 1.05 = 0.315, then 0.331, and so on up to
    // MaxGravity 5.
    if (OnGround == 2) {
        Gravity = 0.01f;
    } else if (OnGround == 0) {
        if (Gravity > (GravityStrength + 1) * 0.01f)
            Gravity *= 1 + GravityStrength * sf;
        else
            Gravity = DefaultGravity * (1 + GravityStrength * sf);
    }
    if (Gravity > MaxGravity) Gravity = MaxGravity;

    if (IsCrouching) CanUnCrouch = EntityCollided(CrouchHelper, DEFS::Collision_Map) ? 0 : 1;

    if (KeyDown(KEY_SPACE) && OnGround && !HasFlipped) IsJumping = 1;
    return 0;
}
