/*
 * Builds GL shader-program materials, keeps the values and arrays they feed the program, and sets
 * GL state around each draw. A material gets stages from AddShader or AddShaderFromString and is
 * linked by Link, which records each active uniform and attribute name so the setters pick the
 * right GL call. Set* calls write a value once; Use* and ShaderFunction add bindings that TurnOn
 * applies in order before it sets up texture layers, and TurnOff undoes them. bound_program and
 * the layer list are shared by all materials, so TurnOn and TurnOff must come in pairs around each
 * draw.
 */
#include "engine/geometry/ShaderMaterial.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/PrintMessage.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureImage.h"
#include "engine/geometry/TextureLayers.h"
#include "engine/readers/File.h"
#include "platform/GL.h"

#include <algorithm>
#include <cstdint>
#include <functional>

// The program the ambient material last made current, or 0. BindProgram and RestoreProgram compare
// against it, and every other material puts it back after its own calls.
unsigned int Shader::bound_program = 0;
// Counts the texture layers SetUpLayers has set up since the last TurnOff or ClearShaders; both
// set it back to 0.
int Shader::active_units = 0;
// Next material id. Each id is appended to the program name, so two unnamed materials get
// 'NoName0' and 'NoName1'. ClearShaders starts it over at 0.
int Shader::next_id = 0;
// Every material made by CreateShaderMaterial and not yet freed; the Forget functions and
// ClearShaders walk it.
std::list<Shader*> Shader::material_list;

namespace {

/// A texture layer that TurnOn set up and TurnOff must switch off again.
struct ActiveLayer {
    GLenum unit;
    bool is_3d;
    bool has_coords; ///< the unit's client coordinate array was switched on
};
// Shared by all materials: each TurnOn appends the layers it set up, and the next TurnOff undoes
// and clears all of them, whichever material added them.
std::vector<ActiveLayer> active_layers;

/// Texture units GL has for samplers, and for fixed-function coordinate arrays.
GLint SamplerUnits() {
    // Queried on first use, which needs a current GL context; a zero result is queried again on
    // the next call.
    static GLint units = 0;
    if (units == 0) glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    return units;
}
// Cached the same way. Units at or above this count get no client coordinate array, so SetUpLayers
// skips glClientActiveTexture for them.
GLint CoordinateUnits() {
    static GLint units = 0;
    if (units == 0) glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    return units;
}

/// The rigid inverse of a world matrix: transposed rotation, translation -(R^T t), last row 0, 0, 0, 1.
Matrix RigidInverse(const float* m) {
    // The world matrix must hold only rotation and translation; scale or shear is not undone.
    // Example: identity rotation with translation (5, 2, 0) gives translation (-5, -2, 0). Reading
    // m[r * 4 + c] into grid[c][r] transposes the rotation.
    Matrix inv;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            inv.grid[c][r] = m[r * 4 + c];
    // m[12], m[13] and m[14] hold the translation; each entry r of the result is rotation column r
    // dotted with it, negated.
    for (int r = 0; r < 3; ++r)
        inv.grid[3][r] = -(m[r * 4 + 0] * m[12] + m[r * 4 + 1] * m[13] + m[r * 4 + 2] * m[14]);
    for (int c = 0; c < 3; ++c)
        inv.grid[c][3] = 0;
    inv.grid[3][3] = 1;
    return inv;
}

/// Where array kind k of a surface lives: the array, components read, stride in bytes, the buffer entry, and
/// how many floats each vertex takes in the array.
struct SurfaceArray {
    // The array the kind reads, or null for a kind ArrayOf does not know.
    const std::vector<float>* array = nullptr;
    int components = 0;
    // Zero means tightly packed. Only the three-component colour read sets 16, to step over the
    // fourth float of each colour.
    int stride = 0;
    // Index into the surface's vbo_id for this array's buffer.
    int buffer = 0;
    int per_vertex = 0;
};

// Kinds: 1 positions, 2 and 3 the two coordinate sets, 4 normals, 5 colour as RGB, 6 colour as
// RGBA. Both colour kinds read vert_col and buffer 4. Any other kind gives an empty SurfaceArray
// with a null array.
SurfaceArray ArrayOf(const Surface& s, int array_kind) {
    switch (array_kind) {
    case 1:
        return {&s.vert_coords, 3, 0, 0, 3};
    case 2:
        return {&s.vert_tex_coords0, 2, 0, 1, 2};
    case 3:
        return {&s.vert_tex_coords1, 2, 0, 2, 2};
    case 4:
        return {&s.vert_norm, 3, 0, 3, 3};
    case 5:
        return {&s.vert_col, 3, 16, 4, 4};
    case 6:
        return {&s.vert_col, 4, 0, 4, 4};
    default:
        return {};
    }
}

/// Points a vertex attribute at one array of a surface. A kind with no array, or a client array that holds
/// fewer vertices than the surface draws, is left switched off: GL would read past its end.
void BindSurfaceAttribute(GLint location, Surface* surf, int array_kind) {
    // Cleared first, so an early return leaves no buffer bound and a client pointer below is read
    // as an address, not an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const SurfaceArray a = ArrayOf(*surf, array_kind);
    if (!a.array || location < 0) return;
    const void* pointer = nullptr;
    if (surf->vbo_enabled != 0) {
        // Marks the array for upload again at the surface's next draw. Pending changes are kept.
        surf->reset_vbo |= array_kind;
    }
    // With a buffer bound, the null pointer is an offset of 0 into it. Without one, the client
    // array is used only if it holds no_verts whole vertices as VertsIn counts them.
    if (surf->vbo_enabled != 0 && surf->vbo_id[a.buffer] != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[a.buffer]);
    } else {
        if (surf->VertsIn(*a.array, a.per_vertex) < surf->no_verts) return;
        pointer = a.array->data();
    }
    glVertexAttribPointer(static_cast<GLuint>(location), a.components, GL_FLOAT, GL_FALSE, a.stride, pointer);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
}

