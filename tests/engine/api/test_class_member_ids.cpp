// The class and member ids against the fixed numbers the object layer is built on, in both deliverables.
#include "engine/api/ClassMemberIds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every id with its fixed number, written out by hand: the table the generated ids must match.
struct PrintedId {
    // Name used in failure messages, and in the member table it is compared with the name in the
    // generated row at the same position.
    const char* name;
    // The constant as the header defines it, read at compile time, so the same row checks both the
    // generated value and, through printed, the expected one.
    int value;
    // The hand-written number the constant must equal; for members it is also compared with the
    // generated row's member_id.
    int printed;
    // Expected static flag, compared only for member rows against the generated table; every class
    // row sets it to false.
    bool is_static;
};

// Class rows in id order, 1 through 58 with no gaps, so a class inserted or moved anywhere shifts
// every later printed number and fails here.
const PrintedId kPrintedClassIds[] = {
    {"ACTION_class", ACTION_class, 1, false},
    {"ANIMATION_class", ANIMATION_class, 2, false},
    {"ANIMATIONKEYS_class", ANIMATIONKEYS_class, 3, false},
    {"BONE_class", BONE_class, 4, false},
    {"BRUSH_class", BRUSH_class, 5, false},
    {"CAMERA_class", CAMERA_class, 6, false},
    {"COLLISION_class", COLLISION_class, 7, false},
    {"COLLISIONINFO_class", COLLISIONINFO_class, 8, false},
    {"COLLISIONPAIR_class", COLLISIONPAIR_class, 9, false},
    {"COLLISIONIMPACT_class", COLLISIONIMPACT_class, 10, false},
    {"CSGTRIANGLE_class", CSGTRIANGLE_class, 11, false},
    {"ENTITY_class", ENTITY_class, 12, false},
    {"VECTOR_class", VECTOR_class, 13, false},
    {"LINE_class", LINE_class, 14, false},
    {"PLANE_class", PLANE_class, 15, false},
    {"QUAT_class", QUAT_class, 16, false},
    {"MMATRIX_class", MMATRIX_class, 17, false},
    {"BOX_class", BOX_class, 18, false},
    {"TRANSFORM_class", TRANSFORM_class, 19, false},
    {"GEOSPHERE_class", GEOSPHERE_class, 20, false},
    {"GLOBAL_class", GLOBAL_class, 21, false},
    {"FLUID_class", FLUID_class, 22, false},
    {"BLOB_class", BLOB_class, 23, false},
    {"FIELDARRAY_class", FIELDARRAY_class, 24, false},
    {"LIGHT_class", LIGHT_class, 25, false},
    {"MATERIALPLUGIN_class", MATERIALPLUGIN_class, 26, false},
    {"MATRIX_class", MATRIX_class, 27, false},
    {"MESH_class", MESH_class, 28, false},
    {"OCTREE_class", OCTREE_class, 29, false},
    {"OCTREECHILD_class", OCTREECHILD_class, 30, false},
    {"PARTICLEBATCH_class", PARTICLEBATCH_class, 31, false},
    {"PARTICLEEMITTER_class", PARTICLEEMITTER_class, 32, false},
    {"CONSTRAINT_class", CONSTRAINT_class, 33, false},
    {"RIGIDBODY_class", RIGIDBODY_class, 34, false},
    {"PICK_class", PICK_class, 35, false},
    {"PIVOT_class", PIVOT_class, 36, false},
    {"QUATERNION_class", QUATERNION_class, 37, false},
    {"SHADERDATA_class", SHADERDATA_class, 38, false},
    {"SAMPLER_class", SAMPLER_class, 39, false},
    {"MATERIAL_class", MATERIAL_class, 40, false},
    {"SHADER_class", SHADER_class, 41, false},
    {"SHADEROBJECT_class", SHADEROBJECT_class, 42, false},
    {"PROGRAMOBJECT_class", PROGRAMOBJECT_class, 43, false},
    {"SHADOWTRIANGLE_class", SHADOWTRIANGLE_class, 44, false},
    {"EDGE_class", EDGE_class, 45, false},
    {"SHADOWOBJECT_class", SHADOWOBJECT_class, 46, false},
    {"SPRITE_class", SPRITE_class, 47, false},
    {"SPRITEBATCH_class", SPRITEBATCH_class, 48, false},
    {"STENCIL_class", STENCIL_class, 49, false},
    {"SURFACE_class", SURFACE_class, 50, false},
    {"TERRAIN_class", TERRAIN_class, 51, false},
    {"TEXTURE_class", TEXTURE_class, 52, false},
    {"TEXTUREFILTER_class", TEXTUREFILTER_class, 53, false},
    {"TILT_class", TILT_class, 54, false},
    {"TOUCH_class", TOUCH_class, 55, false},
    {"MESHCOLLIDER_class", MESHCOLLIDER_class, 56, false},
    {"MESHINFO_class", MESHINFO_class, 57, false},
    {"VOXELSPRITE_class", VOXELSPRITE_class, 58, false},
};

