// The texture and sprite wrappers without GL: binding, mirrored lists, strings, freeing, the pixel passes, the
// image loader and the commands' receiver checks.
#include "IncFixture.h"

#include "engine/api/Binding.h"
#include "engine/api/Functions.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Texture.h"
#include "inc/TSprite.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/TextureCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/TextureFiles.h"
#include "tools/writers/PngWriter.h"

#include "support/StbImageWrite.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using platform::PixmapPtr;

class TextureApiTest : public IncTest {};

/// A pixmap of w x h pixels, all of one ARGB value.
PixmapPtr Filled(int w, int h, uint32_t argb) {
    // Fills row by row through WritePixel, so every pixel holds exactly argb and tests can then
    // overwrite single pixels to build the case they need.
    PixmapPtr p = platform::CreatePixmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->WritePixel(x, y, argb);
    return p;
}

// Pins the wrapper's fields to the engine texture's own values, then checks that each setter
// writes through those pointers and that CopyTexture carries the settings over to a fresh engine
// instance.
TEST_F(TextureApiTest, ANewTextureIsBoundToTheEngineDefaults) {
    auto tex = TTexture::NewTexture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->exists, 1);
    // GetObject maps the engine instance back to its wrapper, so a lookup by the raw pointer must
    // give the same shared_ptr.
    EXPECT_EQ(TTexture::GetObject(tex->instance), tex);
    EXPECT_EQ(*tex->blend, 2);
    EXPECT_EQ(*tex->no_frames, 1);
    EXPECT_EQ(*tex->cube_mode, 1);
    EXPECT_FLOAT_EQ(*tex->u_scale, 1.0f);
    EXPECT_EQ(tex->discard, 1.0f);
    // With width and height still zero there is no level to count, so the first entry stays 0.
    EXPECT_EQ(tex->no_mipmaps[0], 0) << "a texture without size has no levels";
    EXPECT_EQ(tex->gltex, tex->frames);

    // ScaleTexture stores reciprocals: 2 and 4 become u_scale 0.5 and v_scale 0.25, as the checks
    // below show.
    tex->ScaleTexture(2, 4);
    // PositionTexture stores the offsets negated: 0.25 and 0.5 read back as -0.25 and -0.5.
    tex->PositionTexture(0.25f, 0.5f);
    tex->RotateTexture(30);
    tex->TextureBlend(3);
    tex->TextureCoords(1);
    tex->SetCubeFace(4);
    EXPECT_FLOAT_EQ(*tex->u_scale, 0.5f);
    EXPECT_FLOAT_EQ(*tex->v_scale, 0.25f);
    EXPECT_FLOAT_EQ(*tex->u_pos, -0.25f);
    EXPECT_FLOAT_EQ(*tex->v_pos, -0.5f);
    EXPECT_FLOAT_EQ(*tex->angle, 30.0f);
    EXPECT_EQ(*tex->blend, 3);
    EXPECT_EQ(*tex->coords, 1);
    EXPECT_EQ(*tex->cube_face, 4);

    *tex->width = 256;
    *tex->height = 64;
#if !GRELMOTH_EARLIER_REVISION
    // The count follows the larger side: 256 halves through 128, 64 and so on down to 1, which is
    // nine levels, while the 64 side alone would give seven.
    EXPECT_EQ(tex->Mipmaps(), 9);
#endif

    // The copy must be a separate engine texture yet carry width, blend and scale, so later
    // changes to one leave the other alone.
    auto copy = CopyTexture(tex);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->instance, tex->instance);
    EXPECT_EQ(copy->exists, 1);
    EXPECT_EQ(*copy->width, 256);
    EXPECT_EQ(*copy->blend, 3);
    EXPECT_FLOAT_EQ(*copy->u_scale, 0.5f);
}

