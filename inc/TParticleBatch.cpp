/*
 * Binds the engine's particle batch to a mesh wrapper; construction and destruction write their
 * log lines, and its fields come from the mesh.
 */
#include "inc/TParticleBatch.h"

#include "engine/api/Functions.h"

TParticleBatch::TParticleBatch() {
    LogNew("TParticleBatch");
}

TParticleBatch::~TParticleBatch() {
    LogDel("TParticleBatch");
}

std::shared_ptr<TParticleBatch> TParticleBatch::CreateObject(Entity* inst) {
    return CreateAs<TParticleBatch>(inst, "TParticleBatch.CreateObject");
}

void TParticleBatch::InitFields() {
    TMesh::InitFields();
}
