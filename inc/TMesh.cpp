#include "inc/TMesh.h"

TMesh::TMesh() {
    LogNew("TMesh");
}

TMesh::~TMesh() {
    LogDel("TMesh");
}

std::shared_ptr<TMesh> TMesh::CreateObject(Entity* inst) {
    return CreateAs<TMesh>(inst, "TMesh.CreateObject");
}
