#include "engine/core/Global.h"
#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Pivot.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"
#include "platform/GLContext.h"

#include <cctype>
#include <string>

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

void Global::ResetRenderCaches() {
    alpha_enable = blend_mode = fx1 = fx2 = -1;
}

namespace {
// GL_VERSION starts with "major.minor"; anything else reads as 0.
double LeadingVersionNumber(const std::string& text) {
    double value = 0;
    size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    if (i == 0) return 0;
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    return value;
}
} // namespace

void Global::Graphics3D() {
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_NORMALIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Fixed values, not the ambient members: the renderers send those per surface.
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float one_side[1] = {0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, one_side);
    // The empty text matches every path: every texture loaded from now on is coloured and mipmapped.
    if (WorldHooks::add_texture_filter) WorldHooks::add_texture_filter("", 9);
    if (LeadingVersionNumber(platform::GLVersionText()) < 1.5) vbo_enabled = 0;
    // The client arrays were just switched on, whatever the caches remember from an earlier display.
    ResetRenderCaches();
}

void Global::AmbientLight(float red, float green, float blue) {
    ambient_red = red * COLOR_SCALE;
    ambient_green = green * COLOR_SCALE;
    ambient_blue = blue * COLOR_SCALE;
}

void Global::UpdateWorld(float speed) {
    anim_speed = speed;
    if (WorldHooks::update_emitters) WorldHooks::update_emitters();
    if (WorldHooks::update_actions) WorldHooks::update_actions();
    if (WorldHooks::update_entity_anim) {
        for (Entity* e : Entity::animate_list)
            if (e->anim != 0 && e->anim_update == 1) WorldHooks::update_entity_anim(e);
    }
    if (WorldHooks::update_constraints) WorldHooks::update_constraints();
    if (WorldHooks::update_rigid_bodies) WorldHooks::update_rigid_bodies();
    // Collisions come last: they see every move and every animated pose of this frame.
    if (WorldHooks::update_collisions) WorldHooks::update_collisions();
}

bool Global::CompareCameraOrder(const Camera* a, const Camera* b) {
    return a->order > b->order;
}

void Global::RenderWorld() {
    // list::sort is stable: cameras of equal order keep their creation order.
    Camera::cam_list.sort(CompareCameraOrder);
    for (Camera* cam : Camera::cam_list) {
        camera_in_use = cam;
        if (!cam->Hidden()) cam->Render();
    }
    // Shadows of every camera come after every camera has drawn its scene.
    if (Shadows_enabled == 1) {
        for (Camera* cam : Camera::cam_list) {
            camera_in_use = cam;
            if (!cam->Hidden() && WorldHooks::update_shadows) WorldHooks::update_shadows(cam);
        }
    }
    if (WorldHooks::render_post_effects) WorldHooks::render_post_effects();
}

void Global::ClearWorld(int entities, int, int textures) {
    if (entities != 0) {
        Camera::render_list.clear();
        while (!root_ent->child_list.empty())
            root_ent->child_list.front()->FreeEntity();
        // Octree blocks hang under no entity.
        Terrain::ClearTerrains();
        Entity::entity_list.clear();
        Entity::animate_list.clear();
        Camera::cam_list.clear();
        for (CollisionPair* pair : CollisionPair::cp_list)
            delete pair;
        CollisionPair::cp_list.clear();
        Pick::ent_list.clear();
    }
    if (textures != 0) {
        while (!Texture::tex_list.empty()) {
            Texture* first = Texture::tex_list.front();
            if (WorldHooks::free_texture) WorldHooks::free_texture(first);
            // Never loop on a texture that freeing left in place.
            if (!Texture::tex_list.empty() && Texture::tex_list.front() == first) Texture::tex_list.pop_front();
        }
        Texture::tex_list_all.clear();
    }
}
