/*
 * Maps shader, material, terrain, geosphere, octree, shadow and stencil commands onto the wrapper
 * classes, and a few straight onto engine functions. Most follow the mesh commands' pattern:
 * static factories forward what they are given, and method commands pass their first argument
 * through Receiver, which refuses only Null. ShadeSurface, ShadeMesh, ShadeEntity and
 * GeosphereHeight instead unwrap handles to engine objects, so they also refuse a freed object
 * through its exists flag. In ShadeSurface, ShadeMesh and ShadeEntity the receiver is checked
 * before the material. AmbientShader is the only command here that writes shared state, in
 * TGlobal::ambient_shader.
 */
#include "inc/functions/ShaderTerrainCommands.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/collision/Geosphere.h"
#include "inc/TEntity.h"
#include "inc/TGeosphere.h"
#include "inc/TGlobal.h"
#include "inc/TMaterial.h"
#include "inc/TMesh.h"
#include "inc/TOcTree.h"
#include "inc/TShader.h"
#include "inc/TShadowObject.h"
#include "inc/TStencil.h"
#include "inc/TSurface.h"
#include "inc/TTerrain.h"
#include "inc/TTexture.h"

namespace {
// All three helpers share this one message, so every refusal reads the same whichever test failed.
constexpr const char* kNullObject = "Attempt to access field or method of Null object";

/// The receiver of a command: Null stops the command before anything is forwarded.
template <class T> T& Receiver(const std::shared_ptr<T>& object, const char* command) {
    // Unlike the two helpers below, this does not test exists, so a freed but non-null receiver
    // passes.
    Require(object != nullptr, command, kNullObject);
    return *object;
}

/// The material's engine object for the engine-direct commands: Null is allowed (no material), a freed one is not.
Shader* MaterialOrNull(const std::shared_ptr<TShader>& material, const char* command) {
    // Null passes because !material short-circuits before exists is read, but a non-null material
    // must still be live. So Null gives no error, while a freed material does.
    Require(!material || material->exists, command, kNullObject);
    // The Null case also reaches GetInstance, so the engine gets whatever GetInstance yields for
    // Null.
    return TShader::GetInstance(material);
}

/// The engine object of a live entity receiver; Null or a freed one is the null-object error of command.
template <class T> Entity* LiveEntity(const std::shared_ptr<T>& ent, const char* command) {
    // ent is tested before ent->exists, so a Null pointer is never dereferenced.
    Require(ent && ent->exists, command, kNullObject);
    // T keeps the caller's handle type, so TMesh and TGeosphere handles need no conversion before
    // the check. Only the raw pointer from ent.get() goes to TEntity::GetInstance.
    return TEntity::GetInstance(ent.get());
}
} // namespace

// --- shaders and materials ---

std::shared_ptr<TShader> LoadShader(const std::string& ShaderName, const std::string& VshaderFileName,
                                    const std::string& FshaderFileName) {
    return TShader::LoadShader(ShaderName, VshaderFileName, FshaderFileName);
}

std::shared_ptr<TShader> CreateShader(const std::string& ShaderName, const std::string& VshaderString,
                                      const std::string& FshaderString) {
    return TShader::CreateShader(ShaderName, VshaderString, FshaderString);
}

#if !GRELMOTH_EARLIER_REVISION
// These variants take a third shader, GshaderFileName, and are compiled only when the variant flag
// is false. That is the opposite test from the tangent commands in MeshCommands.
std::shared_ptr<TShader> LoadShaderVGF(const std::string& ShaderName, const std::string& VshaderFileName,
                                       const std::string& GshaderFileName, const std::string& FshaderFileName) {
    return TShader::LoadShaderVGF(ShaderName, VshaderFileName, GshaderFileName, FshaderFileName);
}

std::shared_ptr<TShader> CreateShaderVGF(const std::string& ShaderName, const std::string& VshaderString,
                                         const std::string& GshaderString, const std::string& FshaderString) {
    return TShader::CreateShaderVGF(ShaderName, VshaderString, GshaderString, FshaderString);
}
#endif

std::shared_ptr<TTexture> ShaderTexture(const std::shared_ptr<TShader>& material, const std::shared_ptr<TTexture>& tex,
                                        const std::string& name, int index) {
    // tex is not tested, and the method's result is returned unchanged.
    return Receiver(material, "ShaderTexture").ShaderTexture(tex, name, index);
}

