/*
 * Defines, from one X-macro table per class, the integer constants WORD_class and WORD_member that
 * the object layer passes to the accessors, and the constexpr arrays kMemberIds and kClassIds that
 * record each id's kind, whether it is static and whether it is served. Every table row is
 * expanded twice: once by GRELMOTH_MEMBER_CONSTANT into a named constant, and once by
 * GRELMOTH_MEMBER_ROW into a MemberIdInfo. GRELMOTH_MEMBER_TABLES names the classes to expand.
 * Compile-time checks then require that ids run without gaps and that the row and class counts
 * match. FindMemberId and ClassMemberIdsInit read the arrays at run time.
 */
#pragma once
// The class and member ids through which the object layer reaches engine members. One table below gives
// both the constants and the accessors' dispatch (engine/api/Binding.cpp), so the two cannot drift apart.
// The numbers are a contract with the object layer: never renumber, only append.
#include "platform/BuildVariant.h"

#include <string>
#include <vector>

/// What an accessor hands out for a member: the kind of pointer the object layer reads through.
enum class MemberKind {
    // Whether an Int row is an address or array data depends on the member, not the kind.
    // ANIMATIONKEYS_frames is an address, while ANIMATIONKEYS_flags is data that goes stale on a
    // resize, as Binding.h lists, so the kind alone does not give the pointer's lifetime.
    Int,    ///< int*: a member address, or the data of a growable int array
    // The UInt rows are BRUSH_cache_frame, SURFACE_vbo_id, TEXTURE_texture, TEXTURE_frames and
    // TEXTURE_framebuffer. The last two are growable data that TextureArrayNew_ replaces.
    UInt,   ///< unsigned*: GL names and cached frame names
    // CAMERA_mod_mat and CAMERA_proj_mat are Float rows, not Matrix rows: the accessor gives their
    // floats directly. MATRIX_grid gives the floats of a separate Matrix object.
    Float,  ///< float*: a member address, a fixed array, a matrix's 16 floats, or growable float data
    // The Byte rows are CAMERA_cls_color, CAMERA_cls_zbuffer, LIGHT_cast_shadow, LIGHT_light_type,
    // the three instance flags of SHADOWOBJECT and the static SHADOWOBJECT_top_caps. top_caps is
    // the only one reached through StaticByte_.
    Byte,   ///< uint8_t*
    // SURFACE_tris is the only Short row.
    Short,  ///< uint16_t*: triangle corner data
    // The five String rows are BRUSH_name, ENTITY_name, ENTITY_class_name, TEXTURE_file and
    // TEXTURE_file_abs. They are written through BrushSetString_, EntitySetString_ and
    // TextureSetString_.
    String, ///< const char*: the characters of an engine string
    // The row does not record the pointee's type; each Object row has its own typed accessor. For
    // example, GLOBAL_root_ent comes back as a Pivot, GLOBAL_camera_in_use as a Camera and
    // PICK_picked_surface as a Surface.
    Object, ///< the engine object a pointer member holds (not the member's address)
    // Seven rows are Matrix: BONE_mat2, BONE_inv_mat, BONE_tform_mat, ENTITY_mat, ENTITY_rotmat,
    // ENTITY_old_mat and MESH_mat_sp. Each matrix sits inside its object, so the pointer lasts as
    // long as the object does.
    Matrix, ///< Matrix*: a matrix held inside the object
    // ENTITY_brush is the only Brush row. SURFACE_brush is an Object row instead, because a
    // surface's brush is a pointer member while an entity's brush is held inside it.
    Brush,  ///< Brush*: the brush held inside an entity
    // List rows cover both static lists, reached by the StaticList and StaticIterList accessors,
    // and lists of one object, such as ENTITY_child_list and the three MESH lists. Several List
    // rows are Unserved, among them CAMERA_render_list and ENTITY_collision.
    List,   ///< an engine list or array of objects, reached by the list operations
    // BRUSH_tex is the only TexSlot row: BrushTextureField_ takes a slot index from 0 to 7 as well
    // as the member id.
    TexSlot ///< one slot of a brush's texture array
};

/// Whether an accessor hands the member out.
enum class MemberServe {
    // The kind of a Served row says which accessor family of Binding.h hands it out.
    Served,  ///< an accessor serves it
    // 24 rows are Unserved, including every COLLISIONPAIR and COLLISIONIMPACT member. Each still
    // gets a constant, a kMemberIds row, a debugger entry and a place in the numbering, so the ids
    // after it keep their numbers. An accessor asked for one gives null or 0 and a log line.
    Unserved ///< numbered only; no accessor serves it
};

// X(WORD, Type, member, number, kind, Instance|Static, Served|Unserved)
// Within a class the members keep the engine declaration order; statics share the sequence.

#define GRELMOTH_ACTION_MEMBERS(X)                                                                                     \
    X(ACTION, Action, action_list, 1, List, Static, Served)                                                            \
    X(ACTION, Action, act, 2, Int, Instance, Served)                                                                   \
    X(ACTION, Action, ent, 3, Object, Instance, Served)                                                                \
    X(ACTION, Action, target, 4, Object, Instance, Served)                                                             \
    X(ACTION, Action, rate, 5, Float, Instance, Served)                                                                \
    X(ACTION, Action, a, 6, Float, Instance, Served)                                                                   \
    X(ACTION, Action, b, 7, Float, Instance, Served)                                                                   \
    X(ACTION, Action, c, 8, Float, Instance, Served)                                                                   \
    X(ACTION, Action, nextActions, 9, List, Instance, Unserved)                                                        \
    X(ACTION, Action, delete_list, 10, List, Static, Unserved)                                                         \
    X(ACTION, Action, endact, 11, Int, Instance, Served)                                                               \
    X(ACTION, Action, lifetime, 12, Int, Instance, Served)

// ANIMATIONKEYS_frames is a plain address. flags and the ten Float key arrays from px to qz are
// data that AnimationKeysIntArrayResize_ and AnimationKeysFloatArrayResize_ make stale. The
// rotation keys run w, x, y, z, as ENTITY_qw to ENTITY_qz do, not x, y, z, w as QUATERNION does.
#define GRELMOTH_ANIMATIONKEYS_MEMBERS(X)                                                                              \
    X(ANIMATIONKEYS, AnimationKeys, frames, 1, Int, Instance, Served)                                                  \
    X(ANIMATIONKEYS, AnimationKeys, flags, 2, Int, Instance, Served)                                                   \
    X(ANIMATIONKEYS, AnimationKeys, px, 3, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, py, 4, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, pz, 5, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, sx, 6, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, sy, 7, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, sz, 8, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, qw, 9, Float, Instance, Served)                                                    \
    X(ANIMATIONKEYS, AnimationKeys, qx, 10, Float, Instance, Served)                                                   \
    X(ANIMATIONKEYS, AnimationKeys, qy, 11, Float, Instance, Served)                                                   \
    X(ANIMATIONKEYS, AnimationKeys, qz, 12, Float, Instance, Served)

