/*
 * Keeps the fake lights and refreshes them each frame. CreateFake places a pivot and, for any type
 * but 0, adds a glow sprite on the Game::InFront layer. While the camera exists, Update fades and
 * sizes each glow by its distance, and for some types by LineXYZ. A light without a sprite instead
 * darkens Game::ScreenColour while the camera is within range. DeleteLight removes the last light
 * or all of them, freeing only the entities that still exist.
 */
#include "src/obj_light.h"

#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "inc/functions.h"
#include "src/extrafuncs.h"
#include "src/game.h"
#include "src/resources.h"

#include <cmath>

void OBJ_Light::InitStatics() {
    List.clear();
}

std::shared_ptr<OBJ_Light> OBJ_Light::CreateFake(uint8_t TMP_Type, float TMP_X, float TMP_Y, float TMP_Z,
                                                 float TMP_Range, float TMP_SpriteScale, uint8_t TMP_Red,
                                                 uint8_t TMP_Green, uint8_t TMP_Blue) {
    auto light = std::make_shared<OBJ_Light>();
    light->Entity = CreatePivot(Game::World);
    PositionEntity(light->Entity, TMP_X, TMP_Y, TMP_Z, 0);
    light->ColorR = TMP_Red;
    light->ColorG = TMP_Green;
    light->ColorB = TMP_Blue;
    light->Range = TMP_Range;
    light->LightType = TMP_Type;
    light->SpriteScale = TMP_SpriteScale;
    light->ViewPercentage = 1;
    if (TMP_Type != 0) {
        auto sprite = CreateSprite(Game::InFront);
        light->SpriteEntity = sprite;
        EntityOrder(sprite, -1);
        EntityTexture(sprite, StoreTexture(Resources::Tex_Light, 2), 0, 0);
        EntityColor(sprite, TMP_Red, TMP_Green, TMP_Blue);
        // Types above 2 get another blend mode, and types 1 and 3 also follow LineXYZ in
        // UpdateGlow.
        if (TMP_Type > 2) EntityBlend(sprite, 3);
        // A negative scale gives a sprite fixed at the camera's angles at creation, cut to whole
        // degrees. UpdateGlow then sizes it only through ScaleEntity.
        if (TMP_SpriteScale < 0) {
            SpriteViewMode(sprite, 2);
            RotateEntity(sprite, std::trunc(EntityPitch(Game::Camera, 0)), std::trunc(EntityYaw(Game::Camera, 0)), 0,
                         0);
        }
    }
    List.push_back(light);
    return light;
}

namespace {

bool Live(const std::shared_ptr<TEntity>& ent) {
    return ent && ent->exists;
}

void UpdateGlow(OBJ_Light& light) {
    const auto& sprite = light.SpriteEntity;
    // Because the comparison is negated, the glow is also hidden when Range or the distance is
    // NaN.
    if (!EntityInView(light.Entity, Game::Camera) || !(light.Range > EntityDistance(light.Entity, Game::Camera))) {
        EntityAlpha(sprite, 0);
        return;
    }
    // Range 100 with the sprite 25 away gives TMP_Scaling 0.25. The alpha is then 0.75 times
    // ViewPercentage and the size a quarter of |SpriteScale|, so the glow grows and fades with
    // distance and is gone at the range.
    const float TMP_Scaling = EntityDistance(sprite, Game::Camera) / light.Range;
    if (light.LightType == 1 || light.LightType == 3) {
        const float target = LineXYZ(Game::Camera, light.Entity) ? 1.0f : 0.0f;
        // Other types keep the ViewPercentage of 1 set in CreateFake.
        light.ViewPercentage = LinearAct(light.ViewPercentage, target, 0.1f);
    }
    EntityAlpha(sprite, (1 - TMP_Scaling) * light.ViewPercentage);
    const float size = std::fabs(light.SpriteScale) * TMP_Scaling;
    if (light.SpriteScale > 0) ScaleSprite(sprite, size, size);
    PositionEntity(sprite, EntityX(light.Entity, 0), EntityY(light.Entity, 0), EntityZ(light.Entity, 0), 0);
    ScaleEntity(sprite, size, size, size, 0);
}

void UpdateTint(const OBJ_Light& light) {
    const float distance = EntityDistance(light.Entity, Game::Camera);
    if (!(light.Range > distance)) return;
    // Each light in range subtracts on top of the others. At distance 10 with Range 50 the scale
    // is 0.8, so a red of 55 takes 160 off ScreenColour[0].
    const float TMP_DistanceScale = 1 - distance / light.Range;
    Game::ScreenColour[0] -= static_cast<int>((255 - light.ColorR) * TMP_DistanceScale);
    Game::ScreenColour[1] -= static_cast<int>((255 - light.ColorG) * TMP_DistanceScale);
    Game::ScreenColour[2] -= static_cast<int>((255 - light.ColorB) * TMP_DistanceScale);
}

void Remove(OBJ_Light& light) {
    // A light whose entities went with their parents is only taken off the list.
    if (Live(light.Entity)) FreeEntity(light.Entity);
    if (Live(light.SpriteEntity)) FreeEntity(light.SpriteEntity);
}

} // namespace

int OBJ_Light::Update() {
    if (!Live(Game::Camera)) return 0;
    // A copy of the list: nothing called below may change it, but a walk over a copy stays sound if it does.
    const std::vector<std::shared_ptr<OBJ_Light>> lights = List;
    for (const auto& light : lights) {
        if (!Live(light->Entity)) continue;
        // A light whose sprite no longer exists is skipped and does not tint either.
        if (light->SpriteEntity) {
            if (Live(light->SpriteEntity)) UpdateGlow(*light);
        } else {
            UpdateTint(*light);
        }
    }
    return 0;
}

int OBJ_Light::DeleteLight(uint8_t TMP_Undo) {
    if (TMP_Undo) {
        if (!List.empty()) {
            // The light is popped before it is freed, as in the full removal below.
            std::shared_ptr<OBJ_Light> last = List.back();
            List.pop_back();
            Remove(*last);
        }
        return 0;
    }
    // Taken off the list first, then freed, so the list never holds a light that is half gone.
    std::vector<std::shared_ptr<OBJ_Light>> lights;
    lights.swap(List);
    for (const auto& light : lights)
        Remove(*light);
    return 0;
}