void SetFloat(const std::shared_ptr<TShader>& material, const std::string& name, float v1) {
    // The Set families pass plain values, and the Use families below pass ShaderFloat or ShaderInt
    // by const reference. In both, name is forwarded without any check.
    Receiver(material, "SetFloat").SetFloat(name, v1);
}

void SetFloat2(const std::shared_ptr<TShader>& material, const std::string& name, float v1, float v2) {
    Receiver(material, "SetFloat2").SetFloat2(name, v1, v2);
}

void SetFloat3(const std::shared_ptr<TShader>& material, const std::string& name, float v1, float v2, float v3) {
    Receiver(material, "SetFloat3").SetFloat3(name, v1, v2, v3);
}

void SetFloat4(const std::shared_ptr<TShader>& material, const std::string& name, float v1, float v2, float v3,
               float v4) {
    Receiver(material, "SetFloat4").SetFloat4(name, v1, v2, v3, v4);
}

void UseFloat(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1) {
    // Each ShaderFloat goes by const reference with no conversion or test.
    Receiver(material, "UseFloat").UseFloat(name, v1);
}

void UseFloat2(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1,
               const ShaderFloat& v2) {
    Receiver(material, "UseFloat2").UseFloat2(name, v1, v2);
}

void UseFloat3(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1,
               const ShaderFloat& v2, const ShaderFloat& v3) {
    Receiver(material, "UseFloat3").UseFloat3(name, v1, v2, v3);
}

void UseFloat4(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1,
               const ShaderFloat& v2, const ShaderFloat& v3, const ShaderFloat& v4) {
    Receiver(material, "UseFloat4").UseFloat4(name, v1, v2, v3, v4);
}

void SetInteger(const std::shared_ptr<TShader>& material, const std::string& name, int v1) {
    Receiver(material, "SetInteger").SetInteger(name, v1);
}

void SetInteger2(const std::shared_ptr<TShader>& material, const std::string& name, int v1, int v2) {
    Receiver(material, "SetInteger2").SetInteger2(name, v1, v2);
}

void SetInteger3(const std::shared_ptr<TShader>& material, const std::string& name, int v1, int v2, int v3) {
    Receiver(material, "SetInteger3").SetInteger3(name, v1, v2, v3);
}

void SetInteger4(const std::shared_ptr<TShader>& material, const std::string& name, int v1, int v2, int v3, int v4) {
    Receiver(material, "SetInteger4").SetInteger4(name, v1, v2, v3, v4);
}

void UseInteger(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1) {
    Receiver(material, "UseInteger").UseInteger(name, v1);
}

void UseInteger2(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1,
                 const ShaderInt& v2) {
    Receiver(material, "UseInteger2").UseInteger2(name, v1, v2);
}

void UseInteger3(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1,
                 const ShaderInt& v2, const ShaderInt& v3) {
    Receiver(material, "UseInteger3").UseInteger3(name, v1, v2, v3);
}

void UseInteger4(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1,
                 const ShaderInt& v2, const ShaderInt& v3, const ShaderInt& v4) {
    Receiver(material, "UseInteger4").UseInteger4(name, v1, v2, v3, v4);
}

void UseSurface(const std::shared_ptr<TShader>& material, const std::string& name,
                const std::shared_ptr<TSurface>& surf, int vbo) {
    // surf is not tested here, and vbo is passed as given.
    Receiver(material, "UseSurface").UseSurface(name, surf, vbo);
}

void UseMatrix(const std::shared_ptr<TShader>& material, const std::string& name, int Mode) {
    Receiver(material, "UseMatrix").UseMatrix(name, Mode);
}

void ShaderMaterial(const std::shared_ptr<TShader>& material, const std::shared_ptr<TMaterial>& tex,
                    const std::string& name, int index) {
    // The TMaterial argument is named tex, and it goes to ShaderMaterial with name and index
    // unchanged.
    Receiver(material, "ShaderMaterial").ShaderMaterial(tex, name, index);
}

