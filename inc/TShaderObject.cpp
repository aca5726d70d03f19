/*
 * Wraps compiled vertex and fragment shader objects for the API. Creation needs a live shader
 * material and registers the result in shaderobject_map. Attach and delete calls first ask Alive
 * whether the wrapper still stands for a live engine object. Alive looks at three things: its own
 * deleted flag, the engine's ShaderObject::shader_list, and whether the registry entry for its
 * address is this wrapper. Deleting sets deleted, so later calls treat the wrapper as Null even if
 * the engine reuses the address.
 */
#include "inc/TShaderObject.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/geometry/Shader.h"
#include "inc/TGlobal.h"
#include "inc/TShader.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <algorithm>

// Engine shader object to its newest wrapper; InitStatics empties it, and FreeObject drops one
// entry.
TPtrMap<TShaderObject> TShaderObject::shaderobject_map;

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";

// Logs only when Log_Shader is on and FileType is 0; the caller's load runs either way.
void CheckShaderFile(const std::string& file) {
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision loaded without looking at the file first.
    if (TGlobal::Log_Shader && platform::FileType(file) == 0) platform::DebugLog(" Invalid shader file: " + file);
#else
    (void)file;
#endif
}

/// The engine material of a live shader wrapper; Null or a freed one is the null-object error of function.
Shader* LiveShader(const std::shared_ptr<TShader>& shader, const char* function) {
    // A Null or freed material gives the null-object error before any engine call.
    Require(shader && shader->exists, function, kNullObject);
    return TShader::GetInstance(shader);
}
} // namespace

TShaderObject::TShaderObject() {
    LogNew("TShaderObject");
}

TShaderObject::~TShaderObject() {
    LogDel("TShaderObject");
}

std::shared_ptr<TShaderObject> TShaderObject::CreateObject(ShaderObject* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TShaderObject>();
    // No exists flag is kept here; liveness is worked out each time by Alive.
    shaderobject_map.Insert(inst, obj);
    obj->instance = inst;
    return obj;
}

int TShaderObject::FreeObject(ShaderObject* inst) {
    shaderobject_map.Remove(inst);
    return 0;
}

std::shared_ptr<TShaderObject> TShaderObject::GetObject(ShaderObject* inst) {
    return shaderobject_map.ValueForKey(inst);
}

ShaderObject* TShaderObject::GetInstance(const TShaderObject* obj) {
    return obj ? obj->instance : nullptr;
}

void TShaderObject::InitStatics() {
    shaderobject_map.Clear();
}

bool TShaderObject::Alive() const {
    // An object deleted through this wrapper, or with its material, is gone from the engine's list; one whose
    // address a newer object took has lost its registry entry to that object's wrapper.
    const auto& live = ShaderObject::shader_list;
    // Null when the address has no entry, which Alive treats as not alive.
    const auto* registered = shaderobject_map.Find(instance);
    // For example, after DeleteFragShader the flag alone fails it. A new object reusing the
    // address passes the list test but fails the identity test, because its own wrapper now holds
    // the registry entry.
    return !deleted && instance && std::find(live.begin(), live.end(), instance) != live.end() && registered &&
           registered->get() == this;
}

ShaderObject* TShaderObject::Self(const char* function) const {
    // Unlike the delete calls, a dead object here is an error, not a quiet 0.
    Require(Alive(), function, kNullObject);
    return instance;
}

std::shared_ptr<TShaderObject> TShaderObject::CreateFragShader(const std::shared_ptr<TShader>& shader,
                                                               const std::string& shaderFileName) {
    CheckShaderFile(shaderFileName);
    return CreateObject(
        CreateFragShader_(LiveShader(shader, "TShaderObject.CreateFragShader"), shaderFileName.c_str()));
}

std::shared_ptr<TShaderObject> TShaderObject::CreateFragShaderString(const std::shared_ptr<TShader>& shader,
                                                                     const std::string& shadercode) {
    // The string is GLSL source, so no file check runs.
    return CreateObject(
        CreateFragShaderString_(LiveShader(shader, "TShaderObject.CreateFragShaderString"), shadercode.c_str()));
}

std::shared_ptr<TShaderObject> TShaderObject::CreateVertShader(const std::shared_ptr<TShader>& shader,
                                                               const std::string& shaderFileName) {
    CheckShaderFile(shaderFileName);
    return CreateObject(
        CreateVertShader_(LiveShader(shader, "TShaderObject.CreateVertShader"), shaderFileName.c_str()));
}

std::shared_ptr<TShaderObject> TShaderObject::CreateVertShaderString(const std::shared_ptr<TShader>& shader,
                                                                     const std::string& shadercode) {
    return CreateObject(
        CreateVertShaderString_(LiveShader(shader, "TShaderObject.CreateVertShaderString"), shadercode.c_str()));
}

int TShaderObject::AttachFragShader(const std::shared_ptr<TShader>& shader) {
    // This object is checked first, then the material, so a dead object reports first.
    ShaderObject* inst = Self("TShaderObject.AttachFragShader");
    AttachFragShader_(LiveShader(shader, "TShaderObject.AttachFragShader"), inst);
    return 0;
}

int TShaderObject::AttachVertShader(const std::shared_ptr<TShader>& shader) {
    ShaderObject* inst = Self("TShaderObject.AttachVertShader");
    AttachVertShader_(LiveShader(shader, "TShaderObject.AttachVertShader"), inst);
    return 0;
}

int TShaderObject::DeleteFragShader() {
    // Deleting twice, or after the material took the object with it, does nothing.
    if (!Alive()) return 0;
    DeleteFragShader_(instance);
    // Set only after the engine delete, so even if the address is reused, every later Alive fails.
    deleted = 1;
    return 0;
}

int TShaderObject::DeleteVertShader() {
    // Same guard as DeleteFragShader: a dead or already deleted object returns 0 with no engine
    // call.
    if (!Alive()) return 0;
    DeleteVertShader_(instance);
    deleted = 1;
    return 0;
}
