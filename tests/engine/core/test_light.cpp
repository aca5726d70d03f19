/*
 * Checks that lights start with per-type defaults and that the scene refuses a ninth light,
 * whether it is created or copied. It also checks that freeing a parent removes the lights under
 * it while the later lights keep their order. Light::light_list and Light::no_lights are shared
 * statics that each test reads after making lights through the fixture.
 */
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"

#include <vector>

namespace {

using LightTest = EngineTest;

TEST_F(LightTest, CreationTypesAndSettings) {
    // Type 1 starts with shadows on and a range of 0.001.
    Light* sun = Light::CreateLight(1);
    EXPECT_EQ(sun->class_name, "Light");
    EXPECT_EQ(sun->light_type, 1);
    EXPECT_EQ(sun->cast_shadow, 1);
    EXPECT_FLOAT_EQ(sun->range, 0.001f);

    // The negative type is stored by its size, 2, and comes with shadows off.
    Light* lamp = Light::CreateLight(-2);
    EXPECT_EQ(lamp->light_type, 2);
    EXPECT_EQ(lamp->cast_shadow, 0);
    lamp->LightRange(50);
    // The reciprocal is stored: 1 / 50 = 0.02.
    EXPECT_FLOAT_EQ(lamp->range, 0.02f);
    // Each channel is scaled from 0..255 to 0..1, so 255 gives 1 and 51 gives 0.2.
    lamp->LightColor(255, 0, 51);
    EXPECT_FLOAT_EQ(lamp->red, 1);
    EXPECT_FLOAT_EQ(lamp->blue, 0.2f);

    Light* spot = Light::CreateLight(3);
    spot->LightConeAngles(20, 60);
    // Half of each given angle is kept: 20 gives 10 and 60 gives 30.
    EXPECT_FLOAT_EQ(spot->inner_ang, 10);
    EXPECT_FLOAT_EQ(spot->outer_ang, 30);
    EXPECT_EQ(Light::light_list, (std::vector<Light*>{sun, lamp, spot}));
}

TEST_F(LightTest, NinthLightIsRefusedByCreationAndCopy) {
    std::vector<Light*> lights;
    for (int i = 0; i < 8; ++i)
        lights.push_back(Light::CreateLight(2));
    // Counted after the eight lights, so the refused ninth can be shown to add no entity.
    const size_t entities = Entity::entity_list.size();
    EXPECT_EQ(Light::CreateLight(1), nullptr);
    EXPECT_EQ(lights[0]->CopyEntity(nullptr), nullptr);
    EXPECT_EQ(Light::no_lights, 8);
    EXPECT_EQ(Light::light_list.size(), 8u);
    EXPECT_EQ(Entity::entity_list.size(), entities);

    // Freeing one makes room again; the copy takes the settings of its source.
    lights[7]->FreeEntity();
    // The colour is changed first, so the copy can be seen to carry its source's settings rather
    // than defaults.
    lights[0]->LightColor(0, 255, 0);
    auto* copy = static_cast<Light*>(lights[0]->CopyEntity(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->light_type, 2);
    EXPECT_FLOAT_EQ(copy->green, 1);
    EXPECT_FLOAT_EQ(copy->red, 0);
    EXPECT_EQ(Light::light_list.back(), copy);
    // One light was freed and one copied, so the count is back at 8.
    EXPECT_EQ(Light::no_lights, 8);
}

TEST_F(LightTest, FreeingAParentFreesItsLightsAndLaterLightsMoveUp) {
    Pivot* group = Pivot::CreatePivot();
    Light* first = Light::CreateLight(1, group);
    Light* second = Light::CreateLight(2);
    Light* third = Light::CreateLight(3);
    // Freeing the pivot also frees first, which hangs under it.
    group->FreeEntity();
    (void)first;
    EXPECT_EQ(Light::light_list, (std::vector<Light*>{second, third}));
    EXPECT_EQ(Light::no_lights, 2);
}

} // namespace
