/*
 * Forwards the fluid API calls to the engine: each instance method hands its engine object, cast
 * to Fluid, and its arguments to the matching engine function. CreateFluid wraps the new engine
 * fluid through CreateObject.
 */
#include "inc/TFluid.h"

#include "engine/api/Functions.h"

TFluid::TFluid() {
    LogNew("TFluid");
}

TFluid::~TFluid() {
    LogDel("TFluid");
}

std::shared_ptr<TFluid> TFluid::CreateObject(Entity* inst) {
    return CreateAs<TFluid>(inst, "TFluid.CreateObject");
}

void TFluid::InitFields() {
    TMesh::InitFields();
}

std::shared_ptr<TFluid> TFluid::CreateFluid() {
    return CreateObject(CreateFluid_());
}

int TFluid::FluidArray(const FluidGrid& Array, int w, int h, int d) {
    FluidArray_(static_cast<Fluid*>(Self("TFluid.FluidArray")), Array, w, h, d);
    // The result is always 0 and carries no status from the engine.
    return 0;
}

int TFluid::FluidFunction(FluidFieldFunction FieldFunction) {
    FluidFunction_(static_cast<Fluid*>(Self("TFluid.FluidFunction")), FieldFunction);
    return 0;
}

int TFluid::FluidThreshold(float threshold) {
    FluidThreshold_(static_cast<Fluid*>(Self("TFluid.FluidThreshold")), threshold);
    return 0;
}
