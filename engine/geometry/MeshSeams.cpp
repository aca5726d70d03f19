// Stand-ins for what bones and animation provide later. Each is replaced by the real definition
// when that work lands; until then no Bone exists and nothing is posed.
#include "engine/core/Animation.h"
#include "engine/geometry/Mesh.h"

void Mesh::CopyBonesList(Entity*, std::vector<Bone*>&) {}

void Animation::AnimateMesh(Mesh*, float, int, int) {}
