#pragma once
// The player's shots: small spheres that fly straight on, are stopped by the map or the chasing figure in the
// collision pass, and leave a hole mark on the wall they hit.
#include <cstddef>
#include <deque>
#include <list>
#include <memory>

class TEntity;
class TMesh;
class TSprite;

/// One live bullet; the class keeps them all.
class OBJ_Bullet {
public:
    std::shared_ptr<TMesh> Entity;
    float Speed = 0;
    float SpreadX = 0;
    float SpreadY = 0;
    float Damage = 0;
    float Radius = 0;
    int TimeCreated = 0;

    /// Live bullets in creation order; a bullet is here exactly while its sphere exists.
    static inline std::list<std::shared_ptr<OBJ_Bullet>> List;
    /// Hole marks, oldest first; the oldest goes when the cap is reached.
    static inline std::deque<std::shared_ptr<TSprite>> Holes;
    static constexpr std::size_t MaxHoles = 1000;

    /// A bullet at the given place and angles, with its own random spread; returns its sphere.
    static std::shared_ptr<TEntity> CreateBullet(float TMP_X, float TMP_Y, float TMP_Z, float TMP_Pitch, float TMP_Yaw,
                                                 float TMP_Speed, float TMP_SpreadX, float TMP_SpreadY,
                                                 float TMP_Damage, float TMP_Radius);
    /// Resolves last frame's hits, ages and moves every bullet; runs before the world update.
    static int Update();
    /// Frees every bullet.
    static int DeleteBullet();

    static void InitStatics();
};
