#pragma once
// Commands for entities, cameras, lights, pivots, bones, picking and the world (Graphics3D, RenderWorld, UpdateWorld, collisions).
