// Off-screen GL tests of the texture wrapper: pictures, strips, masks and cube maps loaded through the pipeline
// and read back from GL, reuse of loaded textures, hostile files, and render to texture. The context is the one
// the program's main opened (64 x 48).
#include "IncGLFixture.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Global.h"
#include "engine/geometry/Texture.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TTexture.h"
#include "inc/Tessaloom.h"
#include "inc/functions/TextureCommands.h"
#include "platform/BuildVariant.h"
#include "platform/GL.h"
#include "platform/Stream.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/EngineFixture.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

using texfiles::Put;
using texfiles::Solid;
using texfiles::TempPath;
using texfiles::WritePng;
using Rgba = std::array<int, 4>;

// Fixture helpers that read GL state back: Read pulls a texture level into bytes, At picks one
// pixel from them, and LinesWith counts matching lines in the fixture's captured log.
class TextureGLApiTest : public IncGLTest {
protected:
    /// Level 0 of a texture (GL_TEXTURE_2D or a cube face) as RGBA bytes.
    static std::vector<unsigned char> Read(unsigned name, GLenum bind, GLenum face, int w, int h) {
        // The cast to size_t comes before the multiply, so w * h * 4 is computed in size_t rather
        // than int.
        std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
        glBindTexture(bind, name);
        // Pack alignment 1 keeps rows tightly packed in out, which is the layout the index in At
        // assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // For a 2D texture bind and face are both GL_TEXTURE_2D; for a cube map, bind is
        // GL_TEXTURE_CUBE_MAP and face names one of its six targets. The whole level is written
        // into out, so w and h must match level 0's size.
        glGetTexImage(face, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    static Rgba At(const std::vector<unsigned char>& px, int w, int x, int y) {
        // Row-major RGBA offset: with w = 8, pixel (4, 4) starts at (4 * 8 + 4) * 4 = 144.
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // Each log line counts once, however often text occurs in it.
    int LinesWith(const std::string& text) const {
        int n = 0;
        for (const std::string& line : log_lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
};

/// The colour of frame k of a strip.
Rgba FrameColour(int k) {
    // For the eight frames of a 4 x 2 strip, k runs 0 to 7 and every channel stays within 0 to
    // 255; for example, frame 7 is (210, 45, 7, 255).
    return {k * 30, 255 - k * 30, k, 255};
}

/// A strip of cols x rows frames of fw x fh, frame k filled with FrameColour(k).
std::string WriteStrip(int cols, int rows, int fw, int fh) {
    // Frames are numbered row by row: with cols = 4 and 8 x 8 frames, pixel (31, 15) lies in frame
    // (15 / 8) * 4 + 31 / 8 = 7.
    const int w = cols * fw, h = rows * fh;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = FrameColour((y / fh) * cols + x / fw);
            Put(px, w, x, y, c[0], c[1], c[2], c[3]);
        }
    const std::string path = TempPath("strip.png");
    WritePng(path, w, h, px);
    return path;
}

TEST_F(TextureGLApiTest, AStripLoadsItsFramesLeftToRightThenDown) {
    // A 32 x 16 picture holding frames 0 to 7.
    const std::string path = WriteStrip(4, 2, 8, 8);
    // Asks for three frames starting at frame 2, so frames 2, 3 and 4 are expected.
    auto tex = LoadAnimTexture(path, 1, 8, 8, 2, 3);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(*tex->no_frames, 3);
    EXPECT_EQ(TextureWidth(tex), 8);
    EXPECT_EQ(TextureHeight(tex), 8);
    // gltex and frames are the same array, and texture points at the name of frame 0.
    EXPECT_EQ(tex->gltex, tex->frames);
    EXPECT_EQ(*tex->texture, tex->frames[0]);
    // An 8 x 8 frame has the levels 8, 4, 2 and 1, which makes four.
    EXPECT_EQ(tex->no_mipmaps[0], 4);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(At(Read(tex->frames[j], GL_TEXTURE_2D, GL_TEXTURE_2D, 8, 8), 8, 4, 4), FrameColour(2 + j)) << j;

    // One frame with a frame size is loaded anew each time; a first frame past the end takes the last.
    struct Case {
        int first, expected;
    };
    // The strip holds frames 0 to 7, so a first frame of 9 clamps to 7; frames 5 and 0 are taken
    // as given.
    for (Case c : {Case{9, 7}, Case{5, 5}, Case{0, 0}}) {
        auto one = LoadAnimTexture(path, 1, 8, 8, c.first, 1);
        ASSERT_NE(one, nullptr);
        // A single frame with a frame size is not served from the cache, so each load yields a new
        // wrapper.
        EXPECT_NE(one, tex);
        EXPECT_EQ(At(Read(*one->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 8, 8), 8, 0, 0), FrameColour(c.expected))
            << "first frame " << c.first;
    }

    // The same file and flags again: the loaded strip. Other flags: the whole strip as one picture.
    EXPECT_EQ(LoadTexture(path, 1), tex);
    // Flags 16 do not match the cached load with flags 1, so the file loads again as one 32 x 16
    // picture whose bottom-right pixel lies in frame 7.
    auto whole = LoadTexture(path, 16);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(TextureWidth(whole), 32);
    EXPECT_EQ(At(Read(*whole->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 32, 16), 32, 31, 15), FrameColour(7));
}

TEST_F(TextureGLApiTest, AlphaAndMaskFlagsShapeTheUploadedAlpha) {
    // Black, (30, 60, 90), white, (30, 60, 90): opaque, or with alpha of its own.
    auto picture = [](std::array<int, 4> alpha) {
        std::vector<unsigned char> px(4 * 4);
        // Pixels 1 and 3 share a colour so that alpha which is derived from colour and alpha that
        // comes from the file can be told apart.
        const int rgb[4][3] = {{0, 0, 0}, {30, 60, 90}, {255, 255, 255}, {30, 60, 90}};
        for (int x = 0; x < 4; ++x)
            Put(px, 4, x, 0, rgb[x][0], rgb[x][1], rgb[x][2], alpha[x]);
        const std::string path = TempPath("pass.png");
        WritePng(path, 4, 1, px);
        return path;
    };
    const std::string opaque = picture({255, 255, 255, 255});
    const std::string own = picture({128, 255, 255, 64});
    struct Case {
        const char* what;
        const std::string& file;
        int flags;
        std::array<int, 4> alpha;
    };
    // Masking zeroes the black pixel. Brightness alpha is the mean of the channels, so (30, 60,
    // 90) gives 60, white gives 255 and black gives 0. With flag 2048, an opaque file is masked,
    // while a file with varied alpha keeps that alpha.
    const std::vector<Case> cases = {
        {"masked", opaque, 4, {0, 255, 255, 255}},
        {"alpha from brightness", opaque, 2, {0, 60, 255, 60}},
        {"own alpha kept", own, 2, {128, 255, 255, 64}},
        {"automatic alpha on an opaque picture masks", opaque, 2048, {0, 255, 255, 255}},
        {"automatic alpha keeps varied alpha", own, 2048, {128, 255, 255, 64}},
        {"plain", opaque, 1, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        auto tex = LoadTexture(c.file, c.flags);
        ASSERT_NE(tex, nullptr) << c.what;
        // The flags are stored exactly as passed.
        EXPECT_EQ(*tex->flags, c.flags) << "the engine keeps the flags given: " << c.what;
        const auto px = Read(*tex->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 4, 1);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(px, 4, x, 0)[3], c.alpha[x]) << c.what << ", pixel " << x;
        // Pixel 1's green channel stays 60 in every mode, so only alpha is changed.
        EXPECT_EQ(At(px, 4, 1, 0)[1], 60) << "colour unchanged: " << c.what;
    }
}

/// Six 4 x 4 faces side by side, face i in colour i * 40 + 10 with a white top row.
std::string WriteLabelledCube() {
    // Six 4 x 4 faces side by side make a 24 x 4 picture; face i covers columns 4i to 4i + 3.
    std::vector<unsigned char> px(24 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x) {
            // The face colours run 10, 50, 90, 130, 170 and 210.
            const int v = (x / 4) * 40 + 10;
            if (y == 0)
                Put(px, 24, x, y, 255, 255, 255);
            else
                Put(px, 24, x, y, v, 0, 0);
        }
    const std::string path = TempPath("cube.png");
    WritePng(path, 24, 4, px);
    return path;
}

TEST_F(TextureGLApiTest, CubeMapFacesFollowTheLoadingTable) {
    // Flag 128 marks a cube map, and without a face size the load returns null.
    auto cube = LoadTexture(WriteLabelledCube(), 128 + 1);
    EXPECT_EQ(cube, nullptr) << "a cube map needs its face size";
    // A single 4 x 4 frame with the cube flag fills all six faces, yet no_frames stays 1.
    cube = LoadAnimTexture(WriteLabelledCube(), 128 + 1, 4, 4, 0, 1);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(*cube->no_frames, 1);
    EXPECT_EQ(TextureWidth(cube), 4);
    // The loading table: frames 0 to 5 go to -X, +Z, +X, -Z, +Y, -Y.
    const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
    // Each face comes back flipped vertically: the colour is in row 0 and the white top row of the
    // file is in row 3.
    for (int i = 0; i < 6; ++i) {
        const auto px = Read(*cube->texture, GL_TEXTURE_CUBE_MAP, faces[i], 4, 4);
        EXPECT_EQ(At(px, 4, 1, 0), (Rgba{i * 40 + 10, 0, 0, 255})) << "face " << i << ", flipped: first row";
        EXPECT_EQ(At(px, 4, 1, 3), (Rgba{255, 255, 255, 255})) << "face " << i << ": the label row comes last";
    }
}

TEST_F(TextureGLApiTest, RenderTargetsAddressCubeFacesByTheirOwnTable) {
    // The render table: cube_face 4 is -Y and 5 is +Y, the other way round from loading.
    auto cube = CreateTexture(4, 4, 128);
    ASSERT_NE(cube, nullptr);
    const std::vector<unsigned char> blue = Solid(4, 4, 0, 0, 255);
    const std::vector<unsigned char> yellow = Solid(4, 4, 255, 255, 0);
    // The loop relies on the six face enums being consecutive from +X to -Z. Every face is filled
    // with zero-alpha black, so a face that was never written reads (0, 0, 0, 0).
    for (GLenum f = GL_TEXTURE_CUBE_MAP_POSITIVE_X; f <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++f) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, *cube->texture);
        glTexImage2D(f, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, Solid(4, 4, 0, 0, 0).data());
    }
    // Through BufferToTex, cube_face 4 writes -Y and cube_face 5 writes +Y.
    SetCubeFace(cube, 4);
    BufferToTex(cube, const_cast<unsigned char*>(blue.data()));
    SetCubeFace(cube, 5);
    BufferToTex(cube, const_cast<unsigned char*>(yellow.data()));
    EXPECT_EQ(At(Read(*cube->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 4, 4), 4, 0, 0),
              (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(At(Read(*cube->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 4, 4), 4, 0, 0),
              (Rgba{255, 255, 0, 255}));

    // This layer's camera path writes the same face for cube_face 4, and nothing for a face outside 0 to 5.
    auto cam = TCamera::CreateCamera();
    cam->CameraViewport(0, 0, 4, 4);
    cam->CameraClsColor(0, 255, 0);
    // This is a fresh target, so +Y should still read (0, 0, 0, 0) after only face 4 is rendered.
    auto target = CreateTexture(4, 4, 128);
    target->SetCubeFace(4);
    target->CameraToTexEXT(cam);
    EXPECT_EQ(At(Read(*target->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 4, 4), 4, 2, 2),
              (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(Read(*target->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 4, 4), 4, 2, 2),
              (Rgba{0, 0, 0, 0}));
    cam->CameraClsColor(255, 0, 0);
    // Face 7 lies outside 0 to 5, so the red clear must land nowhere and must leave no GL error
    // behind.
    target->SetCubeFace(7);
    target->CameraToTexEXT(cam);
    EXPECT_EQ(At(Read(*target->texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 4, 4), 4, 2, 2),
              (Rgba{0, 255, 0, 255}))
        << "face 7 has no colour attachment: the earlier face keeps its picture";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGLApiTest, ATextureLoadedTwiceIsOneTextureWithOneLogLine) {
    const std::string path = TempPath("twice.png");
    WritePng(path, 2, 2, Solid(2, 2, 9, 9, 9));
    auto first = LoadTexture(path, 1);
    ASSERT_NE(first, nullptr);
    // The wrapper count is taken after the first load, so a second load that drops its own
    // temporary wrapper leaves it unchanged.
    const int wrappers = TTexture::tex_map.Count();
    auto second = LoadTexture(path, 1);
    EXPECT_EQ(second, first);
    // A repeated load logs exactly one "already exists" line for its path.
    EXPECT_EQ(LinesWith(" Texture already exists: " + path), 1);
    // After two loads of one file, tex_list holds one entry and tex_list_all holds two.
    EXPECT_EQ(TTexture::tex_list.Count(), 1);
    EXPECT_EQ(TTexture::tex_list_all.Count(), 2);
    EXPECT_EQ(TTexture::tex_map.Count(), wrappers) << "the wrapper made for the second load is gone";

    // Loading into the texture that is itself the loaded match gives it back alive.
    auto again = LoadTexture(path, 1, first);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->exists, 1);
    EXPECT_EQ(TTexture::GetObject(first->instance), first);
    EXPECT_EQ(TextureWidth(first), 2);

    // Loading into another texture gives the loaded one; the given wrapper is discarded.
    auto other = NewTexture();
    EXPECT_EQ(LoadTexture(path, 1, other), first);
    EXPECT_EQ(other->exists, 0);

    // Another blend is another texture.
    first->TextureBlend(3);
    auto third = LoadTexture(path, 1);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_NE(*third->texture, 0u);
}

TEST_F(TextureGLApiTest, ClearingTheWorldsTexturesDropsTheirWrappersFirst) {
    const std::string path = TempPath("cleared.png");
    WritePng(path, 2, 2, Solid(2, 2, 50, 60, 70));
    auto loaded = LoadTexture(path, 1);
    auto created = CreateTexture(4, 4);
    ASSERT_NE(loaded, nullptr);
    // Only the textures flag is set, so only textures are cleared.
    TGlobal::ClearWorld(0, 0, 1);
    EXPECT_EQ(loaded->exists, 0);
    EXPECT_EQ(TTexture::GetInstance(loaded), nullptr) << "the freed engine texture is never reached again";
    // A dropped wrapper has no engine texture, so TextureName throws instead of reading freed
    // memory.
    EXPECT_THROW(TextureName(loaded), RuntimeError);
    EXPECT_EQ(TTexture::tex_list.Count(), 0);
    EXPECT_EQ(TTexture::tex_list_all.Count(), 0);
    // CreateTexture puts nothing in either list, so ClearWorld leaves it alive.
    EXPECT_EQ(created->exists, 1) << "a created texture is in no list and stays";
    EXPECT_EQ(TextureWidth(created), 4);

    // After a clear, the same file loads into a new wrapper and is listed again.
    auto again = LoadTexture(path, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, loaded);
    EXPECT_EQ(TTexture::tex_list.Count(), 1);
}

TEST_F(TextureGLApiTest, TheEnginesOwnLoaderRunsWhenChosen) {
    const std::string path = TempPath("engine.png");
    WritePng(path, 4, 2, Solid(4, 2, 0, 128, 0));
    // Loader 2 is chosen for these two loads only. It is reset to 1 before any ASSERT, so a failed
    // assertion cannot leave the global set for later tests.
    TGlobal::Texture_Loader = 2;
    auto tex = LoadTexture(path, 1);
    // Two 2 x 2 frames are cut from the 4 x 2 picture with the engine's own loader.
    auto strip = LoadAnimTexture(path, 16, 2, 2, 0, 2);
    TGlobal::Texture_Loader = 1;
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(TTexture::GetObject(tex->instance), tex);
    EXPECT_EQ(TextureWidth(tex), 4);
    EXPECT_EQ(At(Read(*tex->texture, GL_TEXTURE_2D, GL_TEXTURE_2D, 4, 2), 4, 3, 1), (Rgba{0, 128, 0, 255}));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(*strip->no_frames, 2);
    EXPECT_EQ(TextureWidth(strip), 2);
}

TEST_F(TextureGLApiTest, AMissingPathFallsBackToItsBareName) {
    const std::string dir = ::testing::TempDir();
    const std::string was = platform::CurrentDir();
    // The bare file name is looked up in the current directory, so the directory is changed to
    // where the file is written.
    ASSERT_TRUE(platform::ChangeDir(dir));
    const std::string bare = "grelmoth_bare_name_texture.png";
    WritePng(dir + "/" + bare, 2, 1, Solid(2, 1, 1, 2, 3));
    // The folder does not exist and the separators are mixed; the load must fall back to the bare
    // file name.
    auto tex = LoadTexture("no\\such\\folder/" + bare, 1);
    // The current directory is captured while still changed, because file_abs is expected to be
    // built from it.
    const std::string cwd = platform::CurrentDir();
    // The file is removed and the directory restored before any ASSERT, so a failure cannot leave
    // the process in the temp directory.
    std::remove((dir + "/" + bare).c_str());
    platform::ChangeDir(was);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(TextureName(tex), bare);
    EXPECT_EQ(tex->GetString(tex->file_abs), cwd + "/" + bare);

    // A bare name that is also missing returns null and logs one line, whose wording depends on
    // the build variant.
    EXPECT_EQ(LoadTexture("no\\such\\folder\\grelmoth_absent.png", 1), nullptr);
    // The earlier revision words the line its own way.
    const char* line = build::kEarlierRevision ? " Can't find texture path: " : " Invalid texture stream: ";
    EXPECT_EQ(LinesWith(std::string(line) + "grelmoth_absent.png"), 1);
}

TEST_F(TextureGLApiTest, HostileFilesAndFramesFailCleanly) {
    const std::string png = texfiles::PngBytes(8, 8, Solid(8, 8, 1, 2, 3));
    // The first 33 bytes of a PNG are its 8-byte signature and the complete IHDR chunk. The width
    // and height are big-endian fields at offsets 16 and 20, and here both are overwritten with a
    // large value.
    std::string huge = png.substr(0, 33);
    const char side[4] = {0, 0, 0x75, 0x30};
    huge.replace(16, 4, side, 4);
    huge.replace(20, 4, side, 4);
    // A whole picture whose header says it is 0 pixels wide.
    std::string zero_wide = png;
    // Only the width field is zeroed; the rest of the file stays valid.
    zero_wide.replace(16, 4, std::string(4, '\0'));
    const std::vector<std::pair<const char*, std::string>> files = {{"empty", ""},
                                                                    {"garbage", "garbage that is no picture"},
                                                                    {"truncated", png.substr(0, png.size() - 20)},
                                                                    {"huge", huge + std::string(64, '\0')},
                                                                    {"zero wide", zero_wide}};
    for (const auto& [what, bytes] : files) {
        const std::string path = TempPath("hostile.png");
        texfiles::WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        EXPECT_EQ(LoadTexture(path, 1), nullptr) << what;
        // Each failed path logs exactly one "No pixmap" line.
        EXPECT_EQ(LinesWith(" No pixmap texture loaded: " + path), 1) << what;
        // Loaded a second time, it fails again instead of giving a listed texture without a picture.
        EXPECT_EQ(LoadTexture(path, 1), nullptr) << what;
    }

    // An 8 x 8 picture holds at most four 4 x 4 frames.
    const std::string good = TempPath("good.png");
    texfiles::WriteBytes(good, std::vector<unsigned char>(png.begin(), png.end()));
    struct Frames {
        const char* what;
        int flags, fw, fh, first, count;
    };
    // The rejected cases are a 16-wide frame in an 8-wide picture, a count of 0, frames 1 to 4
    // (five frames are needed, only four fit), a 16 cube face, and a face of width 0.
    for (Frames f : {Frames{"frame wider than the picture", 1, 16, 8, 0, 2}, Frames{"no frames", 1, 4, 4, 0, 0},
                     Frames{"more frames than the picture holds", 1, 4, 4, 1, 4},
                     Frames{"cube face larger than the picture", 129, 16, 16, 0, 1},
                     Frames{"cube face of size 0", 129, 0, 4, 0, 1}})
        EXPECT_EQ(LoadAnimTexture(good, f.flags, f.fw, f.fh, f.first, f.count), nullptr) << f.what;

    // After every failure, neither the wrapper lists, the engine lists nor the wrapper map keep
    // anything.
    EXPECT_EQ(TTexture::tex_list.Count(), 0);
    EXPECT_EQ(TTexture::tex_list_all.Count(), 0);
    EXPECT_TRUE(Texture::tex_list.empty());
    EXPECT_TRUE(Texture::tex_list_all.empty());
    EXPECT_EQ(TTexture::tex_map.Count(), 0);
    // Four 4 x 4 frames from frame 0 fit exactly, so this load succeeds.
    ASSERT_NE(LoadAnimTexture(good, 1, 4, 4, 0, 4), nullptr) << "the same file within its limits loads";
}

TEST_F(TextureGLApiTest, BackBufferToTexTakesTheClearedPicture) {
    auto tex = CreateTexture(16, 8, 9);
    ASSERT_NE(tex, nullptr);
    // Scissoring is turned off so that glClear covers the whole back buffer, which a scissor box
    // left by earlier drawing could otherwise limit.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Copies the back buffer's 16 x 8 corner into the texture; TexToBuffer then reads the texture
    // back into px.
    BackBufferToTex(tex);
    std::vector<unsigned char> px(16 * 8 * 4);
    TexToBuffer(tex, px.data());
    // Two opposite corners confirm that the whole 16 x 8 area was copied.
    EXPECT_EQ(At(px, 16, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(px, 16, 15, 7), (Rgba{255, 0, 0, 255}));
}

TEST_F(TextureGLApiTest, ACameraRendersIntoATextureByEitherPathAndFreeingReleasesTheFramebuffer) {
    auto cam = TCamera::CreateCamera();
    cam->CameraViewport(0, 0, 16, 16);
    cam->CameraClsColor(0, 255, 0);
    std::vector<unsigned char> px(16 * 16 * 4);

    auto engine = CreateTexture(16, 16, 9);
    CameraToTex(engine, cam, 3); // the frame selects nothing
    TexToBuffer(engine, px.data());
    EXPECT_EQ(At(px, 16, 8, 8), (Rgba{0, 255, 0, 255}));

    auto own = CreateTexture(16, 16, 9);
    cam->CameraClsColor(0, 0, 255);
    // The EXT path renders through the texture's own framebuffer object, which is created on first
    // use.
    own->CameraToTexEXT(cam);
    TexToBuffer(own, px.data());
    EXPECT_EQ(At(px, 16, 8, 8), (Rgba{0, 0, 255, 255}));
    ASSERT_NE(own->framebuffer, nullptr);
    // framebuffer[0] holds the framebuffer and framebuffer[1] the renderbuffer, as the glIs checks
    // below expect.
    const unsigned fbo = own->framebuffer[0], rbo = own->framebuffer[1];
    EXPECT_TRUE(glIsFramebufferEXT(fbo));
    GLint bound = -1;
    // After rendering, binding 0 must be restored so that later drawing goes to the window.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);

    // Freeing the texture must delete both GL objects, so neither name is valid afterwards.
    FreeTexture(own);
    EXPECT_FALSE(glIsFramebufferEXT(fbo));
    EXPECT_FALSE(glIsRenderbufferEXT(rbo));
}

TEST_F(TextureGLApiTest, TheDepthCopyHoldsDepth) {
    auto cam = TCamera::CreateCamera();
    cam->CameraViewport(0, 0, 16, 16);
    // The depth range is 1 to 10 and the half-size cube sits 4 units ahead, so it covers the
    // centre of the 16 x 16 view and misses the corner.
    cam->CameraRange(1, 10);
    Mesh* cube = CreateCube_(nullptr);
    PositionEntity_(cube, 0, 0, 4, 0);
    ScaleEntity_(cube, 0.5f, 0.5f, 0.5f, 0);

    // Reads level 0 as float depth values; the texture must hold a depth format for this to return
    // depth.
    auto depth_of = [](const std::shared_ptr<TTexture>& tex) {
        std::vector<float> d(16 * 16);
        glBindTexture(GL_TEXTURE_2D, *tex->texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, d.data());
        return d;
    };
    for (bool own_path : {true, false}) {
        auto tex = CreateTexture(16, 16, 9);
        if (own_path)
            tex->DepthBufferToTexEXT(cam);
        else
            DepthBufferToTex(tex, cam);
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, *tex->texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        // Either sized 24-bit depth or generic depth is accepted, because the two paths may choose
        // different internal formats.
        EXPECT_TRUE(format == GL_DEPTH_COMPONENT24 || format == GL_DEPTH_COMPONENT) << std::hex << format;
        const std::vector<float> d = depth_of(tex);
        // Pixel (8, 8) is at index 8 * 16 + 8 = 136, where the cube's depth must lie strictly
        // between 0 and 0.99.
        EXPECT_GT(d[8 * 16 + 8], 0.0f) << own_path;
        EXPECT_LT(d[8 * 16 + 8], 0.99f) << "the cube is near: " << own_path;
        // Nothing is drawn at the corner, so it keeps the cleared far depth of 1.
        EXPECT_FLOAT_EQ(d[0], 1.0f) << "nothing at the corner: " << own_path;
        // Each texture is freed inside the loop, so the second pass starts from its own new
        // texture.
        FreeTexture(tex);
    }
}

} // namespace

TEST_F(TextureGLApiTest, ClearingTheWorldWithTexturesLeavesNoWrapperOfAFreedTexture) {
    const std::string path = TempPath("cleared.png");
    WritePng(path, 2, 2, Solid(2, 2, 9, 9, 9));
    auto loaded = LoadTexture(path, 1);
    ASSERT_NE(loaded, nullptr);
    // The engine pointer is kept so that the wrapper lookup can be checked after the wrapper is
    // dropped.
    Texture* engine_texture = loaded->instance;
    // With the third argument 0, textures survive the clear.
    TGlobal::ClearWorld(1, 1, 0);
    EXPECT_EQ(loaded->exists, 1) << "a clear without textures keeps them";
    TGlobal::ClearWorld(1, 1, 1);
    EXPECT_EQ(loaded->exists, 0);
    // The engine texture's entry is gone from the wrapper map, so looking it up gives null.
    EXPECT_EQ(TTexture::GetObject(engine_texture), nullptr);
    EXPECT_EQ(TTexture::tex_list.Count(), 0);
    EXPECT_EQ(TTexture::tex_list_all.Count(), 0);
    // A second free of the dropped wrapper does nothing.
    EXPECT_EQ(loaded->FreeTexture(), 0);
}