/// The same from an interleaved array: 32 bytes a vertex, position at 0, normal at 12, coordinates at 24.
void BindInterleavedAttribute(GLint location, const void* vertices, int array_kind) {
    // Unbinds any array buffer so the pointer below is read as a client address.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (location < 0) return;
    int components = 0;
    size_t offset = 0;
    // Kinds 2 and 3 both read the one coordinate set at offset 24; colour kinds and unknown kinds
    // bind nothing. Example: kind 4 reads 3 floats starting 12 bytes into each 32-byte vertex.
    switch (array_kind) {
    case 1:
        components = 3;
        break;
    case 2:
    case 3:
        components = 2;
        offset = 24;
        break;
    case 4:
        components = 3;
        offset = 12;
        break;
    default:
        return;
    }
    const auto* base = static_cast<const unsigned char*>(vertices) + offset;
    glVertexAttribPointer(static_cast<GLuint>(location), components, GL_FLOAT, GL_FALSE, 32, base);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
}

// Picks the fixed-function texture environment for a layer's blend value: 0 replace, 1 decal, 3
// add, 4 a dot-product combine, 5 a modulate scaled by 2, and any other value, 2 included, plain
// modulate.
void SetLayerEnvironment(int blend) {
    auto mode = [](GLint m) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, m); };
    switch (blend) {
    case 0:
        mode(GL_REPLACE);
        break;
    case 1:
        mode(GL_DECAL);
        break;
    case 3:
        mode(GL_ADD);
        break;
    case 4:
        mode(GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
        // A unit that drew a doubled modulate before would keep its scale.
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
        break;
    case 5:
        mode(GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
        break;
    default:
        mode(GL_MODULATE);
        break;
    }
}

/// Points the unit's coordinate array at the layer's coordinates; false when there are none to read safely.
bool SetLayerCoordinates(const Texture& tex, bool is_3d, Surface* surf, const void* vertices) {
    // With no surface the coordinates come from the interleaved vertices at offset 24 with stride
    // 32, the layout BindInterleavedAttribute reads.
    if (!surf) {
        if (!vertices) return false;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glTexCoordPointer(2, GL_FLOAT, 32, static_cast<const unsigned char*>(vertices) + 24);
        return true;
    }
    // Coordinate set 1 is used for 3D layers and for textures whose coords field is nonzero;
    // otherwise set 0.
    const int set = is_3d || tex.coords != 0 ? 1 : 0;
    const std::vector<float>& array = set ? surf->vert_tex_coords1 : surf->vert_tex_coords0;
    // 3D coordinates are read from the client array when set 1 holds three values a vertex; the buffer and
    // a two-value array hold only u and v, and reading three from them would run past their ends.
    if (is_3d && surf->VertsIn(array, 3) >= surf->no_verts) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glTexCoordPointer(3, GL_FLOAT, 0, array.data());
        return true;
    }
    // The buffer is used only when vbo_enabled is exactly 1, the surface has at least
    // Global::vbo_min_tris triangles, and the set's buffer exists. vbo_id entries 1 and 2 hold
    // sets 0 and 1, as in ArrayOf.
    const bool buffered = surf->vbo_enabled == 1 && surf->no_tris >= Global::vbo_min_tris && surf->vbo_id[1 + set] != 0;
    if (buffered) {
        glBindBuffer(GL_ARRAY_BUFFER, surf->vbo_id[1 + set]);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        return true;
    }
    // The client array must cover every drawn vertex; otherwise the unit gets no coordinates and
    // the caller switches its array off.
    if (surf->VertsIn(array, 2) < surf->no_verts) return false;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glTexCoordPointer(2, GL_FLOAT, 0, array.data());
    return true;
}

} // namespace

// ---------------------------------------------------------------- building

Shader* Shader::CreateShaderMaterial(const std::string& name) {
    // Freed only through FreeShader, which also takes it off material_list; ClearShaders frees
    // every one.
    auto* material = new Shader();
    material->name = name.empty() ? "NoName" : name;
    material->id = next_id++;
    // An empty name becomes 'NoName'. Appending the id keeps program names apart: 'Rock' with id 3
    // gives 'Rock3'.
    material->program = ProgramObject::Create(material->name + std::to_string(material->id));
    material_list.push_back(material);
    return material;
}

int Shader::AddShader(const std::string& file, unsigned int type) {
    // Returns 1 when a stage was attached, 0 otherwise. A missing program or an empty file name
    // returns 0 without marking a failure.
    if (!program || file.empty()) return 0;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision had no geometry shaders in materials.
    if (type == GL_GEOMETRY_SHADER) return 0;
#endif
    ShaderObject* shader = ShaderObject::CreateShader(file, type);
    if (!shader) {
        // Nothing here clears the flag, so Usable stays false for this material even if later
        // stages attach and link.
        shader_failed = true;
        return 0;
    }
    ProgramObject::AttachShader(program, shader, type);
    return 1;
}

