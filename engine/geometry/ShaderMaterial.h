#pragma once
// Shader materials: a GLSL program with texture samplers and parameter bindings applied at every draw.
#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

class Brush;
class Entity;
class ProgramObject;
class Surface;
class Texture;

/// A float or int that a binding reads at every draw. The binding keeps its own reference, so the value
/// outlives whichever of the caller and the material lets go of it first.
using ShaderFloat = std::shared_ptr<float>;
using ShaderInt = std::shared_ptr<int>;
/// A function a material calls when it is turned on or off.
using ShaderCallback = void (*)();

/// One texture sampler of a material: sampler slot i serves texture unit `unit`.
struct Sampler {
    Texture* texture = nullptr;
    int unit = 0;
    /// 1 for a 3D material texture.
    int is_3d = 0;
};

/// Parameter kinds of ShaderData, by what Shader::TurnOn does with them.
enum ShaderDataKind : int {
    SHADER_UNIFORM_FLOAT = 0,   ///< 0 to 3: glUniform1f to glUniform4f
    SHADER_ATTRIBUTE_FLOAT = 4, ///< 4 to 7: glVertexAttrib1f to glVertexAttrib4f
    SHADER_UNIFORM_INT = 8,     ///< 8 to 11: glUniform1i to glUniform4i
    SHADER_ENTITY_MATRIX = 12,
    SHADER_ENTITY_INVERSE = 13,
    SHADER_SURFACE_ARRAY = 14,
    SHADER_MODEL_MATRIX = 15,
    SHADER_VIEW_MATRIX = 16,
    SHADER_PROJECTION_MATRIX = 17,
    SHADER_MODEL_VIEW_MATRIX = 18,
    SHADER_FUNCTION = 19,
    SHADER_ENTITY_POSITION = 20,
};

/// One parameter binding of a material, applied anew at every Shader::TurnOn. Which fields are used depends on
/// the kind.
struct ShaderData {
    int location = -1;
    int kind = 0;
    std::array<ShaderFloat, 4> floats; ///< kinds 0 to 7
    std::array<ShaderInt, 4> ints;     ///< kinds 8 to 11
    Entity* entity = nullptr;          ///< kinds 12, 13 and 20
    Surface* surface = nullptr;        ///< kind 14; null reads the surface being drawn
    int array_kind = 0;                ///< kind 14: 1 positions ... 6 colours with alpha
    ShaderCallback turn_on = nullptr;  ///< kind 19
    ShaderCallback turn_off = nullptr; ///< kind 19
};

/// A material: one GLSL program, up to 255 texture samplers and the bindings applied before every draw.
/// Surfaces, terrains and the ambient shader name materials; drawing code calls TurnOn before it draws and
/// TurnOff after. Members are in their binding order.
class Shader {
public:
    static constexpr int MAX_SAMPLERS = 255;

    /// Number of ShaderTexture calls so far; the layer count of TurnOn when sampler slot 0 is used.
    int texture_count = 0;
    std::array<std::unique_ptr<Sampler>, MAX_SAMPLERS> samplers;
    /// Null when GL gave no program.
    ProgramObject* program = nullptr;
    /// Sequence number: 0 for the first material made.
    int id = 0;
    std::string name;
    std::vector<ShaderData> parameters;

    /// Set when a shader file or source given to the material could not be read or compiled: such a material
    /// never draws with its program, which lacks a stage the caller meant it to have.
    bool shader_failed = false;

    /// The program last made current for the ambient shader.
    static unsigned int bound_program;
    /// Texture layers set up by TurnOn since the last TurnOff.
    static int active_units;
    /// The next material's id.
    static int next_id;
    /// Every material not yet freed, in creation order; the engine owns them.
    static std::list<Shader*> material_list;

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // --- building ---
    /// A new material ("NoName" for an empty name) with a new program object.
    static Shader* CreateShaderMaterial(const std::string& name);
    /// Compiles the file and attaches it; 1 on success, else 0.
    int AddShader(const std::string& file, unsigned int type);
    int AddShaderFromString(const std::string& source, unsigned int type);
    /// Links the program and rebuilds its variables; 1 when it linked, else 0 (with "fragment path; log").
    int Link();
    /// With a texture, puts it in sampler slot index and points the named sampler uniform at that unit; either
    /// way counts one more texture. Returns the slot's texture; null for an index outside 0 to 254.
    Texture* ShaderTexture(const std::string& uniform, int index, Texture* texture, int is_3d);

