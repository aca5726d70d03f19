#pragma once
// The flat functions of collision set-up and results, picking, actions, constraints and rigid bodies.
// The rules of the whole set are in Functions.h.
#include "engine/api/FlatTypes.h"

class Action;
class Camera;
class Constraint;
class Entity;
class RigidBody;
class Surface;

// --- collision set-up and results ---
void Collisions_(int src_type, int des_type, int method, int response);
void ClearCollisions_();
/// The type is passed whole (a negative type marks a moving entity).
void EntityType_(Entity* entity, int type, FlatFlag recursive);
int GetEntityType_(Entity* entity);
void EntityRadius_(Entity* entity, float radius_x, float radius_y);
void EntityBox_(Entity* entity, float x, float y, float z, float width, float height, float depth);
void ResetEntity_(Entity* entity);
Entity* EntityCollided_(Entity* entity, int type);
int CountCollisions_(Entity* entity);
// Impacts count from 1; a number outside 1 to CountCollisions_ gives 0 (or null).
float CollisionX_(Entity* entity, int index);
float CollisionY_(Entity* entity, int index);
float CollisionZ_(Entity* entity, int index);
float CollisionNX_(Entity* entity, int index);
float CollisionNY_(Entity* entity, int index);
float CollisionNZ_(Entity* entity, int index);
float CollisionTime_(Entity* entity, int index);
Entity* CollisionEntity_(Entity* entity, int index);
Surface* CollisionSurface_(Entity* entity, int index);
int CollisionTriangle_(Entity* entity, int index);

// --- picking ---
void EntityPickMode_(Entity* entity, int mode, FlatFlag obscurer);
Entity* CameraPick_(Camera* camera, float x, float y);
Entity* EntityPick_(Entity* entity, float range);
Entity* LinePick_(float x, float y, float z, float dx, float dy, float dz, float radius);
/// 1 when nothing pickable but dest lies between the two; the earlier pick results stay.
int EntityVisible_(Entity* src, Entity* dest);
float PickedX_();
float PickedY_();
float PickedZ_();
float PickedNX_();
float PickedNY_();
float PickedNZ_();
float PickedTime_();
Entity* PickedEntity_();
Surface* PickedSurface_();
int PickedTriangle_();

// --- actions: each makes one action of its kind and returns it ---
Action* ActMoveBy_(Entity* entity, float a, float b, float c, float rate);
Action* ActTurnBy_(Entity* entity, float a, float b, float c, float rate);
Action* ActVector_(Entity* entity, float a, float b, float c);
Action* ActMoveTo_(Entity* entity, float a, float b, float c, float rate);
Action* ActTurnTo_(Entity* entity, float a, float b, float c, float rate);
Action* ActScaleTo_(Entity* entity, float a, float b, float c, float rate);
Action* ActFadeTo_(Entity* entity, float a, float rate);
Action* ActTintTo_(Entity* entity, float a, float b, float c, float rate);
Action* ActTrackByPoint_(Entity* entity, Entity* target, float a, float b, float c, float rate);
Action* ActTrackByDistance_(Entity* entity, Entity* target, float a, float rate);
/// Carries the entity's motion on from its world position now (z in API axes).
Action* ActNewtonian_(Entity* entity, float rate);
void AppendAction_(Action* action, Action* next);
void EndAction_(Action* action);
void FreeAction_(Action* action);

// --- constraints and rigid bodies ---
Constraint* CreateConstraint_(Entity* first, Entity* second, float length);
void FreeConstraint_(Constraint* constraint);
RigidBody* CreateRigidBody_(Entity* body, Entity* p1, Entity* p2, Entity* p3, Entity* p4);
void FreeRigidBody_(RigidBody* body);