// Same contract as AddShader, with the stage compiled from source text.
int Shader::AddShaderFromString(const std::string& source, unsigned int type) {
    if (!program) return 0;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision had no geometry shaders in materials.
    if (type == GL_GEOMETRY_SHADER) return 0;
#endif
    // An empty source gives no stage and is no failure: the caller meant none.
    if (source.empty()) return 0;
    ShaderObject* shader = ShaderObject::CreateShaderFromString(source, type);
    if (!shader) {
        shader_failed = true;
        return 0;
    }
    ProgramObject::AttachShader(program, shader, type);
    return 1;
}

int Shader::Link() {
    if (!program) return 0;
    // Taken before linking so the message can name the first fragment shader; messages are printed
    // only when the program has one.
    const std::string first_fragment =
        program->fragment_shaders.empty() ? std::string() : program->fragment_shaders.front()->name;
    if (program->gl_deleted) {
        // GL may have given the old name to another program by now: it is not linked again.
        if (!program->fragment_shaders.empty())
            PrintMessage("%s; %s", first_fragment.c_str(), "the program was deleted after an earlier failed link");
        return 0;
    }
    const GLuint p = program->program;
    glLinkProgram(p);
    glValidateProgram(p);
    GLint linked = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) {
        program->linked = true;
        // variables maps each active name to 1 for a uniform or 2 for an attribute. SetFloats and
        // UseFloats use it to choose glUniform or glVertexAttrib calls, and each successful link
        // rebuilds it.
        program->variables.clear();
        GLint count = 0, longest = 0;
        glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
        glGetProgramiv(p, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
        // At least one byte, so data() names a real buffer even when GL reports a maximum length
        // of 0; the length GL returns for each name decides how much of the buffer is kept.
        std::string buffer(static_cast<size_t>(std::max(longest, 1)), '\0');
        for (GLint i = 0; i < count; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                               buffer.data());
            program->variables[buffer.substr(0, static_cast<size_t>(std::max(length, 0)))] = 1;
        }
        glGetProgramiv(p, GL_ACTIVE_ATTRIBUTES, &count);
        glGetProgramiv(p, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
        buffer.assign(static_cast<size_t>(std::max(longest, 1)), '\0');
        for (GLint i = 0; i < count; ++i) {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(p, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                              buffer.data());
            program->variables[buffer.substr(0, static_cast<size_t>(std::max(length, 0)))] = 2;
        }
        return 1;
    }
    GLint length = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
    // The log is read only when GL reports a length, and is trimmed to what GL wrote, clamped to
    // the buffer's size.
    std::string log(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        GLsizei written = 0;
        glGetProgramInfoLog(p, length, &written, log.data());
        log.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length)));
    }
    if (!program->fragment_shaders.empty()) PrintMessage("%s; %s", first_fragment.c_str(), log.c_str());
    // A program that was current goes on being used by GL until another replaces it.
    if (bound_program == p) {
        glUseProgram(0);
        bound_program = 0;
    }
    // Deleting the name and setting gl_deleted makes Usable false and keeps later Link calls from
    // touching a name GL may reuse.
    glDeleteProgram(p);
    program->linked = false;
    program->gl_deleted = true;
    program->variables.clear();
    return 0;
}

bool Shader::Usable() const {
    // Usable only with a program that linked, was not deleted, and had no stage fail to load or
    // compile. Drawing, the setters and UniformLocation all check this.
    return program && program->linked && !program->gl_deleted && !shader_failed;
}

// Returns 1 for a uniform, 2 for an attribute, and 0 for a name the last successful link did not
// report as active.
int Shader::VariableType(const std::string& name) const {
    if (!program) return 0;
    const auto it = program->variables.find(name);
    return it == program->variables.end() ? 0 : it->second;
}

int Shader::UniformLocation(const std::string& name) const {
    // Returns -1 for an unusable material; glUniform calls ignore that location.
    return Usable() ? glGetUniformLocation(program->program, name.c_str()) : -1;
}

Texture* Shader::ShaderTexture(const std::string& uniform, int index, Texture* texture, int is_3d) {
    // Slots run from 0 to MAX_SAMPLERS - 1. The slot index is also the texture unit, and it is the
    // value given to the sampler uniform.
    if (index < 0 || index >= MAX_SAMPLERS) {
        PrintMessage("ShaderTexture: sampler slot %d is outside 0 to %d, ignored", index, MAX_SAMPLERS - 1);
        return nullptr;
    }
    if (!texture) {
        // A null texture changes no slot and returns what the slot holds, yet still raises
        // texture_count. When slot 0 is filled, SetUpLayers uses that count as the number of
        // layers.
        ++texture_count;
        return samplers[index] ? samplers[index]->texture : nullptr;
    }
    // Replaces any earlier sampler in this slot. is_3d equal to 1 makes SetUpLayers bind the
    // texture to the 3D target.
    samplers[index] = std::make_unique<Sampler>(Sampler{texture, index, is_3d});
    if (Usable()) {
        // The uniform is set with this material's program current, and then the ambient material's
        // program is put back.
        BindProgram();
        glUniform1i(UniformLocation(uniform), index);
        RestoreProgram();
    }
    ++texture_count;
    return texture;
}

// ---------------------------------------------------------------- values set once

