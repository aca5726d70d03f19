#pragma once
// Texture-layer state shared by fixed-function mesh drawing and shader materials.

class Texture;

/// Generates coordinates for sphere and cube maps on the active unit (binding a cube map as one); returns true
/// when this layer switched generation on. generation_used says an earlier layer had switched it on.
bool SetCoordinateGeneration(const Texture& tex, unsigned int name, bool generation_used);

/// Loads the texture matrix of the active unit from the texture's position, angle and scale (and the sphere and
/// cube map corrections); leaves GL_TEXTURE as the matrix mode.
void SetTextureMatrix(const Texture& tex);

/// Sets the active unit's texture environment for the texture blends 0 to 5 that points, voxel slices, fluids and
/// terrains use (anything else modulates). Terrains combine blend 4 with the extension's dot product rather than
/// the core one (ext_dot3); the two are different combiner values.
void SetTextureEnvMode(int blend, bool ext_dot3 = false);

/// Makes unit the active (and client-active) unit and binds name there as a flat texture with the texture's
/// alpha test, linear filtering (mipmapped with flag 8) and clamping (flags 16 and 32).
void SetFlatTextureLayer(const Texture& tex, unsigned int name, int unit);

/// Undoes the layer set-up of units 0 to count - 1: identity texture matrix and flat texturing off, generation and
/// cube maps off where a layer used them, and with coord_arrays each unit's coordinate array off too. Leaves the
/// last unit active and GL_TEXTURE the matrix mode.
void ResetTextureLayers(int count, bool generation_used, bool coord_arrays);