// Checks that wrapping a texture adds nothing to the mirrored lists by itself, that removal and
// CopyList_ keep them in step with the engine lists, and how TexInList finds a loaded match.
TEST_F(TextureApiTest, MirroredListsFollowTheEngineListsWithoutRepeats) {
    auto a = TTexture::NewTexture();
    a->TextureListAdd(TTexture::tex_list);
    a->TextureListAdd(TTexture::tex_list_all);
    // The first add to tex_list gives one entry; tex_list_all is filled separately and checked
    // below.
    ASSERT_EQ(TTexture::tex_list.Count(), 1);

    // A bare texture is in no engine list: wrapping it must not list the last engine texture a second time.
    auto b = TTexture::NewTexture();
    EXPECT_EQ(TTexture::tex_list.Count(), 1);
    EXPECT_EQ(TTexture::tex_list_all.Count(), 1);
    b->TextureListAdd(TTexture::tex_list);
    EXPECT_EQ(TTexture::tex_list.ToVector(), (std::vector<std::shared_ptr<TTexture>>{a, b}));
    // tex_list_id counts the adds made to tex_list, here two, one each for a and b.
    EXPECT_EQ(TTexture::tex_list_id, 2);

#if !GRELMOTH_EARLIER_REVISION
    a->TextureListRemove(TTexture::tex_list);
    EXPECT_EQ(TTexture::tex_list.ToVector(), (std::vector<std::shared_ptr<TTexture>>{b}));
    // Removal reaches the engine's own list as well, which drops to one texture.
    EXPECT_EQ(Texture::tex_list.size(), 1u);
#endif
    b->TextureListAdd(TTexture::tex_list_all);
    // CopyList_ rebuilds the mirror from the engine list, and the order a then b must survive it.
    TTexture::CopyList_(TTexture::tex_list_all);
    EXPECT_EQ(TTexture::tex_list_all.ToVector(), (std::vector<std::shared_ptr<TTexture>>{a, b}));

    // The receiver is its own loaded match once listed; the key takes in the blend.
    b->SetString(b->file, "b.png");
    // b is listed and named "b.png", so it finds itself.
    EXPECT_EQ(b->TexInList(), b);
    auto c = TTexture::NewTexture();
    c->SetString(c->file, "b.png");
    // c is not listed but has the same file and blend, so the lookup returns b.
    EXPECT_EQ(c->TexInList(), b);
    b->TextureBlend(5);
    // After b's blend changes to 5 the key no longer matches c's, so no texture is found.
    EXPECT_EQ(c->TexInList(), nullptr);
}

// String fields are pointers into the engine texture; after SetString the wrapper must point at
// the engine's current buffer, not at a copy made before.
TEST_F(TextureApiTest, StringsAreReachedThroughTheirCurrentPointers) {
    auto tex = TTexture::NewTexture();
    const char* before = tex->file;
    tex->SetString(tex->file, "a much longer file name than the empty one.png");
    EXPECT_EQ(tex->GetString(tex->file), "a much longer file name than the empty one.png");
    // TextureString_ returns the engine's present pointer for the file field, which must equal the
    // wrapper's after the longer name is stored.
    EXPECT_EQ(tex->file, TextureString_(tex->instance, TEXTURE_file));
    EXPECT_EQ(tex->TextureName(), "a much longer file name than the empty one.png");
    tex->SetString(tex->file_abs, "/abs/x.png");
    EXPECT_EQ(tex->GetString(tex->file_abs), "/abs/x.png");

    const char other[] = "x";
    // A pointer that is none of the texture's string fields reads as empty, and SetString on it
    // leaves every real field unchanged.
    EXPECT_EQ(tex->GetString(other), "");
    tex->SetString(other, "changed");
    EXPECT_EQ(tex->GetString(tex->file), "a much longer file name than the empty one.png");
    (void)before;
}

