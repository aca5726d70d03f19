#include "inc/TLight.h"

#include "engine/core/Light.h"

TList<TEntity> TLight::light_list;
int TLight::light_list_id = 0;
int* TLight::light_no = nullptr;
int* TLight::no_lights = nullptr;
int* TLight::max_lights = nullptr;
int* TLight::gl_light = nullptr;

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
}

void TLight::InitFields() {
    TEntity::InitFields();
    // The light API binds its pointer fields here.
    AddList_(light_list);
}

void TLight::AddList_(TList<TEntity>& list) {
    TEntity::AddList_(list);
    if (&list != &light_list || StaticListSize_(LIGHT_class, LIGHT_light_list) == 0) return;
    auto obj = GetObject(StaticIterListLight_(LIGHT_class, LIGHT_light_list, light_list_id));
    if (obj && !list.Contains(obj.get())) list.AddLast(obj);
}

int TLight::CopyList_(TList<TEntity>& list) {
    list.Clear();
    if (&list != &light_list) return 0;
    light_list_id = 0;
    for (Entity* light : StaticListEntities_(LIGHT_class, LIGHT_light_list)) {
        ++light_list_id;
        if (auto obj = GetObject(light)) list.AddLast(obj);
    }
    return 0;
}

void TLight::LeaveTypeLists() {
    if (light_list.Remove(this) && light_list_id > 0) --light_list_id;
}
