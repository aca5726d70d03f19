/*
 * Binds engine shader materials to shared wrappers for the API. CreateObject registers each
 * wrapper in shader_map under its engine address and marks it existing through InitFields. Every
 * member call passes through Self, which rejects a freed wrapper, and then forwards to the
 * matching engine function. Argument wrappers such as surfaces, meshes, entities and textures are
 * checked for liveness the same way before their engine pointers go on. FreeShader clears the
 * ambient-shader global, frees the engine material, unregisters the wrapper and clears exists, in
 * that order.
 */
#include "inc/TShader.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMaterial.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <initializer_list>

// Keyed by engine address; InitStatics empties it, and FreeObject drops one entry.
TPtrMap<TShader> TShader::shader_map;

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";

/// Under Log_Shader, one line per file that is not there; the load goes on either way.
void CheckShaderFiles(std::initializer_list<const std::string*> files) {
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision loaded without looking at the files first.
    (void)files;
#else
    // With Log_Shader off no file is even looked at. A FileType of 0 counts as missing.
    if (!TGlobal::Log_Shader) return;
    for (const std::string* file : files)
        if (platform::FileType(*file) == 0) platform::DebugLog(" Invalid shader file: " + *file);
#endif
}

/// The engine surface of a live surface wrapper; Null or a freed one is the null-object error of function.
Surface* LiveSurface(const std::shared_ptr<TSurface>& surf, const char* function) {
    // Checked before the engine pointer is taken, so a freed surface never reaches the engine.
    Require(surf && surf->exists, function, kNullObject);
    return TSurface::GetInstance(surf);
}
} // namespace

TShader::TShader() {
    LogNew("TShader");
}

TShader::~TShader() {
    LogDel("TShader");
}

// --- binding ---

