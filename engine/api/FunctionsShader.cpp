/*
 * Flat wrappers that check every required pointer with RequireObject, and the few ranges with
 * Require, and then hand the call to Shader, ShaderObject, ProgramObject, Texture, Mesh or
 * Terrain. A material is made in one of two ways. Build makes the material, adds each stage in
 * order and links it. Otherwise the caller makes shader objects apart, attaches them to the
 * material's program and links with LinkShader_. Parameters go through Param, which checks the
 * name and the material and returns the material so the call can be chained.
 * Global::ambient_shader is the only state here that outlives a call.
 */
#include "engine/api/FunctionsShader.h"

#include "engine/api/RuntimeError.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <string>
#include <utility>

namespace {

/// The material and its program, for the shader-object creators: null when the material has none.
bool HasProgram(Shader* shader, const char* function) {
    // A null material does not give false, because RequireObject raises for it. False comes only
    // from a material that exists without a program.
    return RequireObject(shader, function)->program != nullptr;
}

/// A material with one stage per given file or text, attached in the order given, then linked; the link's
/// result is not looked at, so a failed build still returns the material.
template <int N>
Shader* Build(const char* function, const char* name, const char* const (&stages)[N], const unsigned (&types)[N],
              bool from_files) {
    // The name is checked before the material is made. The stages are checked one at a time inside
    // the loop, so a null second stage raises after the material already exists and the first
    // stage is added.
    Shader* shader = Shader::CreateShaderMaterial(RequireObject(name, function));
    for (int i = 0; i < N; ++i) {
        // The same text is a file path when from_files is set and GLSL source otherwise.
        const std::string text = RequireObject(stages[i], function);
        if (from_files)
            shader->AddShader(text, types[i]);
        else
            shader->AddShaderFromString(text, types[i]);
    }
    // Link's return value is dropped here. A caller that needs it calls LinkShader_ again.
    shader->Link();
    return shader;
}

} // namespace

// ---------------------------------------------------------------- building

Shader* CreateShaderMaterial_(const char* name) {
    return Shader::CreateShaderMaterial(RequireObject(name, "CreateShaderMaterial_"));
}

Shader* LoadShader_(const char* name, const char* vertex_file, const char* fragment_file) {
    // N is deduced as 2 from both braced lists, and both arrays take the same N. This ties each
    // stage to its GL type by position.
    return Build("LoadShader_", name, {vertex_file, fragment_file}, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}, true);
}

Shader* CreateShader_(const char* name, const char* vertex_source, const char* fragment_source) {
    return Build("CreateShader_", name, {vertex_source, fragment_source}, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER},
                 false);
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no geometry stages, no separate link, no program query and no callbacks.
Shader* LoadShaderVGF_(const char* name, const char* vertex_file, const char* geometry_file,
                       const char* fragment_file) {
    // Here N is 3, so the stages are added vertex, geometry, fragment in that order.
    return Build("LoadShaderVGF_", name, {vertex_file, geometry_file, fragment_file},
                 {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER}, true);
}

Shader* CreateShaderVGF_(const char* name, const char* vertex_source, const char* geometry_source,
                         const char* fragment_source) {
    return Build("CreateShaderVGF_", name, {vertex_source, geometry_source, fragment_source},
                 {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER}, false);
}

int LinkShader_(Shader* shader) {
    // Returns what Link gives, which is 1 when the program linked.
    return RequireObject(shader, "LinkShader_")->Link();
}

int GetShaderProgram_(Shader* shader) {
    RequireObject(shader, "GetShaderProgram_");
    // The program is checked before it is dereferenced. Its GL name is an unsigned value, cast to
    // int for the flat interface.
    Require(shader->program != nullptr, "GetShaderProgram_", "the material has no program");
    return static_cast<int>(shader->program->program);
}
#endif

void FreeShader_(Shader* shader) {
    RequireObject(shader, "FreeShader_")->FreeShader();
}

// ---------------------------------------------------------------- single shader objects

ShaderObject* CreateVertShader_(Shader* shader, const char* file) {
    // The || stops early. With no program the file is never checked, so a null file returns null
    // instead of raising. With a program, a null file raises and an empty "" file returns null.
    if (!HasProgram(shader, "CreateVertShader_") || !*RequireObject(file, "CreateVertShader_")) return nullptr;
    return ShaderObject::CreateShader(file, GL_VERTEX_SHADER);
}

ShaderObject* CreateFragShader_(Shader* shader, const char* file) {
    if (!HasProgram(shader, "CreateFragShader_") || !*RequireObject(file, "CreateFragShader_")) return nullptr;
    return ShaderObject::CreateShader(file, GL_FRAGMENT_SHADER);
}