// BONE ids form their own sequence from 1 to 24, even though the bone accessors take an Entity*.
// So the same number means different members to different accessors: 6 is BONE_n_sz to BoneFloat_
// and ENTITY_px to EntityFloat_. keys is reached through BoneAnimationKeys_ and the three matrices
// through BoneMatrix_.
#define GRELMOTH_BONE_MEMBERS(X)                                                                                       \
    X(BONE, Bone, n_px, 1, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_py, 2, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_pz, 3, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_sx, 4, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_sy, 5, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_sz, 6, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_rx, 7, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_ry, 8, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_rz, 9, Float, Instance, Served)                                                                    \
    X(BONE, Bone, n_qw, 10, Float, Instance, Served)                                                                   \
    X(BONE, Bone, n_qx, 11, Float, Instance, Served)                                                                   \
    X(BONE, Bone, n_qy, 12, Float, Instance, Served)                                                                   \
    X(BONE, Bone, n_qz, 13, Float, Instance, Served)                                                                   \
    X(BONE, Bone, keys, 14, Object, Instance, Served)                                                                  \
    X(BONE, Bone, mat2, 15, Matrix, Instance, Served)                                                                  \
    X(BONE, Bone, inv_mat, 16, Matrix, Instance, Served)                                                               \
    X(BONE, Bone, tform_mat, 17, Matrix, Instance, Served)                                                             \
    X(BONE, Bone, kx, 18, Float, Instance, Served)                                                                     \
    X(BONE, Bone, ky, 19, Float, Instance, Served)                                                                     \
    X(BONE, Bone, kz, 20, Float, Instance, Served)                                                                     \
    X(BONE, Bone, kqw, 21, Float, Instance, Served)                                                                    \
    X(BONE, Bone, kqx, 22, Float, Instance, Served)                                                                    \
    X(BONE, Bone, kqy, 23, Float, Instance, Served)                                                                    \
    X(BONE, Bone, kqz, 24, Float, Instance, Served)

// BRUSH_cache_frame hands out all the cached frame names as one UInt array, while BRUSH_tex is
// reached one slot at a time rather than by address. BRUSH_name is the brush's own string, set
// through BrushSetString_.
#define GRELMOTH_BRUSH_MEMBERS(X)                                                                                      \
    X(BRUSH, Brush, no_texs, 1, Int, Instance, Served)                                                                 \
    X(BRUSH, Brush, name, 2, String, Instance, Served)                                                                 \
    X(BRUSH, Brush, red, 3, Float, Instance, Served)                                                                   \
    X(BRUSH, Brush, green, 4, Float, Instance, Served)                                                                 \
    X(BRUSH, Brush, blue, 5, Float, Instance, Served)                                                                  \
    X(BRUSH, Brush, alpha, 6, Float, Instance, Served)                                                                 \
    X(BRUSH, Brush, shine, 7, Float, Instance, Served)                                                                 \
    X(BRUSH, Brush, blend, 8, Int, Instance, Served)                                                                   \
    X(BRUSH, Brush, fx, 9, Int, Instance, Served)                                                                      \
    X(BRUSH, Brush, cache_frame, 10, UInt, Instance, Served)                                                           \
    X(BRUSH, Brush, tex, 11, TexSlot, Instance, Served)

// CAMERA mixes statics into its instance sequence. cam_list and render_list take 1 and 2, and
// projected_x to projected_z take 26 to 28; these are reached through StaticIterListCamera_,
// CameraListAdd_, CameraListRemove_ and StaticFloat_ without a camera. Every other served member
// needs a camera entity passed to CameraByte_, CameraInt_ or CameraFloat_.
#define GRELMOTH_CAMERA_MEMBERS(X)                                                                                     \
    X(CAMERA, Camera, cam_list, 1, List, Static, Served)                                                               \
    X(CAMERA, Camera, render_list, 2, List, Static, Unserved)                                                          \
    X(CAMERA, Camera, vx, 3, Int, Instance, Served)                                                                    \
    X(CAMERA, Camera, vy, 4, Int, Instance, Served)                                                                    \
    X(CAMERA, Camera, vwidth, 5, Int, Instance, Served)                                                                \
    X(CAMERA, Camera, vheight, 6, Int, Instance, Served)                                                               \
    X(CAMERA, Camera, cls_r, 7, Float, Instance, Served)                                                               \
    X(CAMERA, Camera, cls_g, 8, Float, Instance, Served)                                                               \
    X(CAMERA, Camera, cls_b, 9, Float, Instance, Served)                                                               \
    X(CAMERA, Camera, cls_color, 10, Byte, Instance, Served)                                                           \
    X(CAMERA, Camera, cls_zbuffer, 11, Byte, Instance, Served)                                                         \
    X(CAMERA, Camera, range_near, 12, Float, Instance, Served)                                                         \
    X(CAMERA, Camera, range_far, 13, Float, Instance, Served)                                                          \
    X(CAMERA, Camera, zoom, 14, Float, Instance, Served)                                                               \
    X(CAMERA, Camera, proj_mode, 15, Int, Instance, Served)                                                            \
    X(CAMERA, Camera, fog_mode, 16, Int, Instance, Served)                                                             \
    X(CAMERA, Camera, fog_r, 17, Float, Instance, Served)                                                              \
    X(CAMERA, Camera, fog_g, 18, Float, Instance, Served)                                                              \
    X(CAMERA, Camera, fog_b, 19, Float, Instance, Served)                                                              \
    X(CAMERA, Camera, fog_range_near, 20, Float, Instance, Served)                                                     \
    X(CAMERA, Camera, fog_range_far, 21, Float, Instance, Served)                                                      \
    X(CAMERA, Camera, project_enabled, 22, Int, Instance, Served)                                                      \
    X(CAMERA, Camera, mod_mat, 23, Float, Instance, Served)                                                            \
    X(CAMERA, Camera, proj_mat, 24, Float, Instance, Served)                                                           \
    X(CAMERA, Camera, viewport, 25, Int, Instance, Served)                                                             \
    X(CAMERA, Camera, projected_x, 26, Float, Static, Served)                                                          \
    X(CAMERA, Camera, projected_y, 27, Float, Static, Served)                                                          \
    X(CAMERA, Camera, projected_z, 28, Float, Static, Served)                                                          \
    X(CAMERA, Camera, frustum, 29, Float, Instance, Served)

