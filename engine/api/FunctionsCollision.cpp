/*
 * Forwards the flat collision, picking, action, constraint and rigid-body calls to the engine.
 * Each object argument goes through RequireObject before any engine call, so a null one raises
 * RuntimeError naming the flat function. Collision results are read per entity by impact index.
 * The Picked functions take no object and read straight from Pick, so what they give is whatever
 * Pick holds from an earlier pick call. The Act functions share one helper that fixes the action
 * kind and carries the flat name for errors.
 */
#include "engine/api/FunctionsCollision.h"

#include "engine/api/RuntimeError.h"
#include "engine/collision/Pick.h"
#include "engine/core/Action.h"
#include "engine/core/Camera.h"
#include "engine/core/Constraint.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/RigidBody.h"

// ---------------------------------------------------------------- collision set-up and results

void Collisions_(int src_type, int des_type, int method, int response) {
    // Nothing is checked here: the types, method and response go to Global as given, so any range
    // rules on them are Global's.
    Global::Collisions(src_type, des_type, method, response);
}

void ClearCollisions_() {
    Global::ClearCollisions();
}

void EntityType_(Entity* entity, int type, FlatFlag recursive) {
    // Widen turns the one-byte flag into the Int the engine takes, so a caller's 256 arrives as 0
    // and recursion is off.
    RequireObject(entity, "EntityType_")->EntityType(type, Widen(recursive));
}

int GetEntityType_(Entity* entity) {
    return RequireObject(entity, "GetEntityType_")->GetEntityType();
}

void EntityRadius_(Entity* entity, float radius_x, float radius_y) {
    RequireObject(entity, "EntityRadius_")->EntityRadius(radius_x, radius_y);
}

void EntityBox_(Entity* entity, float x, float y, float z, float width, float height, float depth) {
    RequireObject(entity, "EntityBox_")->EntityBox(x, y, z, width, height, depth);
}

void ResetEntity_(Entity* entity) {
    RequireObject(entity, "ResetEntity_")->ResetEntity();
}

Entity* EntityCollided_(Entity* entity, int type) {
    return RequireObject(entity, "EntityCollided_")->EntityCollided(type);
}

int CountCollisions_(Entity* entity) {
    return RequireObject(entity, "CountCollisions_")->CountCollisions();
}

float CollisionX_(Entity* entity, int index) {
    // Only the entity is checked; the impact index goes to the engine unchecked, unlike the vertex
    // and triangle numbers that FlatChecks guards.
    return RequireObject(entity, "CollisionX_")->CollisionX(index);
}
float CollisionY_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionY_")->CollisionY(index);
}
float CollisionZ_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionZ_")->CollisionZ(index);
}
float CollisionNX_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionNX_")->CollisionNX(index);
}
float CollisionNY_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionNY_")->CollisionNY(index);
}
float CollisionNZ_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionNZ_")->CollisionNZ(index);
}

float CollisionTime_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionTime_")->CollisionTime(index);
}

Entity* CollisionEntity_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionEntity_")->CollisionEntity(index);
}

Surface* CollisionSurface_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionSurface_")->CollisionSurface(index);
}

int CollisionTriangle_(Entity* entity, int index) {
    return RequireObject(entity, "CollisionTriangle_")->CollisionTriangle(index);
}

// ---------------------------------------------------------------- picking

void EntityPickMode_(Entity* entity, int mode, FlatFlag obscurer) {
    RequireObject(entity, "EntityPickMode_")->EntityPickMode(mode, Widen(obscurer));
}

Entity* CameraPick_(Camera* camera, float x, float y) {
    // RequireObject returns the camera it checked, so the check and the argument to Pick are one
    // expression.
    return Pick::CameraPick(RequireObject(camera, "CameraPick_"), x, y);
}

Entity* EntityPick_(Entity* entity, float range) {
    return Pick::EntityPick(RequireObject(entity, "EntityPick_"), range);
}

Entity* LinePick_(float x, float y, float z, float dx, float dy, float dz, float radius) {
    // No object is taken, so nothing is checked; a zero direction or radius reaches Pick as given.
    return Pick::LinePick(x, y, z, dx, dy, dz, radius);
}

int EntityVisible_(Entity* src, Entity* dest) {
    // src is checked in its own statement before dest, so with both null the error is raised for
    // src. Both errors carry the same function name. The engine's bool is then turned into the 1
    // or 0 the flat API returns.
    RequireObject(src, "EntityVisible_");
    return Pick::EntityVisible(src, RequireObject(dest, "EntityVisible_")) ? 1 : 0;
}

float PickedX_() {
    return Pick::PickedX();
}
float PickedY_() {
    return Pick::PickedY();
}
float PickedZ_() {
    return Pick::PickedZ();
}
float PickedNX_() {
    return Pick::PickedNX();
}
float PickedNY_() {
    return Pick::PickedNY();
}
float PickedNZ_() {
    return Pick::PickedNZ();
}
float PickedTime_() {
    return Pick::PickedTime();
}
Entity* PickedEntity_() {
    return Pick::PickedEntity();
}
Surface* PickedSurface_() {
    return Pick::PickedSurface();
}
int PickedTriangle_() {
    return Pick::PickedTriangle();
}