// Adds the texture once to tex_list and twice to tex_list_all, so that freeing must clear every
// entry and reset both counters.
TEST_F(TextureApiTest, FreeingUnregistersOnceAndTheWrapperThenCountsAsNull) {
    auto tex = TTexture::NewTexture();
    tex->TextureListAdd(TTexture::tex_list);
    tex->TextureListAdd(TTexture::tex_list_all);
    tex->TextureListAdd(TTexture::tex_list_all);
    Texture* inst = tex->instance;
    // TextureListAdd does not skip a texture already in the list, so tex_list_all holds it twice.
    EXPECT_EQ(TTexture::tex_list_all.Count(), 2);

    FreeTexture(tex);
    EXPECT_EQ(tex->exists, 0);
    // Freeing drops the instance-to-wrapper mapping, so the old engine pointer no longer finds the
    // wrapper.
    EXPECT_EQ(TTexture::GetObject(inst), nullptr);
    EXPECT_EQ(TTexture::tex_list.Count(), 0);
    EXPECT_EQ(TTexture::tex_list_all.Count(), 0);
    EXPECT_EQ(TTexture::tex_list_id, 0);
    EXPECT_EQ(TTexture::tex_list_all_id, 0);
    EXPECT_EQ(TTexture::GetInstance(tex), nullptr) << "a freed wrapper never hands the engine a stale address";

    tex->FreeTexture(); // a second free does nothing
    // A freed wrapper reports exists 0, and any method called on it then raises RuntimeError.
    EXPECT_THROW(tex->TextureBlend(1), RuntimeError);
}

// Each command tests its shared_ptr receiver before doing anything else and raises a RuntimeError
// whose text starts with the command name.
TEST_F(TextureApiTest, CommandsCheckTheirReceiverFirst) {
    const std::shared_ptr<TTexture> none;
    const std::shared_ptr<TSprite> no_sprite;
    try {
        FreeTexture(none);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        // The message is compared in full: command name, a colon, then the fixed null-object text.
        EXPECT_EQ(std::string(e.what()), "FreeTexture: Attempt to access field or method of Null object");
    }
    EXPECT_THROW(BackBufferToTex(none), RuntimeError);
    EXPECT_THROW(CameraToTex(none, nullptr), RuntimeError);
    EXPECT_THROW(TextureBlend(none, 1), RuntimeError);
    EXPECT_THROW(ScaleSprite(no_sprite, 1, 1), RuntimeError);
    EXPECT_THROW(SpriteViewMode(no_sprite, 2), RuntimeError);
    // The engine commands hand the null texture on, and the engine refuses it.
    EXPECT_THROW(TextureWidth(none), RuntimeError);
    EXPECT_THROW(TextureHeight(none), RuntimeError);
    // A live texture but a Null camera: the render needs a camera.
    EXPECT_THROW(CameraToTex(NewTexture(), nullptr), RuntimeError);
}

// A filter adds its flags to any texture whose file name contains the filter text: "_m" is in
// "wall_m.png" and ORs 4 onto 1 for 5, while "sky" matches nothing.
TEST_F(TextureApiTest, TextureFiltersAddTheirFlagsToMatchingNames) {
    TextureFilter("_m", 4);
    TextureFilter("sky", 16);
    auto tex = TTexture::NewTexture();
    tex->SetString(tex->file, "wall_m.png");
    tex->TextureFlags(1);
    tex->FilterFlags();
    EXPECT_EQ(*tex->flags, 5);
    // Once the filters are cleared, the same texture keeps only the flags it was given.
    ClearTextureFilters();
    tex->TextureFlags(1);
    tex->FilterFlags();
    EXPECT_EQ(*tex->flags, 1);
}

