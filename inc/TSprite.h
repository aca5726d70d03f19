#pragma once
#include "inc/TMesh.h"

/// Wrapper of an engine sprite: a textured quad that faces the camera, with its own angle, scale, handle, view
/// mode and render mode.
class TSprite : public TMesh {
public:
    // Pointers into the engine sprite, bound once by InitFields.
    float* angle = nullptr;
    float* scale_x = nullptr;
    float* scale_y = nullptr;
    float* handle_x = nullptr;
    float* handle_y = nullptr;
    int* view_mode = nullptr;
    int* render_mode = nullptr;

    TSprite();
    ~TSprite() override;
    static std::shared_ptr<TSprite> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == SPRITE_class; }
    void InitFields() override;

    /// A new sprite under parent (the root for Null).
    static std::shared_ptr<TSprite> CreateSprite(const std::shared_ptr<TEntity>& parent = nullptr);
    /// A new sprite showing the texture of tex_file; drawn additively unless tex_flag asks for alpha (2) or
    /// masking (4). A texture that does not load leaves the sprite untextured.
    static std::shared_ptr<TSprite> LoadSprite(const std::string& tex_file, int tex_flag = 1,
                                               const std::shared_ptr<TEntity>& parent = nullptr);
    /// A copy under parent sharing the quad.
    std::shared_ptr<TSprite> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    int RotateSprite(float ang);
    int ScaleSprite(float s_x, float s_y);
    int HandleSprite(float h_x, float h_y);
    int SpriteViewMode(int mode);
    int SpriteRenderMode(int mode);
    /// Maps the pixel rectangle of a tex_w x tex_h texture onto the quad; a texture without size changes nothing.
    int SpriteTexCoords(int cell_x, int cell_y, int cell_w, int cell_h, int tex_w, int tex_h, int uv_set = 0);
    /// Colour of quad vertex v (0 to 3) in 0-255, alpha 1.
    int SpriteVertexColor(int v, float r, float g, float b);
};