void Shader::SetFloats(const std::string& name, const float* v, int count) {
    // Type 0, from an unusable material or a name the link did not report, writes nothing. Type 1
    // sets a uniform; 2 sets the attribute's constant value, which GL uses while no array is
    // enabled for it.
    const int type = Usable() ? VariableType(name) : 0;
    if (type == 0) return;
    BindProgram();
    if (type == 1) {
        const GLint at = glGetUniformLocation(program->program, name.c_str());
        // A count other than 1, 2 or 3 writes four values, so v must then hold four.
        switch (count) {
        case 1:
            glUniform1f(at, v[0]);
            break;
        case 2:
            glUniform2f(at, v[0], v[1]);
            break;
        case 3:
            glUniform3f(at, v[0], v[1], v[2]);
            break;
        default:
            glUniform4f(at, v[0], v[1], v[2], v[3]);
            break;
        }
    } else {
        const GLint at = glGetAttribLocation(program->program, name.c_str());
        if (at >= 0) {
            const auto index = static_cast<GLuint>(at);
            switch (count) {
            case 1:
                glVertexAttrib1f(index, v[0]);
                break;
            case 2:
                glVertexAttrib2f(index, v[0], v[1]);
                break;
            case 3:
                glVertexAttrib3f(index, v[0], v[1], v[2]);
                break;
            default:
                glVertexAttrib4f(index, v[0], v[1], v[2], v[3]);
                break;
            }
        }
    }
    RestoreProgram();
}

void Shader::SetInts(const std::string& name, const int* v, int count) {
    // The names are not checked against the variables: GL ignores location -1.
    if (!Usable()) return;
    BindProgram();
    const GLint at = glGetUniformLocation(program->program, name.c_str());
    // As in SetFloats, any count other than 1 to 3 is written as four values.
    switch (count) {
    case 1:
        glUniform1i(at, v[0]);
        break;
    case 2:
        glUniform2i(at, v[0], v[1]);
        break;
    case 3:
        glUniform3i(at, v[0], v[1], v[2]);
        break;
    default:
        glUniform4i(at, v[0], v[1], v[2], v[3]);
        break;
    }
    RestoreProgram();
}

// These single-value and multi-value setters only pack their arguments for SetFloats or SetInts.
void Shader::SetFloat(const std::string& name, float v1) {
    const float v[] = {v1};
    SetFloats(name, v, 1);
}
void Shader::SetFloat2(const std::string& name, float v1, float v2) {
    const float v[] = {v1, v2};
    SetFloats(name, v, 2);
}
void Shader::SetFloat3(const std::string& name, float v1, float v2, float v3) {
    const float v[] = {v1, v2, v3};
    SetFloats(name, v, 3);
}
void Shader::SetFloat4(const std::string& name, float v1, float v2, float v3, float v4) {
    const float v[] = {v1, v2, v3, v4};
    SetFloats(name, v, 4);
}
void Shader::SetInteger(const std::string& name, int v1) {
    const int v[] = {v1};
    SetInts(name, v, 1);
}
void Shader::SetInteger2(const std::string& name, int v1, int v2) {
    const int v[] = {v1, v2};
    SetInts(name, v, 2);
}
void Shader::SetInteger3(const std::string& name, int v1, int v2, int v3) {
    const int v[] = {v1, v2, v3};
    SetInts(name, v, 3);
}
void Shader::SetInteger4(const std::string& name, int v1, int v2, int v3, int v4) {
    const int v[] = {v1, v2, v3, v4};
    SetInts(name, v, 4);
}

// ---------------------------------------------------------------- bindings

void Shader::UseFloats(const std::string& name, const std::array<ShaderFloat, 4>& values, int count) {
    // Each stored value is dereferenced at every TurnOn, so what it reads must stay valid as long
    // as the material is drawn. A null among the first count values adds nothing.
    const int type = Usable() ? VariableType(name) : 0;
    if (type == 0) return;
    for (int i = 0; i < count; ++i)
        if (!values[i]) return;
    ShaderData data;
    data.floats = values;
    if (type == 1) {
        // The kind is the base kind plus count - 1, so Apply can tell a 3-value uniform from a
        // 4-value one: count 3 gives SHADER_UNIFORM_FLOAT + 2.
        data.kind = SHADER_UNIFORM_FLOAT + count - 1;
        data.location = glGetUniformLocation(program->program, name.c_str());
    } else {
        data.kind = SHADER_ATTRIBUTE_FLOAT + count - 1;
        data.location = glGetAttribLocation(program->program, name.c_str());
    }
    parameters.push_back(std::move(data));
}

void Shader::UseInts(const std::string& name, const std::array<ShaderInt, 4>& values, int count) {
    // Checks only that a program exists. An unusable material still records the binding, with
    // location -1 from UniformLocation, and TurnOn skips it while the material stays unusable.
    if (!program) return;
    for (int i = 0; i < count; ++i)
        if (!values[i]) return;
    ShaderData data;
    data.ints = values;
    data.kind = SHADER_UNIFORM_INT + count - 1;
    data.location = UniformLocation(name);
    parameters.push_back(std::move(data));
}

