#pragma once
// The binding accessors: how the object layer reaches engine members by class id and member id
// (engine/api/ClassMemberIds.h). They hand out member addresses, data pointers of growable arrays, the
// characters of engine strings and the objects pointer members hold; they mirror engine lists one element at a
// time and add to and remove from them.
//
// A pair an accessor does not serve (an unserved or unknown id, a member of another kind, an object of another
// class) gives null or 0 and a debug-log line; a null object raises RuntimeError.
//
// Lifetimes: a member address lives as long as its object (statics for the whole run). A data pointer of a
// growable array (the "data" rows below) is valid only until that array next grows or shrinks: never keep one
// across a call that can resize the array (adding vertices, triangles or sequences, removing triangles, the
// resize and add operations here); read it again through the engine object. An empty array may give null.
// Characters are valid until the string is next set.
#include "engine/api/ClassMemberIds.h"

#include <cstdint>
#include <list>
#include <vector>

class Action;
class AnimationKeys;
class Bone;
class Brush;
class Camera;
class Entity;
class Light;
class Matrix;
class Mesh;
class Pivot;
class Shader;
class ShadowObject;
class Surface;
class Terrain;
class Texture;
struct Quaternion;

// --- statics, by (class id, member id) ---

/// Address of an Int static (GLOBAL, LIGHT, PICK, SHADOWOBJECT, TERRAIN).
int* StaticInt_(int class_id, int member_id);
/// Address of a Float static (CAMERA, ENTITY, GLOBAL, PICK, SHADOWOBJECT).
float* StaticFloat_(int class_id, int member_id);
/// Address of a byte static (SHADOWOBJECT_top_caps).
uint8_t* StaticByte_(int class_id, int member_id);
/// The root pivot (GLOBAL_root_ent).
Pivot* StaticPivot_(int class_id, int member_id);
/// The camera being rendered (GLOBAL_camera_in_use).
Camera* StaticCamera_(int class_id, int member_id);
/// The entity of the last pick (PICK_picked_ent).
Entity* StaticEntity_(int class_id, int member_id);
/// The surface of the last pick (PICK_picked_surface).
Surface* StaticSurface_(int class_id, int member_id);

// --- static lists ---

/// Element count of a static list or array; 0 for any other pair.
int StaticListSize_(int class_id, int member_id);
// The iterators return the element at index (the last one when index is past the end or negative) and add 1
// to index. An unserved pair returns null and leaves index alone; an empty list returns null.
Action* StaticIterListAction_(int class_id, int member_id, int& index);
Camera* StaticIterListCamera_(int class_id, int member_id, int& index);
/// Serves ENTITY_entity_list, ENTITY_animate_list and PICK_ent_list.
Entity* StaticIterListEntity_(int class_id, int member_id, int& index);
ShadowObject* StaticIterListShadowObject_(int class_id, int member_id, int& index);
Terrain* StaticIterListTerrain_(int class_id, int member_id, int& index);
Texture* StaticIterListTexture_(int class_id, int member_id, int& index);
Light* StaticIterListLight_(int class_id, int member_id, int& index);
/// The list object TEXTURE_tex_list or TEXTURE_tex_list_all itself; texture is not used.
std::list<Texture*>* TextureStaticList_(Texture* texture, int member_id);
// Add appends; Remove removes every entry equal to the object. Objects are never freed here.
void CameraListAdd_(int member_id, Camera* camera);
void CameraListRemove_(int member_id, Camera* camera);
void EntityStaticListAdd_(int member_id, Entity* entity);
void EntityStaticListRemove_(int member_id, Entity* entity);
void TextureListAdd_(int member_id, Texture* texture);
void TextureListRemove_(int member_id, Texture* texture);

// --- members of one object ---
// The entity-family accessors take any entity and refuse one of another class than their name says.

