#pragma once
// Commands for shaders, terrains, geospheres, octrees, shadows and stencils. Each hands its arguments unchanged
// to one operation; a Null receiver is the run-time null-object error before anything is forwarded.
#include "engine/geometry/ShaderMaterial.h"
#include "platform/BuildVariant.h"

#include <memory>
#include <string>

class TEntity;
class TGeosphere;
class TMaterial;
class TMesh;
class TOcTree;
class TShader;
class TShadowObject;
class TStencil;
class TSurface;
class TTerrain;
class TTexture;

// --- shaders and materials ---
std::shared_ptr<TShader> LoadShader(const std::string& ShaderName, const std::string& VshaderFileName,
                                    const std::string& FshaderFileName);
std::shared_ptr<TShader> CreateShader(const std::string& ShaderName, const std::string& VshaderString,
                                      const std::string& FshaderString);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no geometry stages, entity matrices, callbacks or program query.
std::shared_ptr<TShader> LoadShaderVGF(const std::string& ShaderName, const std::string& VshaderFileName,
                                       const std::string& GshaderFileName, const std::string& FshaderFileName);
std::shared_ptr<TShader> CreateShaderVGF(const std::string& ShaderName, const std::string& VshaderString,
                                         const std::string& GshaderString, const std::string& FshaderString);
#endif
std::shared_ptr<TTexture> ShaderTexture(const std::shared_ptr<TShader>& material, const std::shared_ptr<TTexture>& tex,
                                        const std::string& name, int index);
void SetFloat(const std::shared_ptr<TShader>& material, const std::string& name, float v1);
void SetFloat2(const std::shared_ptr<TShader>& material, const std::string& name, float v1, float v2);
void SetFloat3(const std::shared_ptr<TShader>& material, const std::string& name, float v1, float v2, float v3);
void SetFloat4(const std::shared_ptr<TShader>& material, const std::string& name, float v1, float v2, float v3,
               float v4);
// The Use commands share the caller's variables: the material reads their values at every draw.
void UseFloat(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1);
void UseFloat2(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1,
               const ShaderFloat& v2);
void UseFloat3(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1,
               const ShaderFloat& v2, const ShaderFloat& v3);
void UseFloat4(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderFloat& v1,
               const ShaderFloat& v2, const ShaderFloat& v3, const ShaderFloat& v4);
void SetInteger(const std::shared_ptr<TShader>& material, const std::string& name, int v1);
void SetInteger2(const std::shared_ptr<TShader>& material, const std::string& name, int v1, int v2);
void SetInteger3(const std::shared_ptr<TShader>& material, const std::string& name, int v1, int v2, int v3);
void SetInteger4(const std::shared_ptr<TShader>& material, const std::string& name, int v1, int v2, int v3, int v4);
void UseInteger(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1);
void UseInteger2(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1,
                 const ShaderInt& v2);
void UseInteger3(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1,
                 const ShaderInt& v2, const ShaderInt& v3);
void UseInteger4(const std::shared_ptr<TShader>& material, const std::string& name, const ShaderInt& v1,
                 const ShaderInt& v2, const ShaderInt& v3, const ShaderInt& v4);
void UseSurface(const std::shared_ptr<TShader>& material, const std::string& name,
                const std::shared_ptr<TSurface>& surf, int vbo);
void UseMatrix(const std::shared_ptr<TShader>& material, const std::string& name, int Mode);
void ShaderMaterial(const std::shared_ptr<TShader>& material, const std::shared_ptr<TMaterial>& tex,
                    const std::string& name, int index);
#if !GRELMOTH_EARLIER_REVISION
void UseEntity(const std::shared_ptr<TShader>& material, const std::string& name, const std::shared_ptr<TEntity>& ent,
               int mode);
void ShaderFunction(const std::shared_ptr<TShader>& material, ShaderCallback EnableFunction,
                    ShaderCallback DisableFunction);
