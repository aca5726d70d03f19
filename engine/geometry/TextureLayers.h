#pragma once
// Texture-layer state shared by fixed-function mesh drawing and shader materials.

class Texture;

/// Generates coordinates for sphere and cube maps on the active unit (binding a cube map as one); returns true
/// when this layer switched generation on. generation_used says an earlier layer had switched it on.
bool SetCoordinateGeneration(const Texture& tex, unsigned int name, bool generation_used);

/// Loads the texture matrix of the active unit from the texture's position, angle and scale (and the sphere and
/// cube map corrections); leaves GL_TEXTURE as the matrix mode.
void SetTextureMatrix(const Texture& tex);

/// Sets the active unit's texture environment for the texture blends 0 to 5 that points and voxel slices use
/// (anything else modulates).
void SetTextureEnvMode(int blend);
