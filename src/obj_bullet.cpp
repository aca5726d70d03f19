/*
 * Creates, moves and removes the player's bullets. CreateBullet makes a sphere with a random
 * spread and registers its collisions with the map and with NPCs. Update then acts on the results
 * of the last collision pass: a map hit leaves a hole mark, an NPC hit knocks the figure back and
 * plays a sound, and a bullet older than 1000 ms is removed. Only a bullet with none of these
 * moves on. Hole marks live in a capped queue kept apart from the bullets.
 */
#include "src/obj_bullet.h"

#include "inc/TMesh.h"
#include "inc/TSprite.h"
#include "inc/TTexture.h"
#include "inc/functions.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/resources.h"
#include "src/sound.h"

namespace {

/// A hole mark at the last pick's hit, facing into the surface and lifted a little toward the shooter.
void MakeHole() {
    // At the cap the oldest mark is freed first, so the queue stays at MaxHoles: the 1001st hole
    // replaces the first one.
    if (OBJ_Bullet::Holes.size() >= OBJ_Bullet::MaxHoles) {
        FreeEntity(OBJ_Bullet::Holes.front());
        OBJ_Bullet::Holes.pop_front();
    }
    auto hole = CreateSprite(Game::World);
    EntityTexture(hole, StoreTexture(Resources::Tex_BulletHole, 3), 0, 0);
    SpriteViewMode(hole, 2);
    // This reads the pick made just before in Update, so MakeHole must run right after a
    // successful EntityPick.
    PositionEntity(hole, PickedX(), PickedY(), PickedZ(), 1);
    AlignToVectorA(hole, -PickedNX(), -PickedNY(), -PickedNZ());
    ScaleEntity(hole, 0.5f, 0.5f, 0.5f, 0);
    MoveEntity(hole, 0, 0, -0.1f);
    OBJ_Bullet::Holes.push_back(hole);
}

} // namespace

void OBJ_Bullet::InitStatics() {
    List.clear();
    Holes.clear();
}

std::shared_ptr<TEntity> OBJ_Bullet::CreateBullet(float TMP_X, float TMP_Y, float TMP_Z, float TMP_Pitch, float TMP_Yaw,
                                                  float TMP_Speed, float TMP_SpreadX, float TMP_SpreadY,
                                                  float TMP_Damage, float TMP_Radius) {
    auto b = std::make_shared<OBJ_Bullet>();
    b->Entity = CreateSphere(8, Game::World);
    PositionEntity(b->Entity, TMP_X, TMP_Y, TMP_Z, 0);
    // Each spread is uniform in its range. With TMP_SpreadX 0.5 the yaw is off by up to half a
    // degree either way; SpreadY is added to the pitch in the same way.
    b->SpreadX = static_cast<float>(platform::Rnd(-TMP_SpreadX, TMP_SpreadX));
    b->SpreadY = static_cast<float>(platform::Rnd(-TMP_SpreadY, TMP_SpreadY));
    RotateEntity(b->Entity, TMP_Pitch + b->SpreadY, TMP_Yaw + b->SpreadX, 0, 0);
    b->Speed = TMP_Speed;
    b->TimeCreated = platform::MilliSecs();
    b->Damage = TMP_Damage;
    // The engine replaces a pair that is registered already, so every bullet may register them.
    Collisions(DEFS::Collision_Bullet, DEFS::Collision_Map, 2, 1);
    Collisions(DEFS::Collision_Bullet, DEFS::Collision_NPC, 2, 1);
    EntityType(b->Entity, DEFS::Collision_Bullet, 0);
    EntityPickMode(b->Entity, 2, 0);
    EntityRadius(b->Entity, TMP_Radius, TMP_Radius);
    ScaleEntity(b->Entity, TMP_Radius, TMP_Radius, TMP_Radius, 0);
    b->Radius = TMP_Radius;
    List.push_back(b);
    return b->Entity;
}

int OBJ_Bullet::Update() {
    // A finished bullet is freed and erased in the same pass; erase returns the next element, so
    // the walk goes on from there.
    for (auto it = List.begin(); it != List.end();) {
        const std::shared_ptr<TMesh> sphere = (*it)->Entity;
        bool gone = true;
        if (EntityCollided(sphere, DEFS::Collision_Map)) {
            // The sphere is pickable itself, and its pick starts inside it.
            EntityPickMode(sphere, 0, 0);
            if (EntityPick(sphere, 5)) MakeHole();
        } else if (auto figure = EntityCollided(sphere, DEFS::Collision_NPC)) {
            // The figure chases along its -z, so this knocks it back.
            MoveEntity(figure, 0, 0, 10);
            T3DSound::Create3DVoice(Resources::SND_Oof, 0, figure, 1, 100, 1);
        } else if (platform::MilliSecs() - (*it)->TimeCreated <= 1000) {
            MoveEntity(sphere, 0, 0, (*it)->Speed * FrameRate::SpeedFactor);
            gone = false;
        }
        if (gone) {
            FreeEntity(sphere);
            it = List.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

int OBJ_Bullet::DeleteBullet() {
    // Each sphere is freed before its entry is erased; the hole marks are left alone.
    for (auto it = List.begin(); it != List.end(); it = List.erase(it))
        FreeEntity((*it)->Entity);
    return 0;
}