#if !GRELMOTH_EARLIER_REVISION
void UseEntity(const std::shared_ptr<TShader>& material, const std::string& name, const std::shared_ptr<TEntity>& ent,
               int mode) {
    Receiver(material, "UseEntity").UseEntity(name, ent, mode);
}

void ShaderFunction(const std::shared_ptr<TShader>& material, ShaderCallback EnableFunction,
                    ShaderCallback DisableFunction) {
    // Both callbacks are passed as given, with no Null test on either.
    Receiver(material, "ShaderFunction").ShaderFunction(EnableFunction, DisableFunction);
}

int GetShaderProgram(const std::shared_ptr<TShader>& material) {
    return Receiver(material, "GetShaderProgram").GetShaderProgram();
}
#endif

std::shared_ptr<TMaterial> LoadMaterial(const std::string& filename, int flags, int frame_width, int frame_height,
                                        int first_frame, int frame_count) {
    // Every frame argument goes to the factory as given, with no bounds checked here.
    return TMaterial::LoadMaterial(filename, flags, frame_width, frame_height, first_frame, frame_count);
}

void AmbientShader(const std::shared_ptr<TShader>& material) {
    // Null means no ambient shader: the global and the engine both let go, and nothing is left naming it.
    if (!material) {
        TGlobal::ambient_shader = nullptr;
        AmbientShader_(nullptr);
        return;
    }
    // The engine side is set first, through the material's own method, and only then is the global
    // pointed at it.
    material->AmbientShader();
    // Copying the shared_ptr into TGlobal shares ownership, so the material stays alive for as
    // long as it is the ambient shader.
    TGlobal::ambient_shader = material;
}

void ShadeSurface(const std::shared_ptr<TSurface>& surf, const std::shared_ptr<TShader>& material) {
    // The surface check is its own statement so that it runs before MaterialOrNull. Call arguments
    // are evaluated in an unspecified order, and this keeps a Null surface reported ahead of a
    // freed material.
    Require(surf && surf->exists, "ShadeSurface", kNullObject);
    ShadeSurface_(TSurface::GetInstance(surf), MaterialOrNull(material, "ShadeSurface"));
}

void ShadeMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TShader>& material) {
    // LiveEntity runs before the material check, for the same reason as in ShadeSurface.
    Entity* inst = LiveEntity(mesh, "ShadeMesh");
    // static_cast makes no run-time check. It relies on the engine object behind a TMesh being a
    // Mesh.
    ShadeMesh_(static_cast<Mesh*>(inst), MaterialOrNull(material, "ShadeMesh"));
}

void ShadeEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TShader>& material) {
    Entity* inst = LiveEntity(ent, "ShadeEntity");
    // Any entity is accepted, so no cast is needed before the engine call.
    ShadeEntity_(inst, MaterialOrNull(material, "ShadeEntity"));
}

// --- terrains ---

std::shared_ptr<TTerrain> CreateTerrain(int size, const std::shared_ptr<TEntity>& parent) {
    // parent may be Null and is forwarded with size unchanged.
    return TTerrain::CreateTerrain(size, parent);
}

std::shared_ptr<TTerrain> LoadTerrain(const std::string& file, const std::shared_ptr<TEntity>& parent) {
    return TTerrain::LoadTerrain(file, parent);
}

void ModifyTerrain(const std::shared_ptr<TTerrain>& terr, int x, int z, float new_height) {
    // x and z are passed as ints with no range check here.
    Receiver(terr, "ModifyTerrain").ModifyTerrain(x, z, new_height);
}

float TerrainHeight(const std::shared_ptr<TTerrain>& terr, int x, int z) {
    return Receiver(terr, "TerrainHeight").TerrainHeight(x, z);
}

float TerrainX(const std::shared_ptr<TTerrain>& terr, float x, float y, float z) {
    // TerrainX, TerrainY and TerrainZ each take a full x, y, z point and return the method's
    // single float.
    return Receiver(terr, "TerrainX").TerrainX(x, y, z);
}

float TerrainY(const std::shared_ptr<TTerrain>& terr, float x, float y, float z) {
    return Receiver(terr, "TerrainY").TerrainY(x, y, z);
}

float TerrainZ(const std::shared_ptr<TTerrain>& terr, float x, float y, float z) {
    return Receiver(terr, "TerrainZ").TerrainZ(x, y, z);
}

