/*
 * Writes DDS files in every compressed and plain pixel layout through the texfiles helpers, loads
 * them with Texture::LoadTexture and reads the uploaded texels back with the fixture's
 * ReadTexture. The checks cover size, colour, row alignment, how the fourth byte and punch-through
 * texels become alpha, and the order of cube faces. Kind pairs a label with a header builder and
 * Size lists widths, heights and mip counts, so the first test crosses every kind with every size.
 * The other tests append hand-made pixel bytes after a header's Bytes() to pin down single texels.
 */
#include "TextureGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"
#include "support/TextureFiles.h"

#include <string>

namespace {

using texfiles::DdsHeader;
using texfiles::Rgb;

using DdsGL = TextureGLTest;

// The name labels the trace and the temp file; make builds a header for a given width, height and
// mip count.
struct Kind {
    const char* name;
    DdsHeader (*make)(std::uint32_t w, std::uint32_t h, std::uint32_t mips);
};

// Plain takes no mip count, so the plain kinds set it on a copy of the header here; Dxt takes the
// count directly.
DdsHeader WithMips(DdsHeader h, std::uint32_t mips) {
    h.mip_count = mips;
    return h;
}

// The BGRX entry passes a trailing 0 to Plain, which the alpha test below builds the same way for
// a 32-bit layout with no alpha mask.
const Kind kinds[] = {
    {"DXT1", [](std::uint32_t w, std::uint32_t h, std::uint32_t m) { return DdsHeader::Dxt("DXT1", w, h, m); }},
    {"DXT3", [](std::uint32_t w, std::uint32_t h, std::uint32_t m) { return DdsHeader::Dxt("DXT3", w, h, m); }},
    {"DXT5", [](std::uint32_t w, std::uint32_t h, std::uint32_t m) { return DdsHeader::Dxt("DXT5", w, h, m); }},
    {"BGRA",
     [](std::uint32_t w, std::uint32_t h, std::uint32_t m) { return WithMips(DdsHeader::Plain(32, w, h, true), m); }},
    {"BGRX", [](std::uint32_t w, std::uint32_t h,
                std::uint32_t m) { return WithMips(DdsHeader::Plain(32, w, h, true, 0), m); }},
    {"BGR",
     [](std::uint32_t w, std::uint32_t h, std::uint32_t m) { return WithMips(DdsHeader::Plain(24, w, h, true), m); }},
    {"RGB",
     [](std::uint32_t w, std::uint32_t h, std::uint32_t m) { return WithMips(DdsHeader::Plain(24, w, h, false), m); }},
};

struct Size {
    std::uint32_t w, h, mips;
};
// One texel; not square; a whole chain; a chain of the base level alone; a chain cut short.
const Size sizes[] = {{1, 1, 0}, {5, 3, 0}, {8, 8, 4}, {16, 16, 0}, {16, 8, 2}};

// A solid magenta file must load at its stated size, read back magenta at its first and last
// texels, and still draw magenta when sampled small.
TEST_F(DdsGL, EveryFormatAndSizeLoadsAndDrawsItsColour) {
    const Rgb magenta{255, 0, 255};
    for (const Kind& kind : kinds)
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                         " mips " + std::to_string(size.mips));
            // Sizes of one kind share a path and overwrite the file each pass.
            std::string path = texfiles::TempPath(std::string(kind.name) + ".dds");
            texfiles::WriteBytes(path, texfiles::SolidDds(kind.make(size.w, size.h, size.mips), {magenta}));
            Texture* t = Texture::LoadTexture(path, 0);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->width, static_cast<int>(size.w));
            EXPECT_EQ(t->height, static_cast<int>(size.h));
            std::vector<unsigned char> texels =
                ReadTexture(t->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, t->width, t->height);
            // ReadTexture yields four RGBA bytes per texel, so size - 2 is the blue byte of the
            // last texel.
            EXPECT_EQ(texels[0], 255);
            EXPECT_EQ(texels[1], 0);
            EXPECT_EQ(texels[texels.size() - 2], 255);

            // Drawn small, so that mipmapped filtering reads the levels below the base.
            Mesh* quad = Show(t);
            quad->PositionEntity(0, 0, 16);
            Global::RenderWorld();
            EXPECT_PIXEL(Pixel(kCX, kCY), 255, 0, 255);
            quad->FreeEntity();
            // Both frees are needed: loading a path already loaded returns the cached texture, so
            // the next size would otherwise never read its new file.
            t->FreeTexture();
        }
}