// CheckAlpha returns 4 when every sampled alpha is 0 or every one is 255, and 2 once a sampled
// point differs or holds a partial alpha; an unsampled pixel counts for nothing.
TEST_F(TextureApiTest, CheckAlphaRatesTheSampledAlpha) {
    struct Case {
        const char* what;
        int w, h;
        uint32_t fill;
        std::vector<std::array<int, 3>> puts; // x, y, alpha
        int expected;
    };
    const std::vector<Case> cases = {
        {"opaque 256 x 256", 256, 256, 0xFF102030u, {}, 4},
        {"clear 256 x 256", 256, 256, 0x00102030u, {}, 4},
        {"0 and 255 at sampled points", 256, 256, 0xFF102030u, {{16, 16, 0}}, 2},
        {"one sample at 128", 256, 256, 0xFF102030u, {{0, 0, 128}}, 2},
        {"between the samples", 256, 256, 0xFF102030u, {{1, 1, 128}}, 4},
        {"1 x 1 half clear", 1, 1, 0x80FFFFFFu, {}, 2},
        {"1 x 1 opaque", 1, 1, 0xFFFFFFFFu, {}, 4},
    };
    for (const Case& c : cases) {
        PixmapPtr p = Filled(c.w, c.h, c.fill);
        for (const auto& [x, y, a] : c.puts)
            p->WritePixel(x, y, (p->ReadPixel(x, y) & 0xFFFFFFu) | (uint32_t(a) << 24));
        EXPECT_EQ(TTexture::CheckAlpha(p), c.expected) << c.what;
    }
    // A null pixmap is rated 4, the same as a uniform one.
    EXPECT_EQ(TTexture::CheckAlpha(nullptr), 4);
}

// ApplyAlpha takes the mean of red, green and blue; when that mean is below the factor times 255
// it becomes the alpha, otherwise the pixel is kept.
TEST_F(TextureApiTest, ApplyAlphaTurnsDarkPixelsTranslucentBelowTheThreshold) {
    PixmapPtr p = platform::CreatePixmap(3, 1);
    p->WritePixel(0, 0, 0xFFFFFFFFu);
    p->WritePixel(1, 0, 0xFF1E3C5Au); // (30, 60, 90)
    p->WritePixel(2, 0, 0xFFC8C8C8u); // grey 200
    TTexture::ApplyAlpha(p, 1.0f);
    EXPECT_EQ(p->ReadPixel(0, 0), 0xFFFFFFFFu) << "pure white keeps its alpha";
    // (30 + 60 + 90) / 3 = 60 = 0x3C, below 255, so the pixel's alpha becomes 0x3C.
    EXPECT_EQ(p->ReadPixel(1, 0), 0x3C1E3C5Au);
    // Grey 200 averages 200, below 255, so its alpha becomes 0xC8.
    EXPECT_EQ(p->ReadPixel(2, 0), 0xC8C8C8C8u);

    PixmapPtr q = Filled(2, 1, 0xFF1E3C5Au);
    q->WritePixel(1, 0, 0xFFC8C8C8u);
    TTexture::ApplyAlpha(q, 0.5f); // threshold 127
    EXPECT_EQ(q->ReadPixel(0, 0), 0x3C1E3C5Au);
    // Grey 200 is not below 127, so this pixel keeps full alpha while the darker one still turns
    // translucent.
    EXPECT_EQ(q->ReadPixel(1, 0), 0xFFC8C8C8u);
    TTexture::ApplyAlpha(q, 0.0f);
    EXPECT_EQ(q->ReadPixel(1, 0), 0xFFC8C8C8u) << "threshold 0 changes no pixel";

    // The mask key is compared with the ARGB value's low bytes: blue, green, red.
    PixmapPtr m = Filled(2, 1, 0xFF010203u);
    m->WritePixel(1, 0, 0xFF030201u);
    // The first pixel's bytes match the key and go to alpha 0 with its colour kept; the second
    // holds the same bytes in reverse order and stays opaque.
    TTexture::ApplyMask(m, 3, 2, 1);
    EXPECT_EQ(m->ReadPixel(0, 0), 0x00010203u);
    EXPECT_EQ(m->ReadPixel(1, 0), 0xFF030201u);
}

