#include "engine/core/Global.h"
#include "engine/core/Pivot.h"

int Global::width = 640;
int Global::height = 480;
int Global::mode = 0;
int Global::depth = 0;
int Global::rate = 0;
float Global::ambient_red = 0.5f;
float Global::ambient_green = 0.5f;
float Global::ambient_blue = 0.5f;
Shader* Global::ambient_shader = nullptr;
int Global::vbo_enabled = 1;
int Global::vbo_min_tris = 0;
int Global::Shadows_enabled = 0;
float Global::anim_speed = 1.0f;
int Global::fog_enabled = 0;
// The root pivot exists before anything else runs; it has no class word and is not on entity_list.
Pivot* Global::root_ent = new Pivot();
Camera* Global::camera_in_use = nullptr;
int Global::alpha_enable = -1;
int Global::blend_mode = -1;
int Global::fx1 = -1;
int Global::fx2 = -1;
