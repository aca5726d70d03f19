/*
 * Wraps one engine light: InitFields binds the wrapper's field pointers into the engine light and
 * appends it to light_list, and each operation goes through Live, so a freed or Null wrapper
 * raises a run-time error instead of reaching the engine. The static side binds the engine's light
 * counters in InitGlobals and keeps ten parameter tables. GetLightValues and SetLightValues copy
 * those tables between them and the GL lights in use, one row per light. InitStatics must size the
 * tables before either of them runs.
 */
#include "inc/TLight.h"

#include "engine/api/Functions.h"
#include "engine/core/Light.h"
#include "platform/GL.h"

#include <algorithm>

namespace {
/// The run-time error of an operation on Null or on a freed object.
constexpr const char* kNullObject = "Attempt to access field or method of Null object";
} // namespace

// The mirror of the engine's light list; light_list_id is lowered as lights leave it.
TList<TEntity> TLight::light_list;
int TLight::light_list_id = 0;
// Null until InitGlobals binds them to the engine statics; InitStatics sets them back to null.
int* TLight::light_no = nullptr;
int* TLight::no_lights = nullptr;
int* TLight::max_lights = nullptr;
int* TLight::gl_light = nullptr;
TLight::LightTable TLight::ambient, TLight::diffuse, TLight::specular, TLight::position, TLight::spotDirection,
    TLight::spotExponent, TLight::spotCutoff, TLight::constantAtt, TLight::linearAtt, TLight::quadraticAtt;

namespace {

// Rows per table, one for each of the engine's 8 GL lights.
constexpr int kLightRows = 8;

// columns must hold every float GL writes for name, since glGetLightfv writes straight into a row:
// 4 for colours and position, 3 for spot direction, 1 for the scalars.
struct LightParameter {
    TLight::LightTable* table;
    int columns;
    GLenum name;
};

// In the order the tables are read and written.
const LightParameter kLightParameters[] = {
    {&TLight::ambient, 4, GL_AMBIENT},
    {&TLight::diffuse, 4, GL_DIFFUSE},
    {&TLight::specular, 4, GL_SPECULAR},
    {&TLight::position, 4, GL_POSITION},
    {&TLight::spotDirection, 3, GL_SPOT_DIRECTION},
    {&TLight::spotExponent, 1, GL_SPOT_EXPONENT},
    {&TLight::spotCutoff, 1, GL_SPOT_CUTOFF},
    {&TLight::constantAtt, 1, GL_CONSTANT_ATTENUATION},
    {&TLight::linearAtt, 1, GL_LINEAR_ATTENUATION},
    {&TLight::quadraticAtt, 1, GL_QUADRATIC_ATTENUATION},
};

/// The GL lights the tables cover: the engine's count, never past the rows the tables have.
int LightsInTables() {
    // Before InitGlobals no_lights is null, so the count is 0 and the table copies do nothing. An
    // engine count of 10 becomes 8, and -1 becomes 0.
    const int lights = TLight::no_lights ? *TLight::no_lights : 0;
    return std::clamp(lights, 0, kLightRows);
}

} // namespace

TLight::TLight() {
    LogNew("TLight");
}

TLight::~TLight() {
    LogDel("TLight");
}

std::shared_ptr<TLight> TLight::CreateObject(Entity* inst) {
    return CreateAs<TLight>(inst, "TLight.CreateObject");
}

int TLight::InitGlobals() {
    light_no = StaticInt_(LIGHT_class, LIGHT_light_no);
    no_lights = StaticInt_(LIGHT_class, LIGHT_no_lights);
    max_lights = StaticInt_(LIGHT_class, LIGHT_max_lights);
    gl_light = StaticInt_(LIGHT_class, LIGHT_gl_light);
    return 0;
}

void TLight::InitStatics() {
    light_list.Clear();
    light_list_id = 0;
    light_no = no_lights = max_lights = gl_light = nullptr;
    // Each table gets 8 zeroed rows of its column count, which the table copies index by light
    // number.
    for (const LightParameter& parameter : kLightParameters)
        parameter.table->assign(kLightRows, std::vector<float>(parameter.columns, 0.0f));
}

void TLight::InitFields() {
    TEntity::InitFields();
    cast_shadow = LightByte_(instance, LIGHT_cast_shadow);
    light_type = LightByte_(instance, LIGHT_light_type);
    Range = LightFloat_(instance, LIGHT_range);
    red = LightFloat_(instance, LIGHT_red);
    green = LightFloat_(instance, LIGHT_green);
    blue = LightFloat_(instance, LIGHT_blue);
    inner_ang = LightFloat_(instance, LIGHT_inner_ang);
    outer_ang = LightFloat_(instance, LIGHT_outer_ang);
    AddList_(light_list);
}

void TLight::AddList_(TList<TEntity>& list) {
    // The static lists' shared bookkeeping covers light_list as well.
    TEntity::AddList_(list);
}

// Any list other than light_list is only emptied, and the call returns 0.
int TLight::CopyList_(TList<TEntity>& list) {
    if (&list != &light_list) {
        list.Clear();
        return 0;
    }
    return TEntity::CopyList_(list);
}

void TLight::LeaveTypeLists() {
    // Runs for every light of a freed subtree, so a light freed with an ancestor leaves light_list too.
    if (light_list.Remove(this) && light_list_id > 0) --light_list_id;
}

Light* TLight::Live(const char* operation) const {
    // A freed wrapper keeps its old engine address: it counts as Null.
    Require(exists && instance, operation, kNullObject);
    return static_cast<Light*>(instance);
}

std::shared_ptr<TLight> TLight::CreateLight(int light_type, const std::shared_ptr<TEntity>& parent) {
    // A Null parent is allowed, but a freed one raises the Null-object error.
    Require(!parent || parent->exists, "TLight.CreateLight", kNullObject);
    return CreateObject(CreateLight_(light_type, GetInstance(parent)));
}

std::shared_ptr<TLight> TLight::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    // Called only for its check, so a freed light fails before anything is copied.
    Live("TLight.CopyEntity");
    return std::static_pointer_cast<TLight>(TEntity::CopyEntity(parent));
}

int TLight::LightRange(float range) {
    LightRange_(Live("TLight.LightRange"), range);
    return 0;
}

int TLight::LightColor(float r, float g, float b) {
    LightColor_(Live("TLight.LightColor"), r, g, b);
    return 0;
}

int TLight::LightConeAngles(float inner, float outer) {
    LightConeAngles_(Live("TLight.LightConeAngles"), inner, outer);
    return 0;
}

int TLight::Update() {
    LightUpdate_(Live("TLight.Update"));
    return 0;
}

int TLight::GetLightValues() {
    const int lights = LightsInTables();
    // For each light in turn, all ten parameters are read in table order into row i. The clamp
    // keeps i under 8, so at(i) stays in range.
    for (int i = 0; i < lights; ++i)
        for (const LightParameter& parameter : kLightParameters)
            glGetLightfv(GL_LIGHT0 + i, parameter.name, parameter.table->at(i).data());
    return 0;
}

int TLight::SetLightValues() {
    const int lights = LightsInTables();
    for (int i = 0; i < lights; ++i)
        for (const LightParameter& parameter : kLightParameters)
            glLightfv(GL_LIGHT0 + i, parameter.name, parameter.table->at(i).data());
    return 0;
}