// Member rows grouped by class, numbered from 1 within each class and in the same order as the
// generated kMemberIds, since the order test pairs rows by index.
const PrintedId kPrintedMemberIds[] = {
    {"ACTION_action_list", ACTION_action_list, 1, true},
    {"ACTION_act", ACTION_act, 2, false},
    {"ACTION_ent", ACTION_ent, 3, false},
    {"ACTION_target", ACTION_target, 4, false},
    {"ACTION_rate", ACTION_rate, 5, false},
    {"ACTION_a", ACTION_a, 6, false},
    {"ACTION_b", ACTION_b, 7, false},
    {"ACTION_c", ACTION_c, 8, false},
    {"ACTION_nextActions", ACTION_nextActions, 9, false},
    {"ACTION_delete_list", ACTION_delete_list, 10, true},
    {"ACTION_endact", ACTION_endact, 11, false},
    {"ACTION_lifetime", ACTION_lifetime, 12, false},
    {"ANIMATIONKEYS_frames", ANIMATIONKEYS_frames, 1, false},
    {"ANIMATIONKEYS_flags", ANIMATIONKEYS_flags, 2, false},
    {"ANIMATIONKEYS_px", ANIMATIONKEYS_px, 3, false},
    {"ANIMATIONKEYS_py", ANIMATIONKEYS_py, 4, false},
    {"ANIMATIONKEYS_pz", ANIMATIONKEYS_pz, 5, false},
    {"ANIMATIONKEYS_sx", ANIMATIONKEYS_sx, 6, false},
    {"ANIMATIONKEYS_sy", ANIMATIONKEYS_sy, 7, false},
    {"ANIMATIONKEYS_sz", ANIMATIONKEYS_sz, 8, false},
    {"ANIMATIONKEYS_qw", ANIMATIONKEYS_qw, 9, false},
    {"ANIMATIONKEYS_qx", ANIMATIONKEYS_qx, 10, false},
    {"ANIMATIONKEYS_qy", ANIMATIONKEYS_qy, 11, false},
    {"ANIMATIONKEYS_qz", ANIMATIONKEYS_qz, 12, false},
    {"BONE_n_px", BONE_n_px, 1, false},
    {"BONE_n_py", BONE_n_py, 2, false},
    {"BONE_n_pz", BONE_n_pz, 3, false},
    {"BONE_n_sx", BONE_n_sx, 4, false},
    {"BONE_n_sy", BONE_n_sy, 5, false},
    {"BONE_n_sz", BONE_n_sz, 6, false},
    {"BONE_n_rx", BONE_n_rx, 7, false},
    {"BONE_n_ry", BONE_n_ry, 8, false},
    {"BONE_n_rz", BONE_n_rz, 9, false},
    {"BONE_n_qw", BONE_n_qw, 10, false},
    {"BONE_n_qx", BONE_n_qx, 11, false},
    {"BONE_n_qy", BONE_n_qy, 12, false},
    {"BONE_n_qz", BONE_n_qz, 13, false},
    {"BONE_keys", BONE_keys, 14, false},
    {"BONE_mat2", BONE_mat2, 15, false},
    {"BONE_inv_mat", BONE_inv_mat, 16, false},
    {"BONE_tform_mat", BONE_tform_mat, 17, false},
    {"BONE_kx", BONE_kx, 18, false},
    {"BONE_ky", BONE_ky, 19, false},
    {"BONE_kz", BONE_kz, 20, false},
    {"BONE_kqw", BONE_kqw, 21, false},
    {"BONE_kqx", BONE_kqx, 22, false},
    {"BONE_kqy", BONE_kqy, 23, false},
    {"BONE_kqz", BONE_kqz, 24, false},
    {"BRUSH_no_texs", BRUSH_no_texs, 1, false},
    {"BRUSH_name", BRUSH_name, 2, false},
    {"BRUSH_red", BRUSH_red, 3, false},
    {"BRUSH_green", BRUSH_green, 4, false},
    {"BRUSH_blue", BRUSH_blue, 5, false},
    {"BRUSH_alpha", BRUSH_alpha, 6, false},
    {"BRUSH_shine", BRUSH_shine, 7, false},
    {"BRUSH_blend", BRUSH_blend, 8, false},
    {"BRUSH_fx", BRUSH_fx, 9, false},
    {"BRUSH_cache_frame", BRUSH_cache_frame, 10, false},
    {"BRUSH_tex", BRUSH_tex, 11, false},
    {"CAMERA_cam_list", CAMERA_cam_list, 1, true},
    {"CAMERA_render_list", CAMERA_render_list, 2, true},
    {"CAMERA_vx", CAMERA_vx, 3, false},
    {"CAMERA_vy", CAMERA_vy, 4, false},
    {"CAMERA_vwidth", CAMERA_vwidth, 5, false},
    {"CAMERA_vheight", CAMERA_vheight, 6, false},
    {"CAMERA_cls_r", CAMERA_cls_r, 7, false},
    {"CAMERA_cls_g", CAMERA_cls_g, 8, false},
    {"CAMERA_cls_b", CAMERA_cls_b, 9, false},
    {"CAMERA_cls_color", CAMERA_cls_color, 10, false},
    {"CAMERA_cls_zbuffer", CAMERA_cls_zbuffer, 11, false},
    {"CAMERA_range_near", CAMERA_range_near, 12, false},
    {"CAMERA_range_far", CAMERA_range_far, 13, false},
    {"CAMERA_zoom", CAMERA_zoom, 14, false},
    {"CAMERA_proj_mode", CAMERA_proj_mode, 15, false},
    {"CAMERA_fog_mode", CAMERA_fog_mode, 16, false},
    {"CAMERA_fog_r", CAMERA_fog_r, 17, false},
    {"CAMERA_fog_g", CAMERA_fog_g, 18, false},
    {"CAMERA_fog_b", CAMERA_fog_b, 19, false},
    {"CAMERA_fog_range_near", CAMERA_fog_range_near, 20, false},
    {"CAMERA_fog_range_far", CAMERA_fog_range_far, 21, false},
    {"CAMERA_project_enabled", CAMERA_project_enabled, 22, false},
    {"CAMERA_mod_mat", CAMERA_mod_mat, 23, false},
    {"CAMERA_proj_mat", CAMERA_proj_mat, 24, false},
    {"CAMERA_viewport", CAMERA_viewport, 25, false},
    {"CAMERA_projected_x", CAMERA_projected_x, 26, true},
    {"CAMERA_projected_y", CAMERA_projected_y, 27, true},
    {"CAMERA_projected_z", CAMERA_projected_z, 28, true},
    {"CAMERA_frustum", CAMERA_frustum, 29, false},
    {"COLLISIONPAIR_cp_list", COLLISIONPAIR_cp_list, 1, true},
    {"COLLISIONPAIR_ent_lists", COLLISIONPAIR_ent_lists, 2, true},
    {"COLLISIONPAIR_src_type", COLLISIONPAIR_src_type, 3, false},
    {"COLLISIONPAIR_des_type", COLLISIONPAIR_des_type, 4, false},
    {"COLLISIONPAIR_col_method", COLLISIONPAIR_col_method, 5, false},
    {"COLLISIONPAIR_response", COLLISIONPAIR_response, 6, false},
    {"COLLISIONIMPACT_x", COLLISIONIMPACT_x, 1, false},
    {"COLLISIONIMPACT_y", COLLISIONIMPACT_y, 2, false},
    {"COLLISIONIMPACT_z", COLLISIONIMPACT_z, 3, false},
    {"COLLISIONIMPACT_nx", COLLISIONIMPACT_nx, 4, false},
    {"COLLISIONIMPACT_ny", COLLISIONIMPACT_ny, 5, false},
    {"COLLISIONIMPACT_nz", COLLISIONIMPACT_nz, 6, false},
    {"COLLISIONIMPACT_time", COLLISIONIMPACT_time, 7, false},
    {"COLLISIONIMPACT_ent", COLLISIONIMPACT_ent, 8, false},
    {"COLLISIONIMPACT_surf", COLLISIONIMPACT_surf, 9, false},
    {"COLLISIONIMPACT_tri", COLLISIONIMPACT_tri, 10, false},
    {"ENTITY_entity_list", ENTITY_entity_list, 1, true},
    {"ENTITY_child_list", ENTITY_child_list, 2, false},
    {"ENTITY_parent", ENTITY_parent, 3, false},
    {"ENTITY_mat", ENTITY_mat, 4, false},
    {"ENTITY_rotmat", ENTITY_rotmat, 5, false},
    {"ENTITY_px", ENTITY_px, 6, false},
    {"ENTITY_py", ENTITY_py, 7, false},
    {"ENTITY_pz", ENTITY_pz, 8, false},
    {"ENTITY_sx", ENTITY_sx, 9, false},
    {"ENTITY_sy", ENTITY_sy, 10, false},
    {"ENTITY_sz", ENTITY_sz, 11, false},
    {"ENTITY_rx", ENTITY_rx, 12, false},
    {"ENTITY_ry", ENTITY_ry, 13, false},
    {"ENTITY_rz", ENTITY_rz, 14, false},
    {"ENTITY_qw", ENTITY_qw, 15, false},
    {"ENTITY_qx", ENTITY_qx, 16, false},
    {"ENTITY_qy", ENTITY_qy, 17, false},
    {"ENTITY_qz", ENTITY_qz, 18, false},
    {"ENTITY_brush", ENTITY_brush, 19, false},
    {"ENTITY_order", ENTITY_order, 20, false},
    {"ENTITY_alpha_order", ENTITY_alpha_order, 21, false},
    {"ENTITY_hide", ENTITY_hide, 22, false},
    {"ENTITY_cull_radius", ENTITY_cull_radius, 23, false},
    {"ENTITY_name", ENTITY_name, 24, false},
    {"ENTITY_class_name", ENTITY_class_name, 25, false},
    {"ENTITY_animate_list", ENTITY_animate_list, 26, true},
    {"ENTITY_anim", ENTITY_anim, 27, false},
    {"ENTITY_anim_render", ENTITY_anim_render, 28, false},
    {"ENTITY_anim_mode", ENTITY_anim_mode, 29, false},
    {"ENTITY_anim_time", ENTITY_anim_time, 30, false},
    {"ENTITY_anim_speed", ENTITY_anim_speed, 31, false},
    {"ENTITY_anim_seq", ENTITY_anim_seq, 32, false},
    {"ENTITY_anim_trans", ENTITY_anim_trans, 33, false},
    {"ENTITY_anim_dir", ENTITY_anim_dir, 34, false},
    {"ENTITY_anim_seqs_first", ENTITY_anim_seqs_first, 35, false},
    {"ENTITY_anim_seqs_last", ENTITY_anim_seqs_last, 36, false},
    {"ENTITY_no_seqs", ENTITY_no_seqs, 37, false},
    {"ENTITY_anim_update", ENTITY_anim_update, 38, false},
    {"ENTITY_anim_list", ENTITY_anim_list, 39, false},
    {"ENTITY_collision_type", ENTITY_collision_type, 40, false},
    {"ENTITY_radius_x", ENTITY_radius_x, 41, false},
    {"ENTITY_radius_y", ENTITY_radius_y, 42, false},
    {"ENTITY_box_x", ENTITY_box_x, 43, false},
    {"ENTITY_box_y", ENTITY_box_y, 44, false},
    {"ENTITY_box_z", ENTITY_box_z, 45, false},
    {"ENTITY_box_w", ENTITY_box_w, 46, false},
    {"ENTITY_box_h", ENTITY_box_h, 47, false},
    {"ENTITY_box_d", ENTITY_box_d, 48, false},
    {"ENTITY_no_collisions", ENTITY_no_collisions, 49, false},
    {"ENTITY_collision", ENTITY_collision, 50, false},
    {"ENTITY_old_x", ENTITY_old_x, 51, false},
    {"ENTITY_old_y", ENTITY_old_y, 52, false},
    {"ENTITY_old_z", ENTITY_old_z, 53, false},
    {"ENTITY_old_pitch", ENTITY_old_pitch, 54, false},
    {"ENTITY_old_yaw", ENTITY_old_yaw, 55, false},
    {"ENTITY_old_roll", ENTITY_old_roll, 56, false},
    {"ENTITY_new_x", ENTITY_new_x, 57, false},
    {"ENTITY_new_y", ENTITY_new_y, 58, false},
    {"ENTITY_new_z", ENTITY_new_z, 59, false},
    {"ENTITY_new_no", ENTITY_new_no, 60, false},
    {"ENTITY_old_mat", ENTITY_old_mat, 61, false},
    {"ENTITY_dynamic", ENTITY_dynamic, 62, false},
    {"ENTITY_dynamic_x", ENTITY_dynamic_x, 63, false},
    {"ENTITY_dynamic_y", ENTITY_dynamic_y, 64, false},
    {"ENTITY_dynamic_z", ENTITY_dynamic_z, 65, false},
    {"ENTITY_dynamic_yaw", ENTITY_dynamic_yaw, 66, false},
    {"ENTITY_dynamic_pitch", ENTITY_dynamic_pitch, 67, false},
    {"ENTITY_dynamic_roll", ENTITY_dynamic_roll, 68, false},
    {"ENTITY_pick_mode", ENTITY_pick_mode, 69, false},
    {"ENTITY_obscurer", ENTITY_obscurer, 70, false},
    {"ENTITY_tformed_x", ENTITY_tformed_x, 71, true},
    {"ENTITY_tformed_y", ENTITY_tformed_y, 72, true},
    {"ENTITY_tformed_z", ENTITY_tformed_z, 73, true},
    {"GLOBAL_width", GLOBAL_width, 1, true},
    {"GLOBAL_height", GLOBAL_height, 2, true},
    {"GLOBAL_mode", GLOBAL_mode, 3, true},
    {"GLOBAL_depth", GLOBAL_depth, 4, true},
    {"GLOBAL_rate", GLOBAL_rate, 5, true},
    {"GLOBAL_ambient_red", GLOBAL_ambient_red, 6, true},
    {"GLOBAL_ambient_green", GLOBAL_ambient_green, 7, true},
    {"GLOBAL_ambient_blue", GLOBAL_ambient_blue, 8, true},
    {"GLOBAL_ambient_shader", GLOBAL_ambient_shader, 9, true},
    {"GLOBAL_vbo_enabled", GLOBAL_vbo_enabled, 10, true},
    {"GLOBAL_vbo_min_tris", GLOBAL_vbo_min_tris, 11, true},
    {"GLOBAL_Shadows_enabled", GLOBAL_Shadows_enabled, 12, true},
    {"GLOBAL_anim_speed", GLOBAL_anim_speed, 13, true},
    {"GLOBAL_fog_enabled", GLOBAL_fog_enabled, 14, true},
    {"GLOBAL_root_ent", GLOBAL_root_ent, 15, true},
    {"GLOBAL_camera_in_use", GLOBAL_camera_in_use, 16, true},
    {"GLOBAL_alpha_enable", GLOBAL_alpha_enable, 17, true},
    {"GLOBAL_blend_mode", GLOBAL_blend_mode, 18, true},
    {"GLOBAL_fx1", GLOBAL_fx1, 19, true},
    {"GLOBAL_fx2", GLOBAL_fx2, 20, true},
    {"LIGHT_light_no", LIGHT_light_no, 1, true},
    {"LIGHT_no_lights", LIGHT_no_lights, 2, true},
    {"LIGHT_max_lights", LIGHT_max_lights, 3, true},
    {"LIGHT_gl_light", LIGHT_gl_light, 4, true},
    {"LIGHT_light_list", LIGHT_light_list, 5, true},
    {"LIGHT_cast_shadow", LIGHT_cast_shadow, 6, false},
    {"LIGHT_light_type", LIGHT_light_type, 7, false},
    {"LIGHT_range", LIGHT_range, 8, false},
    {"LIGHT_red", LIGHT_red, 9, false},
    {"LIGHT_green", LIGHT_green, 10, false},
    {"LIGHT_blue", LIGHT_blue, 11, false},
    {"LIGHT_inner_ang", LIGHT_inner_ang, 12, false},
    {"LIGHT_outer_ang", LIGHT_outer_ang, 13, false},
    {"MATRIX_grid", MATRIX_grid, 1, false},
    {"MESH_no_surfs", MESH_no_surfs, 1, false},
    {"MESH_surf_list", MESH_surf_list, 2, false},
    {"MESH_anim_surf_list", MESH_anim_surf_list, 3, false},
    {"MESH_bones", MESH_bones, 4, false},
    {"MESH_mat_sp", MESH_mat_sp, 5, false},
    {"MESH_c_col_tree", MESH_c_col_tree, 6, false},
    {"MESH_reset_col_tree", MESH_reset_col_tree, 7, false},
    {"MESH_reset_bounds", MESH_reset_bounds, 8, false},
    {"MESH_min_x", MESH_min_x, 9, false},
    {"MESH_min_y", MESH_min_y, 10, false},
    {"MESH_min_z", MESH_min_z, 11, false},
    {"MESH_max_x", MESH_max_x, 12, false},
    {"MESH_max_y", MESH_max_y, 13, false},
    {"MESH_max_z", MESH_max_z, 14, false},
    {"PICK_ent_list", PICK_ent_list, 1, true},
    {"PICK_picked_x", PICK_picked_x, 2, true},
    {"PICK_picked_y", PICK_picked_y, 3, true},
    {"PICK_picked_z", PICK_picked_z, 4, true},
    {"PICK_picked_nx", PICK_picked_nx, 5, true},
    {"PICK_picked_ny", PICK_picked_ny, 6, true},
    {"PICK_picked_nz", PICK_picked_nz, 7, true},
    {"PICK_picked_time", PICK_picked_time, 8, true},
    {"PICK_picked_ent", PICK_picked_ent, 9, true},
    {"PICK_picked_surface", PICK_picked_surface, 10, true},
    {"PICK_picked_triangle", PICK_picked_triangle, 11, true},
    {"QUATERNION_x", QUATERNION_x, 1, false},
    {"QUATERNION_y", QUATERNION_y, 2, false},
    {"QUATERNION_z", QUATERNION_z, 3, false},
    {"QUATERNION_w", QUATERNION_w, 4, false},
    {"SHADOWOBJECT_shadow_list", SHADOWOBJECT_shadow_list, 1, true},
    {"SHADOWOBJECT_Parent", SHADOWOBJECT_Parent, 2, false},
    {"SHADOWOBJECT_cnt_tris", SHADOWOBJECT_cnt_tris, 3, false},
    {"SHADOWOBJECT_ShadowMesh", SHADOWOBJECT_ShadowMesh, 4, false},
    {"SHADOWOBJECT_ShadowVolume", SHADOWOBJECT_ShadowVolume, 5, false},
    {"SHADOWOBJECT_Render", SHADOWOBJECT_Render, 6, false},
    {"SHADOWOBJECT_Static", SHADOWOBJECT_Static, 7, false},
    {"SHADOWOBJECT_VCreated", SHADOWOBJECT_VCreated, 8, false},
    {"SHADOWOBJECT_VolumeLength", SHADOWOBJECT_VolumeLength, 9, true},
    {"SHADOWOBJECT_top_caps", SHADOWOBJECT_top_caps, 10, true},
    {"SHADOWOBJECT_parallel", SHADOWOBJECT_parallel, 11, true},
    {"SHADOWOBJECT_light_x", SHADOWOBJECT_light_x, 12, true},
    {"SHADOWOBJECT_light_y", SHADOWOBJECT_light_y, 13, true},
    {"SHADOWOBJECT_light_z", SHADOWOBJECT_light_z, 14, true},
    {"SHADOWOBJECT_midStencilVal", SHADOWOBJECT_midStencilVal, 15, true},
    {"SHADOWOBJECT_ShadowRed", SHADOWOBJECT_ShadowRed, 16, true},
    {"SHADOWOBJECT_ShadowGreen", SHADOWOBJECT_ShadowGreen, 17, true},
    {"SHADOWOBJECT_ShadowBlue", SHADOWOBJECT_ShadowBlue, 18, true},
    {"SHADOWOBJECT_ShadowAlpha", SHADOWOBJECT_ShadowAlpha, 19, true},
    {"SPRITE_angle", SPRITE_angle, 1, false},
    {"SPRITE_scale_x", SPRITE_scale_x, 2, false},
    {"SPRITE_scale_y", SPRITE_scale_y, 3, false},
    {"SPRITE_handle_x", SPRITE_handle_x, 4, false},
    {"SPRITE_handle_y", SPRITE_handle_y, 5, false},
    {"SPRITE_view_mode", SPRITE_view_mode, 6, false},
    {"SPRITE_render_mode", SPRITE_render_mode, 7, false},
    {"SURFACE_no_verts", SURFACE_no_verts, 1, false},
    {"SURFACE_no_tris", SURFACE_no_tris, 2, false},
    {"SURFACE_vert_coords", SURFACE_vert_coords, 3, false},
    {"SURFACE_vert_norm", SURFACE_vert_norm, 4, false},
    {"SURFACE_vert_tex_coords0", SURFACE_vert_tex_coords0, 5, false},
    {"SURFACE_vert_tex_coords1", SURFACE_vert_tex_coords1, 6, false},
    {"SURFACE_vert_col", SURFACE_vert_col, 7, false},
    {"SURFACE_tris", SURFACE_tris, 8, false},
    {"SURFACE_vert_bone1_no", SURFACE_vert_bone1_no, 9, false},
    {"SURFACE_vert_bone2_no", SURFACE_vert_bone2_no, 10, false},
    {"SURFACE_vert_bone3_no", SURFACE_vert_bone3_no, 11, false},
    {"SURFACE_vert_bone4_no", SURFACE_vert_bone4_no, 12, false},
    {"SURFACE_vert_weight1", SURFACE_vert_weight1, 13, false},
    {"SURFACE_vert_weight2", SURFACE_vert_weight2, 14, false},
    {"SURFACE_vert_weight3", SURFACE_vert_weight3, 15, false},
    {"SURFACE_vert_weight4", SURFACE_vert_weight4, 16, false},
    {"SURFACE_brush", SURFACE_brush, 17, false},
    {"SURFACE_ShaderMat", SURFACE_ShaderMat, 18, false},
    {"SURFACE_vbo_id", SURFACE_vbo_id, 19, false},
    {"SURFACE_vert_array_size", SURFACE_vert_array_size, 20, false},
    {"SURFACE_tri_array_size", SURFACE_tri_array_size, 21, false},
    {"SURFACE_vmin", SURFACE_vmin, 22, false},
    {"SURFACE_vmax", SURFACE_vmax, 23, false},
    {"SURFACE_vbo_enabled", SURFACE_vbo_enabled, 24, false},
    {"SURFACE_reset_vbo", SURFACE_reset_vbo, 25, false},
    {"SURFACE_alpha_enable", SURFACE_alpha_enable, 26, false},
// The earlier revision's surfaces also carry tangents.
#if GRELMOTH_EARLIER_REVISION
    {"SURFACE_vert_tan", SURFACE_vert_tan, 27, false},
    {"SURFACE_vert_bitan", SURFACE_vert_bitan, 28, false},
    {"SURFACE_has_tangents", SURFACE_has_tangents, 29, false},
#endif
    {"TERRAIN_terrain_list", TERRAIN_terrain_list, 1, true},
    {"TERRAIN_triangleindex", TERRAIN_triangleindex, 2, true},
    {"TERRAIN_mesh_info", TERRAIN_mesh_info, 3, false},
    {"TERRAIN_size", TERRAIN_size, 4, false},
    {"TERRAIN_vsize", TERRAIN_vsize, 5, false},
    {"TERRAIN_level2dzsize", TERRAIN_level2dzsize, 6, false},
    {"TERRAIN_height", TERRAIN_height, 7, false},
    {"TERRAIN_c_col_tree", TERRAIN_c_col_tree, 8, false},
    {"TERRAIN_eyepoint", TERRAIN_eyepoint, 9, false},
    {"TERRAIN_ShaderMat", TERRAIN_ShaderMat, 10, false},
    {"TEXTURE_texture", TEXTURE_texture, 1, false},
    {"TEXTURE_tex_list", TEXTURE_tex_list, 2, true},
    {"TEXTURE_file", TEXTURE_file, 3, false},
    {"TEXTURE_frames", TEXTURE_frames, 4, false},
    {"TEXTURE_flags", TEXTURE_flags, 5, false},
    {"TEXTURE_blend", TEXTURE_blend, 6, false},
    {"TEXTURE_coords", TEXTURE_coords, 7, false},
    {"TEXTURE_u_scale", TEXTURE_u_scale, 8, false},
    {"TEXTURE_v_scale", TEXTURE_v_scale, 9, false},
    {"TEXTURE_u_pos", TEXTURE_u_pos, 10, false},
    {"TEXTURE_v_pos", TEXTURE_v_pos, 11, false},
    {"TEXTURE_angle", TEXTURE_angle, 12, false},
    {"TEXTURE_file_abs", TEXTURE_file_abs, 13, false},
    {"TEXTURE_width", TEXTURE_width, 14, false},
    {"TEXTURE_height", TEXTURE_height, 15, false},
    {"TEXTURE_no_frames", TEXTURE_no_frames, 16, false},
    {"TEXTURE_framebuffer", TEXTURE_framebuffer, 17, false},
    {"TEXTURE_cube_face", TEXTURE_cube_face, 18, false},
    {"TEXTURE_cube_mode", TEXTURE_cube_mode, 19, false},
    {"TEXTURE_tex_list_all", TEXTURE_tex_list_all, 20, true},
};

