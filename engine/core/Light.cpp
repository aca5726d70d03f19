#include "engine/core/Light.h"
#include "engine/core/Global.h"
#include "platform/GL.h"

#include <algorithm>

int Light::light_no = 0;
int Light::no_lights = 0;
int Light::max_lights = 8;
unsigned int Light::gl_light[8] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                   GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
std::vector<Light*> Light::light_list;

void Light::SetUpUnit(unsigned int unit) const {
    const float white[4] = {1, 1, 1, 1};
    glLightfv(unit, GL_SPECULAR, white);
    // A unit keeps its settings when another light takes it over, so every one that depends on the type is
    // sent, not only those that differ from GL's defaults.
    glLightf(unit, GL_CONSTANT_ATTENUATION, light_type > 1 ? 0.0f : 1.0f);
    glLightf(unit, GL_LINEAR_ATTENUATION, light_type > 1 ? range : 0.0f);
    glLightf(unit, GL_SPOT_EXPONENT, light_type == 3 ? 10.0f : 0.0f);
    glLightf(unit, GL_SPOT_CUTOFF, light_type == 3 ? outer_ang : 180.0f);
}

Light* Light::CreateLight(int type, Entity* parent) {
    if (no_lights >= max_lights) return nullptr;
    Light* light = new Light();
    light->light_type = static_cast<unsigned char>(type);
    if (type <= 0) {
        light->cast_shadow = 0;
        light->light_type = static_cast<unsigned char>(-type);
    }
    light->class_name = "Light";
    const unsigned int unit = gl_light[no_lights];
    no_lights += 1;
    glEnable(unit);
    light->SetUpUnit(unit);
    light_list.push_back(light);
    light->AddParent(parent);
    entity_list.push_back(light);
    light->UpdateMat();
    return light;
}

Entity* Light::CopyEntity(Entity* parent) {
    if (no_lights >= max_lights) return nullptr;
    Light* light = new Light();
    light->cast_shadow = cast_shadow;
    light->light_type = light_type;
    light->range = range;
    light->red = red;
    light->green = green;
    light->blue = blue;
    light->inner_ang = inner_ang;
    light->outer_ang = outer_ang;
    // The copy takes its place in the list before its children are copied, so a light among them can
    // neither take the unit this copy was promised nor push the count past eight.
    const unsigned int unit = gl_light[no_lights];
    no_lights += 1;
    light_list.push_back(light);
    glEnable(unit);
    light->SetUpUnit(unit);
    light->CopyEntityPart(*this, parent);
    return light;
}

void Light::FreeEntity() {
    Entity::FreeEntity();
    // The remaining lights switch their units on again at their next update.
    for (int i = 0; i < no_lights; ++i)
        glDisable(gl_light[i]);
    light_list.erase(std::remove(light_list.begin(), light_list.end(), this), light_list.end());
    no_lights = static_cast<int>(light_list.size());
    delete this;
}

void Light::Update() {
    // The unit is the light's place in the list at this pass, so a light created or freed between frames
    // never shares a unit with another.
    const auto place = std::find(light_list.begin(), light_list.end(), this);
    if (place == light_list.end()) return;
    light_no = static_cast<int>(place - light_list.begin()) + 1;
    const unsigned int unit = gl_light[light_no - 1];
    if (hide == 1) {
        glDisable(unit);
        return;
    }
    glEnable(unit);
    SetUpUnit(unit);
    glPushMatrix();
    glMultMatrixf(mat.data());
    // A directional light shines from its local GL +z side, so its light travels along its API +z axis.
    const float directional[4] = {0, 0, 1, 0};
    const float point[4] = {0, 0, 0, 1};
    glLightfv(unit, GL_POSITION, light_type < 2 ? directional : point);
    const float diffuse[4] = {red, green, blue, 1};
    glLightfv(unit, GL_DIFFUSE, diffuse);
    if (light_type == 3) {
        const float forward[3] = {0, 0, -1};
        glLightfv(unit, GL_SPOT_DIRECTION, forward);
    }
    glPopMatrix();
}

void Light::LightRange(float r) {
    range = 1.0f / r;
}

void Light::LightColor(float r, float g, float b) {
    red = r * COLOR_SCALE;
    green = g * COLOR_SCALE;
    blue = b * COLOR_SCALE;
}

void Light::LightConeAngles(float inner, float outer) {
    inner_ang = inner * 0.5f;
    outer_ang = outer * 0.5f;
}