void Shader::UseFloat(const std::string& name, ShaderFloat v1) {
    // Unused entries are null; UseFloats and UseInts check only the first count entries.
    UseFloats(name, {v1, nullptr, nullptr, nullptr}, 1);
}
void Shader::UseFloat2(const std::string& name, ShaderFloat v1, ShaderFloat v2) {
    UseFloats(name, {v1, v2, nullptr, nullptr}, 2);
}
void Shader::UseFloat3(const std::string& name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3) {
    UseFloats(name, {v1, v2, v3, nullptr}, 3);
}
void Shader::UseFloat4(const std::string& name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3, ShaderFloat v4) {
    UseFloats(name, {v1, v2, v3, v4}, 4);
}
void Shader::UseInteger(const std::string& name, ShaderInt v1) {
    UseInts(name, {v1, nullptr, nullptr, nullptr}, 1);
}
void Shader::UseInteger2(const std::string& name, ShaderInt v1, ShaderInt v2) {
    UseInts(name, {v1, v2, nullptr, nullptr}, 2);
}
void Shader::UseInteger3(const std::string& name, ShaderInt v1, ShaderInt v2, ShaderInt v3) {
    UseInts(name, {v1, v2, v3, nullptr}, 3);
}
void Shader::UseInteger4(const std::string& name, ShaderInt v1, ShaderInt v2, ShaderInt v3, ShaderInt v4) {
    UseInts(name, {v1, v2, v3, v4}, 4);
}

void Shader::UseSurface(const std::string& name, Surface* surface, int array_kind) {
    if (!program) return;
    ShaderData data;
    data.kind = SHADER_SURFACE_ARRAY;
    // The location is looked up once, here. It is -1 for an unusable material, and a binding with
    // location -1 attaches no array at draw time.
    data.location = Usable() ? glGetAttribLocation(program->program, name.c_str()) : -1;
    // A null surface means the surface or interleaved vertices passed to TurnOn are used at draw
    // time.
    data.surface = surface;
    data.array_kind = array_kind;
    parameters.push_back(std::move(data));
}

void Shader::UseEntity(const std::string& name, Entity* entity, int mode) {
    if (!program || !entity) return;
    // Mode 0 sends the entity's world matrix and mode 1 its rigid inverse. The entity must stay
    // alive or be removed through ForgetEntity.
    if (mode != 0 && mode != 1) {
        PrintMessage("UseEntity: matrix mode %d is not 0 or 1, nothing bound", mode);
        return;
    }
    ShaderData data;
    data.kind = mode == 0 ? SHADER_ENTITY_MATRIX : SHADER_ENTITY_INVERSE;
    data.location = UniformLocation(name);
    data.entity = entity;
    parameters.push_back(std::move(data));
}

void Shader::UseMatrix(const std::string& name, int mode) {
    if (!program) return;
    if (mode < 0 || mode > 3) {
        PrintMessage("UseMatrix: matrix mode %d is not 0 to 3, nothing bound", mode);
        return;
    }
    ShaderData data;
    // The mode, 0 to 3, is added to the model-matrix kind to choose which matrix Apply sends.
    data.kind = SHADER_MODEL_MATRIX + mode;
    data.location = UniformLocation(name);
    parameters.push_back(std::move(data));
}

// Added even without a program: TurnOn runs turn_on for these entries whether or not the material
// is usable, and TurnOff runs turn_off.
void Shader::ShaderFunction(ShaderCallback turn_on, ShaderCallback turn_off) {
    ShaderData data;
    data.kind = SHADER_FUNCTION;
    data.turn_on = turn_on;
    data.turn_off = turn_off;
    parameters.push_back(std::move(data));
}

// ---------------------------------------------------------------- drawing

void Shader::BindProgram() {
    // A material that cannot draw draws fixed-function: no program is current while it does.
    const GLuint mine = Usable() ? program->program : 0;
    // Only the ambient material records what it made current and skips a switch to the same
    // program. Any other material switches every time and relies on RestoreProgram to put the
    // ambient program back.
    if (this == Global::ambient_shader) {
        if (mine != bound_program) {
            glUseProgram(mine);
            bound_program = mine;
        }
    } else {
        glUseProgram(mine);
    }
}

void Shader::RestoreProgram() {
    const GLuint mine = Usable() ? program->program : 0;
    // Example: the ambient program 5 is recorded, a material with program 7 binds 7 to set a
    // uniform, and this puts 5 back. For the ambient material itself nothing changes.
    if (mine != bound_program) glUseProgram(bound_program);
}