TEST_F(TextureApiTest, PowerOfTwoSizes) {
    // Pow2Size gives the smallest power of two not below n and at least 1, so 0 and -5 give 1, 257
    // gives 512 and 3 gives 4.
    const std::vector<std::pair<int, int>> pow2 = {{1, 1}, {0, 1}, {-5, 1}, {256, 256}, {257, 512}, {3, 4}};
    for (auto [n, expected] : pow2)
        EXPECT_EQ(TTexture::Pow2Size(n), expected) << n;
    // Rounding up the largest int would pass 2^31, so the result stops at 1 << 30.
    EXPECT_EQ(TTexture::Pow2Size(0x7FFFFFFF), 1 << 30) << "no overflow";

    PixmapPtr even = platform::CreatePixmap(256, 128);
    // A pixmap already sized in powers of two comes back as the same object, not a copy.
    EXPECT_EQ(TTexture::AdjustPixmap(even), even);
    PixmapPtr odd = platform::CreatePixmap(300, 200);
    PixmapPtr adjusted = TTexture::AdjustPixmap(odd);
    ASSERT_NE(adjusted, odd);
    // 300 rounds up to 512 and 200 rounds up to 256, each side on its own.
    EXPECT_EQ(adjusted->width, 512);
    EXPECT_EQ(adjusted->height, 256);
}

TEST_F(TextureApiTest, FileAbsGivesForwardSlashes) {
    // Backslashes become forward slashes; a path with a drive letter is kept as it is, while a
    // relative one gets the current directory in front.
    EXPECT_EQ(TTexture::FileAbs("C:\\data\\tex\\wall.png"), "C:/data/tex/wall.png");
    EXPECT_EQ(TTexture::FileAbs("wall.png"), platform::CurrentDir() + "/wall.png");
    EXPECT_EQ(TTexture::FileAbs("sub\\wall.png"), platform::CurrentDir() + "/sub/wall.png");
}

// Checks the sprite's default fields, the setter commands, how a texture cell becomes UVs on the
// quad, vertex colour, the fallback for a missing texture, and entity copying.
TEST_F(TextureApiTest, ANewSpriteReadsItsDefaultsAndMapsTextureCells) {
    auto sprite = CreateSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetParent(), nullptr);
    EXPECT_EQ(*sprite->angle, 0.0f);
    EXPECT_EQ(*sprite->scale_x, 1.0f);
    EXPECT_EQ(*sprite->scale_y, 1.0f);
    EXPECT_EQ(*sprite->handle_x, 0.0f);
    EXPECT_EQ(*sprite->view_mode, 1);
    EXPECT_EQ(*sprite->render_mode, 1);

    ScaleSprite(sprite, 2, 3);
    SpriteViewMode(sprite, 2);
    RotateSprite(sprite, 45);
    HandleSprite(sprite, 0.5f, -0.5f);
    SpriteRenderMode(sprite, 2);
    EXPECT_EQ(*sprite->scale_x, 2.0f);
    EXPECT_EQ(*sprite->scale_y, 3.0f);
    EXPECT_EQ(*sprite->view_mode, 2);
    EXPECT_EQ(*sprite->angle, 45.0f);
    EXPECT_EQ(*sprite->handle_y, -0.5f);
    EXPECT_EQ(*sprite->render_mode, 2);

    Surface* quad = GetSurface_(static_cast<Mesh*>(sprite->instance), 1);
    ASSERT_NE(quad, nullptr);
    auto uv = [&](int v) { return std::array<float, 2>{VertexU_(quad, v, 0), VertexV_(quad, v, 0)}; };
    // A 32 x 32 cell of a 128 x 64 texture spans 32 / 128 = 0.25 in u and 32 / 64 = 0.5 in v;
    // vertex 0 gets (0, 0.5), 1 gets (0, 0), 2 gets (0.25, 0) and 3 gets (0.25, 0.5).
    sprite->SpriteTexCoords(0, 0, 32, 32, 128, 64, 0);
    EXPECT_EQ(uv(0), (std::array<float, 2>{0, 0.5f}));
    EXPECT_EQ(uv(1), (std::array<float, 2>{0, 0}));
    EXPECT_EQ(uv(2), (std::array<float, 2>{0.25f, 0}));
    EXPECT_EQ(uv(3), (std::array<float, 2>{0.25f, 0.5f}));
    sprite->SpriteTexCoords(0, 0, 0, 0, 0, 64, 0);
    EXPECT_EQ(uv(3), (std::array<float, 2>{0.25f, 0.5f})) << "a texture without size changes nothing";
    // A 64 x 64 cell on a 64 x 64 texture covers the whole of it, from 0 to 1.
    sprite->SpriteTexCoords(0, 0, 64, 64, 64, 64, 0);
    EXPECT_EQ(uv(0), (std::array<float, 2>{0, 1}));
    EXPECT_EQ(uv(2), (std::array<float, 2>{1, 0}));

    sprite->SpriteVertexColor(2, 255, 0, 0);
    // Colour is stored as given, 255 rather than 1, while the alpha stays at 1.
    EXPECT_FLOAT_EQ(VertexRed_(quad, 2), 255.0f);
    EXPECT_FLOAT_EQ(VertexAlpha_(quad, 2), 1.0f);

    // A texture that does not load leaves the sprite untextured, drawn additively for flag 1.
    auto plain = LoadSprite("grelmoth_no_such_sprite.png", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<Mesh*>(plain->instance)->brush.tex[0], nullptr);
    // With no texture loaded the flag still chooses the blend: flag 1 gives blend 3 and flag 4
    // gives 0.
    EXPECT_EQ(static_cast<Mesh*>(plain->instance)->brush.blend, 3);
    EXPECT_EQ(static_cast<Mesh*>(LoadSprite("grelmoth_no_such_sprite.png", 4)->instance)->brush.blend, 0);

    auto copy = sprite->CopyEntity();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, sprite);
    EXPECT_EQ(*copy->scale_x, 2.0f);
    // The copy is registered under its own engine instance, so the entity lookup finds the new
    // TSprite.
    EXPECT_EQ(std::dynamic_pointer_cast<TSprite>(TEntity::GetObject(copy->instance)), copy);
}