ShaderObject* CreateVertShaderString_(Shader* shader, const char* source) {
    if (!HasProgram(shader, "CreateVertShaderString_") || !*RequireObject(source, "CreateVertShaderString_"))
        return nullptr;
    return ShaderObject::CreateShaderFromString(source, GL_VERTEX_SHADER);
}

ShaderObject* CreateFragShaderString_(Shader* shader, const char* source) {
    // Only the program is tested first. The text is checked inside the call, so a null text raises
    // and an empty one goes on to the engine.
    if (!HasProgram(shader, "CreateFragShaderString_")) return nullptr;
    return ShaderObject::CreateShaderFromString(RequireObject(source, "CreateFragShaderString_"), GL_FRAGMENT_SHADER);
}

void AttachVertShader_(Shader* shader, ShaderObject* object) {
    RequireObject(shader, "AttachVertShader_");
    // The material must exist, but a null object is skipped. The object joins the program and
    // takes effect at the next link.
    if (object) ProgramObject::AttachShader(shader->program, object, GL_VERTEX_SHADER);
}

void AttachFragShader_(Shader* shader, ShaderObject* object) {
    RequireObject(shader, "AttachFragShader_");
    if (object) ProgramObject::AttachShader(shader->program, object, GL_FRAGMENT_SHADER);
}

void DeleteVertShader_(ShaderObject* object) {
    // The GL type goes along with the object. The vertex and fragment deleters differ only in that
    // type.
    ShaderObject::DeleteShader(RequireObject(object, "DeleteVertShader_"), GL_VERTEX_SHADER);
}

void DeleteFragShader_(ShaderObject* object) {
    ShaderObject::DeleteShader(RequireObject(object, "DeleteFragShader_"), GL_FRAGMENT_SHADER);
}

// ---------------------------------------------------------------- applying a material

void ShadeSurface_(Surface* surface, Shader* shader) {
    // Only the surface is checked. The material is stored as given, null included.
    RequireObject(surface, "ShadeSurface_")->ShaderMat = shader;
}

void ShadeMesh_(Mesh* mesh, Shader* shader) {
    // The mesh is required. The material, null or not, goes to ShadeMesh unchecked.
    RequireObject(mesh, "ShadeMesh_")->ShadeMesh(shader);
}

// The entity is not checked: dynamic_cast of a null pointer yields null, so a null entity falls
// through both branches and nothing happens.
void ShadeEntity_(Entity* entity, Shader* shader) {
    // Terrain kinds draw themselves with their own material; they are no meshes.
    if (Terrain* terrain = dynamic_cast<Terrain*>(entity))
        terrain->ShaderMat = shader;
    else if (Mesh* mesh = dynamic_cast<Mesh*>(entity))
        mesh->ShadeMesh(shader);
}

void AmbientShader_(Shader* shader) {
    // No check at all. Any pointer, null included, replaces the global until the next call.
    Global::ambient_shader = shader;
}

// ---------------------------------------------------------------- samplers and callbacks

namespace {
void RequireSampler(int index, const char* function) {
    // Valid slots run from 0 to MAX_SAMPLERS - 1. Both -1 and MAX_SAMPLERS itself raise.
    Require(index >= 0 && index < Shader::MAX_SAMPLERS, function, "sampler slot out of range");
}
} // namespace

Texture* ShaderTexture_(Shader* shader, Texture* texture, const char* name, int index) {
    RequireObject(shader, "ShaderTexture_");
    RequireSampler(index, "ShaderTexture_");
    // The final 0 is the only difference from ShaderMaterial_, which passes 1. The texture is not
    // checked and is passed on as given.
    return shader->ShaderTexture(RequireObject(name, "ShaderTexture_"), index, texture, 0);
}

void ShaderMaterial_(Shader* shader, Texture* material, const char* name, int index) {
    RequireObject(shader, "ShaderMaterial_");
    RequireSampler(index, "ShaderMaterial_");
    // This is the same call as in ShaderTexture_ with the flag set to 1, and its result is
    // dropped.
    shader->ShaderTexture(RequireObject(name, "ShaderMaterial_"), index, material, 1);
}

