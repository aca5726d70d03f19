#pragma once
// Commands for meshes, surfaces, brushes, animation keys and mesh animation.