int* ActionInt_(Action* action, int member_id);
float* ActionFloat_(Action* action, int member_id);
Entity* ActionEntity_(Action* action, int member_id);
/// Address of ANIMATIONKEYS_frames; data of ANIMATIONKEYS_flags (stale once the keys are resized).
int* AnimationKeysInt_(AnimationKeys* keys, int member_id);
/// Data of one of the ten key arrays (stale once the keys are resized).
float* AnimationKeysFloat_(AnimationKeys* keys, int member_id);
float* BoneFloat_(Entity* bone, int member_id);
AnimationKeys* BoneAnimationKeys_(Entity* bone, int member_id);
Matrix* BoneMatrix_(Entity* bone, int member_id);
int* BrushInt_(Brush* brush, int member_id);
/// The 8 cached frame names.
unsigned* BrushUInt_(Brush* brush, int member_id);
float* BrushFloat_(Brush* brush, int member_id);
const char* BrushString_(Brush* brush, int member_id);
/// The texture in slot index (0 to 7) of BRUSH_tex; an index outside raises RuntimeError.
Texture* BrushTextureField_(Brush* brush, int member_id, int index);
uint8_t* CameraByte_(Entity* camera, int member_id);
/// Int address; 4 Ints for CAMERA_viewport.
int* CameraInt_(Entity* camera, int member_id);
/// Float address; 16 Floats for the two matrices, 24 (6 planes of 4) for CAMERA_frustum.
float* CameraFloat_(Entity* camera, int member_id);
/// Int address; data for ENTITY_anim_seqs_first and ENTITY_anim_seqs_last, stale once a sequence is added.
int* EntityInt_(Entity* entity, int member_id);
float* EntityFloat_(Entity* entity, int member_id);
const char* EntityString_(Entity* entity, int member_id);
Entity* EntityEntity_(Entity* entity, int member_id);
/// The brush held inside the entity.
Brush* EntityBrush_(Entity* entity, int member_id);
Matrix* EntityMatrixField_(Entity* entity, int member_id);
uint8_t* LightByte_(Entity* light, int member_id);
float* LightFloat_(Entity* light, int member_id);
/// The matrix's 16 Floats (the matrix itself).
float* MatrixFloat_(Matrix* matrix, int member_id);
int* MeshInt_(Entity* mesh, int member_id);
float* MeshFloat_(Entity* mesh, int member_id);
Matrix* MeshMatrix_(Entity* mesh, int member_id);
float* QuaternionFloat_(Quaternion* quaternion, int member_id);
uint8_t* ShadowObjectByte_(ShadowObject* shadow, int member_id);
int* ShadowObjectInt_(ShadowObject* shadow, int member_id);
Mesh* ShadowObjectMesh_(ShadowObject* shadow, int member_id);
Surface* ShadowObjectSurface_(ShadowObject* shadow, int member_id);
int* SpriteInt_(Entity* sprite, int member_id);
float* SpriteFloat_(Entity* sprite, int member_id);
/// Data of the triangle corners, stale once triangles are added or removed.
uint16_t* SurfaceShort_(Surface* surface, int member_id);
/// Int address; data for the four bone-number arrays, stale once vertices are added or the array resized.
/// The earlier revision also serves SURFACE_has_tangents.
int* SurfaceInt_(Surface* surface, int member_id);
/// The buffer-object names: 7 entries, 8 in the earlier revision (tangents and bitangents last).
unsigned* SurfaceUInt_(Surface* surface, int member_id);
/// Data of one of the nine vertex float arrays, stale once vertices are added or the array resized. The
/// earlier revision also serves SURFACE_vert_tan and SURFACE_vert_bitan, null until their first set.
float* SurfaceFloat_(Surface* surface, int member_id);
Brush* SurfaceBrush_(Surface* surface, int member_id);
Shader* SurfaceMaterial_(Surface* surface, int member_id);
/// Float address; 21 Floats for TERRAIN_level2dzsize; data of TERRAIN_height, the (N + 1) x (N + 1) stored heights
/// of a grid of size N (grid point (x, z) at x * (N + 1) + z).
float* TerrainFloat_(Entity* terrain, int member_id);
/// The camera the terrain was last refined for.
Camera* TerrainEntity_(Entity* terrain, int member_id);
Shader* TerrainMaterial_(Entity* terrain, int member_id);
int* TextureInt_(Texture* texture, int member_id);
/// Address of the GL name for TEXTURE_texture; data of TEXTURE_frames and TEXTURE_framebuffer, stale once
/// TextureArrayNew_ or a load replaces them.
unsigned* TextureUInt_(Texture* texture, int member_id);
float* TextureFloat_(Texture* texture, int member_id);
const char* TextureString_(Texture* texture, int member_id);