// Row count of the generated member table, shared by the order test below; it includes the three
// surface tangent rows only when the preprocessor switch above also includes them in the printed
// table.
constexpr std::size_t kTableRows = sizeof(kMemberIds) / sizeof(kMemberIds[0]);

// Checks each header constant against its printed number; names alone are checked here, not
// positions, which the next test covers.
TEST(ClassMemberIds, EveryConstantHasItsPrintedNumber) {
    // Class ids; a mismatch names the constant through the streamed name.
    for (const PrintedId& id : kPrintedClassIds)
        EXPECT_EQ(id.value, id.printed) << id.name;
    // Member ids are only unique within a class, so equal numbers across classes, such as
    // ACTION_act and ENTITY_child_list both being 2, are expected.
    for (const PrintedId& id : kPrintedMemberIds)
        EXPECT_EQ(id.value, id.printed) << id.name;
}

// Compares the generated member table with the printed one position by position, then checks the
// total row count and that class ids follow table order.
TEST(ClassMemberIds, TheTableListsThePrintedMembersInOrderWithTheirStaticFlags) {
    // Row for row, so a member moved, dropped or added anywhere in a class shows up here.
    ASSERT_EQ(kTableRows, sizeof(kPrintedMemberIds) / sizeof(kPrintedMemberIds[0]));
    // Indexing both arrays with i is in range only because the ASSERT above stops the test when
    // the sizes differ.
    for (std::size_t i = 0; i < kTableRows; ++i) {
        // Tags every failure in this iteration with the printed name, so a mismatch in member_id
        // or is_static still points to its row.
        SCOPED_TRACE(kPrintedMemberIds[i].name);
        // Name equality at the same index catches members that were swapped, even when their
        // numbers still match.
        EXPECT_STREQ(kMemberIds[i].name, kPrintedMemberIds[i].name);
        EXPECT_EQ(kMemberIds[i].member_id, kPrintedMemberIds[i].printed);
        // Static flags must match too; for example GLOBAL_width is static while ENTITY_child_list
        // is not.
        EXPECT_EQ(kMemberIds[i].is_static, kPrintedMemberIds[i].is_static);
    }
    // Total rows in each build; the difference of 3 equals the three surface rows under the
    // preprocessor switch in the printed table.
    EXPECT_EQ(kTableRows, build::kEarlierRevision ? 325u : 322u);
    // ASSERT rather than EXPECT, so that the loop below runs only over a table whose size is
    // known.
    ASSERT_EQ(sizeof(kClassIds) / sizeof(kClassIds[0]), 58u);
    // The pointer difference gives the row's index, so row k must carry class id k plus 1; for
    // example index 11 must be ENTITY_class with 12.
    for (const ClassIdInfo& row : kClassIds)
        EXPECT_EQ(row.class_id, &row - kClassIds + 1) << row.name;
}

