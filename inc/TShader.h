#pragma once
// The API layer's view of an engine shader material: one GLSL program with its sampler slots and the
// parameter bindings the engine applies at every draw.
#include "engine/geometry/ShaderMaterial.h"
#include "inc/TObject.h"
#include "inc/TPtrMap.h"
#include "platform/BuildVariant.h"

#include <memory>
#include <string>

class Shader;
class TEntity;
class TMaterial;
class TMesh;
class TSurface;
class TTexture;

/// Wrapper of one engine shader material; registered in shader_map by its engine address.
class TShader : public TObject, public std::enable_shared_from_this<TShader> {
public:
    /// Engine material -> its current wrapper.
    static TPtrMap<TShader> shader_map;

    Shader* instance = nullptr;
    /// 1 from wrapping until FreeShader.
    int exists = 0;

    TShader();
    ~TShader() override;

    // --- binding ---
    /// Wraps inst and registers the wrapper (replacing an earlier one); Null for null.
    static std::shared_ptr<TShader> CreateObject(Shader* inst);
    static int FreeObject(Shader* inst);
    static std::shared_ptr<TShader> GetObject(Shader* inst);
    /// The wrapper's engine material; null for Null.
    static Shader* GetInstance(const TShader* obj);
    static Shader* GetInstance(const std::shared_ptr<TShader>& obj) { return GetInstance(obj.get()); }
    static void InitStatics();
    void InitFields();

    // --- creation (Null when the engine made no material) ---
    static std::shared_ptr<TShader> CreateShaderMaterial(const std::string& ShaderName);
    /// Logs " Invalid shader file: <path>" for each missing file under TGlobal::Log_Shader, then loads anyway.
    static std::shared_ptr<TShader> LoadShader(const std::string& ShaderName, const std::string& VshaderFileName,
                                               const std::string& FshaderFileName);
    static std::shared_ptr<TShader> CreateShader(const std::string& ShaderName, const std::string& VshaderString,
                                                 const std::string& FshaderString);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no geometry stages, separate link, entity matrices, callbacks or program query.
    static std::shared_ptr<TShader> LoadShaderVGF(const std::string& ShaderName, const std::string& VshaderFileName,
                                                  const std::string& GshaderFileName,
                                                  const std::string& FshaderFileName);
    static std::shared_ptr<TShader> CreateShaderVGF(const std::string& ShaderName, const std::string& VshaderString,
                                                    const std::string& GshaderString, const std::string& FshaderString);
    /// 1 when the program linked, 0 when it failed.
    int LinkShader();
#endif

    /// Frees the engine material and unregisters the wrapper; a second call does nothing.
    int FreeShader();

    // --- applying the material ---
    int ShadeSurface(const std::shared_ptr<TSurface>& surf);
    int ShadeMesh(const std::shared_ptr<TMesh>& mesh);
    /// A terrain kind keeps the material as its own, a mesh gets it on every surface, anything else is left alone.
    int ShadeEntity(const std::shared_ptr<TEntity>& ent);
    /// This material becomes the engine's ambient shader.
    int AmbientShader();

    // --- samplers ---
    /// Puts tex into sampler slot index (0 to 254) under the uniform name; returns the wrapper of the texture now
    /// in the slot (made when it has none). A Null tex leaves the slot as it is; an empty slot gives Null.
    std::shared_ptr<TTexture> ShaderTexture(const std::shared_ptr<TTexture>& tex, const std::string& name, int index);
    /// The same with the slot flagged as a 3D sampler.
    int ShaderMaterial(const std::shared_ptr<TMaterial>& tex, const std::string& name, int index);

    // --- parameters: Set* upload once, now; Use* are read again at every draw ---
    int SetFloat(const std::string& name, float v1);
    int SetFloat2(const std::string& name, float v1, float v2);
    int SetFloat3(const std::string& name, float v1, float v2, float v3);
    int SetFloat4(const std::string& name, float v1, float v2, float v3, float v4);
    int SetInteger(const std::string& name, int v1);
    int SetInteger2(const std::string& name, int v1, int v2);
    int SetInteger3(const std::string& name, int v1, int v2, int v3);
    int SetInteger4(const std::string& name, int v1, int v2, int v3, int v4);
    // The material shares the caller's storage, so a variable stays valid however long the material draws.
    int UseFloat(const std::string& name, const ShaderFloat& v1);
    int UseFloat2(const std::string& name, const ShaderFloat& v1, const ShaderFloat& v2);
    int UseFloat3(const std::string& name, const ShaderFloat& v1, const ShaderFloat& v2, const ShaderFloat& v3);
    int UseFloat4(const std::string& name, const ShaderFloat& v1, const ShaderFloat& v2, const ShaderFloat& v3,
                  const ShaderFloat& v4);
    int UseInteger(const std::string& name, const ShaderInt& v1);
    int UseInteger2(const std::string& name, const ShaderInt& v1, const ShaderInt& v2);
    int UseInteger3(const std::string& name, const ShaderInt& v1, const ShaderInt& v2, const ShaderInt& v3);
    int UseInteger4(const std::string& name, const ShaderInt& v1, const ShaderInt& v2, const ShaderInt& v3,
                    const ShaderInt& v4);
    /// One vertex array of surf (1 coordinates, 2 and 3 texture sets, 4 normals, 5 and 6 colours) at each draw.
    int UseSurface(const std::string& name, const std::shared_ptr<TSurface>& surf, int vbo);
    /// 0 the drawn entity's world matrix, 1 the camera's modelview, 2 its projection, 3 camera-relative world.
    int UseMatrix(const std::string& name, int Mode);
#if !GRELMOTH_EARLIER_REVISION
    /// The entity's world matrix (mode 0) or its inverse (mode 1) at each draw.
    int UseEntity(const std::string& name, const std::shared_ptr<TEntity>& ent, int mode);
    /// Adds a callback pair run when the material is turned on and off; a null function is skipped.
    int ShaderFunction(ShaderCallback EnableFunction, ShaderCallback DisableFunction);
    /// The GL name of the material's program.
    int GetShaderProgram();
#endif

private:
    /// The engine material of a live receiver; a freed one is the null-object error of function.
    Shader* Self(const char* function) const;
};