// No COLLISIONPAIR member is served. Its six rows, two static lists and four Int fields, exist
// only to fix those ids, and they still count toward the row total checked below.
#define GRELMOTH_COLLISIONPAIR_MEMBERS(X)                                                                              \
    X(COLLISIONPAIR, CollisionPair, cp_list, 1, List, Static, Unserved)                                                \
    X(COLLISIONPAIR, CollisionPair, ent_lists, 2, List, Static, Unserved)                                              \
    X(COLLISIONPAIR, CollisionPair, src_type, 3, Int, Instance, Unserved)                                              \
    X(COLLISIONPAIR, CollisionPair, des_type, 4, Int, Instance, Unserved)                                              \
    X(COLLISIONPAIR, CollisionPair, col_method, 5, Int, Instance, Unserved)                                            \
    X(COLLISIONPAIR, CollisionPair, response, 6, Int, Instance, Unserved)

// All ten COLLISIONIMPACT rows are Unserved, including the ent and surf Object rows and the tri
// Int, so no accessor reads an impact. Its class id 10 follows COLLISIONPAIR's 9, the same order
// as in GRELMOTH_MEMBER_TABLES.
#define GRELMOTH_COLLISIONIMPACT_MEMBERS(X)                                                                            \
    X(COLLISIONIMPACT, CollisionImpact, x, 1, Float, Instance, Unserved)                                               \
    X(COLLISIONIMPACT, CollisionImpact, y, 2, Float, Instance, Unserved)                                               \
    X(COLLISIONIMPACT, CollisionImpact, z, 3, Float, Instance, Unserved)                                               \
    X(COLLISIONIMPACT, CollisionImpact, nx, 4, Float, Instance, Unserved)                                              \
    X(COLLISIONIMPACT, CollisionImpact, ny, 5, Float, Instance, Unserved)                                              \
    X(COLLISIONIMPACT, CollisionImpact, nz, 6, Float, Instance, Unserved)                                              \
    X(COLLISIONIMPACT, CollisionImpact, time, 7, Float, Instance, Unserved)                                            \
    X(COLLISIONIMPACT, CollisionImpact, ent, 8, Object, Instance, Unserved)                                            \
    X(COLLISIONIMPACT, CollisionImpact, surf, 9, Object, Instance, Unserved)                                           \
    X(COLLISIONIMPACT, CollisionImpact, tri, 10, Int, Instance, Unserved)

// ENTITY is the largest table, with 73 rows. Its statics sit at 1 (entity_list), 26 (animate_list)
// and 71 to 73 (tformed_x to tformed_z), inside the instance sequence. child_list is its only
// served instance list, reached through EntityListSize_, EntityIterList_, EntityListAdd_,
// EntityListRemove_ and EntityListEntities_. parent comes back as an entity through EntityEntity_,
// and anim_seqs_first and anim_seqs_last are array data that adding a sequence makes stale.
#define GRELMOTH_ENTITY_MEMBERS(X)                                                                                     \
    X(ENTITY, Entity, entity_list, 1, List, Static, Served)                                                            \
    X(ENTITY, Entity, child_list, 2, List, Instance, Served)                                                           \
    X(ENTITY, Entity, parent, 3, Object, Instance, Served)                                                             \
    X(ENTITY, Entity, mat, 4, Matrix, Instance, Served)                                                                \
    X(ENTITY, Entity, rotmat, 5, Matrix, Instance, Served)                                                             \
    X(ENTITY, Entity, px, 6, Float, Instance, Served)                                                                  \
    X(ENTITY, Entity, py, 7, Float, Instance, Served)                                                                  \
    X(ENTITY, Entity, pz, 8, Float, Instance, Served)                                                                  \
    X(ENTITY, Entity, sx, 9, Float, Instance, Served)                                                                  \
    X(ENTITY, Entity, sy, 10, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, sz, 11, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, rx, 12, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, ry, 13, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, rz, 14, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, qw, 15, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, qx, 16, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, qy, 17, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, qz, 18, Float, Instance, Served)                                                                 \
    X(ENTITY, Entity, brush, 19, Brush, Instance, Served)                                                              \
    X(ENTITY, Entity, order, 20, Int, Instance, Served)                                                                \
    X(ENTITY, Entity, alpha_order, 21, Float, Instance, Served)                                                        \
    X(ENTITY, Entity, hide, 22, Int, Instance, Served)                                                                 \
    X(ENTITY, Entity, cull_radius, 23, Float, Instance, Served)                                                        \
    X(ENTITY, Entity, name, 24, String, Instance, Served)                                                              \
    X(ENTITY, Entity, class_name, 25, String, Instance, Served)                                                        \
    X(ENTITY, Entity, animate_list, 26, List, Static, Served)                                                          \
    X(ENTITY, Entity, anim, 27, Int, Instance, Served)                                                                 \
    X(ENTITY, Entity, anim_render, 28, Int, Instance, Served)                                                          \
    X(ENTITY, Entity, anim_mode, 29, Int, Instance, Served)                                                            \
    X(ENTITY, Entity, anim_time, 30, Float, Instance, Served)                                                          \
    X(ENTITY, Entity, anim_speed, 31, Float, Instance, Served)                                                         \
    X(ENTITY, Entity, anim_seq, 32, Int, Instance, Served)                                                             \
    X(ENTITY, Entity, anim_trans, 33, Int, Instance, Served)                                                           \
    X(ENTITY, Entity, anim_dir, 34, Int, Instance, Served)                                                             \
    X(ENTITY, Entity, anim_seqs_first, 35, Int, Instance, Served)                                                      \
    X(ENTITY, Entity, anim_seqs_last, 36, Int, Instance, Served)                                                       \
    X(ENTITY, Entity, no_seqs, 37, Int, Instance, Served)                                                              \
    X(ENTITY, Entity, anim_update, 38, Int, Instance, Served)                                                          \
    X(ENTITY, Entity, anim_list, 39, Int, Instance, Served)                                                            \
    X(ENTITY, Entity, collision_type, 40, Int, Instance, Served)                                                       \
    X(ENTITY, Entity, radius_x, 41, Float, Instance, Served)                                                           \
    X(ENTITY, Entity, radius_y, 42, Float, Instance, Served)                                                           \
    X(ENTITY, Entity, box_x, 43, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, box_y, 44, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, box_z, 45, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, box_w, 46, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, box_h, 47, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, box_d, 48, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, no_collisions, 49, Int, Instance, Served)                                                        \
    X(ENTITY, Entity, collision, 50, List, Instance, Unserved)                                                         \
    X(ENTITY, Entity, old_x, 51, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, old_y, 52, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, old_z, 53, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, old_pitch, 54, Float, Instance, Served)                                                          \
    X(ENTITY, Entity, old_yaw, 55, Float, Instance, Served)                                                            \
    X(ENTITY, Entity, old_roll, 56, Float, Instance, Served)                                                           \
    X(ENTITY, Entity, new_x, 57, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, new_y, 58, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, new_z, 59, Float, Instance, Served)                                                              \
    X(ENTITY, Entity, new_no, 60, Int, Instance, Served)                                                               \
    X(ENTITY, Entity, old_mat, 61, Matrix, Instance, Served)                                                           \
    X(ENTITY, Entity, dynamic, 62, Int, Instance, Served)                                                              \
    X(ENTITY, Entity, dynamic_x, 63, Float, Instance, Served)                                                          \
    X(ENTITY, Entity, dynamic_y, 64, Float, Instance, Served)                                                          \
    X(ENTITY, Entity, dynamic_z, 65, Float, Instance, Served)                                                          \
    X(ENTITY, Entity, dynamic_yaw, 66, Float, Instance, Served)                                                        \
    X(ENTITY, Entity, dynamic_pitch, 67, Float, Instance, Served)                                                      \
    X(ENTITY, Entity, dynamic_roll, 68, Float, Instance, Served)                                                       \
    X(ENTITY, Entity, pick_mode, 69, Int, Instance, Served)                                                            \
    X(ENTITY, Entity, obscurer, 70, Int, Instance, Served)                                                             \
    X(ENTITY, Entity, tformed_x, 71, Float, Static, Served)                                                            \
    X(ENTITY, Entity, tformed_y, 72, Float, Static, Served)                                                            \
    X(ENTITY, Entity, tformed_z, 73, Float, Static, Served)