// Requires each class's members to sit together in the table and to be numbered 1, 2, 3 and so on
// in order.
TEST(ClassMemberIds, MemberIdsRunFromOneWithoutGapsInEachClass) {
    std::set<int> classes_seen;
    // previous_class starts at 0, which no class id uses since they begin at 1, so the first row
    // always starts a new class.
    int previous_class = 0, expected = 1;
    for (const MemberIdInfo& row : kMemberIds) {
        // A change of class id starts a new run; for example after ACTION_lifetime at 12,
        // ANIMATIONKEYS_frames resets expected to 1.
        if (row.class_id != previous_class) {
            // insert reports false when the class was already seen, which means its rows are split
            // by another class's rows.
            EXPECT_TRUE(classes_seen.insert(row.class_id).second) << row.name << ": class split in the table";
            previous_class = row.class_id;
            expected = 1;
        }
        // Post-increment compares with the current expectation and then moves to the next, so a
        // gap or repeat fails at the first row that breaks the run.
        EXPECT_EQ(row.member_id, expected++) << row.name;
    }
    // Nineteen classes have members: those listed in the printed member table, from ACTION to
    // TEXTURE.
    EXPECT_EQ(classes_seen.size(), 19u);
}

// Rechecks a few values directly and shows that MMATRIX and QUAT are separate classes from MATRIX
// and QUATERNION, with no members of their own.
TEST(ClassMemberIds, SpotValuesAndLookalikeClasses) {
    EXPECT_EQ(ENTITY_animate_list, 26);
    EXPECT_EQ(ENTITY_anim, 27);
    EXPECT_EQ(ENTITY_tformed_z, 73);
    EXPECT_EQ(TEXTURE_tex_list, 2);
    EXPECT_EQ(TEXTURE_tex_list_all, 20);
    EXPECT_EQ(CAMERA_frustum, 29);
    EXPECT_EQ(SHADOWOBJECT_top_caps, 10);
    // The two pairs have similar names but distinct ids: 27 against 17 and 37 against 16.
    EXPECT_NE(MATRIX_class, MMATRIX_class);
    EXPECT_NE(QUATERNION_class, QUAT_class);
    // The lookalikes have no members; member id 2 names a different member in each class.
    EXPECT_EQ(FindMemberId(MMATRIX_class, 1), nullptr);
    EXPECT_EQ(FindMemberId(QUAT_class, 1), nullptr);
    // Lookup goes by class and member id together, so the same id 2 resolves to three different
    // names in the next three calls.
    EXPECT_STREQ(FindMemberId(ACTION_class, 2)->name, "ACTION_act");
    EXPECT_STREQ(FindMemberId(ENTITY_class, 2)->name, "ENTITY_child_list");
    EXPECT_STREQ(FindMemberId(TEXTURE_class, 2)->name, "TEXTURE_tex_list");
    // ENTITY's last member is ENTITY_tformed_z at 73, so 74 is one past the end and finds nothing.
    EXPECT_EQ(FindMemberId(ENTITY_class, 74), nullptr);
}

