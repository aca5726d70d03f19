#pragma once
#include "engine/core/Entity.h"

#include <vector>

/// One fixed-function GL light: directional, point or spot. At most eight exist, one per GL light unit; the
/// k-th light of light_list drives unit k - 1 in every camera pass. Members are in their binding order.
class Light : public Entity {
public:
    static int light_no;
    static int no_lights;
    static int max_lights;
    static unsigned int gl_light[8];
    static std::vector<Light*> light_list;
    unsigned char cast_shadow = 1;
    unsigned char light_type = 0;
    /// The reciprocal of the range, sent as linear attenuation.
    float range = 1.0f / 1000.0f;
    float red = 1, green = 1, blue = 1;
    float inner_ang = 0;
    float outer_ang = 45;

    // --- virtual operations, in slot order ---
    /// A copy under parent, or null when all eight lights exist.
    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    /// Sets up this light's GL unit for the camera whose view matrix is loaded.
    void Update() override;

    /// A new light of type 1 directional, 2 point or 3 spot (a type of 0 or below: -type, casting no
    /// shadows); null when all eight lights exist.
    static Light* CreateLight(int type = 1, Entity* parent = nullptr);

    void LightRange(float range);
    void LightColor(float red, float green, float blue);
    /// Full inner and outer cone angles in degrees; half of each is stored.
    void LightConeAngles(float inner, float outer);

private:
    /// The settings of a GL light unit that follow from this light's type and range.
    void SetUpUnit(unsigned int unit) const;
};