// Every GLOBAL row is static, so GLOBAL ids need no object. The Int and Float rows go through
// StaticInt_ and StaticFloat_, and root_ent and camera_in_use go through StaticPivot_ and
// StaticCamera_. ambient_shader is the only Unserved row.
#define GRELMOTH_GLOBAL_MEMBERS(X)                                                                                     \
    X(GLOBAL, Global, width, 1, Int, Static, Served)                                                                   \
    X(GLOBAL, Global, height, 2, Int, Static, Served)                                                                  \
    X(GLOBAL, Global, mode, 3, Int, Static, Served)                                                                    \
    X(GLOBAL, Global, depth, 4, Int, Static, Served)                                                                   \
    X(GLOBAL, Global, rate, 5, Int, Static, Served)                                                                    \
    X(GLOBAL, Global, ambient_red, 6, Float, Static, Served)                                                           \
    X(GLOBAL, Global, ambient_green, 7, Float, Static, Served)                                                         \
    X(GLOBAL, Global, ambient_blue, 8, Float, Static, Served)                                                          \
    X(GLOBAL, Global, ambient_shader, 9, Object, Static, Unserved)                                                     \
    X(GLOBAL, Global, vbo_enabled, 10, Int, Static, Served)                                                            \
    X(GLOBAL, Global, vbo_min_tris, 11, Int, Static, Served)                                                           \
    X(GLOBAL, Global, Shadows_enabled, 12, Int, Static, Served)                                                        \
    X(GLOBAL, Global, anim_speed, 13, Float, Static, Served)                                                           \
    X(GLOBAL, Global, fog_enabled, 14, Int, Static, Served)                                                            \
    X(GLOBAL, Global, root_ent, 15, Object, Static, Served)                                                            \
    X(GLOBAL, Global, camera_in_use, 16, Object, Static, Served)                                                       \
    X(GLOBAL, Global, alpha_enable, 17, Int, Static, Served)                                                           \
    X(GLOBAL, Global, blend_mode, 18, Int, Static, Served)                                                             \
    X(GLOBAL, Global, fx1, 19, Int, Static, Served)                                                                    \
    X(GLOBAL, Global, fx2, 20, Int, Static, Served)

// LIGHT's five statics come first (1 to 5) and its eight instance members follow. light_list holds
// entities: StaticIterListLight_ walks it and StaticListEntities_ copies it whole. cast_shadow and
// light_type are read as bytes through LightByte_, and the rest as floats through LightFloat_.
#define GRELMOTH_LIGHT_MEMBERS(X)                                                                                      \
    X(LIGHT, Light, light_no, 1, Int, Static, Served)                                                                  \
    X(LIGHT, Light, no_lights, 2, Int, Static, Served)                                                                 \
    X(LIGHT, Light, max_lights, 3, Int, Static, Served)                                                                \
    X(LIGHT, Light, gl_light, 4, Int, Static, Served)                                                                  \
    X(LIGHT, Light, light_list, 5, List, Static, Served)                                                               \
    X(LIGHT, Light, cast_shadow, 6, Byte, Instance, Served)                                                            \
    X(LIGHT, Light, light_type, 7, Byte, Instance, Served)                                                             \
    X(LIGHT, Light, range, 8, Float, Instance, Served)                                                                 \
    X(LIGHT, Light, red, 9, Float, Instance, Served)                                                                   \
    X(LIGHT, Light, green, 10, Float, Instance, Served)                                                                \
    X(LIGHT, Light, blue, 11, Float, Instance, Served)                                                                 \
    X(LIGHT, Light, inner_ang, 12, Float, Instance, Served)                                                            \
    X(LIGHT, Light, outer_ang, 13, Float, Instance, Served)

// A one-row table fits on one line. MATRIX_grid is the whole matrix, so a Matrix from
// EntityMatrixField_, BoneMatrix_, MeshMatrix_ or NewMatrix_ is read by passing it to MatrixFloat_
// with this id.
#define GRELMOTH_MATRIX_MEMBERS(X) X(MATRIX, Matrix, grid, 1, Float, Instance, Served)