// Collects every row marked Unserved and compares the set with the expected list: eight named
// members plus every member of the two collision classes.
TEST(ClassMemberIds, ExactlyTwentyFourIdsAreServedByNoAccessor) {
    // A set, so the comparison ignores table order and checks membership only.
    std::set<std::string> unserved;
    for (const MemberIdInfo& row : kMemberIds)
        if (row.serve == MemberServe::Unserved) unserved.insert(row.name);
    // Eight members taken one by one from different classes, added to the two whole classes below.
    std::set<std::string> expected = {"ACTION_nextActions", "ACTION_delete_list",    "CAMERA_render_list",
                                      "ENTITY_collision",   "GLOBAL_ambient_shader", "MESH_c_col_tree",
                                      "TERRAIN_mesh_info",  "TERRAIN_c_col_tree"};
    // Adds every COLLISIONPAIR member (6) and every COLLISIONIMPACT member (10), so the expected
    // set holds 8 + 6 + 10 = 24 names.
    for (const MemberIdInfo& row : kMemberIds)
        if (row.class_id == COLLISIONPAIR_class || row.class_id == COLLISIONIMPACT_class) expected.insert(row.name);
    // Guards the expected set itself: an overlapping name would collapse in the set and leave it
    // smaller than 24.
    EXPECT_EQ(expected.size(), 24u);
    EXPECT_EQ(unserved, expected);
}

