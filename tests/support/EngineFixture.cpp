/*
 * Puts the engine's static state back to its start-up values, and gives engine tests a fixture
 * that does this around each test while capturing debug-log lines. ResetEngine first deletes the
 * records that lists own (constraints, rigid bodies, collision pairs, textures, actions). It then
 * frees the scene under the root, empties every registry, swaps in a fresh root pivot and restores
 * the globals. EngineTest::SetUp resets the engine and then installs a log sink that appends to
 * log_lines. TearDown removes that sink before it resets, so the reset's own logging never reaches
 * the fixture.
 */
#include "support/EngineFixture.h"

#include "engine/collision/CollisionPair.h"
#include "engine/collision/Pick.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Action.h"
#include "engine/core/Camera.h"
#include "engine/core/Constraint.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/core/Random.h"
#include "engine/core/RigidBody.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/MeshLoad.h"
#include "engine/geometry/Particle.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Shadow.h"
#include "engine/geometry/Stencil.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/File.h"
#include "platform/DebugLog.h"

void ResetEngine() {
    // Records on these lists are released here; freeing their entities below would only take them off.
    for (Constraint* c : Constraint::constraint_list)
        delete c;
    // Cleared right after the deletes, so the list keeps no pointers to deleted constraints.
    Constraint::constraint_list.clear();
    for (RigidBody* r : RigidBody::rigidbody_list)
        delete r;
    RigidBody::rigidbody_list.clear();
    ShadowObject::ClearShadows();
    ShadowObject::VolumeLength = 1000;
    ShadowObject::top_caps = 1;
    ShadowObject::parallel = 0;
    ShadowObject::light_x = ShadowObject::light_y = ShadowObject::light_z = 0;
    ShadowObject::midStencilVal = 0;
    ShadowObject::ShadowRed = ShadowObject::ShadowGreen = ShadowObject::ShadowBlue = 0;
    ShadowObject::ShadowAlpha = 0.5f;
    Stencil::ClearStencils();
    // The loop ends only because FreeEntity takes the entity off its parent's child_list; front()
    // then moves on to the next child each time.
    while (!Global::root_ent->child_list.empty())
        Global::root_ent->child_list.front()->FreeEntity();
    Terrain::ClearTerrains();
    // These lists are emptied after the scene has been freed, so no entry for a freed entity stays
    // on them.
    Entity::entity_list.clear();
    Entity::animate_list.clear();
    ParticleEmitter::emitter_list.clear();
    ParticleBatch::batch_list.clear();
    Entity::tformed_x = Entity::tformed_y = Entity::tformed_z = 0;
    Camera::cam_list.clear();
    Camera::render_list.clear();
    Camera::projected_x = Camera::projected_y = Camera::projected_z = 0;
    Light::light_list.clear();
    Light::no_lights = 0;
    Light::light_no = 0;
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision had no post effects.
    PostFX::ClearPostFX();
#endif
    Shader::ClearShaders();
    WorldHooks::Restore();
    for (CollisionPair* cp : CollisionPair::cp_list)
        delete cp;
    CollisionPair::cp_list.clear();
    for (auto& list : CollisionPair::ent_lists)
        list.clear();
    CollisionPair::impact_holders.clear();
    Pick::ent_list.clear();
    Pick::picked_ent = nullptr;
    Pick::picked_surface = nullptr;
    Pick::picked_x = Pick::picked_y = Pick::picked_z = 0;
    Pick::picked_nx = Pick::picked_ny = Pick::picked_nz = 0;
    Pick::picked_time = 0;
    Pick::picked_triangle = 0;
    for (Texture* t : Texture::tex_list)
        delete t;
    Texture::tex_list.clear();
    Texture::tex_list_all.clear();
    Texture::filter_list.clear();
    File::resource_folder.clear();
    ResetModelReaders();
    for (Action* a : Action::live_actions)
        delete a;
    Action::live_actions.clear();
    Action::action_list.clear();
    Action::delete_list.clear();

    // The old root is deleted only after all of its children have been freed; the new Pivot
    // becomes the root for the next test.
    delete Global::root_ent;
    Global::root_ent = new Pivot();
    Global::width = 640;
    Global::height = 480;
    Global::mode = Global::depth = Global::rate = 0;
    Global::ambient_red = Global::ambient_green = Global::ambient_blue = 0.5f;
    Global::ambient_shader = nullptr;
    Global::vbo_enabled = 1;
    Global::vbo_min_tris = 0;
    Global::Shadows_enabled = 0;
    Global::anim_speed = 1.0f;
    Global::fog_enabled = 0;
    Global::camera_in_use = nullptr;
    Global::alpha_enable = Global::blend_mode = Global::fx1 = Global::fx2 = -1;
    // A fixed seed of 1 makes the engine's random results repeat from test to test.
    EngineSeedRand(1);
}

void EngineTest::SetUp() {
    ResetEngine();
    log_lines.clear();
    // The lambda captures this, so the sink is only valid while the fixture lives; TearDown
    // removes it for that reason.
    platform::SetDebugLogSink([this](const std::string& line) { log_lines.push_back(line); });
}

void EngineTest::TearDown() {
    // Removed before the reset, so nothing logged during teardown is written through a pointer to
    // this fixture.
    platform::SetDebugLogSink({});
    ResetEngine();
}

// This is a substring match over every captured line, so an empty text is true as soon as any line
// was logged.
bool EngineTest::Logged(const std::string& text) const {
    for (const std::string& line : log_lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}
