#include "engine/geometry/Shader.h"
#include "engine/core/PrintMessage.h"
#include "engine/readers/File.h"
#include "platform/GL.h"

#include <algorithm>

std::list<ShaderObject*> ShaderObject::shader_list;
std::list<ProgramObject*> ProgramObject::program_list;

namespace {

/// Sources shorter than this are refused without a message.
constexpr size_t kShortestSource = 13;
/// Larger files are not shader sources: refused before anything is allocated for them.
constexpr int kLargestSourceFile = 16 * 1024 * 1024;

/// The file's bytes, or false when it does not open, cannot be read or is too large.
bool ReadSourceFile(const std::string& path, std::string& text) {
    File* file = File::ReadFile(path);
    if (!file) {
        // A material missing a stage draws fixed-function; the log says why.
        PrintMessage("%s; %s", path.c_str(), "the file could not be opened");
        return false;
    }
    // Sized from the open's status: no further question to the system before the read.
    const File::WholeRead read = file->ReadWhole(text, kLargestSourceFile);
    if (read == File::WholeRead::too_large)
        PrintMessage("CreateShader: '%s' is larger than 16 MB, not read", path.c_str());
    file->CloseFile();
    return read == File::WholeRead::read;
}

std::string ShaderLog(GLuint object) {
    GLint length = 0;
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return {};
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(object, length, &written, log.data());
    log.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    return log;
}

} // namespace

ShaderObject* ShaderObject::Compile(const std::string& source, unsigned int type, const std::string& label) {
    auto* shader = new ShaderObject();
    shader->object = glCreateShader(type);
    // GL reads the source up to its first zero byte, as a C string.
    const char* text = source.c_str();
    glShaderSource(shader->object, 1, &text, nullptr);
    glCompileShader(shader->object);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader->object, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) {
        shader_list.push_back(shader);
        return shader;
    }
    PrintMessage("%s; %s", label.c_str(), ShaderLog(shader->object).c_str());
    Destroy(shader);
    return nullptr;
}

ShaderObject* ShaderObject::CreateShader(const std::string& file, unsigned int type) {
    std::string source;
    if (!ReadSourceFile(file, source) || source.size() < kShortestSource) return nullptr;
    ShaderObject* shader = Compile(source, type, file);
    if (shader) shader->name = file;
    return shader;
}

ShaderObject* ShaderObject::CreateShaderFromString(const std::string& source, unsigned int type) {
    if (source.size() < kShortestSource) return nullptr;
    return Compile(source, type, source);
}

void ShaderObject::DeleteShader(ShaderObject* shader, unsigned int) {
    if (!shader) return;
    // A pointer the engine no longer lists was deleted before: deleting it again would free it twice.
    if (std::find(shader_list.begin(), shader_list.end(), shader) == shader_list.end()) return;
    Destroy(shader);
}

void ShaderObject::Destroy(ShaderObject* shader) {
    shader_list.remove(shader);
    for (ProgramObject* program : ProgramObject::program_list) {
        bool listed = false;
        for (std::list<ShaderObject*>* list : {
                 &program->vertex_shaders, &program->fragment_shaders
#if !GRELMOTH_EARLIER_REVISION
                     ,
                     &program->geometry_shaders
#endif
             }) {
            const size_t before = list->size();
            list->remove(shader);
            listed = listed || list->size() != before;
        }
        if (!listed) continue;
        if (!program->gl_deleted) glDetachShader(program->program, shader->object);
        shader->programs.remove(program);
    }
    glDeleteShader(shader->object);
    delete shader;
}

ProgramObject* ProgramObject::Create(const std::string& name) {
    const GLuint name_gl = glCreateProgram();
    if (name_gl == 0) return nullptr;
    auto* program = new ProgramObject();
    program->program = name_gl;
    program->name = name;
    program_list.push_back(program);
    return program;
}

std::list<ShaderObject*>* ProgramObject::ShaderList(unsigned int type) {
    switch (type) {
    case GL_VERTEX_SHADER:
        return &vertex_shaders;
    case GL_FRAGMENT_SHADER:
        return &fragment_shaders;
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no geometry shaders in materials.
    case GL_GEOMETRY_SHADER:
        return &geometry_shaders;
#endif
    default:
        return nullptr;
    }
}

void ProgramObject::AttachShader(ProgramObject* program, ShaderObject* shader, unsigned int type) {
    if (!program || !shader) return;
    // GL refuses a second attachment of the same shader; the lists still record each one.
    const bool attached =
        std::find(shader->programs.begin(), shader->programs.end(), program) != shader->programs.end();
    if (!program->gl_deleted && !attached) glAttachShader(program->program, shader->object);
    if (std::list<ShaderObject*>* list = program->ShaderList(type)) list->push_back(shader);
    shader->programs.push_back(program);
}

void ProgramObject::Destroy(ProgramObject* program) {
    if (!program) return;
    program_list.remove(program);
    for (ShaderObject* shader : ShaderObject::shader_list)
        shader->programs.remove(program);
    if (!program->gl_deleted) glDeleteProgram(program->program);
    delete program;
}