// --- the image loader ---

struct PngSink {
    std::string bytes;
    static void Write(void* context, void* data, int size) {
        // The write callback appends each chunk, so bytes ends up holding the whole encoded file
        // in order.
        static_cast<PngSink*>(context)->bytes.append(static_cast<const char*>(data), size);
    }
};

PixmapPtr Decode(const std::string& bytes) {
    // The RAM stream reads straight from this buffer, so a copy that lives until LoadPixmap
    // returns is made first.
    std::string copy = bytes;
    platform::StreamPtr s = platform::CreateRamStream(copy.data(), static_cast<int64_t>(copy.size()), true, false);
    TPixmapLoaderB3D loader;
    return loader.LoadPixmap(*s);
}

std::string Encode(int comp, const std::vector<unsigned char>& pixels, int w, int h, bool jpeg = false) {
    PngSink sink;
    if (jpeg)
        stbi_write_jpg_to_func(&PngSink::Write, &sink, w, h, comp, pixels.data(), 95);
    else
        stbi_write_png_to_func(&PngSink::Write, &sink, w, h, comp, pixels.data(), w * comp);
    return sink.bytes;
}

TEST_F(TextureApiTest, TheImageLoaderGivesRgbaWhateverTheFileHolds) {
    PixmapPtr grey = Decode(Encode(1, {10, 200}, 2, 1));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->format, platform::PF_RGBA8888);
    // One grey byte of 10 spreads into red, green and blue, and alpha is filled with 255.
    EXPECT_EQ(grey->ReadPixel(0, 0), 0xFF0A0A0Au);
    EXPECT_EQ(grey->ReadPixel(1, 0), 0xFFC8C8C8u);

    PixmapPtr grey_alpha = Decode(Encode(2, {90, 33, 91, 255}, 2, 1));
    ASSERT_NE(grey_alpha, nullptr);
    // Grey 90 fills the three colour bytes and the stored 33 becomes alpha 0x21.
    EXPECT_EQ(grey_alpha->ReadPixel(0, 0), 0x215A5A5Au);

    PixmapPtr jpeg = Decode(Encode(3, std::vector<unsigned char>(8 * 8 * 3, 128), 8, 8, true));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->ReadPixel(3, 3) >> 24, 255u);
    // JPEG is lossy, so the flat 128 may come back within 3 either way; the alpha is still full.
    EXPECT_NEAR(static_cast<int>(jpeg->ReadPixel(3, 3) & 255), 128, 3);

    // Rows keep their order: the top row of the file is row 0.
    PixmapPtr rgba = Decode(Encode(4, {255, 0, 0, 255, 0, 255, 0, 128}, 1, 2));
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->ReadPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(rgba->ReadPixel(0, 1), 0x8000FF00u);

    // An empty image data chunk before the first one that holds data changes nothing.
    std::string empty_first = Encode(4, {255, 0, 0, 255, 0, 255, 0, 128}, 1, 2);
    // The 12 bytes form a chunk of length zero with type IDAT; since the length field sits 4 bytes
    // before a chunk's type, inserting there puts the empty chunk before the one that holds data.
    empty_first.insert(empty_first.find("IDAT") - 4, std::string("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12));
    PixmapPtr padded = Decode(empty_first);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->ReadPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(padded->ReadPixel(0, 1), 0x8000FF00u);
}

TEST_F(TextureApiTest, TheImageLoaderRefusesWhatItCannotDecode) {
    const std::string png = Encode(4, std::vector<unsigned char>(16 * 16 * 4, 7), 16, 16);
    // A PNG header that claims 30000 x 30000 pixels in a file of a few dozen bytes.
    std::string huge = png.substr(0, 33);
    const unsigned char side[4] = {0, 0, 0x75, 0x30};
    huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    // The PSD found by fuzzing (after the fuzz target's four bytes): colours below its white matte.
    std::ifstream psd_file(GRELMOTH_HOSTILE_DIR "/psd-unpremultiply.psd", std::ios::binary);
    // The first four bytes are dropped as the comment above says, and the rest is decoded as is.
    const std::string psd = std::string(std::istreambuf_iterator<char>(psd_file), {}).substr(4);
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"psd below its matte", psd},
        {"truncated", png.substr(0, png.size() / 2)},
        {"dds", std::string("DDS ") + std::string(124, '\0')},
        {"text", "not a picture at all"},
        {"huge", huge},
    };
    for (const auto& [what, bytes] : bad)
        EXPECT_EQ(Decode(bytes), nullptr) << what;
}

