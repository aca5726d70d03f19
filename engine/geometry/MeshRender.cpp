#include "engine/geometry/Mesh.h"

void Mesh::Render() {}
