#pragma once
// Commands for shaders, terrains, geospheres, octrees, shadows and stencils.