int GetShaderProgram(const std::shared_ptr<TShader>& material);
#endif
std::shared_ptr<TMaterial> LoadMaterial(const std::string& filename, int flags, int frame_width, int frame_height,
                                        int first_frame, int frame_count);
/// Makes material the ambient shader and keeps it in TGlobal::ambient_shader; Null turns the ambient shader off.
void AmbientShader(const std::shared_ptr<TShader>& material);
/// A Null material takes the surface's material away.
void ShadeSurface(const std::shared_ptr<TSurface>& surf, const std::shared_ptr<TShader>& material);
/// A Null material takes the material of every surface away.
void ShadeMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TShader>& material);
/// A terrain kind keeps the material as its own; a mesh is handled as by ShadeMesh; other entities are left alone.
void ShadeEntity(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TShader>& material);

// --- terrains (heights stored 0 to 1, grid points 0 to the size on both axes) ---
std::shared_ptr<TTerrain> CreateTerrain(int size, const std::shared_ptr<TEntity>& parent);
std::shared_ptr<TTerrain> LoadTerrain(const std::string& file, const std::shared_ptr<TEntity>& parent);
void ModifyTerrain(const std::shared_ptr<TTerrain>& terr, int x, int z, float new_height);
float TerrainHeight(const std::shared_ptr<TTerrain>& terr, int x, int z);
float TerrainX(const std::shared_ptr<TTerrain>& terr, float x, float y, float z);
float TerrainY(const std::shared_ptr<TTerrain>& terr, float x, float y, float z);
float TerrainZ(const std::shared_ptr<TTerrain>& terr, float x, float y, float z);

// --- geospheres ---
std::shared_ptr<TGeosphere> CreateGeosphere(int size, const std::shared_ptr<TEntity>& parent);
std::shared_ptr<TGeosphere> LoadGeosphere(const std::string& file, const std::shared_ptr<TEntity>& parent);
void ModifyGeosphere(const std::shared_ptr<TGeosphere>& geo, int x, int z, float new_height);
void GeosphereHeight(const std::shared_ptr<TGeosphere>& geo, float h);

// --- octrees ---
std::shared_ptr<TOcTree> CreateOcTree(float w, float h, float d, const std::shared_ptr<TEntity>& parent_ent);
void OctreeBlock(const std::shared_ptr<TOcTree>& octree, const std::shared_ptr<TMesh>& mesh, int level, float X,
                 float Y, float Z, float Near, float Far);
void OctreeMesh(const std::shared_ptr<TOcTree>& octree, const std::shared_ptr<TMesh>& mesh, int level, float X, float Y,
                float Z, float Near, float Far);

// --- shadows ---
/// Only the low byte of Static counts (non-zero: a static caster).
std::shared_ptr<TShadowObject> CreateShadow(const std::shared_ptr<TMesh>& parent, int Static);
void FreeShadow(const std::shared_ptr<TShadowObject>& shad);
/// The shadow's volume is rebuilt at the next shadow pass.
void ResetShadow(const std::shared_ptr<TShadowObject>& shad);
/// Colour and opacity of every shadow's shade, each 0 to 255.
void SetShadowColor(int R, int G, int B, int A);

// --- stencils ---
std::shared_ptr<TStencil> CreateStencil();
void StencilAlpha(const std::shared_ptr<TStencil>& stencil, float a);
/// Colour in 0-255.
void StencilClsColor(const std::shared_ptr<TStencil>& stencil, float r, float g, float b);
void StencilClsMode(const std::shared_ptr<TStencil>& stencil, int cls_color, int cls_zbuffer);
void StencilMesh(const std::shared_ptr<TStencil>& stencil, const std::shared_ptr<TMesh>& mesh, int Mode);
void StencilMode(const std::shared_ptr<TStencil>& stencil, int m, int o);
/// Null switches the stencil test off.
void UseStencil(const std::shared_ptr<TStencil>& stencil);
