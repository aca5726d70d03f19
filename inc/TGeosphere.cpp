/*
 * Forwards the geosphere API calls to the engine. The two factories check the parent, pass its
 * engine object or none, and wrap the new geosphere with CreateObject. The instance methods cast
 * their engine object to Geosphere and pass their arguments on.
 */
#include "inc/TGeosphere.h"

#include "engine/api/Functions.h"
#include "engine/collision/Geosphere.h"

namespace {
constexpr const char* kNullObject = "Attempt to access field or method of Null object";
} // namespace

TGeosphere::TGeosphere() {
    LogNew("TGeosphere");
}

TGeosphere::~TGeosphere() {
    LogDel("TGeosphere");
}

std::shared_ptr<TGeosphere> TGeosphere::CreateObject(Entity* inst) {
    return CreateAs<TGeosphere>(inst, "TGeosphere.CreateObject");
}

void TGeosphere::InitFields() {
    TTerrain::InitFields();
}

std::shared_ptr<TGeosphere> TGeosphere::CreateGeosphere(int size, const std::shared_ptr<TEntity>& parent) {
    // A Null parent is allowed and gives none. A parent that is given but no longer exists fails
    // the check with the Null-object message before anything is made.
    Require(!parent || parent->exists, "TGeosphere.CreateGeosphere", kNullObject);
    return CreateObject(CreateGeosphere_(size, GetInstance(parent)));
}

std::shared_ptr<TGeosphere> TGeosphere::LoadGeosphere(const std::string& file, const std::shared_ptr<TEntity>& parent) {
    Require(!parent || parent->exists, "TGeosphere.LoadGeosphere", kNullObject);
    return CreateObject(LoadGeosphere_(file.c_str(), GetInstance(parent)));
}

int TGeosphere::ModifyGeosphere(int x, int z, float new_height) {
    // The result is always 0; the range of x and z is checked on the engine side.
    ModifyGeosphere_(static_cast<Geosphere*>(Self("TGeosphere.ModifyGeosphere")), x, z, new_height);
    return 0;
}

int TGeosphere::GeosphereHeight(float h) {
    GeosphereHeight_(static_cast<Geosphere*>(Self("TGeosphere.GeosphereHeight")), h);
    return 0;
}
