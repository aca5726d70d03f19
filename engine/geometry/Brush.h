#pragma once
#include <cstddef>
#include <string>
#include <vector>

class Texture;

/// A material: colour, alpha, shininess, blend mode, effect bits and eight texture layers.
/// Members are in their binding order; textures are shared, never owned.
class Brush {
public:
    int no_texs = 0;
    std::string name;
    float red = 1, green = 1, blue = 1;
    float alpha = 1;
    float shine = 0;
    int blend = 0;
    int fx = 0;
    unsigned int cache_frame[8] = {};
    Texture* tex[8] = {};
    int sfactor = 0;
    int dfactor = 0;

    // Every live brush is registered, so that freeing a texture can clear the slots that still name it.
    Brush();
    Brush(const Brush& other);
    Brush& operator=(const Brush& other);
    ~Brush();
    /// Every brush that exists now: embedded in entities and surfaces, or free-standing.
    static const std::vector<Brush*>& LiveBrushes();
    /// Empties every slot of every live brush that holds texture.
    static void ForgetTexture(const Texture* texture);

    /// A new brush of the given colour (0 to 255); the caller owns it.
    static Brush* CreateBrush(float red, float green, float blue);
    /// A new white brush whose slot 0 holds the texture loaded from file; the scales go into that texture
    /// as given. When the texture does not load the brush has no texture.
    static Brush* LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);
    /// A new brush with every member of this one; textures are shared.
    Brush* Copy() const;
    void FreeBrush();
    void BrushColor(float red, float green, float blue);
    void BrushAlpha(float alpha);
    void BrushShininess(float shine);
    void BrushBlend(int blend);
    void BrushFX(int fx);
    /// Stores the two GL blend factors and switches the brush to blend mode 6, which uses them.
    void BrushGLBlendFunc(int sfactor, int dfactor);
    /// Puts the texture (or, for three or more frames, the chosen frame) into slot index.
    void BrushTexture(Texture* texture, int frame, int index);
    Texture* GetBrushTexture(int index) const;
    /// 1 when the two count as the same material.
    static int CompareBrushes(const Brush* a, const Brush* b);

    /// Copies every member of other into this brush (textures shared).
    void CopyFrom(const Brush& other);

private:
    /// Where this brush stands in the list of live brushes, so that leaving it takes no search.
    std::size_t live_slot_ = 0;
    void Enlist();
};

/// 1/255: colours are given as 0 to 255 and stored as 0 to 1.
inline constexpr float COLOR_SCALE = 0.003921569f;

/// True when index names one of the eight texture slots; logs the refusal otherwise.
bool CheckTextureSlot(int index, const char* operation);