// MESH_no_surfs is read as a plain Int address, apart from the surfaces themselves, which sit in
// surf_list and anim_surf_list and are reached with MeshListSize_ and MeshIterList_. MESH_bones is
// an array, not a list: MeshArrayResize_ fills new slots with null and MeshArraySet_ stores by
// index. c_col_tree is the only Unserved row.
#define GRELMOTH_MESH_MEMBERS(X)                                                                                       \
    X(MESH, Mesh, no_surfs, 1, Int, Instance, Served)                                                                  \
    X(MESH, Mesh, surf_list, 2, List, Instance, Served)                                                                \
    X(MESH, Mesh, anim_surf_list, 3, List, Instance, Served)                                                           \
    X(MESH, Mesh, bones, 4, List, Instance, Served)                                                                    \
    X(MESH, Mesh, mat_sp, 5, Matrix, Instance, Served)                                                                 \
    X(MESH, Mesh, c_col_tree, 6, Object, Instance, Unserved)                                                           \
    X(MESH, Mesh, reset_col_tree, 7, Int, Instance, Served)                                                            \
    X(MESH, Mesh, reset_bounds, 8, Int, Instance, Served)                                                              \
    X(MESH, Mesh, min_x, 9, Float, Instance, Served)                                                                   \
    X(MESH, Mesh, min_y, 10, Float, Instance, Served)                                                                  \
    X(MESH, Mesh, min_z, 11, Float, Instance, Served)                                                                  \
    X(MESH, Mesh, max_x, 12, Float, Instance, Served)                                                                  \
    X(MESH, Mesh, max_y, 13, Float, Instance, Served)                                                                  \
    X(MESH, Mesh, max_z, 14, Float, Instance, Served)

// Every PICK row is static. The point, normal and time are floats; the entity and surface come
// through StaticEntity_ and StaticSurface_; the triangle is an Int. ent_list is walked by
// StaticIterListEntity_ and copied by StaticListEntities_.
#define GRELMOTH_PICK_MEMBERS(X)                                                                                       \
    X(PICK, Pick, ent_list, 1, List, Static, Served)                                                                   \
    X(PICK, Pick, picked_x, 2, Float, Static, Served)                                                                  \
    X(PICK, Pick, picked_y, 3, Float, Static, Served)                                                                  \
    X(PICK, Pick, picked_z, 4, Float, Static, Served)                                                                  \
    X(PICK, Pick, picked_nx, 5, Float, Static, Served)                                                                 \
    X(PICK, Pick, picked_ny, 6, Float, Static, Served)                                                                 \
    X(PICK, Pick, picked_nz, 7, Float, Static, Served)                                                                 \
    X(PICK, Pick, picked_time, 8, Float, Static, Served)                                                               \
    X(PICK, Pick, picked_ent, 9, Object, Static, Served)                                                               \
    X(PICK, Pick, picked_surface, 10, Object, Static, Served)                                                          \
    X(PICK, Pick, picked_triangle, 11, Int, Static, Served)

// QUATERNION numbers x, y, z and w from 1 to 4. A quaternion from NewQuaternion_ starts with all
// four at 0 and is read and written through QuaternionFloat_.
#define GRELMOTH_QUATERNION_MEMBERS(X)                                                                                 \
    X(QUATERNION, Quaternion, x, 1, Float, Instance, Served)                                                           \
    X(QUATERNION, Quaternion, y, 2, Float, Instance, Served)                                                           \
    X(QUATERNION, Quaternion, z, 3, Float, Instance, Served)                                                           \
    X(QUATERNION, Quaternion, w, 4, Float, Instance, Served)

// Ids 1 to 8 belong to one shadow object, except shadow_list at 1, which is static. Ids 9 to 19
// are statics shared by all shadow objects, among them top_caps, the only static byte. The member
// named Static, id 7, is an instance byte: the sixth column decides is_static, not the member's
// name.
#define GRELMOTH_SHADOWOBJECT_MEMBERS(X)                                                                               \
    X(SHADOWOBJECT, ShadowObject, shadow_list, 1, List, Static, Served)                                                \
    X(SHADOWOBJECT, ShadowObject, Parent, 2, Object, Instance, Served)                                                 \
    X(SHADOWOBJECT, ShadowObject, cnt_tris, 3, Int, Instance, Served)                                                  \
    X(SHADOWOBJECT, ShadowObject, ShadowMesh, 4, Object, Instance, Served)                                             \
    X(SHADOWOBJECT, ShadowObject, ShadowVolume, 5, Object, Instance, Served)                                           \
    X(SHADOWOBJECT, ShadowObject, Render, 6, Byte, Instance, Served)                                                   \
    X(SHADOWOBJECT, ShadowObject, Static, 7, Byte, Instance, Served)                                                   \
    X(SHADOWOBJECT, ShadowObject, VCreated, 8, Byte, Instance, Served)                                                 \
    X(SHADOWOBJECT, ShadowObject, VolumeLength, 9, Float, Static, Served)                                              \
    X(SHADOWOBJECT, ShadowObject, top_caps, 10, Byte, Static, Served)                                                  \
    X(SHADOWOBJECT, ShadowObject, parallel, 11, Int, Static, Served)                                                   \
    X(SHADOWOBJECT, ShadowObject, light_x, 12, Float, Static, Served)                                                  \
    X(SHADOWOBJECT, ShadowObject, light_y, 13, Float, Static, Served)                                                  \
    X(SHADOWOBJECT, ShadowObject, light_z, 14, Float, Static, Served)                                                  \
    X(SHADOWOBJECT, ShadowObject, midStencilVal, 15, Int, Static, Served)                                              \
    X(SHADOWOBJECT, ShadowObject, ShadowRed, 16, Float, Static, Served)                                                \
    X(SHADOWOBJECT, ShadowObject, ShadowGreen, 17, Float, Static, Served)                                              \
    X(SHADOWOBJECT, ShadowObject, ShadowBlue, 18, Float, Static, Served)                                               \
    X(SHADOWOBJECT, ShadowObject, ShadowAlpha, 19, Float, Static, Served)

// All seven SPRITE rows are instance members, reached through SpriteInt_ and SpriteFloat_ with a
// sprite entity.
#define GRELMOTH_SPRITE_MEMBERS(X)                                                                                     \
    X(SPRITE, Sprite, angle, 1, Float, Instance, Served)                                                               \
    X(SPRITE, Sprite, scale_x, 2, Float, Instance, Served)                                                             \
    X(SPRITE, Sprite, scale_y, 3, Float, Instance, Served)                                                             \
    X(SPRITE, Sprite, handle_x, 4, Float, Instance, Served)                                                            \
    X(SPRITE, Sprite, handle_y, 5, Float, Instance, Served)                                                            \
    X(SPRITE, Sprite, view_mode, 6, Int, Instance, Served)                                                             \
    X(SPRITE, Sprite, render_mode, 7, Int, Instance, Served)