// --- geospheres ---

std::shared_ptr<TGeosphere> CreateGeosphere(int size, const std::shared_ptr<TEntity>& parent) {
    return TGeosphere::CreateGeosphere(size, parent);
}

std::shared_ptr<TGeosphere> LoadGeosphere(const std::string& file, const std::shared_ptr<TEntity>& parent) {
    return TGeosphere::LoadGeosphere(file, parent);
}

void ModifyGeosphere(const std::shared_ptr<TGeosphere>& geo, int x, int z, float new_height) {
    Receiver(geo, "ModifyGeosphere").ModifyGeosphere(x, z, new_height);
}

void GeosphereHeight(const std::shared_ptr<TGeosphere>& geo, float h) {
    // Straight to the engine, but a Null geosphere is still the null-object error: the engine would write
    // through it.
    GeosphereHeight_(static_cast<Geosphere*>(LiveEntity(geo, "GeosphereHeight")), h);
}

// --- octrees ---

std::shared_ptr<TOcTree> CreateOcTree(float w, float h, float d, const std::shared_ptr<TEntity>& parent_ent) {
    return TOcTree::CreateOcTree(w, h, d, parent_ent);
}

void OctreeBlock(const std::shared_ptr<TOcTree>& octree, const std::shared_ptr<TMesh>& mesh, int level, float X,
                 float Y, float Z, float Near, float Far) {
    // mesh is not tested, and level, the X, Y, Z point and the Near and Far values all go through
    // as given.
    Receiver(octree, "OctreeBlock").OctreeBlock(mesh, level, X, Y, Z, Near, Far);
}

void OctreeMesh(const std::shared_ptr<TOcTree>& octree, const std::shared_ptr<TMesh>& mesh, int level, float X, float Y,
                float Z, float Near, float Far) {
    Receiver(octree, "OctreeMesh").OctreeMesh(mesh, level, X, Y, Z, Near, Far);
}

// --- shadows ---

std::shared_ptr<TShadowObject> CreateShadow(const std::shared_ptr<TMesh>& parent, int Static) {
    // parent is a factory argument, not a receiver, so a Null mesh is passed on rather than
    // refused.
    return TShadowObject::CreateShadow(parent, Static);
}

void FreeShadow(const std::shared_ptr<TShadowObject>& shad) {
    // The handle stays non-null after FreeShadow, so a later ResetShadow on it still passes
    // Receiver.
    Receiver(shad, "FreeShadow").FreeShadow();
}

void ResetShadow(const std::shared_ptr<TShadowObject>& shad) {
    Receiver(shad, "ResetShadow").ResetShadow();
}

void SetShadowColor(int R, int G, int B, int A) {
    // This is a global setting with no receiver, so the four ints go straight to the engine
    // function.
    SetShadowColor_(R, G, B, A);
}

// --- stencils ---

std::shared_ptr<TStencil> CreateStencil() {
    return TStencil::CreateStencil();
}

void StencilAlpha(const std::shared_ptr<TStencil>& stencil, float a) {
    Receiver(stencil, "StencilAlpha").StencilAlpha(a);
}

void StencilClsColor(const std::shared_ptr<TStencil>& stencil, float r, float g, float b) {
    Receiver(stencil, "StencilClsColor").StencilClsColor(r, g, b);
}

void StencilClsMode(const std::shared_ptr<TStencil>& stencil, int cls_color, int cls_zbuffer) {
    // Both flags are forwarded as ints.
    Receiver(stencil, "StencilClsMode").StencilClsMode(cls_color, cls_zbuffer);
}

void StencilMesh(const std::shared_ptr<TStencil>& stencil, const std::shared_ptr<TMesh>& mesh, int Mode) {
    Receiver(stencil, "StencilMesh").StencilMesh(mesh, Mode);
}

void StencilMode(const std::shared_ptr<TStencil>& stencil, int m, int o) {
    Receiver(stencil, "StencilMode").StencilMode(m, o);
}

void UseStencil(const std::shared_ptr<TStencil>& stencil) {
    // No Receiver is used here. A Null stencil goes to the static UseStencil as it is, rather than
    // raising the null-object error at this level.
    TStencil::UseStencil(stencil);
}
