#pragma once
// The first-person player: a pivot carrying the collision ellipsoid, moved by keys and mouse, pulled by gravity
// and stopped by the map; it also drives the camera, the head bob, the weapon model and the shots.
#include <cstdint>
#include <memory>

class TEntity;

/// At most one player, all its state in static members.
struct OBJ_Player {
    static inline std::shared_ptr<TEntity> Player;
    static inline std::shared_ptr<TEntity> CrouchHelper;
    static inline std::shared_ptr<TEntity> V_Model;
    static inline std::shared_ptr<TEntity> V_Mesh;
    static inline std::shared_ptr<TEntity> V_Body;

    static inline float Yaw = 0;
    static inline float Pitch = 0;
    static inline float MovementSpeed = 0;
    static inline float MaxSpeed = 0.8f;
    static inline float MaxSpeedRunning = 1.3f;
    static inline float MaxSpeedCrouch = 0.4f;
    static inline float Momentum = 0.1f;
    static inline float MovementX = 0;
    static inline float MovementZ = 0;
    static inline uint8_t OnGround = 1;
    static inline float DefaultGravity = 0.3f;
    static inline float Gravity = 0.3f;
    static inline float GravityStrength = 0.05f;
    static inline float MaxGravity = 5.0f;
    static inline uint8_t IsJumping = 0;
    static inline float JumpHeight = 0.8f;
    static inline uint8_t IsCrouching = 0;
    static inline uint8_t CanUnCrouch = 0;
    static inline float PlrHeight = 8.0f;
    static inline float SmoothCrouch = 0;
    static inline uint8_t HasFlipped = 0;
    static inline uint8_t NoClip = 0;
    static inline float Stamina = 100;
    static inline uint8_t StaminaRecharge = 0;
    static inline float WalkSNDTime = 0;
    static inline float Health = 100;
    static inline float Recoil = 0;
    static inline float BobX = 0;
    static inline float BobY = 0;
    static inline float BobXsin = 0;
    static inline float BobYsin = 0;
    static inline float SideBobX = 0;
    static inline float SideBobY = 0;
    static inline float BobMovementSpeed = 0.25f;
    static inline float BobsPerMovement = 1.3f;

    /// Keys and mouse into moves of the pivot and the probe; runs before the world update.
    static int Update();
    /// The collision results into ground, ceiling and head-room state, gravity and the camera; after the update.
    static int UpdatePositions();
    /// Makes the player at the given place facing TMP_Yaw; an existing player is returned unchanged.
    static std::shared_ptr<TEntity> CreatePlayer(float TMP_X, float TMP_Y, float TMP_Z, float TMP_Yaw);
    /// Frees the player and its pivots and weapon model.
    static int RemovePlayer();

    static void InitStatics();
};