// The earlier revision's surfaces also carry per-vertex tangents; its surface ids continue after 26.
#if GRELMOTH_EARLIER_REVISION
#define GRELMOTH_SURFACE_TANGENT_MEMBERS(X)                                                                            \
    X(SURFACE, Surface, vert_tan, 27, Float, Instance, Served)                                                         \
    X(SURFACE, Surface, vert_bitan, 28, Float, Instance, Served)                                                       \
    X(SURFACE, Surface, has_tangents, 29, Int, Instance, Served)
#else
// In the current revision the tangent rows expand to nothing, so SURFACE ends at 26 and kMemberIds
// has 322 rows; the earlier revision adds ids 27 to 29, giving 325 rows. The #if reads
// GRELMOTH_EARLIER_REVISION while the count check below reads build::kEarlierRevision, so the two
// must agree or the count assert fails.
#define GRELMOTH_SURFACE_TANGENT_MEMBERS(X)
#endif

// The tangent rows are appended after alpha_enable so the ids still run 1 to n without a gap. The
// nine vertex float arrays are vert_coords, vert_norm, both texture-coordinate sets, vert_col and
// the four weights; the four bone numbers are the Int arrays. brush and ShaderMat are Object rows
// reached by SurfaceBrush_ and SurfaceMaterial_.
#define GRELMOTH_SURFACE_MEMBERS(X)                                                                                    \
    X(SURFACE, Surface, no_verts, 1, Int, Instance, Served)                                                            \
    X(SURFACE, Surface, no_tris, 2, Int, Instance, Served)                                                             \
    X(SURFACE, Surface, vert_coords, 3, Float, Instance, Served)                                                       \
    X(SURFACE, Surface, vert_norm, 4, Float, Instance, Served)                                                         \
    X(SURFACE, Surface, vert_tex_coords0, 5, Float, Instance, Served)                                                  \
    X(SURFACE, Surface, vert_tex_coords1, 6, Float, Instance, Served)                                                  \
    X(SURFACE, Surface, vert_col, 7, Float, Instance, Served)                                                          \
    X(SURFACE, Surface, tris, 8, Short, Instance, Served)                                                              \
    X(SURFACE, Surface, vert_bone1_no, 9, Int, Instance, Served)                                                       \
    X(SURFACE, Surface, vert_bone2_no, 10, Int, Instance, Served)                                                      \
    X(SURFACE, Surface, vert_bone3_no, 11, Int, Instance, Served)                                                      \
    X(SURFACE, Surface, vert_bone4_no, 12, Int, Instance, Served)                                                      \
    X(SURFACE, Surface, vert_weight1, 13, Float, Instance, Served)                                                     \
    X(SURFACE, Surface, vert_weight2, 14, Float, Instance, Served)                                                     \
    X(SURFACE, Surface, vert_weight3, 15, Float, Instance, Served)                                                     \
    X(SURFACE, Surface, vert_weight4, 16, Float, Instance, Served)                                                     \
    X(SURFACE, Surface, brush, 17, Object, Instance, Served)                                                           \
    X(SURFACE, Surface, ShaderMat, 18, Object, Instance, Served)                                                       \
    X(SURFACE, Surface, vbo_id, 19, UInt, Instance, Served)                                                            \
    X(SURFACE, Surface, vert_array_size, 20, Int, Instance, Served)                                                    \
    X(SURFACE, Surface, tri_array_size, 21, Int, Instance, Served)                                                     \
    X(SURFACE, Surface, vmin, 22, Int, Instance, Served)                                                               \
    X(SURFACE, Surface, vmax, 23, Int, Instance, Served)                                                               \
    X(SURFACE, Surface, vbo_enabled, 24, Int, Instance, Served)                                                        \
    X(SURFACE, Surface, reset_vbo, 25, Int, Instance, Served)                                                          \
    X(SURFACE, Surface, alpha_enable, 26, Int, Instance, Served)                                                       \
    GRELMOTH_SURFACE_TANGENT_MEMBERS(X)

// TERRAIN's statics are terrain_list and triangleindex, ids 1 and 2, and mesh_info and c_col_tree
// are Unserved. The other two Object rows come back through TerrainEntity_ and TerrainMaterial_.
// For height, a grid of size 4 stores 5 x 5 = 25 floats, with point (2, 3) at 2 * 5 + 3 = 13.
#define GRELMOTH_TERRAIN_MEMBERS(X)                                                                                    \
    X(TERRAIN, Terrain, terrain_list, 1, List, Static, Served)                                                         \
    X(TERRAIN, Terrain, triangleindex, 2, Int, Static, Served)                                                         \
    X(TERRAIN, Terrain, mesh_info, 3, Object, Instance, Unserved)                                                      \
    X(TERRAIN, Terrain, size, 4, Float, Instance, Served)                                                              \
    X(TERRAIN, Terrain, vsize, 5, Float, Instance, Served)                                                             \
    X(TERRAIN, Terrain, level2dzsize, 6, Float, Instance, Served)                                                      \
    X(TERRAIN, Terrain, height, 7, Float, Instance, Served)                                                            \
    X(TERRAIN, Terrain, c_col_tree, 8, Object, Instance, Unserved)                                                     \
    X(TERRAIN, Terrain, eyepoint, 9, Object, Instance, Served)                                                         \
    X(TERRAIN, Terrain, ShaderMat, 10, Object, Instance, Served)

// TEXTURE has two static lists, tex_list at 2 and tex_list_all at 20. Both are reached through
// TextureStaticList_, TextureListAdd_ and TextureListRemove_ and walked by StaticIterListTexture_.
// texture is one GL name at an address, while frames and framebuffer are arrays that
// TextureArrayNew_ replaces. file and file_abs are strings set through TextureSetString_.
#define GRELMOTH_TEXTURE_MEMBERS(X)                                                                                    \
    X(TEXTURE, Texture, texture, 1, UInt, Instance, Served)                                                            \
    X(TEXTURE, Texture, tex_list, 2, List, Static, Served)                                                             \
    X(TEXTURE, Texture, file, 3, String, Instance, Served)                                                             \
    X(TEXTURE, Texture, frames, 4, UInt, Instance, Served)                                                             \
    X(TEXTURE, Texture, flags, 5, Int, Instance, Served)                                                               \
    X(TEXTURE, Texture, blend, 6, Int, Instance, Served)                                                               \
    X(TEXTURE, Texture, coords, 7, Int, Instance, Served)                                                              \
    X(TEXTURE, Texture, u_scale, 8, Float, Instance, Served)                                                           \
    X(TEXTURE, Texture, v_scale, 9, Float, Instance, Served)                                                           \
    X(TEXTURE, Texture, u_pos, 10, Float, Instance, Served)                                                            \
    X(TEXTURE, Texture, v_pos, 11, Float, Instance, Served)                                                            \
    X(TEXTURE, Texture, angle, 12, Float, Instance, Served)                                                            \
    X(TEXTURE, Texture, file_abs, 13, String, Instance, Served)                                                        \
    X(TEXTURE, Texture, width, 14, Int, Instance, Served)                                                              \
    X(TEXTURE, Texture, height, 15, Int, Instance, Served)                                                             \
    X(TEXTURE, Texture, no_frames, 16, Int, Instance, Served)                                                          \
    X(TEXTURE, Texture, framebuffer, 17, UInt, Instance, Served)                                                       \
    X(TEXTURE, Texture, cube_face, 18, Int, Instance, Served)                                                          \
    X(TEXTURE, Texture, cube_mode, 19, Int, Instance, Served)                                                          \
    X(TEXTURE, Texture, tex_list_all, 20, List, Static, Served)

