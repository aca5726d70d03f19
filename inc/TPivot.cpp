#include "inc/TPivot.h"

TPivot::TPivot() {
    LogNew("TPivot");
}

TPivot::~TPivot() {
    LogDel("TPivot");
}

std::shared_ptr<TPivot> TPivot::CreateObject(Entity* inst) {
    return CreateAs<TPivot>(inst, "TPivot.CreateObject");
}