// ---------------------------------------------------------------- actions

namespace {
// Shared by every Act function except ActNewtonian_. It checks the entity under the caller's name,
// then builds the action. Kinds that take fewer values pass 0 for the unused ones.
Action* Act(Entity* entity, int kind, Entity* target, float a, float b, float c, float rate, const char* function) {
    return Action::CreateAction(RequireObject(entity, function), kind, target, a, b, c, rate);
}
} // namespace

Action* ActMoveBy_(Entity* entity, float a, float b, float c, float rate) {
    return Act(entity, ACT_MOVEBY, nullptr, a, b, c, rate, "ActMoveBy_");
}

Action* ActTurnBy_(Entity* entity, float a, float b, float c, float rate) {
    return Act(entity, ACT_TURNBY, nullptr, a, b, c, rate, "ActTurnBy_");
}

Action* ActVector_(Entity* entity, float a, float b, float c) {
    // A vector action has no rate of its own, so 0 is passed for it.
    return Act(entity, ACT_VECTOR, nullptr, a, b, c, 0, "ActVector_");
}

Action* ActMoveTo_(Entity* entity, float a, float b, float c, float rate) {
    return Act(entity, ACT_MOVETO, nullptr, a, b, c, rate, "ActMoveTo_");
}

Action* ActTurnTo_(Entity* entity, float a, float b, float c, float rate) {
    return Act(entity, ACT_TURNTO, nullptr, a, b, c, rate, "ActTurnTo_");
}

Action* ActScaleTo_(Entity* entity, float a, float b, float c, float rate) {
    return Act(entity, ACT_SCALETO, nullptr, a, b, c, rate, "ActScaleTo_");
}

Action* ActFadeTo_(Entity* entity, float a, float rate) {
    // Fading takes a single value, so b and c are passed as 0.
    return Act(entity, ACT_FADETO, nullptr, a, 0, 0, rate, "ActFadeTo_");
}

Action* ActTintTo_(Entity* entity, float a, float b, float c, float rate) {
    return Act(entity, ACT_TINTTO, nullptr, a, b, c, rate, "ActTintTo_");
}

Action* ActTrackByPoint_(Entity* entity, Entity* target, float a, float b, float c, float rate) {
    // The target check is an argument to Act, so it runs before Act checks the entity; with both
    // null, the target's check raises.
    return Act(entity, ACT_TRACK_BY_POINT, RequireObject(target, "ActTrackByPoint_"), a, b, c, rate,
               "ActTrackByPoint_");
}

Action* ActTrackByDistance_(Entity* entity, Entity* target, float a, float rate) {
    return Act(entity, ACT_TRACK_BY_DISTANCE, RequireObject(target, "ActTrackByDistance_"), a, 0, 0, rate,
               "ActTrackByDistance_");
}

Action* ActNewtonian_(Entity* entity, float rate) {
    RequireObject(entity, "ActNewtonian_");
    // The world matrix is in GL axes: z is negated back to the API's.
    const Matrix& m = entity->mat;
    // The translation sits in grid[3][0..2]. For example, a stored world position of (1, 2, -5) is
    // passed on as (1, 2, 5).
    return Action::CreateAction(entity, ACT_NEWTONIAN, nullptr, m.grid[3][0], m.grid[3][1], -m.grid[3][2], rate);
}

void AppendAction_(Action* action, Action* next) {
    // Both checks are arguments of one call, so which runs first is left to the compiler; both
    // finish before AppendAction runs.
    Action::AppendAction(RequireObject(action, "AppendAction_"), RequireObject(next, "AppendAction_"));
}

void EndAction_(Action* action) {
    Action::EndAction(RequireObject(action, "EndAction_"));
}

void FreeAction_(Action* action) {
    // A null action raises here rather than being ignored.
    Action::FreeAction(RequireObject(action, "FreeAction_"));
}

// ---------------------------------------------------------------- constraints and rigid bodies

Constraint* CreateConstraint_(Entity* first, Entity* second, float length) {
    RequireObject(first, "CreateConstraint_");
    // first is checked in its own statement, so it is reported before second.
    return Constraint::CreateConstraint(first, RequireObject(second, "CreateConstraint_"), length);
}

void FreeConstraint_(Constraint* constraint) {
    Constraint::FreeConstraint(RequireObject(constraint, "FreeConstraint_"));
}

RigidBody* CreateRigidBody_(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4) {
    // All five entities are checked in turn before CreateRigidBody is reached, so a null among
    // them raises before anything is made.
    const char* const name = "CreateRigidBody_";
    RequireObject(body, name);
    RequireObject(p1, name);
    RequireObject(p2, name);
    RequireObject(p3, name);
    RequireObject(p4, name);
    return RigidBody::CreateRigidBody(body, p1, p2, p3, p4);
}

void FreeRigidBody_(RigidBody* body) {
    RigidBody::FreeRigidBody(RequireObject(body, "FreeRigidBody_"));
}