/// Every class that has member ids, with its class id's word.
// clang-format off
#define GRELMOTH_MEMBER_TABLES(T)                                                                                      \
    T(ACTION)                                                                                                          \
    T(ANIMATIONKEYS)                                                                                                   \
    T(BONE)                                                                                                            \
    T(BRUSH)                                                                                                           \
    T(CAMERA)                                                                                                          \
    T(COLLISIONPAIR)                                                                                                   \
    T(COLLISIONIMPACT)                                                                                                 \
    T(ENTITY)                                                                                                          \
    T(GLOBAL)                                                                                                          \
    T(LIGHT)                                                                                                           \
    T(MATRIX)                                                                                                          \
    T(MESH)                                                                                                            \
    T(PICK)                                                                                                            \
    T(QUATERNION)                                                                                                      \
    T(SHADOWOBJECT)                                                                                                    \
    T(SPRITE)                                                                                                          \
    T(SURFACE)                                                                                                         \
    T(TERRAIN)                                                                                                         \
    T(TEXTURE)
// clang-format on

/// The class ids, in number order.
// clang-format off
#define GRELMOTH_CLASS_IDS(C)                                                                                          \
    C(ACTION, 1)                                                                                                       \
    C(ANIMATION, 2)                                                                                                    \
    C(ANIMATIONKEYS, 3)                                                                                                \
    C(BONE, 4)                                                                                                         \
    C(BRUSH, 5)                                                                                                        \
    C(CAMERA, 6)                                                                                                       \
    C(COLLISION, 7)                                                                                                    \
    C(COLLISIONINFO, 8)                                                                                                \
    C(COLLISIONPAIR, 9)                                                                                                \
    C(COLLISIONIMPACT, 10)                                                                                             \
    C(CSGTRIANGLE, 11)                                                                                                 \
    C(ENTITY, 12)                                                                                                      \
    C(VECTOR, 13)                                                                                                      \
    C(LINE, 14)                                                                                                        \
    C(PLANE, 15)                                                                                                       \
    C(QUAT, 16)                                                                                                        \
    C(MMATRIX, 17)                                                                                                     \
    C(BOX, 18)                                                                                                         \
    C(TRANSFORM, 19)                                                                                                   \
    C(GEOSPHERE, 20)                                                                                                   \
    C(GLOBAL, 21)                                                                                                      \
    C(FLUID, 22)                                                                                                       \
    C(BLOB, 23)                                                                                                        \
    C(FIELDARRAY, 24)                                                                                                  \
    C(LIGHT, 25)                                                                                                       \
    C(MATERIALPLUGIN, 26)                                                                                              \
    C(MATRIX, 27)                                                                                                      \
    C(MESH, 28)                                                                                                        \
    C(OCTREE, 29)                                                                                                      \
    C(OCTREECHILD, 30)                                                                                                 \
    C(PARTICLEBATCH, 31)                                                                                               \
    C(PARTICLEEMITTER, 32)                                                                                             \
    C(CONSTRAINT, 33)                                                                                                  \
    C(RIGIDBODY, 34)                                                                                                   \
    C(PICK, 35)                                                                                                        \
    C(PIVOT, 36)                                                                                                       \
    C(QUATERNION, 37)                                                                                                  \
    C(SHADERDATA, 38)                                                                                                  \
    C(SAMPLER, 39)                                                                                                     \
    C(MATERIAL, 40)                                                                                                    \
    C(SHADER, 41)                                                                                                      \
    C(SHADEROBJECT, 42)                                                                                                \
    C(PROGRAMOBJECT, 43)                                                                                               \
    C(SHADOWTRIANGLE, 44)                                                                                              \
    C(EDGE, 45)                                                                                                        \
    C(SHADOWOBJECT, 46)                                                                                                \
    C(SPRITE, 47)                                                                                                      \
    C(SPRITEBATCH, 48)                                                                                                 \
    C(STENCIL, 49)                                                                                                     \
    C(SURFACE, 50)                                                                                                     \
    C(TERRAIN, 51)                                                                                                     \
    C(TEXTURE, 52)                                                                                                     \
    C(TEXTUREFILTER, 53)                                                                                               \
    C(TILT, 54)                                                                                                        \
    C(TOUCH, 55)                                                                                                       \
    C(MESHCOLLIDER, 56)                                                                                                \
    C(MESHINFO, 57)                                                                                                    \
    C(VOXELSPRITE, 58)
// clang-format on

// --- the constants ---

#define GRELMOTH_CLASS_CONSTANT(WORD, NUM) inline constexpr int WORD##_class = NUM;
// Expands to 58 inline constexpr ints, such as ENTITY_class = 12 and TEXTURE_class = 52; being
// inline, each can be defined in every file that includes this header. A class with no member
// table, such as PIVOT, gets only this constant. The member constants that follow are pasted the
// same way, giving ENTITY_px = 6 and SURFACE_tris = 8. The class constants must come first,
// because the kMemberIds rows name WORD##_class.
GRELMOTH_CLASS_IDS(GRELMOTH_CLASS_CONSTANT)
#undef GRELMOTH_CLASS_CONSTANT

#define GRELMOTH_MEMBER_CONSTANT(WORD, TYPE, MEM, NUM, KIND, WHERE, SERVE) inline constexpr int WORD##_##MEM = NUM;
#define GRELMOTH_MEMBER_CONSTANTS_OF(WORD) GRELMOTH_##WORD##_MEMBERS(GRELMOTH_MEMBER_CONSTANT)
GRELMOTH_MEMBER_TABLES(GRELMOTH_MEMBER_CONSTANTS_OF)
#undef GRELMOTH_MEMBER_CONSTANTS_OF
#undef GRELMOTH_MEMBER_CONSTANT

