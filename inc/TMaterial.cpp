/*
 * Wraps an engine material texture as a TMaterial registered in tex_map under its engine address
 * and marked live at once. LoadMaterial passes the engine's load straight to CreateObject, so a
 * failed load gives null.
 */
#include "inc/TMaterial.h"

#include "engine/api/Functions.h"

TMaterial::TMaterial() {
    LogNew("TMaterial");
}

TMaterial::~TMaterial() {
    LogDel("TMaterial");
}

std::shared_ptr<TMaterial> TMaterial::CreateObject(Texture* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TMaterial>();
    tex_map.Insert(inst, obj);
    obj->instance = inst;
    // A material binds no texture fields; it is live from here on.
    obj->exists = 1;
    return obj;
}

std::shared_ptr<TMaterial> TMaterial::LoadMaterial(const std::string& filename, int flags, int frame_width,
                                                   int frame_height, int first_frame, int frame_count) {
    return CreateObject(LoadMaterial_(filename.c_str(), flags, frame_width, frame_height, first_frame, frame_count));
}
