/*
 * Wraps an engine sprite. Each creator asks the engine for a sprite and hands the result to
 * CreateObject, which binds it through CreateAs. InitFields first binds the TMesh fields and then
 * stores pointers into the sprite's own angle, scale, handle and mode values. Each setter gets the
 * live engine sprite from Self, casts it to Sprite, calls the matching engine function and returns
 * 0.
 */
#include "inc/TSprite.h"

#include "engine/api/Functions.h"
#include "engine/geometry/Sprite.h"

TSprite::TSprite() {
    LogNew("TSprite");
}

TSprite::~TSprite() {
    LogDel("TSprite");
}

// CreateAs receives the function name along with the engine pointer, so that name is what its
// messages report.
std::shared_ptr<TSprite> TSprite::CreateObject(Entity* inst) {
    return CreateAs<TSprite>(inst, "TSprite.CreateObject");
}

// The TMesh fields must be bound first. The stored pointers read the engine's values directly, so
// a later RotateSprite or ScaleSprite shows through them without binding again.
void TSprite::InitFields() {
    TMesh::InitFields();
    view_mode = SpriteInt_(instance, SPRITE_view_mode);
    render_mode = SpriteInt_(instance, SPRITE_render_mode);
    angle = SpriteFloat_(instance, SPRITE_angle);
    scale_x = SpriteFloat_(instance, SPRITE_scale_x);
    scale_y = SpriteFloat_(instance, SPRITE_scale_y);
    handle_x = SpriteFloat_(instance, SPRITE_handle_x);
    handle_y = SpriteFloat_(instance, SPRITE_handle_y);
}

std::shared_ptr<TSprite> TSprite::CreateSprite(const std::shared_ptr<TEntity>& parent) {
    // LiveOrNull passes a null parent through, so the engine gets null and the sprite goes under
    // the root.
    return CreateObject(CreateSprite_(LiveOrNull(parent, "TSprite.CreateSprite")));
}

std::shared_ptr<TSprite> TSprite::LoadSprite(const std::string& tex_file, int tex_flag,
                                             const std::shared_ptr<TEntity>& parent) {
    return CreateObject(LoadSprite_(tex_file.c_str(), tex_flag, LiveOrNull(parent, "TSprite.LoadSprite")));
}

std::shared_ptr<TSprite> TSprite::CopyEntity(const std::shared_ptr<TEntity>& parent) {
    // Self runs before the engine copies anything, so a freed sprite stops here and creates
    // nothing.
    Entity* self = Self("TSprite.CopyEntity");
    return CreateObject(CopyEntity_(self, LiveOrNull(parent, "TSprite.CopyEntity")));
}

int TSprite::RotateSprite(float ang) {
    RotateSprite_(static_cast<Sprite*>(Self("TSprite.RotateSprite")), ang);
    return 0;
}

int TSprite::ScaleSprite(float s_x, float s_y) {
    ScaleSprite_(static_cast<Sprite*>(Self("TSprite.ScaleSprite")), s_x, s_y);
    return 0;
}

int TSprite::HandleSprite(float h_x, float h_y) {
    HandleSprite_(static_cast<Sprite*>(Self("TSprite.HandleSprite")), h_x, h_y);
    return 0;
}

int TSprite::SpriteViewMode(int mode) {
    SpriteViewMode_(static_cast<Sprite*>(Self("TSprite.SpriteViewMode")), mode);
    return 0;
}

int TSprite::SpriteRenderMode(int mode) {
    SpriteRenderMode_(static_cast<Sprite*>(Self("TSprite.SpriteRenderMode")), mode);
    return 0;
}

int TSprite::SpriteTexCoords(int cell_x, int cell_y, int cell_w, int cell_h, int tex_w, int tex_h, int uv_set) {
    // Self is checked before the size test, so a freed sprite still fails when the sizes are zero.
    // For example, tex_w 0 with tex_h 64 returns 0 and the quad's coordinates stay as they were.
    Sprite* s = static_cast<Sprite*>(Self("TSprite.SpriteTexCoords"));
    // A texture without size would divide by zero.
    if (tex_w == 0 || tex_h == 0) return 0;
    SpriteTexCoords_(s, cell_x, cell_y, cell_w, cell_h, tex_w, tex_h, uv_set);
    return 0;
}

int TSprite::SpriteVertexColor(int v, float r, float g, float b) {
    SpriteVertexColor_(static_cast<Sprite*>(Self("TSprite.SpriteVertexColor")), v, r, g, b);
    return 0;
}