Texture* LoadMaterial_(const char* file, int flags, int frame_w, int frame_h, int first_frame, int frame_count) {
    // Only the file is required. The frame arguments pass through unchecked.
    std::string path = RequireObject(file, "LoadMaterial_");
    return Texture::LoadMaterial(path, flags, frame_w, frame_h, first_frame, frame_count);
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no material callbacks.
void ShaderFunction_(Shader* shader, ShaderCallback turn_on, ShaderCallback turn_off) {
    // Both callbacks go through unchecked.
    RequireObject(shader, "ShaderFunction_")->ShaderFunction(turn_on, turn_off);
}
#endif

// ---------------------------------------------------------------- parameters

namespace {
/// The material and the parameter name, both required.
Shader* Param(Shader* shader, const char* name, const char* function) {
    // The name is checked before the material, and the material is returned so the caller can
    // chain the setter.
    RequireObject(name, function);
    return RequireObject(shader, function);
}
} // namespace

void SetFloat_(Shader* shader, const char* name, float v1) {
    Param(shader, name, "SetFloat_")->SetFloat(name, v1);
}

void SetFloat2_(Shader* shader, const char* name, float v1, float v2) {
    Param(shader, name, "SetFloat2_")->SetFloat2(name, v1, v2);
}

void SetFloat3_(Shader* shader, const char* name, float v1, float v2, float v3) {
    Param(shader, name, "SetFloat3_")->SetFloat3(name, v1, v2, v3);
}

void SetFloat4_(Shader* shader, const char* name, float v1, float v2, float v3, float v4) {
    Param(shader, name, "SetFloat4_")->SetFloat4(name, v1, v2, v3, v4);
}

void SetInteger_(Shader* shader, const char* name, int v1) {
    Param(shader, name, "SetInteger_")->SetInteger(name, v1);
}

void SetInteger2_(Shader* shader, const char* name, int v1, int v2) {
    Param(shader, name, "SetInteger2_")->SetInteger2(name, v1, v2);
}

void SetInteger3_(Shader* shader, const char* name, int v1, int v2, int v3) {
    Param(shader, name, "SetInteger3_")->SetInteger3(name, v1, v2, v3);
}

void SetInteger4_(Shader* shader, const char* name, int v1, int v2, int v3, int v4) {
    Param(shader, name, "SetInteger4_")->SetInteger4(name, v1, v2, v3, v4);
}

void UseFloat_(Shader* shader, const char* name, ShaderFloat v1) {
    // ShaderFloat is taken by value and moved on, so the binding keeps the caller's value without
    // a second copy.
    Param(shader, name, "UseFloat_")->UseFloat(name, std::move(v1));
}

void UseFloat2_(Shader* shader, const char* name, ShaderFloat v1, ShaderFloat v2) {
    Param(shader, name, "UseFloat2_")->UseFloat2(name, std::move(v1), std::move(v2));
}

void UseFloat3_(Shader* shader, const char* name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3) {
    Param(shader, name, "UseFloat3_")->UseFloat3(name, std::move(v1), std::move(v2), std::move(v3));
}

void UseFloat4_(Shader* shader, const char* name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3, ShaderFloat v4) {
    Param(shader, name, "UseFloat4_")->UseFloat4(name, std::move(v1), std::move(v2), std::move(v3), std::move(v4));
}

void UseInteger_(Shader* shader, const char* name, ShaderInt v1) {
    Param(shader, name, "UseInteger_")->UseInteger(name, std::move(v1));
}

void UseInteger2_(Shader* shader, const char* name, ShaderInt v1, ShaderInt v2) {
    Param(shader, name, "UseInteger2_")->UseInteger2(name, std::move(v1), std::move(v2));
}

void UseInteger3_(Shader* shader, const char* name, ShaderInt v1, ShaderInt v2, ShaderInt v3) {
    Param(shader, name, "UseInteger3_")->UseInteger3(name, std::move(v1), std::move(v2), std::move(v3));
}

void UseInteger4_(Shader* shader, const char* name, ShaderInt v1, ShaderInt v2, ShaderInt v3, ShaderInt v4) {
    Param(shader, name, "UseInteger4_")->UseInteger4(name, std::move(v1), std::move(v2), std::move(v3), std::move(v4));
}

void UseSurface_(Shader* shader, const char* name, Surface* surface, int array_kind) {
    // Only the name and material are checked. The surface may be null, and array_kind passes
    // through.
    Param(shader, name, "UseSurface_")->UseSurface(name, surface, array_kind);
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no entity matrix bindings.
void UseEntity_(Shader* shader, const char* name, Entity* entity, int mode) {
    // Unlike UseSurface_, the entity here is required.
    Param(shader, name, "UseEntity_")->UseEntity(name, RequireObject(entity, "UseEntity_"), mode);
}
#endif

void UseMatrix_(Shader* shader, const char* name, int mode) {
    // The mode goes to UseMatrix unchecked.
    Param(shader, name, "UseMatrix_")->UseMatrix(name, mode);
}
