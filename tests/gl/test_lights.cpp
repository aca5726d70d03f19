#include "GLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "platform/GL.h"

#include <array>
#include <vector>

namespace {

using LightPassTest = GLTest;

/// What one GL light unit holds after a pass: on or off, and the red channel (0 to 255) of its diffuse
/// colour, which the tests use to tell the lights apart.
struct Unit {
    bool on;
    int red;
    bool operator==(const Unit&) const = default;
};

std::vector<Unit> Units(int count) {
    std::vector<Unit> units;
    for (int i = 0; i < count; ++i) {
        float diffuse[4] = {};
        glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse);
        const bool on = glIsEnabled(GL_LIGHT0 + i);
        units.push_back({on, on ? static_cast<int>(diffuse[0] * 255 + 0.5f) : -1});
    }
    return units;
}

Light* Coloured(int type, float red) {
    Light* light = Light::CreateLight(type);
    light->LightColor(red, 0, 0);
    return light;
}

void PrintTo(const Unit& u, std::ostream* os) {
    *os << (u.on ? "on " : "off ") << u.red;
}

TEST_F(LightPassTest, UnitsFollowTheListThroughHidingFreeingAndCreating) {
    Camera::CreateCamera();
    Coloured(1, 51);
    Light* second = Coloured(1, 102);
    Coloured(1, 153);
    second->HideEntity();
    Global::RenderWorld();
    EXPECT_EQ(Units(4), (std::vector<Unit>{{true, 51}, {false, -1}, {true, 153}, {false, -1}}));

    second->ShowEntity();
    Light::light_list.front()->FreeEntity();
    Global::RenderWorld();
    EXPECT_EQ(Units(4), (std::vector<Unit>{{true, 102}, {true, 153}, {false, -1}, {false, -1}}));

    // A light made between frames takes the next unit and moves none of the others.
    Coloured(2, 255);
    Global::RenderWorld();
    EXPECT_EQ(Units(4), (std::vector<Unit>{{true, 102}, {true, 153}, {true, 255}, {false, -1}}));
    Global::RenderWorld();
    EXPECT_EQ(Units(4), (std::vector<Unit>{{true, 102}, {true, 153}, {true, 255}, {false, -1}}));
}

TEST_F(LightPassTest, AUnitTakenOverByAnotherTypeGetsThatTypesSettings) {
    Camera::CreateCamera();
    Light* sun = Light::CreateLight(1);
    Light* spot = Light::CreateLight(3);
    spot->LightRange(50);
    spot->LightConeAngles(20, 60);
    sun->FreeEntity();
    Global::RenderWorld();
    // The spot now drives unit 0, which was set up for a directional light.
    float constant = -1, linear = -1, cutoff = -1, exponent = -1;
    glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, &constant);
    glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &linear);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &exponent);
    EXPECT_FLOAT_EQ(constant, 0);
    EXPECT_FLOAT_EQ(linear, 0.02f);
    EXPECT_FLOAT_EQ(cutoff, 30);
    EXPECT_FLOAT_EQ(exponent, 10);

    // A range set after creation takes effect at the next pass.
    spot->LightRange(10);
    Global::RenderWorld();
    glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &linear);
    EXPECT_FLOAT_EQ(linear, 0.1f);
}

TEST_F(LightPassTest, PositionsAreInTheViewSpaceOfEachCamera) {
    Camera* cam = Camera::CreateCamera();
    cam->PositionEntity(0, 0, -5);
    Light* sun = Light::CreateLight(1);
    sun->TurnEntity(0, 90, 0);
    Light* lamp = Light::CreateLight(2);
    lamp->PositionEntity(3, 0, 5);
    Global::RenderWorld();
    float dir[4] = {}, pos[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, dir);
    glGetLightfv(GL_LIGHT1, GL_POSITION, pos);
    // Turned 90 degrees of yaw, the sun's light travels along world -x: GL_POSITION points back towards +x.
    const std::array<float, 4> expected_dir = {1, 0, 0, 0};
    const std::array<float, 4> expected_pos = {3, 0, -10, 1}; // 10 ahead of the camera in GL's view space
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(dir[i], expected_dir[i], 1e-5) << i;
        EXPECT_NEAR(pos[i], expected_pos[i], 1e-5) << i;
    }
}

} // namespace