// Red grows by 40 per column and green by 80 per row, so a skewed row shows up as a wrong value at
// a known coordinate.
TEST_F(DdsGL, PlainRowsOfOddWidthStayAligned) {
    // 5 x 3 pixels of three bytes: rows of 15 bytes, which a 4-byte row alignment would skew.
    DdsHeader h = DdsHeader::Plain(24, 5, 3, false);
    std::vector<unsigned char> bytes = h.Bytes();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bytes.insert(bytes.end(), {static_cast<unsigned char>(40 * x), static_cast<unsigned char>(80 * y), 7});
    std::string path = texfiles::TempPath("odd.dds");
    texfiles::WriteBytes(path, bytes);
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    std::vector<unsigned char> texels = ReadTexture(t->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // For example, texel (2, 1) must read red 80 and green 80.
            EXPECT_EQ(texels[(y * 5 + x) * 4], 40 * x) << x << "," << y;
            EXPECT_EQ(texels[(y * 5 + x) * 4 + 1], 80 * y) << x << "," << y;
        }
}

TEST_F(DdsGL, SpareBytesStayOpaqueAndPunchThroughTexelsStayClear) {
    // 32 bits with the colour masks of B, G, R order and no alpha mask: the fourth byte is no alpha.
    DdsHeader h = DdsHeader::Plain(32, 2, 1, true, 0);
    std::vector<unsigned char> bytes = h.Bytes();
    // Two texels in B, G, R, spare order; they must come back as R, G, B with alpha 255, even
    // where the spare byte is 0 or 7.
    bytes.insert(bytes.end(), {10, 20, 200, 0, 30, 40, 100, 7});
    std::string path = texfiles::TempPath("bgrx.dds");
    texfiles::WriteBytes(path, bytes);
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    std::vector<unsigned char> texels = ReadTexture(t->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 2, 1);
    EXPECT_EQ(texels, (std::vector<unsigned char>{200, 20, 10, 255, 100, 40, 30, 255}));

    // DXT1: a block whose first end point is not above the second has three colours and clear texels (index 3);
    // a block the other way round is opaque throughout.
    DdsHeader d = DdsHeader::Dxt("DXT1", 8, 4);
    std::vector<unsigned char> dxt = d.Bytes();
    dxt.insert(dxt.end(), {0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff});
    dxt.insert(dxt.end(), {0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    path = texfiles::TempPath("punch.dds");
    texfiles::WriteBytes(path, dxt);
    Texture* p = Texture::LoadTexture(path, 0);
    ASSERT_NE(p, nullptr);
    // An 8 x 4 image holds two 4 x 4 blocks side by side, so texel 0 lies in the first block and
    // texel 4 (bytes from 16) in the second.
    texels = ReadTexture(p->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 8, 4);
    EXPECT_EQ(texels[3], 0) << "punch-through texel";
    EXPECT_EQ(texels[4 * 4 + 3], 255) << "opaque block";
    EXPECT_EQ(texels[4 * 4 + 0], 255);
}

TEST_F(DdsGL, CubeFileFillsTheFacesInFileOrder) {
    DdsHeader h = DdsHeader::Dxt("DXT1", 4, 4, 3);
    h.caps2 = 0x200;
    const std::vector<Rgb> faces = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    std::string path = texfiles::TempPath("cube.dds");
    texfiles::WriteBytes(path, texfiles::SolidDds(h, faces));
    Texture* t = Texture::LoadTexture(path, 0);
    ASSERT_NE(t, nullptr);
    // The loader marks the result as a cube texture with bit 128 of its flags.
    EXPECT_EQ(t->flags & 128, 128);
    EXPECT_EQ(t->width, 4);
    // The GL cube-face enums run consecutively from +X, so face f is read at POSITIVE_X + f and
    // must hold the f-th colour in the file.
    for (int f = 0; f < 6; ++f) {
        std::vector<unsigned char> texels =
            ReadTexture(t->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 4, 4);
        EXPECT_EQ(texels[0], faces[f].r) << f;
        EXPECT_EQ(texels[1], faces[f].g) << f;
        EXPECT_EQ(texels[2], faces[f].b) << f;
    }
}

} // namespace