// --- lists and arrays of one object ---

int EntityListSize_(Entity* entity, int member_id);
Entity* EntityIterList_(Entity* entity, int member_id, int& index);
void EntityListAdd_(Entity* entity, int member_id, Entity* child);
void EntityListRemove_(Entity* entity, int member_id, Entity* child);
/// Count of MESH_surf_list, MESH_anim_surf_list or MESH_bones.
int MeshListSize_(Entity* mesh, int member_id);
Surface* MeshIterList_(Entity* mesh, int member_id, int& index);
Bone* MeshIterBones_(Entity* mesh, int member_id, int& index);
/// The MESH_bones array object itself, for handing to other engine functions.
std::vector<Bone*>* MeshBoneVector_(Entity* mesh, int member_id);
void MeshListAdd_(Entity* mesh, int member_id, Surface* surface);
void MeshListRemove_(Entity* mesh, int member_id, Surface* surface);
void MeshBonesAdd_(Entity* mesh, int member_id, Bone* bone);
void MeshBonesRemove_(Entity* mesh, int member_id, Bone* bone);
/// Resizes MESH_bones (new slots null); returns the array object.
std::vector<Bone*>* MeshArrayResize_(Entity* mesh, int member_id, unsigned length);
/// Stores bone in slot index of MESH_bones; an index outside raises RuntimeError.
void MeshArraySet_(Entity* mesh, int member_id, int index, Bone* bone);
/// Resizes one of the nine vertex float arrays (new elements 0); returns its data.
float* SurfaceFloatArrayResize_(Surface* surface, int member_id, unsigned length);
/// Resizes one of the four bone-number arrays (new elements 0); returns its data.
int* SurfaceIntArrayResize_(Surface* surface, int member_id, unsigned length);
/// Appends value to one of the nine vertex float arrays.
void SurfaceFloatArrayAdd_(Surface* surface, int member_id, float value);
/// Replaces coordinates, normals, either texture-coordinate set or colours with other's; returns the new data.
float* SurfaceArrayCopy_(Surface* surface, int member_id, Surface* other);
float* AnimationKeysFloatArrayResize_(AnimationKeys* keys, int member_id, unsigned length);
int* AnimationKeysIntArrayResize_(AnimationKeys* keys, int member_id, unsigned length);
/// Gives TEXTURE_frames or TEXTURE_framebuffer count names, all 0 until the caller fills them; returns the data.
unsigned* TextureArrayNew_(Texture* texture, int member_id, unsigned count);

// --- whole lists and class ids, for the object layer's mirrors and wrapper choice ---

/// The elements of a static list of entities (ENTITY_entity_list, ENTITY_animate_list, PICK_ent_list,
/// CAMERA_cam_list, LIGHT_light_list) in list order, copied in one pass; empty for any other pair.
std::vector<Entity*> StaticListEntities_(int class_id, int member_id);
/// The elements of an entity's child list (ENTITY_child_list) in list order, copied in one pass.
std::vector<Entity*> EntityListEntities_(Entity* entity, int member_id);
/// The class id of the entity's own class (PIVOT_class, SPRITE_class, MESH_class...); 0 for null.
int EntityClassId_(Entity* entity);

// --- string setters (text is copied) ---

void BrushSetString_(Brush* brush, int member_id, const char* text);
void EntitySetString_(Entity* entity, int member_id, const char* text);
void TextureSetString_(Texture* texture, int member_id, const char* text);

// --- objects the object layer makes for itself (the caller owns them) ---

/// New empty keys; given a bone, they become its keys and hold on to the ones they replace.
AnimationKeys* NewAnimationKeys_(Entity* bone);
/// A new identity matrix.
Matrix* NewMatrix_();
/// A new quaternion with x, y, z and w all 0.
Quaternion* NewQuaternion_();
