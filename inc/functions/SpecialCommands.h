#pragma once
// Commands for fluids, blobs, voxel sprites, particles, actions, constraints, rigid bodies and post effects.
