#pragma once
// The flat functions of GLSL materials: building them, single shader objects, samplers, parameters, and
// putting a material on surfaces, meshes or the whole scene.
// The rules of the whole set are in Functions.h.
#include "engine/geometry/ShaderMaterial.h"
#include "platform/BuildVariant.h"

class Entity;
class Mesh;
class Shader;
class ShaderObject;
class Surface;
class Texture;

// --- building a material (each returns the material, also when a compile or the link failed) ---
Shader* CreateShaderMaterial_(const char* name);
Shader* LoadShader_(const char* name, const char* vertex_file, const char* fragment_file);
Shader* CreateShader_(const char* name, const char* vertex_source, const char* fragment_source);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no geometry stages, no separate link, no program query and no callbacks.
Shader* LoadShaderVGF_(const char* name, const char* vertex_file, const char* geometry_file, const char* fragment_file);
Shader* CreateShaderVGF_(const char* name, const char* vertex_source, const char* geometry_source,
                         const char* fragment_source);
/// 1 when the program linked.
int LinkShader_(Shader* shader);
/// The GL name of the material's program.
int GetShaderProgram_(Shader* shader);
#endif
void FreeShader_(Shader* shader);

// --- single shader objects: made apart, attached, then linked ---
/// Null when the material has no program or the file name is empty.
ShaderObject* CreateVertShader_(Shader* shader, const char* file);
ShaderObject* CreateFragShader_(Shader* shader, const char* file);
/// Null when the material has no program or the text is empty.
ShaderObject* CreateVertShaderString_(Shader* shader, const char* source);
/// Null when the material has no program; an empty text goes on to the engine.
ShaderObject* CreateFragShaderString_(Shader* shader, const char* source);
/// A null shader object is ignored.
void AttachVertShader_(Shader* shader, ShaderObject* object);
void AttachFragShader_(Shader* shader, ShaderObject* object);
void DeleteVertShader_(ShaderObject* object);
void DeleteFragShader_(ShaderObject* object);

// --- applying a material ---
void ShadeSurface_(Surface* surface, Shader* shader);
void ShadeMesh_(Mesh* mesh, Shader* shader);
/// A terrain, geosphere or octree keeps the material as its own; a mesh gets it on every surface; a null entity
/// and any other entity are left alone.
void ShadeEntity_(Entity* entity, Shader* shader);
/// The material every surface made from now on starts with (null for none).
void AmbientShader_(Shader* shader);

// --- samplers and callbacks ---
Texture* ShaderTexture_(Shader* shader, Texture* texture, const char* name, int index);
void ShaderMaterial_(Shader* shader, Texture* material, const char* name, int index);
Texture* LoadMaterial_(const char* file, int flags, int frame_w, int frame_h, int first_frame, int frame_count);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no material callbacks.
void ShaderFunction_(Shader* shader, ShaderCallback turn_on, ShaderCallback turn_off);
#endif

// --- parameters: Set* apply once; Use* bind shared values read again at every draw ---
void SetFloat_(Shader* shader, const char* name, float v1);
void SetFloat2_(Shader* shader, const char* name, float v1, float v2);
void SetFloat3_(Shader* shader, const char* name, float v1, float v2, float v3);
void SetFloat4_(Shader* shader, const char* name, float v1, float v2, float v3, float v4);
void SetInteger_(Shader* shader, const char* name, int v1);
void SetInteger2_(Shader* shader, const char* name, int v1, int v2);
void SetInteger3_(Shader* shader, const char* name, int v1, int v2, int v3);
void SetInteger4_(Shader* shader, const char* name, int v1, int v2, int v3, int v4);
void UseFloat_(Shader* shader, const char* name, ShaderFloat v1);
void UseFloat2_(Shader* shader, const char* name, ShaderFloat v1, ShaderFloat v2);
void UseFloat3_(Shader* shader, const char* name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3);
void UseFloat4_(Shader* shader, const char* name, ShaderFloat v1, ShaderFloat v2, ShaderFloat v3, ShaderFloat v4);
void UseInteger_(Shader* shader, const char* name, ShaderInt v1);
void UseInteger2_(Shader* shader, const char* name, ShaderInt v1, ShaderInt v2);
void UseInteger3_(Shader* shader, const char* name, ShaderInt v1, ShaderInt v2, ShaderInt v3);
void UseInteger4_(Shader* shader, const char* name, ShaderInt v1, ShaderInt v2, ShaderInt v3, ShaderInt v4);
/// A vertex array of surface (of the surface drawn when null).
void UseSurface_(Shader* shader, const char* name, Surface* surface, int array_kind);
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no entity matrix bindings.
void UseEntity_(Shader* shader, const char* name, Entity* entity, int mode);
#endif
void UseMatrix_(Shader* shader, const char* name, int mode);