void Shader::Apply(ShaderData& d, const float* model, Surface* surface, const void* vertices) {
    // Cases 0 to 11 are literal kind numbers: floats as uniforms (0 to 3), floats as constant
    // attributes (4 to 7), then integer uniforms (8 to 11), with one to four values each.
    const GLint at = d.location;
    switch (d.kind) {
    case 0:
        glUniform1f(at, *d.floats[0]);
        break;
    case 1:
        glUniform2f(at, *d.floats[0], *d.floats[1]);
        break;
    case 2:
        glUniform3f(at, *d.floats[0], *d.floats[1], *d.floats[2]);
        break;
    case 3:
        glUniform4f(at, *d.floats[0], *d.floats[1], *d.floats[2], *d.floats[3]);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        // Attribute calls need a real index; uniform calls accept -1 and do nothing with it.
        if (at < 0) break;
        if (d.kind == 4) glVertexAttrib1f(static_cast<GLuint>(at), *d.floats[0]);
        if (d.kind == 5) glVertexAttrib2f(static_cast<GLuint>(at), *d.floats[0], *d.floats[1]);
        if (d.kind == 6) glVertexAttrib3f(static_cast<GLuint>(at), *d.floats[0], *d.floats[1], *d.floats[2]);
        if (d.kind == 7)
            glVertexAttrib4f(static_cast<GLuint>(at), *d.floats[0], *d.floats[1], *d.floats[2], *d.floats[3]);
        break;
    case 8:
        glUniform1i(at, *d.ints[0]);
        break;
    case 9:
        glUniform2i(at, *d.ints[0], *d.ints[1]);
        break;
    case 10:
        glUniform3i(at, *d.ints[0], *d.ints[1], *d.ints[2]);
        break;
    case 11:
        glUniform4i(at, *d.ints[0], *d.ints[1], *d.ints[2], *d.ints[3]);
        break;
    case SHADER_ENTITY_MATRIX:
        if (d.entity) glUniformMatrix4fv(at, 1, GL_FALSE, d.entity->mat.data());
        break;
    case SHADER_ENTITY_INVERSE:
        // The inverse treats the entity matrix as rotation and translation only, as RigidInverse
        // does.
        if (d.entity) glUniformMatrix4fv(at, 1, GL_FALSE, RigidInverse(d.entity->mat.data()).data());
        break;
    case SHADER_SURFACE_ARRAY:
        if (d.surface)
            BindSurfaceAttribute(at, d.surface, d.array_kind);
        else if (surface)
            BindSurfaceAttribute(at, surface, d.array_kind);
        else if (vertices)
            BindInterleavedAttribute(at, vertices, d.array_kind);
        // With neither there is nothing to read: the binding is skipped.
        break;
    case SHADER_MODEL_MATRIX:
        if (model) glUniformMatrix4fv(at, 1, GL_FALSE, model);
        break;
    case SHADER_VIEW_MATRIX:
        if (Global::camera_in_use) glUniformMatrix4fv(at, 1, GL_FALSE, Global::camera_in_use->mod_mat.data());
        break;
    case SHADER_PROJECTION_MATRIX:
        if (Global::camera_in_use) glUniformMatrix4fv(at, 1, GL_FALSE, Global::camera_in_use->proj_mat.data());
        break;
    case SHADER_MODEL_VIEW_MATRIX:
        // The view matrix is the rigid inverse of the camera's world matrix, multiplied by the
        // model matrix. model must hold 16 floats in the order glUniformMatrix4fv reads without
        // transposing.
        if (Global::camera_in_use && model) {
            Matrix seen = RigidInverse(Global::camera_in_use->mat.data());
            Matrix m;
            std::copy(model, model + 16, m.data());
            seen.Multiply(m);
            glUniformMatrix4fv(at, 1, GL_FALSE, seen.data());
        }
        break;
    case SHADER_FUNCTION:
        if (d.turn_on) d.turn_on();
        break;
    case SHADER_ENTITY_POSITION:
        if (d.entity) glUniform3f(at, d.entity->px, d.entity->py, d.entity->pz);
        break;
    default:
        break;
    }
}

