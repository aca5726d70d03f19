#pragma once
// Commands for textures, sprites and render to texture.