std::shared_ptr<TShader> TShader::CreateObject(Shader* inst) {
    // A failed engine creation comes back as null and passes through as Null, with nothing
    // registered.
    if (!inst) return nullptr;
    auto obj = std::make_shared<TShader>();
    // The wrapper is registered before instance and exists are set. From here on GetObject(inst)
    // yields this wrapper.
    shader_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TShader::FreeObject(Shader* inst) {
    shader_map.Remove(inst);
    return 0;
}

std::shared_ptr<TShader> TShader::GetObject(Shader* inst) {
    return shader_map.ValueForKey(inst);
}

Shader* TShader::GetInstance(const TShader* obj) {
    return obj ? obj->instance : nullptr;
}

void TShader::InitStatics() {
    shader_map.Clear();
}

void TShader::InitFields() {
    // Self and FreeShader test only this flag, not the registry.
    exists = 1;
}

Shader* TShader::Self(const char* function) const {
    // A freed wrapper keeps its old engine address: it counts as Null.
    Require(exists && instance, function, kNullObject);
    // The check passed, so the pointer is non-null and belongs to a material not freed through
    // this wrapper.
    return instance;
}

// --- creation ---

std::shared_ptr<TShader> TShader::CreateShaderMaterial(const std::string& ShaderName) {
    return CreateObject(CreateShaderMaterial_(ShaderName.c_str()));
}

std::shared_ptr<TShader> TShader::LoadShader(const std::string& ShaderName, const std::string& VshaderFileName,
                                             const std::string& FshaderFileName) {
    // Missing files are only logged; the engine load below runs regardless and decides the result.
    CheckShaderFiles({&VshaderFileName, &FshaderFileName});
    return CreateObject(LoadShader_(ShaderName.c_str(), VshaderFileName.c_str(), FshaderFileName.c_str()));
}

std::shared_ptr<TShader> TShader::CreateShader(const std::string& ShaderName, const std::string& VshaderString,
                                               const std::string& FshaderString) {
    // The two strings are GLSL source, not paths, so no file check is made.
    return CreateObject(CreateShader_(ShaderName.c_str(), VshaderString.c_str(), FshaderString.c_str()));
}

#if !GRELMOTH_EARLIER_REVISION
std::shared_ptr<TShader> TShader::LoadShaderVGF(const std::string& ShaderName, const std::string& VshaderFileName,
                                                const std::string& GshaderFileName,
                                                const std::string& FshaderFileName) {
    CheckShaderFiles({&VshaderFileName, &GshaderFileName, &FshaderFileName});
    return CreateObject(
        LoadShaderVGF_(ShaderName.c_str(), VshaderFileName.c_str(), GshaderFileName.c_str(), FshaderFileName.c_str()));
}

std::shared_ptr<TShader> TShader::CreateShaderVGF(const std::string& ShaderName, const std::string& VshaderString,
                                                  const std::string& GshaderString, const std::string& FshaderString) {
    return CreateObject(
        CreateShaderVGF_(ShaderName.c_str(), VshaderString.c_str(), GshaderString.c_str(), FshaderString.c_str()));
}

int TShader::LinkShader() {
    // Passes on the engine's link result unchanged.
    return LinkShader_(Self("TShader.LinkShader"));
}
#endif

int TShader::FreeShader() {
    // A freed wrapper returns 0 with no engine call, so FreeShader can be called any number of
    // times.
    if (!exists) return 0;
    // The address is saved because the wrapper keeps instance after freeing; from then on only
    // exists marks it dead.
    Shader* inst = instance;
    // The engine forgets a freed ambient material; the API's global must not go on naming this wrapper either.
    if (TGlobal::ambient_shader.get() == this) TGlobal::ambient_shader = nullptr;
    // The engine material is freed first, and only then is the registry entry for its address
    // removed.
    FreeShader_(inst);
    FreeObject(inst);
    exists = 0;
    return 0;
}

// --- applying the material ---

int TShader::ShadeSurface(const std::shared_ptr<TSurface>& surf) {
    // The receiver is checked before the surface, so a freed material reports under this name even
    // when the surface is also bad.
    Shader* inst = Self("TShader.ShadeSurface");
    ShadeSurface_(LiveSurface(surf, "TShader.ShadeSurface"), inst);
    return 0;
}

int TShader::ShadeMesh(const std::shared_ptr<TMesh>& mesh) {
    Shader* inst = Self("TShader.ShadeMesh");
    Require(mesh && mesh->exists, "TShader.ShadeMesh", kNullObject);
    // TMesh is an entity wrapper, so its engine entity is cast to the engine Mesh.
    ShadeMesh_(static_cast<Mesh*>(TEntity::GetInstance(mesh.get())), inst);
    return 0;
}

int TShader::ShadeEntity(const std::shared_ptr<TEntity>& ent) {
    Shader* inst = Self("TShader.ShadeEntity");
    // A freed entity's address may already name another object: it goes on as Null, which the engine ignores.
    ShadeEntity_(ent && ent->exists ? TEntity::GetInstance(ent) : nullptr, inst);
    return 0;
}

int TShader::AmbientShader() {
    AmbientShader_(Self("TShader.AmbientShader"));
    return 0;
}

// --- samplers ---

std::shared_ptr<TTexture> TShader::ShaderTexture(const std::shared_ptr<TTexture>& tex, const std::string& name,
                                                 int index) {
    Shader* inst = Self("TShader.ShaderTexture");
    // For example, index 0 is accepted, while -1 or MAX_SAMPLERS fails before the engine is
    // called.
    Require(index >= 0 && index < Shader::MAX_SAMPLERS, "TShader.ShaderTexture", "sampler slot out of range");
    // A Null texture is allowed and goes through as a null pointer; a freed one is an error.
    Require(!tex || tex->exists, "TShader.ShaderTexture", kNullObject);
    // The engine's returned texture is wrapped, so a Null result means the slot holds nothing.
    return TTexture::Wrap(ShaderTexture_(inst, TTexture::GetInstance(tex), name.c_str(), index));
}

int TShader::ShaderMaterial(const std::shared_ptr<TMaterial>& tex, const std::string& name, int index) {
    Shader* inst = Self("TShader.ShaderMaterial");
    Require(index >= 0 && index < Shader::MAX_SAMPLERS, "TShader.ShaderMaterial", "sampler slot out of range");
    Require(!tex || tex->exists, "TShader.ShaderMaterial", kNullObject);
    // Same slot range and liveness checks as ShaderTexture, but the engine's result is dropped and
    // 0 returned.
    ShaderMaterial_(inst, TTexture::GetInstance(tex.get()), name.c_str(), index);
    return 0;
}

// --- parameters ---

int TShader::SetFloat(const std::string& name, float v1) {
    // Set* methods copy the values out at once; nothing is kept on the wrapper.
    SetFloat_(Self("TShader.SetFloat"), name.c_str(), v1);
    return 0;
}

int TShader::SetFloat2(const std::string& name, float v1, float v2) {
    SetFloat2_(Self("TShader.SetFloat2"), name.c_str(), v1, v2);
    return 0;
}

int TShader::SetFloat3(const std::string& name, float v1, float v2, float v3) {
    SetFloat3_(Self("TShader.SetFloat3"), name.c_str(), v1, v2, v3);
    return 0;
}

int TShader::SetFloat4(const std::string& name, float v1, float v2, float v3, float v4) {
    SetFloat4_(Self("TShader.SetFloat4"), name.c_str(), v1, v2, v3, v4);
    return 0;
}

int TShader::SetInteger(const std::string& name, int v1) {
    SetInteger_(Self("TShader.SetInteger"), name.c_str(), v1);
    return 0;
}

int TShader::SetInteger2(const std::string& name, int v1, int v2) {
    SetInteger2_(Self("TShader.SetInteger2"), name.c_str(), v1, v2);
    return 0;
}

int TShader::SetInteger3(const std::string& name, int v1, int v2, int v3) {
    SetInteger3_(Self("TShader.SetInteger3"), name.c_str(), v1, v2, v3);
    return 0;
}

int TShader::SetInteger4(const std::string& name, int v1, int v2, int v3, int v4) {
    SetInteger4_(Self("TShader.SetInteger4"), name.c_str(), v1, v2, v3, v4);
    return 0;
}

namespace {
/// A Use binding needs the caller's storage: a Null variable is the null-object error.
template <class P> void RequireVariables(const char* function, std::initializer_list<const P*> values) {
    // Each entry points at one of the caller's ShaderFloat or ShaderInt values; a null value fails
    // with "null variable" under function.
    for (const P* v : values)
        Require(*v != nullptr, function, "null variable");
}
} // namespace

int TShader::UseFloat(const std::string& name, const ShaderFloat& v1) {
    Shader* inst = Self("TShader.UseFloat");
    // The receiver check runs before the variable check, so a freed material reports first.
    RequireVariables<ShaderFloat>("TShader.UseFloat", {&v1});
    UseFloat_(inst, name.c_str(), v1);
    return 0;
}

int TShader::UseFloat2(const std::string& name, const ShaderFloat& v1, const ShaderFloat& v2) {
    Shader* inst = Self("TShader.UseFloat2");
    RequireVariables<ShaderFloat>("TShader.UseFloat2", {&v1, &v2});
    UseFloat2_(inst, name.c_str(), v1, v2);
    return 0;
}

int TShader::UseFloat3(const std::string& name, const ShaderFloat& v1, const ShaderFloat& v2, const ShaderFloat& v3) {
    Shader* inst = Self("TShader.UseFloat3");
    RequireVariables<ShaderFloat>("TShader.UseFloat3", {&v1, &v2, &v3});
    UseFloat3_(inst, name.c_str(), v1, v2, v3);
    return 0;
}

int TShader::UseFloat4(const std::string& name, const ShaderFloat& v1, const ShaderFloat& v2, const ShaderFloat& v3,
                       const ShaderFloat& v4) {
    Shader* inst = Self("TShader.UseFloat4");
    RequireVariables<ShaderFloat>("TShader.UseFloat4", {&v1, &v2, &v3, &v4});
    UseFloat4_(inst, name.c_str(), v1, v2, v3, v4);
    return 0;
}

int TShader::UseInteger(const std::string& name, const ShaderInt& v1) {
    Shader* inst = Self("TShader.UseInteger");
    RequireVariables<ShaderInt>("TShader.UseInteger", {&v1});
    UseInteger_(inst, name.c_str(), v1);
    return 0;
}

int TShader::UseInteger2(const std::string& name, const ShaderInt& v1, const ShaderInt& v2) {
    Shader* inst = Self("TShader.UseInteger2");
    RequireVariables<ShaderInt>("TShader.UseInteger2", {&v1, &v2});
    UseInteger2_(inst, name.c_str(), v1, v2);
    return 0;
}

int TShader::UseInteger3(const std::string& name, const ShaderInt& v1, const ShaderInt& v2, const ShaderInt& v3) {
    Shader* inst = Self("TShader.UseInteger3");
    RequireVariables<ShaderInt>("TShader.UseInteger3", {&v1, &v2, &v3});
    UseInteger3_(inst, name.c_str(), v1, v2, v3);
    return 0;
}

int TShader::UseInteger4(const std::string& name, const ShaderInt& v1, const ShaderInt& v2, const ShaderInt& v3,
                         const ShaderInt& v4) {
    Shader* inst = Self("TShader.UseInteger4");
    RequireVariables<ShaderInt>("TShader.UseInteger4", {&v1, &v2, &v3, &v4});
    UseInteger4_(inst, name.c_str(), v1, v2, v3, v4);
    return 0;
}

int TShader::UseSurface(const std::string& name, const std::shared_ptr<TSurface>& surf, int vbo) {
    Shader* inst = Self("TShader.UseSurface");
    // A Null surface passes this check and reaches the engine as a null pointer.
    Require(!surf || surf->exists, "TShader.UseSurface", kNullObject);
    // For example, vbo 0 or 7 logs a line and returns 0; it is not treated as an error.
    if (vbo < 1 || vbo > 6) {
        // No vertex array answers to it: binding one would read the wrong data at every draw.
        platform::DebugLog("UseSurface: array " + std::to_string(vbo) + " is not 1 to 6, nothing bound");
        return 0;
    }
    UseSurface_(inst, name.c_str(), TSurface::GetInstance(surf), vbo);
    return 0;
}

int TShader::UseMatrix(const std::string& name, int Mode) {
    // Mode is passed on unchecked; only the receiver is validated.
    UseMatrix_(Self("TShader.UseMatrix"), name.c_str(), Mode);
    return 0;
}

#if !GRELMOTH_EARLIER_REVISION
int TShader::UseEntity(const std::string& name, const std::shared_ptr<TEntity>& ent, int mode) {
    Shader* inst = Self("TShader.UseEntity");
    // The binding reads the entity at every draw: it must be a live one.
    Require(ent && ent->exists, "TShader.UseEntity", kNullObject);
    // Unlike UseSurface, a Null entity is rejected here rather than passed on.
    UseEntity_(inst, name.c_str(), TEntity::GetInstance(ent), mode);
    return 0;
}

int TShader::ShaderFunction(ShaderCallback EnableFunction, ShaderCallback DisableFunction) {
    // Both callbacks go to the engine as given, null ones included.
    ShaderFunction_(Self("TShader.ShaderFunction"), EnableFunction, DisableFunction);
    return 0;
}

int TShader::GetShaderProgram() {
    // Returns the engine's GL program name for the material unchanged.
    return GetShaderProgram_(Self("TShader.GetShaderProgram"));
}
#endif