void Shader::SetUpLayers(Surface* surface, Brush* brush, const void* vertices) {
    // Layer count: texture_count when slot 0 holds a sampler; otherwise the larger texture count
    // of the drawn brush and the surface's own brush; never more than MAX_SAMPLERS. Example: a
    // brush with 2 textures and a surface brush with 3 give 3 layers.
    int count = 0;
    if (samplers[0])
        count = texture_count;
    else if (surface)
        count = std::max(brush ? brush->no_texs : 0, surface->brush ? surface->brush->no_texs : 0);
    count = std::min(count, static_cast<int>(MAX_SAMPLERS));

    bool generation_used = false;
    for (int i = 0; i < count; ++i) {
        const Texture* tex = nullptr;
        GLuint name = 0;
        int unit = 0;
        bool is_3d = false;
        // Slots set by ShaderTexture win. An empty slot falls back to the brush textures for the
        // same index when a surface is drawn, and ends the layers when none is.
        if (samplers[i]) {
            tex = samplers[i]->texture;
            unit = samplers[i]->unit;
            is_3d = samplers[i]->is_3d == 1;
            name = tex ? tex->texture : 0;
        } else if (surface) {
            // Brushes have eight slots; past them the layers end.
            if (i >= 8 || !surface->brush || !surface->brush->tex[i]) break;
            unit = i;
            // The drawn brush's texture takes a slot only where the surface's own brush also has
            // one there; the GL name comes from the matching cache_frame entry.
            if (brush && brush->tex[i]) {
                tex = brush->tex[i];
                name = brush->cache_frame[i];
            } else {
                tex = surface->brush->tex[i];
                name = surface->brush->cache_frame[i];
            }
        } else {
            break;
        }
        if (!tex) break;
        // A unit GL does not have would turn the calls below onto whichever unit was active before.
        if (unit >= SamplerUnits()) continue;

        const GLenum target = is_3d ? GL_TEXTURE_3D : GL_TEXTURE_2D;
        // Units at or above the coordinate-array limit still sample, but they get no client
        // coordinate array and are recorded without one.
        const bool client_unit = unit < CoordinateUnits();
        // A cube map's name cannot be bound as a flat texture: GL refuses, and the filter and wrap settings
        // would land on whatever flat texture the unit held. The cube map set-up below binds it.
        const bool flat = (tex->flags & 128) == 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        if (client_unit) glClientActiveTexture(GL_TEXTURE0 + unit);
        if (flat) {
            glEnable(target);
            glBindTexture(target, name);
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Flag bit 8 picks a mipmapped minifying filter; magnification is always linear.
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, (tex->flags & 8) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        }
        // Alpha testing is not set per unit: each layer switches it on or off, so the last layer
        // set up decides it for the whole draw.
        if (tex->flags & 4)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        if (flat) {
            // Flag bits 16 and 32 clamp the S and T directions to the edge; without them the
            // texture repeats.
            glTexParameteri(target, GL_TEXTURE_WRAP_S, (tex->flags & 16) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            glTexParameteri(target, GL_TEXTURE_WRAP_T, (tex->flags & 32) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        }
        // generation_used becomes true once any layer's call returns true, and it is passed on to
        // every later layer.
        if (SetCoordinateGeneration(*tex, name, generation_used)) generation_used = true;
        SetLayerEnvironment(tex->blend);

        bool has_coords = false;
        if (client_unit) {
            // The array is switched off when no coordinates can be read, so a pointer left from an
            // earlier draw is not read.
            has_coords = SetLayerCoordinates(*tex, is_3d, surface, vertices);
            if (has_coords)
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        SetTextureMatrix(*tex);
        // Recorded so TurnOff knows which units to reset and whether to switch off their
        // coordinate arrays. Units skipped above are not recorded.
        active_layers.push_back({GL_TEXTURE0 + static_cast<GLenum>(unit), is_3d, has_coords});
        ++active_units;
    }
}

void Shader::TurnOn(const float* model, Surface* surface, const void* vertices, Brush* brush) {
    // The program is made current before the parameters so the uniform calls reach it. An unusable
    // material makes none current, and only its callbacks run.
    BindProgram();
    const bool usable = Usable();
    for (ShaderData& d : parameters)
        if (usable || d.kind == SHADER_FUNCTION) Apply(d, model, surface, vertices);
    // Layers are set up last; the texture unit they leave active stays active when TurnOn returns.
    SetUpLayers(surface, brush, vertices);
}

void Shader::TurnOff() {
    // Puts back the ambient program, or leaves it in place when this is the ambient material.
    RestoreProgram();
    for (const ActiveLayer& layer : active_layers) {
        glActiveTexture(layer.unit);
        // Resets each recorded unit's texture matrix and switches off every target and coordinate
        // generation that SetUpLayers may have enabled on it.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(layer.is_3d ? GL_TEXTURE_3D : GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        // The coordinate array points into the surface just drawn; left on, a later draw would read it even
        // after the surface is gone.
        if (layer.has_coords) {
            glClientActiveTexture(layer.unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    active_layers.clear();
    active_units = 0;
    const bool usable = Usable();
    // Vertex arrays are switched off only where TurnOn could have switched them on, and turn_off
    // callbacks run in the order their bindings were added.
    for (ShaderData& d : parameters) {
        if (d.kind == SHADER_SURFACE_ARRAY && usable && d.location >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(d.location));
        if (d.kind == SHADER_FUNCTION && d.turn_off) d.turn_off();
    }
}

// ---------------------------------------------------------------- freeing

void Shader::FreeShader() {
    // The program deleted below must not stay recorded as current, so bound_program is cleared
    // first if it names it, and the program still recorded, or none, is made current.
    if (program) {
        // The ambient program goes with its material: nothing is current after it.
        if (bound_program == program->program && !program->gl_deleted) bound_program = 0;
        glUseProgram(bound_program);
        // Both deletions below detach the shader from every program that lists it.
        for (std::list<ShaderObject*>* list : {
                 &program->vertex_shaders, &program->fragment_shaders
#if !GRELMOTH_EARLIER_REVISION
                     ,
                     &program->geometry_shaders
#endif
             }) {
            // Repeats until the list is empty, each deletion taking the front shader off it.
            while (!list->empty())
                ShaderObject::DeleteShader(list->front(), 0);
        }
        ProgramObject::Destroy(program);
        program = nullptr;
    }
    // Nothing may go on naming the material.
    if (Global::ambient_shader == this) Global::ambient_shader = nullptr;
    // Surfaces in both the static and animated lists of every mesh drop their reference, so no
    // later draw reaches the freed material.
    for (Entity* e : Entity::entity_list) {
        if (Mesh* m = dynamic_cast<Mesh*>(e)) {
            for (Surface* s : m->surf_list)
                if (s->ShaderMat == this) s->ShaderMat = nullptr;
            for (Surface* s : m->anim_surf_list)
                if (s->ShaderMat == this) s->ShaderMat = nullptr;
        }
    }
    // When set, the hook lets other code drop its own references before the material is deleted.
    if (WorldHooks::forget_shader) WorldHooks::forget_shader(this);
    material_list.remove(this);
    // The material is deleted here: the caller must not use the pointer after FreeShader returns.
    delete this;
}

void Shader::ForgetEntity(Entity* entity) {
    // Drops every binding, in every material, that names this entity, so Apply never reads a freed
    // entity.
    for (Shader* m : material_list)
        std::erase_if(m->parameters, [entity](const ShaderData& d) { return d.entity == entity; });
}

void Shader::ForgetSurfaces(const std::vector<Surface*>& gone) {
    for (Shader* m : material_list)
        std::erase_if(m->parameters, [&gone](const ShaderData& d) {
            // binary_search needs gone sorted in std::less pointer order; in any other order
            // surfaces can be missed.
            return d.surface && std::binary_search(gone.begin(), gone.end(), d.surface, std::less<>());
        });
}

void Shader::ForgetTexture(Texture* texture) {
    // Empties any sampler slot that names the texture; texture_count is left as it is.
    for (Shader* m : material_list)
        for (std::unique_ptr<Sampler>& s : m->samplers)
            if (s && s->texture == texture) s.reset();
}

void Shader::ClearShaders() {
    // Checked before freeing, since freeing empties the lists: glUseProgram(0) is called only if
    // some material, shader, program or bound program existed.
    const bool any = !material_list.empty() || !ShaderObject::shader_list.empty() ||
                     !ProgramObject::program_list.empty() || bound_program != 0;
    // Materials go first, each freeing its own shaders and program; the loops after it delete what
    // no material held.
    while (!material_list.empty())
        material_list.front()->FreeShader();
    while (!ShaderObject::shader_list.empty())
        ShaderObject::DeleteShader(ShaderObject::shader_list.front(), 0);
    while (!ProgramObject::program_list.empty())
        ProgramObject::Destroy(ProgramObject::program_list.front());
    if (any) glUseProgram(0);
    bound_program = 0;
    active_units = 0;
    active_layers.clear();
    // Ids, and so the program names built from them, start again at 0.
    next_id = 0;
}

Texture* MaterialFromPixels(const unsigned char* rgba, int width, int height, int frame_w, int frame_h,
                            int frame_count) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &largest);
    // Frames must be non-empty, no wider than the picture, and no larger on any side than the
    // largest 3D texture; frame_count becomes the depth.
    const bool sizes = rgba && frame_w > 0 && frame_h > 0 && frame_count > 0 && frame_w <= width &&
                       frame_w <= largest && frame_h <= largest && frame_count <= largest;
    const int per_row = sizes ? width / frame_w : 1;
    // Frames are read left to right, then row by row. Example: width 256, frames of 64 x 64, 10
    // frames give 4 per row and 3 rows, which need a height of at least 192.
    const long long rows = sizes ? (static_cast<long long>(frame_count) + per_row - 1) / per_row : 0;
    if (!sizes || rows * frame_h > height) {
        PrintMessage("LoadMaterial: %d frames of %d x %d do not fit a %d x %d picture, no material made", frame_count,
                     frame_w, frame_h, width, height);
        return nullptr;
    }
    // Every frame lies inside the picture, so the stack is never larger than the picture itself.
    const size_t frame_bytes = static_cast<size_t>(frame_w) * static_cast<size_t>(frame_h) * 4;
    std::vector<unsigned char> stack(frame_bytes * static_cast<size_t>(frame_count));
    for (int i = 0; i < frame_count; ++i) {
        // Frame i starts at column i % per_row and row i / per_row; frame 5 in the example above
        // starts at x 64, y 64.
        const size_t x = static_cast<size_t>(frame_w) * static_cast<size_t>(i % per_row);
        const size_t y = static_cast<size_t>(frame_h) * static_cast<size_t>(i / per_row);
        for (int row = 0; row < frame_h; ++row) {
            // Each row of a frame is copied whole, so frame i fills bytes from i * frame_bytes
            // onward as one slice of the 3D texture.
            const unsigned char* from = rgba + ((y + static_cast<size_t>(row)) * static_cast<size_t>(width) + x) * 4;
            std::copy(from, from + static_cast<size_t>(frame_w) * 4,
                      stack.begin() + static_cast<std::ptrdiff_t>(frame_bytes * static_cast<size_t>(i) +
                                                                  static_cast<size_t>(row) * frame_w * 4));
        }
    }
    auto* tex = new Texture();
    glGenTextures(1, &tex->texture);
    glBindTexture(GL_TEXTURE_3D, tex->texture);
    // Mipmaps are generated when the image is uploaded, so this parameter must be set before
    // glTexImage3D.
    glTexParameteri(GL_TEXTURE_3D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, frame_w, frame_h, frame_count, 0, GL_RGBA, GL_UNSIGNED_BYTE, stack.data());
    // Unbinds so that later 3D texture calls do not change this texture.
    glBindTexture(GL_TEXTURE_3D, 0);
    tex->width = frame_w;
    tex->height = frame_h;
    tex->no_frames = frame_count;
    return tex;
}

// The file argument is rewritten to the resolved path. The unnamed parameter is ignored, and
// frames are taken from the picture in reading order.
Texture* Texture::LoadMaterial(std::string& file, int flags, int frame_w, int frame_h, int, int frame_count) {
    const std::string path = File::ResourceFilePath(file);
    file = path;
    FileBuffer bytes;
    RgbaImage image;
    // This is the message printed when the resolved path is empty.
    std::string reason = "file not found";
    if (path.empty() || !ReadWholeFile(path, bytes, reason) ||
        !DecodeImage(bytes.data(), bytes.size(), image, reason)) {
        PrintMessage("LoadMaterial: '%s' not loaded: %s", path.c_str(), reason.c_str());
        return nullptr;
    }
    // The first frame is always frame 0.
    Texture* t = MaterialFromPixels(image.pixels.data(), image.width, image.height, frame_w, frame_h, frame_count);
    if (!t) return nullptr;
    t->file = path;
    t->flags = flags;
    t->FilterFlags();
    // Listed nowhere, it alone holds its GL name: freeing it must delete the name.
    t->created = true;
    return t;
}

void ShaderHooks::TurnOn(Shader* material, const float* model, Surface* surface, const void* vertices, Brush* brush) {
    // A null material sets up nothing; TurnOff below likewise undoes nothing for null.
    if (material) material->TurnOn(model, surface, vertices, brush);
}

void ShaderHooks::TurnOff(Shader* material) {
    if (material) material->TurnOff();
}
