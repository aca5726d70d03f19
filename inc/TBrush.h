#pragma once
// The API layer's view of an engine Brush: a material record whose fields point straight into the engine brush.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <array>
#include <memory>
#include <string>

class Brush;
class Entity;
class Texture;
class TEntity;
class TSurface;
class TTexture;

/// Wrapper of one engine brush; registered in brush_map by its engine address.
class TBrush : public TObject {
public:
    /// Engine brush -> its current wrapper.
    static TPtrMap<TBrush> brush_map;

    int* no_texs = nullptr;
    const char* name = nullptr;
    float* red = nullptr;
    float* green = nullptr;
    float* blue = nullptr;
    float* alpha = nullptr;
    float* shine = nullptr;
    int* blend = nullptr;
    int* fx = nullptr;
    unsigned* cache_frame = nullptr;
    /// The wrappers of the textures in the eight slots; Null for an empty slot.
    std::array<std::shared_ptr<TTexture>, 8> tex{};
    Brush* instance = nullptr;
    int exists = 0;
    /// Set for the brush a surface owns: its memory goes with the surface, so FreeBrush leaves it alone.
    bool owned = false;

    TBrush();
    ~TBrush() override;

    // --- binding ---
    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TBrush> CreateObject(Brush* inst);
    /// Drops inst's registry entry; the engine brush is left alone. Returns 0.
    static int FreeObject(Brush* inst);
    /// The registered wrapper of inst, or null.
    static std::shared_ptr<TBrush> GetObject(Brush* inst);
    /// The wrapper's engine brush; null for a null wrapper.
    static Brush* GetInstance(const TBrush* obj);
    static Brush* GetInstance(const std::shared_ptr<TBrush>& obj) { return GetInstance(obj.get()); }
    /// The registered wrapper of inst, made when there is none (null for null).
    static std::shared_ptr<TBrush> Wrap(Brush* inst);
    /// Start values of the type-level state (module set-up and test reset).
    static void InitStatics();

    /// Binds every field to the engine brush; exists becomes 1.
    void InitFields();

    // --- operations ---
    /// Frees the textures held in the slots (slots and count stay as they are).
    int FreeBrushTextures();
    /// The characters of name when str is name's current value; empty for any other pointer.
    std::string GetString(const char* str);
    /// Stores strValue as the name when strPtr is name's current value (each character's low byte).
    int SetString(const char* strPtr, const std::string& strValue);
    /// Colour and alpha as 0-1 values (no division by 255).
    int BrushGLColor(float r, float g, float b, float a);
    /// The brush's own GL blend factors; sets blend mode 6.
    int BrushGLBlendFunc(int sfactor, int dfactor);
    /// The wrapper of the texture in slot index; Null for an empty slot or a texture never wrapped.
    std::shared_ptr<TTexture> GetBrushTexture(int index);
    /// Frees a free-standing brush; a second call, or a brush owned by a surface, does nothing.
    int FreeBrush();
    /// A new free-standing brush of colour r, g, b (0-255).
    static std::shared_ptr<TBrush> CreateBrush(float r = 255, float g = 255, float b = 255);
    /// A new white brush with the texture of file in slot 0.
    static std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 9, float u_scale = 1,
                                             float v_scale = 1);
    int BrushColor(float r, float g, float b);
    int BrushAlpha(float a);
    int BrushShininess(float s);
    /// Puts texture (frame) into slot index 0-7.
    int BrushTexture(const std::shared_ptr<TTexture>& texture, int frame = 0, int index = 0);
    int BrushBlend(int blend_mode);
    int BrushFX(int fx_bits);
    /// A new brush copied from ent's brush.
    static std::shared_ptr<TBrush> GetEntityBrush(const std::shared_ptr<TEntity>& ent);
    /// A new brush copied from surf's own brush.
    static std::shared_ptr<TBrush> GetSurfaceBrush(const std::shared_ptr<TSurface>& surf);
    /// A new free-standing copy of this brush.
    std::shared_ptr<TBrush> Copy();
    /// 1 when the two brushes draw alike (null brushes allowed), else 0.
    static int CompareBrushes(const std::shared_ptr<TBrush>& brush1, const std::shared_ptr<TBrush>& brush2);

private:
    /// The bound engine brush; raises RuntimeError naming operation for an unbound or freed wrapper.
    Brush* Live(const char* operation) const;
};
