/*
 * Binds engine quaternions to wrappers through quaternion_map, with x, y, z and w pointing at the
 * engine's own floats. Only CreateObject can build a wrapper, through the private Key. It
 * registers the wrapper, carries ownership over from a replaced wrapper and binds the fields.
 * NewQuaternion is the one path that takes ownership of an engine quaternion. The static helpers
 * pass plain floats straight to the engine's maths functions.
 */
#include "inc/TQuaternion.h"

#include "engine/api/Binding.h"
#include "engine/api/MatrixFunctions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "inc/MathsLog.h"
#include "inc/TMatrix.h"

std::map<Quaternion*, std::shared_ptr<TQuaternion>> TQuaternion::quaternion_map;

TQuaternion::TQuaternion(Key) {
    maths_log::LogNewLine("TQuaternion");
}

TQuaternion::~TQuaternion() {
    maths_log::LogDelLine("TQuaternion");
}

std::shared_ptr<TQuaternion> TQuaternion::CreateObject(Quaternion* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TQuaternion>(Key{});
    // operator[] inserts an empty entry the first time inst is seen, so slot is null only for a
    // new address.
    auto& slot = quaternion_map[inst];
    // A rewrap of a quaternion the API layer made keeps it owned, whichever wrapper goes first.
    if (slot) obj->owned_ = slot->owned_;
    slot = obj;
    obj->instance = inst;
    // Needs instance set first, or the four field pointers would be read from a null quaternion.
    obj->InitFields();
    return obj;
}

int TQuaternion::FreeObject(Quaternion* inst) {
    quaternion_map.erase(inst);
    return 0;
}

std::shared_ptr<TQuaternion> TQuaternion::GetObject(Quaternion* inst) {
    auto it = quaternion_map.find(inst);
    return it == quaternion_map.end() ? nullptr : it->second;
}

Quaternion* TQuaternion::GetInstance(const std::shared_ptr<TQuaternion>& obj) {
    return obj ? obj->instance : nullptr;
}

void TQuaternion::InitFields() {
    x = QuaternionFloat_(instance, QUATERNION_x);
    y = QuaternionFloat_(instance, QUATERNION_y);
    z = QuaternionFloat_(instance, QUATERNION_z);
    w = QuaternionFloat_(instance, QUATERNION_w);
}

std::shared_ptr<TQuaternion> TQuaternion::NewQuaternion() {
    Quaternion* made = NewQuaternion_();
    // The owner exists before CreateObject. Its deleter deletes the engine quaternion when the
    // last wrapper holding owned_ is destroyed.
    std::shared_ptr<Quaternion> owner(made);
    auto obj = CreateObject(made);
    obj->owned_ = std::move(owner);
    return obj;
}

void TQuaternion::QuatToMat(float w, float x, float y, float z, const std::shared_ptr<TMatrix>& mat) {
    // The wrapper and its engine matrix are checked separately, under the same function name.
    RequireObject(mat.get(), "TQuaternion.QuatToMat");
    QuatToMat_(w, x, y, z, RequireObject(mat->instance, "TQuaternion.QuatToMat"));
}

void TQuaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
    QuatToEuler_(w, x, y, z, pitch, yaw, roll);
}

void TQuaternion::Slerp(float Ax, float Ay, float Az, float Aw, float Bx, float By, float Bz, float Bw, float& Cx,
                        float& Cy, float& Cz, float& Cw, float t) {
    Slerp_(Ax, Ay, Az, Aw, Bx, By, Bz, Bw, Cx, Cy, Cz, Cw, t);
}