    // --- values set once ---
    void SetFloat(const std::string& name, float v1);
    void SetFloat2(const std::string& name, float v1, float v2);
    void SetFloat3(const std::string& name, float v1, float v2, float v3);
    void SetFloat4(const std::string& name, float v1, float v2, float v3, float v4);
    void SetInteger(const std::string& name, int v1);
    void SetInteger2(const std::string& name, int v1, int v2);
    void SetInteger3(const std::string& name, int v1, int v2, int v3);
    void SetInteger4(const std::string& name, int v1, int v2, int v3, int v4);

    // --- bindings read at every draw ---
    void UseFloat(const std::string& name, ShaderFloat v1);
    void UseFloat2(const std::string& name, ShaderFloat v1, ShaderFloat v2);
    void UseFloat3(const std::string& name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3);
    void UseFloat4(const std::string& name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3, ShaderFloat v4);
    void UseInteger(const std::string& name, ShaderInt v1);
    void UseInteger2(const std::string& name, ShaderInt v1, ShaderInt v2);
    void UseInteger3(const std::string& name, ShaderInt v1, ShaderInt v2, ShaderInt v3);
    void UseInteger4(const std::string& name, ShaderInt v1, ShaderInt v2, ShaderInt v3, ShaderInt v4);
    /// A vertex array of surface (of the surface drawn when null) for the named attribute.
    void UseSurface(const std::string& name, Surface* surface, int array_kind);
    /// The entity's world matrix (mode 0) or its rigid inverse (mode 1); other modes bind nothing.
    void UseEntity(const std::string& name, Entity* entity, int mode);
    /// Mode 0 the model matrix, 1 the camera's view, 2 its projection, 3 the model matrix seen from the
    /// camera; other modes bind nothing.
    void UseMatrix(const std::string& name, int mode);
    void ShaderFunction(ShaderCallback turn_on, ShaderCallback turn_off);

    // --- drawing ---
    /// Makes the program current and applies the bindings and texture layers for one draw. model is the
    /// world matrix drawn with (16 floats) or null; surface the surface drawn or null; vertices an interleaved
    /// array (32 bytes a vertex: position, normal, texture coordinates) used when there is no surface.
    void TurnOn(const float* model, Surface* surface, const void* vertices, Brush* brush);
    /// Returns to the ambient program (or none) and switches off what TurnOn switched on.
    void TurnOff();
    /// The program switch of TurnOn on its own.
    void BindProgram();
    /// The program switch of TurnOff on its own.
    void RestoreProgram();
    /// True when every shader given to the material compiled and its program linked. A material that is not
    /// usable draws fixed-function.
    bool Usable() const;

    /// Deletes the shader objects and program, clears every surface, pass and the ambient shader naming the
    /// material, and releases it. The samplers' textures are not touched.
    void FreeShader();

    // --- keeping bindings valid ---
    /// Drops the bindings that name an entity that is being freed.
    static void ForgetEntity(Entity* entity);
    /// Drops the bindings that name surfaces that are being destroyed (gone sorted by address).
    static void ForgetSurfaces(const std::vector<Surface*>& gone);
    /// Empties the sampler slots that hold a texture that is being freed.
    static void ForgetTexture(Texture* texture);
    /// Frees every material, shader object and program object and resets the statics.
    static void ClearShaders();

private:
    Shader() = default;
    /// What name is in the program's variables: 0 unknown, 1 a uniform, 2 an attribute.
    int VariableType(const std::string& name) const;
    /// A float binding of count values, made only for names the program knows.
    void UseFloats(const std::string& name, const std::array<ShaderFloat, 4>& values, int count);
    void UseInts(const std::string& name, const std::array<ShaderInt, 4>& values, int count);
    void SetFloats(const std::string& name, const float* values, int count);
    void SetInts(const std::string& name, const int* values, int count);
    int UniformLocation(const std::string& name) const;
    void Apply(ShaderData& data, const float* model, Surface* surface, const void* vertices);
    void SetUpLayers(Surface* surface, Brush* brush, const void* vertices);
};

/// A 3D material texture for samplers: frame_count frames of frame_w x frame_h cut from decoded 8-bit RGBA
/// pixels (rows top first), frame i at column i mod (width / frame_w) and row i div (width / frame_w), stacked
/// as the texture's depth. Null, with a debug-log line, when the frames do not all lie inside the picture.
/// The texture is in no list; its width and height are the frame's, no_frames the frame count.
Texture* MaterialFromPixels(const unsigned char* rgba, int width, int height, int frame_w, int frame_h,
                            int frame_count);

namespace ShaderHooks {
/// Shader::TurnOn and Shader::TurnOff for the mesh drawer's seam.
void TurnOn(Shader* material, const float* model, Surface* surface, const void* vertices, Brush* brush);
void TurnOff(Shader* material);
} // namespace ShaderHooks
