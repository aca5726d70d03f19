// The flat functions of brushes and textures that need no GL.
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "support/FlatTable.h"

#include <memory>

namespace {

using FlatMaterial = EngineTest;

/// A bare texture of the given size, freed with the test.
std::unique_ptr<Texture> Sized(int width, int height) {
    // NewTexture_ lists the texture nowhere, so the unique_ptr is its only owner; width and height
    // are set directly because no image is loaded.
    std::unique_ptr<Texture> t(NewTexture_());
    t->width = width;
    t->height = height;
    return t;
}

constexpr int kTexEnv = 0x2300;     // GL_TEXTURE_ENV
constexpr int kCombineRgb = 0x8571; // GL_COMBINE_RGB
constexpr int kRgbScale = 0x8573;   // GL_RGB_SCALE

TEST_F(FlatMaterial, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"TextureGLTexEnvi_ keeps twelve entries; the thirteenth changes nothing",
         [] {
             auto t = Sized(4, 4);
             // Thirteen calls with names kCombineRgb + 0 to + 12; only the first twelve are kept.
             for (int i = 0; i < 13; ++i)
                 TextureGLTexEnvi_(t.get(), kTexEnv, kCombineRgb + i, i);
             EXPECT_EQ(t->no_env, 12);
             // Storing an environment entry sets blend to 9.
             EXPECT_EQ(t->blend, 9);
             // Entry 11 is the twelfth and last kept; the thirteenth name, kCombineRgb + 12, is
             // stored nowhere.
             EXPECT_EQ(t->env_pname[11], kCombineRgb + 11);
             EXPECT_EQ(t->env_int[11], 11);
         }},
        {"TextureGLTexEnvi_ with name 0 empties the table and keeps blend 2",
         [] {
             auto t = Sized(4, 4);
             // no_env is set by hand to show that name 0 clears entries already there.
             t->no_env = 3;
             TextureGLTexEnvi_(t.get(), kTexEnv, 0, 5);
             EXPECT_EQ(t->no_env, 0);
             EXPECT_EQ(t->blend, 2);
         }},
        {"TextureGLTexEnvf_ with GL_RGB_SCALE 2 stores the float and the multitexture factor",
         [] {
             auto t = Sized(4, 4);
             TextureGLTexEnvf_(t.get(), kTexEnv, kRgbScale, 2.0f);
             EXPECT_EQ(t->no_env, 1);
             // A float entry stores its value in env_float and leaves env_int at 0.
             EXPECT_FLOAT_EQ(t->env_float[0], 2);
             EXPECT_EQ(t->env_int[0], 0);
             // For GL_RGB_SCALE the value also becomes multitex_factor.
             EXPECT_FLOAT_EQ(t->multitex_factor, 2);
             EXPECT_EQ(t->blend, 9);
             // Both forms ignore a null texture rather than raising.
             TextureGLTexEnvi_(nullptr, kTexEnv, kRgbScale, 1);
             TextureGLTexEnvf_(nullptr, kTexEnv, kRgbScale, 1);
         }},
        {"BrushGLColor_ stores 0.5 as given; BrushColor_ divides by 255",
         [] {
             Brush* b = CreateBrush_(255, 255, 255);
             // GL colours are already 0-1 and go in unchanged.
             BrushGLColor_(b, 0.5f, 0.25f, 1, 0.75f);
             EXPECT_FLOAT_EQ(b->red, 0.5f);
             EXPECT_FLOAT_EQ(b->green, 0.25f);
             EXPECT_FLOAT_EQ(b->alpha, 0.75f);
             // BrushColor_ expects 0-255, so 0.5 becomes 0.5 / 255.
             BrushColor_(b, 0.5f, 0, 0);
             EXPECT_FLOAT_EQ(b->red, 0.5f / 255);
             FreeBrush_(b);
         }},
        {"BrushGLBlendFunc_ stores the factors and blend 6",
         [] {
             Brush* b = CreateBrush_(0, 0, 0);
             BrushGLBlendFunc_(b, 0x0302, 0x0303);
             EXPECT_EQ(b->sfactor, 0x0302);
             EXPECT_EQ(b->dfactor, 0x0303);
             EXPECT_EQ(b->blend, 6);
             FreeBrush_(b);
         }},
        {"Brush setters and slots",
         [] {
             Brush* b = CreateBrush_(0, 0, 0);
             auto t = Sized(2, 2);
             BrushAlpha_(b, 0.5f);
             BrushShininess_(b, 0.25f);
             BrushBlend_(b, 3);
             BrushFX_(b, 4);
             // The arguments are the texture, frame 0 and slot 1.
             BrushTexture_(b, t.get(), 0, 1);
             EXPECT_FLOAT_EQ(b->alpha, 0.5f);
             EXPECT_FLOAT_EQ(b->shine, 0.25f);
             EXPECT_EQ(b->blend, 3);
             EXPECT_EQ(b->fx, 4);
             EXPECT_EQ(GetBrushTexture_(b, 1), t.get());
             // Slot 0 was never filled, so it reads null.
             EXPECT_EQ(GetBrushTexture_(b, 0), nullptr);
             // Slot 8 and a negative slot both raise.
             EXPECT_THROW(GetBrushTexture_(b, 8), RuntimeError);
             EXPECT_THROW(BrushTexture_(b, t.get(), 0, -1), RuntimeError);
             FreeBrush_(b);
         }},
        {"GetEntityBrush_ and GetSurfaceBrush_ give copies",
         [] {
             Mesh* m = CreateCube_(nullptr);
             EntityColor_(m, 0, 255, 0);
             Brush* from_entity = GetEntityBrush_(m);
             // The copy has an address apart from the entity's brush but carries its colour, red 0
             // from the green given; the caller owns it and frees it with FreeBrush_.
             EXPECT_NE(from_entity, &m->brush);
             EXPECT_FLOAT_EQ(from_entity->red, 0);
             Brush* from_surface = GetSurfaceBrush_(GetSurface_(m, 1));
             EXPECT_NE(from_surface, GetSurface_(m, 1)->brush);
             FreeBrush_(from_entity);
             FreeBrush_(from_surface);
         }},
        {"Texture member stores and reads",
         [] {
             auto t = Sized(32, 16);
             t->file = "wall.png";
             TextureFlags_(t.get(), 9);
             SetCubeFace_(t.get(), 4);
             SetCubeMode_(t.get(), 2);
             TextureBlend_(t.get(), 3);
             TextureCoords_(t.get(), 1);
             ScaleTexture_(t.get(), 2, 3);
             PositionTexture_(t.get(), 0.5f, 0.25f);
             RotateTexture_(t.get(), 45);
             TextureMultitex_(t.get(), 0.75f);
             EXPECT_EQ(t->flags, 9);
             EXPECT_EQ(t->cube_face, 4);
             EXPECT_EQ(t->cube_mode, 2);
             EXPECT_EQ(t->blend, 3);
             EXPECT_EQ(t->coords, 1);
             // The texture keeps the reciprocal scale and the negated position, as its matrix uses them.
             EXPECT_FLOAT_EQ(t->v_scale, 1.0f / 3);
             EXPECT_FLOAT_EQ(t->u_pos, -0.5f);
             EXPECT_FLOAT_EQ(t->angle, 45);
             EXPECT_FLOAT_EQ(t->multitex_factor, 0.75f);
             // TextureName_ returns the file string set above.
             EXPECT_STREQ(TextureName_(t.get()), "wall.png");
             EXPECT_EQ(TextureWidth_(t.get()), 32);
             EXPECT_EQ(TextureHeight_(t.get()), 16);
         }},
        {"TextureFilter_ adds a filter until ClearTextureFilters_",
         [] {
             // A texture file name holding the text "_mask", as door_mask.png below does, gets
             // flag 4 from FilterFlags_.
             TextureFilter_("_mask", 4);
             ASSERT_EQ(Texture::filter_list.size(), 1u);
             EXPECT_EQ(Texture::filter_list.front().text, "_mask");
             auto t = Sized(2, 2);
             t->file = "door_mask.png";
             FilterFlags_(t.get());
             // Only bit 4 is checked; the other bits keep the value set before.
             EXPECT_EQ(t->flags & 4, 4);
             ClearTextureFilters_();
             EXPECT_TRUE(Texture::filter_list.empty());
         }},
        {"NewTexture_ is bare and in no list",
         [] {
             auto t = Sized(0, 0);
             // No GL texture name has been made, so texture is 0; blend 2 and u_scale 1 are what a
             // bare texture starts with.
             EXPECT_EQ(t->texture, 0u);
             EXPECT_EQ(t->blend, 2);
             EXPECT_FLOAT_EQ(t->u_scale, 1);
             // An empty tex_list shows NewTexture_ lists nothing.
             EXPECT_TRUE(Texture::tex_list.empty());
         }},
    });
}

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no mip-level count.
TEST_F(FlatMaterial, MipmapsCountsTheLevelsOfTheLargerSide) {
    const struct {
        int w, h, levels;
    } sizes[] = {{1024, 1, 11}, {300, 200, 9}, {256, 64, 9}, {1, 1, 1}, {0, 0, 0}, {3, 17, 5}};
    // The count is the number of halvings of the larger side down to 1, plus 1: 1024 gives 10 + 1
    // = 11, 300 gives 8 + 1 = 9 since 256 <= 300 < 512, 17 gives 4 + 1 = 5, and a 0 side gives 0.
    for (const auto& s : sizes)
        EXPECT_EQ(Mipmaps_(Sized(s.w, s.h).get()), s.levels) << s.w << "x" << s.h;
    EXPECT_EQ(Mipmaps_(nullptr), 0);
}
#endif

} // namespace
