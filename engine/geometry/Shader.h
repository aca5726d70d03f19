#pragma once
// GLSL shader objects and the programs they are linked into.
#include "platform/BuildVariant.h"

#include <list>
#include <map>
#include <string>

class ProgramObject;

/// One compiled vertex, fragment or geometry shader, made from a source file or a source string.
/// Members are in their binding order.
class ShaderObject {
public:
    unsigned int object = 0;
    /// The programs it has been attached to, one entry per attachment.
    std::list<ProgramObject*> programs;
    /// The source file's path; empty for a shader made from a string.
    std::string name;

    /// Every shader object that compiled and has not been deleted.
    static std::list<ShaderObject*> shader_list;

    /// Compiles the file. Null when it does not open ("path; the file could not be opened"), holds 12 bytes or
    /// less (silently), or does not compile ("path; log").
    static ShaderObject* CreateShader(const std::string& file, unsigned int type);
    /// Compiles source. Null for 12 characters or less, or when it does not compile ("source; log").
    static ShaderObject* CreateShaderFromString(const std::string& source, unsigned int type);
    /// Detaches the shader from every program that lists it and deletes it. type names the list the caller
    /// expects it in; every list is searched, so no program keeps a deleted shader. Null, or a shader already
    /// deleted, is ignored.
    static void DeleteShader(ShaderObject* shader, unsigned int type);

private:
    static ShaderObject* Compile(const std::string& source, unsigned int type, const std::string& label);
    /// Unlists, detaches and deletes the GL object, then releases the record.
    static void Destroy(ShaderObject* shader);
};

/// One GL program with the shader objects attached to it and, after a successful link, its active variables.
/// Members are in their binding order.
class ProgramObject {
public:
    unsigned int program = 0;
    std::list<ShaderObject*> vertex_shaders;
    std::list<ShaderObject*> fragment_shaders;
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no geometry shaders in materials.
    std::list<ShaderObject*> geometry_shaders;
#endif
    /// The owning material's name and sequence number; nothing reads it.
    std::string name;
    /// Active variables after the last successful link: 1 for a uniform, 2 for a vertex attribute.
    std::map<std::string, int> variables;

    /// True after a successful link: only then may the program be made current.
    bool linked = false;
    /// True once a failed link has deleted the GL program: its name may be handed out again by GL, so it is
    /// never used after that.
    bool gl_deleted = false;

    /// Every program object made, in creation order.
    static std::list<ProgramObject*> program_list;

    /// A new program object, or null when GL gives no program.
    static ProgramObject* Create(const std::string& name);
    /// Attaches the shader and lists it under type (vertex, fragment or geometry; any other type is attached
    /// but listed nowhere). Null program or shader is ignored.
    static void AttachShader(ProgramObject* program, ShaderObject* shader, unsigned int type);

    /// The list for a shader type, or null for a type the program does not list.
    std::list<ShaderObject*>* ShaderList(unsigned int type);
    /// Deletes the GL program and releases the record (the shader objects are the caller's).
    static void Destroy(ProgramObject* program);
};