// Runs init twice and checks the debug scope. Each constant must appear exactly once, so the
// second call must not add more entries.
TEST(ClassMemberIds, InitAnnouncesEveryConstantOnceInTheDebugBuild) {
    ClassMemberIdsInit();
    ClassMemberIdsInit();
    // Held by reference, which reflects the scope's contents after both init calls.
    const std::vector<DebugConstant>& scope = ClassMemberIdsScope();
    // In the earlier-revision build nothing is announced, so the scope stays empty even after two
    // calls.
    if constexpr (build::kEarlierRevision) {
        EXPECT_TRUE(scope.empty());
    } else {
        // 58 class ids plus 322 member ids give 380 entries; a second copy from the repeated init
        // would double this.
        ASSERT_EQ(scope.size(), 380u);
        // The first entry is the first class id, so class ids come before members and keep their
        // table order.
        EXPECT_EQ(scope.front().name, "ACTION_class");
        // Values are stored as text, so the number 1 is compared as the string "1".
        EXPECT_EQ(scope.front().value, "1");
        bool found = false;
        // Each entry must carry the type "Int"; the same pass also looks for one known member.
        for (const DebugConstant& c : scope) {
            EXPECT_EQ(c.type, "Int");
            // Only the ENTITY_px entry assigns found, so the result reflects whether that entry's
            // value is "6", matching its printed number.
            if (c.name == "ENTITY_px") found = c.value == "6";
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