TEST_F(TextureApiTest, EachRefusalOfTheImageLoaderSaysWhyInReadableWords) {
    // The pixmap chain asks its next loader after a refusal, so the reason goes to the debug log: a PNM the decoder
    // cannot read, and a PNG cut before its end chunk (whose missing chunk type reads as NUL bytes) among them.
    const std::string png = Encode(3, std::vector<unsigned char>(4 * 4 * 3, 9), 4, 4);
    std::string odd_chunk = png;
    // Goes in just before the 12-byte IEND chunk: a chunk of length zero whose type starts with
    // byte 0x01, shown as '?' in the log.
    odd_chunk.insert(odd_chunk.size() - 12, std::string("\0\0\0\0\x01" "BCD\0\0\0\0", 12));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"P5\n2 2\n65535\n" + std::string(8, '\x10'), "a PNM picture of 16 bits is not read"},
        {png.substr(0, png.size() - 12), "PNG data end before the end chunk"},
        {odd_chunk, "?BCD PNG chunk not known"},
        {"not a picture at all", ""},
    };
    for (const auto& [bytes, why] : cases) {
        std::vector<std::string> lines;
        // Lines are caught only while Decode runs, and the sink is cleared straight after so later
        // tests log as usual.
        platform::SetDebugLogSink([&lines](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(Decode(bytes), nullptr) << why;
        platform::SetDebugLogSink({});
        // Each refusal writes exactly one line, with the fixed lead and a reason that is never
        // empty and holds only printable ASCII.
        ASSERT_EQ(lines.size(), 1u) << why;
        const std::string lead = "Picture refused by the image loader: ";
        ASSERT_EQ(lines[0].rfind(lead, 0), 0u) << lines[0];
        const std::string said = lines[0].substr(lead.size());
        // The text picture has no fixed reason to match, so only its form is checked.
        if (!why.empty()) {
            EXPECT_EQ(said, why);
        }
        EXPECT_FALSE(said.empty());
        EXPECT_TRUE(std::all_of(said.begin(), said.end(), [](char c) { return c >= 32 && c < 127; })) << said;
    }
}

TEST_F(TextureApiTest, PicturesPaddedPastTheirDataAreRefusedOnTheWayToATexture) {
    // A map's sky picture: a JPEG of 8192 x 8192 (named as a PNG) whose only scan holds ten bytes behind a comment
    // of 16 KB. It is refused before a decoder makes room for it, with the reason in the debug log.
    InitStbImageLoaderModule();
    std::vector<std::string> lines;
    platform::SetDebugLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // LoadTexture goes through the registered loader, which refuses before decoding and leaves the
    // reason in the log.
    const auto sky = TTexture::LoadTexture(GRELMOTH_HOSTILE_DIR "/sky-jpeg-8192x8192.png", 3);
    platform::SetDebugLogSink({});
    EXPECT_EQ(sky, nullptr);
    // The whole line must match, sizes and byte counts included.
    const std::string why = "Picture size 8192 x 8192 refused: 10 bytes of JPEG picture data allow at most 1706 pixels";
    EXPECT_NE(std::find(lines.begin(), lines.end(), why), lines.end());

    // The loader refuses the same way when asked on its own, and still reads a flat picture whose wide rows pack
    // past 4096 pixels a byte.
    std::ifstream padded(GRELMOTH_HOSTILE_DIR "/jpeg-padded-10000x4112.jpg", std::ios::binary);
    EXPECT_EQ(Decode(std::string(std::istreambuf_iterator<char>(padded), {})), nullptr);
    const std::string flat =
        writers::PngPalette(16384, 256, std::vector<unsigned char>(16384 * 256, 1), {{0, 0, 0}, {200, 100, 50}}, 1);
    // 16384 * 256 = 4,194,304 pixels, so the encoded file must be under 1024 bytes for the packing
    // to pass 4096 pixels a byte.
    ASSERT_GT(16384 * 256, 4096 * static_cast<int>(flat.size()));
    const PixmapPtr wide = Decode(flat);
    ASSERT_NE(wide, nullptr);
    // Index 1 maps to palette entry (200, 100, 50), read back as 0xFFC86432 with full alpha.
    EXPECT_EQ(wide->ReadPixel(16383, 255), 0xFFC86432u);
    ResetStbImageLoaderModule();
}

TEST_F(TextureApiTest, TheImageLoaderIsAskedFirstOnceRegistered) {
    // The platform's own loader reads PNG only: a JPEG loads once this loader is in the chain.
    const std::string path = texfiles::TempPath("first.jpg");
    const std::string jpeg = Encode(3, std::vector<unsigned char>(4 * 4 * 3, 200), 4, 4, true);
    texfiles::WriteBytes(path, std::vector<unsigned char>(jpeg.begin(), jpeg.end()));
    ResetStbImageLoaderModule();
    // With the module reset only the platform loader is asked, and it cannot read this JPEG.
    EXPECT_EQ(platform::LoadPixmap(path), nullptr);
    InitStbImageLoaderModule();
    // The init is called twice, and the chain must still read the file, 4 pixels wide.
    InitStbImageLoaderModule();
    PixmapPtr p = platform::LoadPixmap(path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 4);
    ResetStbImageLoaderModule();
}

} // namespace