/// One row of the id table, for lookups, log lines and the debugger's scope.
struct MemberIdInfo {
    // The class constant's value, such as 12 for every ENTITY row. FindMemberId matches it
    // together with member_id, so the same member number in two classes gives two distinct rows.
    int class_id;
    // Runs 1 to n within the class and equals the WORD_MEM constant of the same row; the checks
    // below keep it without gaps.
    int member_id;
    const char* name; ///< the constant's name, such as "ENTITY_px"
    // Taken from the fifth table column. It names the kind of pointer an accessor hands out, not
    // whether the member is served.
    MemberKind kind;
    // True only for rows whose sixth column is Static; see GRELMOTH_MEMBER_ROW for how that word
    // becomes a bool.
    bool is_static;
    // Unserved rows stay in the table so the numbering is complete; this field is what tells them
    // apart.
    MemberServe serve;
};

/// One class id, for lookups and the debugger's scope.
struct ClassIdInfo {
    // The value of the WORD_class constant, from 1 to 58.
    int class_id;
    const char* name; ///< such as "ENTITY_class"
};

// Builds one MemberIdInfo from a table row. #WORD "_" #MEM joins into a single literal such as
// "ENTITY_px". is_static compares the stringized sixth column by size: with their terminating
// nulls, "Static" is 7 bytes and "Instance" is 9, so only those two words belong in that column.
// Because the test reads the column and never the member name, SHADOWOBJECT's member Static stays
// an instance row. Each expansion ends with a comma, and the braced list below accepts the last
// one.
#define GRELMOTH_MEMBER_ROW(WORD, TYPE, MEM, NUM, KIND, WHERE, SERVE)                                                  \
    MemberIdInfo{WORD##_class,      NUM, #WORD "_" #MEM, MemberKind::KIND, sizeof(#WHERE) == sizeof("Static"),         \
                 MemberServe::SERVE},
// Pastes each class word into its table macro, so T(ENTITY) becomes
// GRELMOTH_ENTITY_MEMBERS(GRELMOTH_MEMBER_ROW). A word in GRELMOTH_MEMBER_TABLES without such a
// macro or without a class constant fails to compile. The classes are listed in ascending class
// id, so kMemberIds starts with ACTION_action_list and ends with TEXTURE_tex_list_all.
#define GRELMOTH_MEMBER_ROWS_OF(WORD) GRELMOTH_##WORD##_MEMBERS(GRELMOTH_MEMBER_ROW)
/// Every member id, class by class in the order of GRELMOTH_MEMBER_TABLES, each class in id order.
inline constexpr MemberIdInfo kMemberIds[] = {GRELMOTH_MEMBER_TABLES(GRELMOTH_MEMBER_ROWS_OF)};
#undef GRELMOTH_MEMBER_ROWS_OF
#undef GRELMOTH_MEMBER_ROW

// Turns C(ENTITY, 12) into ClassIdInfo{12, "ENTITY_class"}, one row per class id.
#define GRELMOTH_CLASS_ROW(WORD, NUM) ClassIdInfo{NUM, #WORD "_class"},
/// Every class id, in number order.
inline constexpr ClassIdInfo kClassIds[] = {GRELMOTH_CLASS_IDS(GRELMOTH_CLASS_ROW)};
#undef GRELMOTH_CLASS_ROW

namespace class_member_ids_detail {
// Each class's members must run 1, 2, 3... with no gap or repeat, whatever the table's edits.
constexpr bool NumberedWithoutGaps() {
    // previous_class starts at 0, which is no class's id, so the first row always starts a class
    // and must be 1.
    int previous_class = 0, expected = 1;
    for (const MemberIdInfo& row : kMemberIds) {
        // A new class id restarts the count at 1. The check relies on each class's rows being
        // adjacent, which holds because they come from that class's single table macro. It does
        // not check the order of the classes themselves.
        if (row.class_id != previous_class) {
            previous_class = row.class_id;
            expected = 1;
        }
        // Every SURFACE row from 1 to 26 matches here. A table running 1, 2, 4 fails at its third
        // row, where 3 was expected, and a repeated 2 fails the same way.
        if (row.member_id != expected) return false;
        ++expected;
    }
    // Reached only when every class ran 1 to n. Because the function is constexpr, the
    // static_assert below evaluates it while compiling, and a failure stops the build.
    return true;
}
constexpr bool ClassesNumberedInOrder() {
    // expected++ compares first and then steps, so the thirteenth entry must be C(VECTOR, 13) and
    // the table cannot skip or reorder an id.
    int expected = 1;
    for (const ClassIdInfo& row : kClassIds)
        if (row.class_id != expected++) return false;
    return true;
}
} // namespace class_member_ids_detail
static_assert(class_member_ids_detail::NumberedWithoutGaps(), "member ids must run 1..n within each class");
static_assert(class_member_ids_detail::ClassesNumberedInOrder(), "class ids must run 1..58");
// Together with the order check, this pins the class ids to exactly 1 to 58: adding a class means
// appending C(WORD, 59) and raising this count.
static_assert(sizeof(kClassIds) / sizeof(kClassIds[0]) == 58);
// Adding or removing a member row changes the array's size, so both counts here must change with
// it: 322 rows now, or 325 with the three surface tangent rows.
static_assert(sizeof(kMemberIds) / sizeof(kMemberIds[0]) == (build::kEarlierRevision ? 325 : 322));

/// The table row of a member id within a class, or null when the pair is not in the table.
const MemberIdInfo* FindMemberId(int class_id, int member_id);

/// The binding constants' start-up: runs once per run (later calls return at once). In the build with
/// debugging support it announces every class and member constant to the debugger as one scope.
void ClassMemberIdsInit();

/// One constant as announced to the debugger: name, type word and value as decimal text.
struct DebugConstant {
    // Taken from a table row's name, such as "ENTITY_px" or "ENTITY_class".
    std::string name;
    // ClassMemberIdsInit writes "Int" for every constant, class ids and member ids alike.
    std::string type;
    // The id as decimal text, such as "6" for ENTITY_px and "12" for ENTITY_class.
    std::string value;
};

/// The constants ClassMemberIdsInit announced (none before it ran, and none in the earlier revision).
const std::vector<DebugConstant>& ClassMemberIdsScope();
