#pragma once
#include "engine/geometry/Mesh.h"

#include <string>

class Camera;
class Surface;

/// A mesh of one flat square, normally turned towards the camera when drawn: billboards, bullet holes,
/// glows. Sprite members are in their binding order. Copies share the quad surface.
class Sprite : public Mesh {
public:
    float angle = 0;
    float scale_x = 1;
    float scale_y = 1;
    float handle_x = 0;
    float handle_y = 0;
    int view_mode = 1;
    int render_mode = 1;

    // --- virtual operations ---
    /// A new sprite under parent sharing this one's quad surface.
    Entity* CopyEntity(Entity* parent) override;
    /// Frees the sprite; the quad surface goes with the last sprite that holds it.
    void FreeEntity() override;

    /// A new full-bright sprite under parent (the root pivot when null) with its quad spanning -1 to +1.
    static Sprite* CreateSprite(Entity* parent = nullptr);
    /// A new sprite showing the texture loaded from tex_file; drawn additively unless the flags ask for alpha
    /// (2) or masking (4).
    static Sprite* LoadSprite(const std::string& tex_file, int tex_flag = 1, Entity* parent = nullptr);

    void RotateSprite(float angle);
    void ScaleSprite(float x, float y);
    void HandleSprite(float x, float y);
    void SpriteViewMode(int mode);
    void SpriteRenderMode(int mode);
    /// Maps the pixel rectangle (cell_x, cell_y, cell_w, cell_h) of a tex_w x tex_h texture onto the quad.
    void SpriteTexCoords(int cell_x, int cell_y, int cell_w, int cell_h, int tex_w, int tex_h, int uv_set = 0);
    /// Colour of quad vertex v (0 to 255), alpha 1.
    void SpriteVertexColor(int v, float r, float g, float b);

    /// The camera walk's step for a visible mesh: orients a sprite drawn as a quad, or hands a sprite drawn as
    /// a point to its particle batch (true: not to be listed). Other meshes are left alone.
    static bool PlaceSprite(Entity* mesh, Camera* camera);

    /// Turns the sprite towards camera by its view mode and builds mat_sp from it, the angle, scale and handle.
    void FaceCamera(const Entity& camera);
    /// Appends the oriented quad (from mat_sp) to surface as four vertices and two triangles, with the quad's
    /// texture coordinates and the sprite's colours.
    void AppendTransformedQuad(Surface* surface) const;
};
