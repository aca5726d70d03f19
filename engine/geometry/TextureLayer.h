#pragma once
// The fixed-function texture layers of mesh drawing: one call sets a texture unit up for a surface, one call
// after the draw switches the used units off again.

class Texture;

/// Where a surface's two texture-coordinate sets come from: buffer objects or client arrays.
struct TextureLayerCoords {
    bool use_buffers = false;
    unsigned int buffer[2] = {0, 0};
    const float* array[2] = {nullptr, nullptr};
};

/// Sets texture unit `unit` up to draw with texture under the GL name `name` (its own or a frame's): binding,
/// alpha test, filtering, wrapping, coordinate generation, environment, coordinates and texture matrix.
/// tex_gen_used is set when this layer switches coordinate generation on, and read to switch it off for a
/// later layer that needs none.
void TextureLayerOn(int unit, const Texture& texture, unsigned int name, const TextureLayerCoords& coords,
                    bool& tex_gen_used);

/// After the draw: every unit below layers gets an identity texture matrix and 2D texturing off (and
/// coordinate generation off when some layer used it); then the last client unit's coordinate array goes off.
void TextureLayersOff(int layers, bool tex_gen_used);

/// The texture environment of a layer, chosen by the texture's blend (9: its own table).
void ApplyTextureEnv(const Texture& texture);
