#pragma once
// The API layer's view of one compiled vertex or fragment shader that can be attached to a material's program.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>
#include <string>

class ShaderObject;
class TShader;

/// Wrapper of one engine shader object; registered in shaderobject_map by its engine address.
class TShaderObject : public TObject {
public:
    static TPtrMap<TShaderObject> shaderobject_map;

    ShaderObject* instance = nullptr;

    TShaderObject();
    ~TShaderObject() override;

    // --- binding ---
    static std::shared_ptr<TShaderObject> CreateObject(ShaderObject* inst);
    static int FreeObject(ShaderObject* inst);
    static std::shared_ptr<TShaderObject> GetObject(ShaderObject* inst);
    static ShaderObject* GetInstance(const TShaderObject* obj);
    static ShaderObject* GetInstance(const std::shared_ptr<TShaderObject>& obj) { return GetInstance(obj.get()); }
    static void InitStatics();

    // --- creation: made for shader's program but not attached (Null when the engine made none) ---
    /// Logs " Invalid shader file: <path>" under TGlobal::Log_Shader when the file is not there.
    static std::shared_ptr<TShaderObject> CreateFragShader(const std::shared_ptr<TShader>& shader,
                                                           const std::string& shaderFileName);
    static std::shared_ptr<TShaderObject> CreateFragShaderString(const std::shared_ptr<TShader>& shader,
                                                                 const std::string& shadercode);
    static std::shared_ptr<TShaderObject> CreateVertShader(const std::shared_ptr<TShader>& shader,
                                                           const std::string& shaderFileName);
    static std::shared_ptr<TShaderObject> CreateVertShaderString(const std::shared_ptr<TShader>& shader,
                                                                 const std::string& shadercode);

    /// Attaches this object to shader's program; link it afterwards.
    int AttachFragShader(const std::shared_ptr<TShader>& shader);
    int AttachVertShader(const std::shared_ptr<TShader>& shader);
    /// Detaches the object from every program and deletes it; the wrapper stays registered. A second call does
    /// nothing.
    int DeleteFragShader();
    int DeleteVertShader();

private:
    /// Set once the engine object was deleted: its address may be reused, so no call may reach it again.
    int deleted = 0;
    /// True while the engine object this wrapper stands for still exists.
    bool Alive() const;
    ShaderObject* Self(const char* function) const;
};
