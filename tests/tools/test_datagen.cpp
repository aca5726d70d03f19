// The generated data set, read back the way the game and the engine read it.
#include "engine/collision/Pick.h"
#include "engine/core/Animation.h"
#include "engine/core/AnimationKeys.h"
#include "engine/core/Bone.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/geometry/TextureImage.h"
#include "support/EngineFixture.h"
#include "support/ModelChecks.h"
#include "support/TempDir.h"
#include "tools/datagen/DataSet.h"
#include "tools/datagen/MapLayout.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; binary mode keeps "\r\n" line endings intact, which the
// command-file test compares exactly.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Every regular file under root, by path relative to it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
    // A std::map keeps the files sorted by relative path, so two trees can be compared name by
    // name whatever order the directory walk visited them in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path().string());
    return files;
}

// Little-endian: the loop runs from the byte at at+3 down to at, shifting each one in, so the
// first byte ends lowest. For example, bytes 0B 00 00 00 give 11. The caller must make sure four
// bytes exist at `at`.
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// EXPECT rather than ASSERT: a failed decode is recorded, but the image is still returned
// (possibly empty), and the caller's size checks then fail too, with the file named in the scoped
// trace.
RgbaImage Decode(const std::string& bytes) {
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image, error)) << error;
    return image;
}

/// An Ogg Vorbis file decoded from memory: rate, channels and length in sample frames.
struct OggInfo {
    // Stays 0 when the stream cannot be opened.
    long rate = 0;
    int channels = 0;
    // -1 until the stream opens, so a file that fails to open also fails every length check.
    long long frames = -1;
    // Largest absolute sample seen, scaled so that full scale is 1.0.
    float peak = 0;
};

// Decodes from memory through libvorbisfile callbacks. Only read_func is set, so the stream is
// treated as unseekable and read straight through.
OggInfo DecodeOgg(const std::string& bytes) {
    // A cursor into the caller's bytes. It must not outlive `bytes`.
    struct Source {
        const std::string* bytes;
        size_t at = 0;
    } source{&bytes};
    ov_callbacks callbacks{};
    // Copies no more than is left. With 4096 bytes asked for and 1000 left, it copies 1000 and
    // returns 1000 / size whole items. The size test keeps a zero item size from dividing by zero.
    callbacks.read_func = [](void* out, size_t size, size_t count, void* src) -> size_t {
        Source* s = static_cast<Source*>(src);
        const size_t n = std::min(size * count, s->bytes->size() - s->at);
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
        return size ? n / size : 0;
    };
    OggVorbis_File vf;
    OggInfo info;
    // On failure the info comes back with frames -1 and rate 0.
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return info;
    // Index -1 asks for the info of the current bitstream section.
    const vorbis_info* vi = ov_info(&vf, -1);
    info.rate = vi->rate;
    info.channels = vi->channels;
    // Counting starts here, once the stream is known to open.
    info.frames = 0;
    char pcm[4096];
    int section = 0;
    // ov_read is asked for little-endian (0), 16-bit (2), signed (1) samples. The loop ends at end
    // of stream (0) or on an error (negative).
    for (long got; (got = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section)) > 0;) {
        // The bytes are read in pairs; `i + 1 < got` skips a trailing odd byte.
        for (long i = 0; i + 1 < got; i += 2) {
            int16_t v;
            std::memcpy(&v, pcm + i, 2);
            // Dividing by 32768 maps -32768 to exactly 1.0 and 32767 to just under it.
            info.peak = std::max(info.peak, std::abs(v / 32768.0f));
        }
        // Bytes become sample frames: 2 bytes a sample, one sample per channel. For example, 4096
        // bytes of mono give 2048 frames.
        info.frames += got / 2 / info.channels;
    }
    // Releases the decoder's state. Source lives on this stack frame, so nothing else holds it
    // afterwards.
    ov_clear(&vf);
    return info;
}

/// The data set generated once for the whole suite; each test starts from a clean engine.
class DataSetTest : public EngineTest {
protected:
    // Runs once before the first test. Every test reads this one folder and none writes to it, so
    // generating again per test would only cost time.
    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>();
        datagen::GenerateAll(dir->path(), GRELMOTH_GLSL_DIR);
    }
    // Destroying the TempDir removes the generated folder after the last test.
    static void TearDownTestSuite() { dir.reset(); }

    // Joins a relative path onto the suite's folder. It is only valid between SetUpTestSuite and
    // TearDownTestSuite.
    static std::string PathOf(const std::string& rel) { return *dir / rel; }
    static std::string File(const std::string& rel) { return ReadBytes(PathOf(rel)); }

    static std::unique_ptr<TempDir> dir;
};
// The static member's single definition, shared by every test of the suite.
std::unique_ptr<TempDir> DataSetTest::dir;

// Each listed file must exist as a regular file and be non-empty.
TEST_F(DataSetTest, EveryFileTheGameReadsIsMade) {
    const char* const files[] = {
        "embedded/launcher.png",       "embedded/src/aladdin.ogg",   "embedded/src/crash2.png",
        "src/versionnum.qnl",          "src/glsl/default.vert.glsl", "src/glsl/greyscale.frag.glsl",
        "data/bat/autoexec.txt",       "data/bat/maps/test.txt",     "data/music/launcher.ogg",
        "data/music/loadbeat.ogg",     "data/music/mus_idle0.ogg",   "data/music/mus_intense0.ogg",
        "data/textures/0.png",         "data/textures/1.png",        "data/textures/crosshair.png",
        "data/textures/health_b.png",  "data/textures/health_f.png", "data/textures/stamina_b.png",
        "data/textures/stamina_f.png", "data/sounds/0.ogg",          "data/sounds/1.ogg",
        "data/sounds/2.ogg",           "data/sounds/3.ogg",          "data/sounds/4.ogg",
        "data/models/0.b3d",           "data/models/1.b3d",          "data/models/2.b3d",
        "data/models/clocktest.b3d",   "data/models/skybox.b3d",     "data/maps/test.3ds",
        "data/maps/c_test.3ds",        "data/maps/thumb/test.png",   "data/maps/skies/test.png",
        "data/fmv/intro.vek"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(fs::is_regular_file(PathOf(f)));
        EXPECT_GT(fs::file_size(PathOf(f)), 0u);
    }
    // The screenshot folder only has to exist; it is checked apart from the file list because it
    // may hold nothing.
    EXPECT_TRUE(fs::is_directory(PathOf("data/screenshots")));
    // The shaders are the repository's own, copied unchanged.
    EXPECT_EQ(File("src/glsl/greyscale.frag.glsl"), ReadBytes(std::string(GRELMOTH_GLSL_DIR) + "/greyscale.frag.glsl"));
}

// Generates a second copy in a fresh folder. The check fails if any output depends on time,
// randomness without a fixed seed, or directory order.
TEST_F(DataSetTest, RunningTwiceGivesTheSameBytes) {
    TempDir again;
    datagen::GenerateAll(again.path(), GRELMOTH_GLSL_DIR);
    const auto first = Tree(dir->path()), second = Tree(again.path());
    // Equal counts, together with every first name being found in the second tree, make the two
    // name sets identical. The loop then compares the bytes.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        // ASSERT stops before second.at would throw on a missing name.
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_TRUE(second.at(name) == bytes) << name << " differs between runs";
    }
}

// Exact bytes, CRLF line endings included, and a final CRLF after each file's last line.
TEST_F(DataSetTest, CommandFilesAndBuildNumberReadAsTheGameExpects) {
    EXPECT_EQ(File("data/bat/autoexec.txt"),
              "set music.idle mus_idle\r\nset music.intense mus_intense\r\nset gfx.vsync 0\r\nmap test\r\n");
    EXPECT_EQ(File("data/bat/maps/test.txt"), "spawnpos 0 20 0 0 0 0\r\nplayer.create\r\n"
                                              "light.createsw 1 300 8 255 220 180\r\nnode.create\r\nmusic.playdyn\r\n");
    EXPECT_EQ(File("src/versionnum.qnl"), "Global AutoBuildNumber$ = \"1498\"\r\n");
}

// Reads the IHDR fields straight from the bytes. The PNG signature takes 8 bytes, then the chunk
// length takes 4 and the type "IHDR" takes bytes 12 to 15. Width and height follow at 16 and 20,
// bit depth at 24 and colour type at 25.
TEST_F(DataSetTest, PicturesDecodeAtTheirSizes) {
    const struct {
        const char* file;
        int w, h;
        int colour_type; ///< PNG: 2 RGB, 3 palette, 6 RGBA
        int bit_depth;
    } pictures[] = {
        {"embedded/launcher.png", 640, 480, 2, 8},     {"embedded/src/crash2.png", 320, 240, 3, 2},
        {"data/textures/0.png", 64, 64, 6, 8},         {"data/textures/1.png", 32, 32, 6, 8},
        {"data/textures/crosshair.png", 16, 16, 6, 8}, {"data/textures/health_b.png", 12, 49, 6, 8},
        {"data/textures/health_f.png", 5, 40, 6, 8},   {"data/textures/stamina_b.png", 12, 49, 6, 8},
        {"data/textures/stamina_f.png", 5, 40, 6, 8},  {"data/maps/thumb/test.png", 640, 360, 2, 8},
        {"data/maps/skies/test.png", 256, 256, 2, 8},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        const std::string bytes = File(p.file);
        // 33 bytes is the signature (8) plus the whole IHDR chunk (4 length + 4 type + 13 data + 4
        // CRC), so bytes 24 and 25 exist.
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes.compare(12, 4, "IHDR"), 0);
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[24])), p.bit_depth);
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[25])), p.colour_type);
        const RgbaImage image = Decode(bytes);
        EXPECT_EQ(image.width, p.w);
        EXPECT_EQ(image.height, p.h);
    }

    // The glow's alpha follows its brightness; the bullet hole is dark and opaque in the middle, clear at the corner.
    const RgbaImage glow = Decode(File("data/textures/0.png"));
    // Red equals alpha in every texel, which is what ties the glow's transparency to its
    // brightness.
    for (size_t i = 0; i < glow.pixels.size(); i += 4)
        ASSERT_EQ(glow.pixels[i + 3], glow.pixels[i]) << "texel " << i / 4;
    // Red of the centre texel (32, 32) of the 64-wide picture: offset (32*64+32)*4.
    EXPECT_GT(glow.pixels[(32 * 64 + 32) * 4], 240);
    // Index 3 is the alpha of the top-left texel (0, 0).
    EXPECT_EQ(glow.pixels[3], 0);
    const RgbaImage hole = Decode(File("data/textures/1.png"));
    // The centre texel (16, 16) of the 32 x 32 bullet hole.
    const unsigned char* centre = &hole.pixels[(16 * 32 + 16) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_LT(centre[0], 32);
    EXPECT_EQ(hole.pixels[3], 0);

    // The crash picture's 2-bit indices unpack to the right palette entries: the mark, the field, the stripes.
    const RgbaImage crash = Decode(File("embedded/src/crash2.png"));
    // RGB of the decoded pixel at (x, y); the row stride is the picture's width in 4-byte texels.
    auto at = [&](int x, int y) {
        const unsigned char* p = &crash.pixels[(static_cast<size_t>(y) * crash.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(160, 100), (std::array<int, 3>{250, 250, 240}));
    EXPECT_EQ(at(100, 100), (std::array<int, 3>{90, 12, 16}));
    EXPECT_EQ(at(0, 0), (std::array<int, 3>{20, 16, 16}));
    EXPECT_EQ(at(12, 0), (std::array<int, 3>{240, 200, 30}));
}

// directory_iterator does not recurse, so the thumbnail and sky pictures in the subfolders are not
// counted. Only the PNGs lying directly in data/maps are.
TEST_F(DataSetTest, MapTexturesHaveNoPureBlackTexel) {
    // The 3DS reader loads map textures with black as transparent, so none may hold it.
    int textures = 0;
    for (const auto& entry : fs::directory_iterator(PathOf("data/maps"))) {
        if (entry.path().extension() != ".png") continue;
        ++textures;
        SCOPED_TRACE(entry.path().string());
        const RgbaImage image = Decode(ReadBytes(entry.path().string()));
        // A sum of 0 can only be pure black (0, 0, 0). Alpha is not looked at.
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            ASSERT_GT(image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2], 0) << "texel " << i / 4;
    }
    // Six map textures, matching the six materials and texture maps the chunk walk counts in
    // test.3ds.
    EXPECT_EQ(textures, 6);
}

// Each sound must be mono at its rate, last between min_s and max_s seconds, and not be silent.
TEST_F(DataSetTest, SoundsDecodeAtTheirLengths) {
    const struct {
        const char* file;
        long rate;
        float min_s, max_s;
    } sounds[] = {
        {"data/sounds/0.ogg", 22050, 0.1f, 0.3f},      {"data/sounds/1.ogg", 22050, 0.1f, 0.3f},
        {"data/sounds/2.ogg", 22050, 0.1f, 0.3f},      {"data/sounds/3.ogg", 22050, 0.1f, 0.3f},
        {"data/sounds/4.ogg", 22050, 1.0f, 1.0f},      {"data/music/launcher.ogg", 22050, 2, 12},
        {"data/music/loadbeat.ogg", 22050, 1, 4},      {"data/music/mus_idle0.ogg", 22050, 5, 10},
        {"data/music/mus_idle1.ogg", 22050, 5, 10},    {"data/music/mus_intense0.ogg", 22050, 5, 10},
        {"data/music/mus_intense1.ogg", 22050, 5, 10}, {"embedded/src/aladdin.ogg", 8000, 2, 12},
    };
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.file);
        const OggInfo info = DecodeOgg(File(s.file));
        EXPECT_EQ(info.rate, s.rate);
        EXPECT_EQ(info.channels, 1);
        // Divides by the expected rate, not the decoded one. A rate mismatch is caught on its own
        // line just above.
        const float seconds = static_cast<float>(info.frames) / static_cast<float>(s.rate);
        // The 0.001 s slack is about 22 frames at 22050 Hz. It makes the 1.0 to 1.0 range of 4.ogg
        // a near-exact length check.
        EXPECT_GE(seconds, s.min_s - 0.001f);
        EXPECT_LE(seconds, s.max_s + 0.001f);
        EXPECT_GT(info.peak, 0.05f); // not silent
    }
    // Music sets count from 0 without gaps; the game stops counting at the first missing number.
    EXPECT_FALSE(fs::exists(PathOf("data/music/mus_idle2.ogg")));
}

// Layout: "VEKMOVIE" (8 bytes), a 32-bit entry count at 8, a float frame rate at 12, then `count`
// 8-byte entries of size and offset from 16. With 11 entries the table ends at 16 + 88 = 104,
// where the first block must start.
TEST_F(DataSetTest, MovieTableFollowsTheMovieLayout) {
    const std::string vek = File("data/fmv/intro.vek");
    ASSERT_GE(vek.size(), 16u);
    EXPECT_EQ(vek.compare(0, 8, "VEKMOVIE"), 0);
    const int32_t count = static_cast<int32_t>(U32(vek, 8));
    ASSERT_EQ(count, 11);
    float rate;
    // The rate is copied as raw bytes into a host float.
    std::memcpy(&rate, vek.data() + 12, 4);
    EXPECT_EQ(rate, 10.0f);
    // The whole table must fit before any entry is read with U32.
    ASSERT_GE(vek.size(), 16u + 8u * count);
    size_t covered = 16 + 8 * static_cast<size_t>(count);
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE("entry " + std::to_string(k));
        const size_t size = U32(vek, 16 + 8 * k), offset = U32(vek, 20 + 8 * k);
        ASSERT_LE(offset + size, vek.size());
        // Each block must start where the previous one ended. The first must start right after the
        // table.
        EXPECT_EQ(offset, covered); // blocks follow the table in entry order, with no gaps
        covered = offset + size;
        const std::string block = vek.substr(offset, size);
        // Entry 0 is the soundtrack, an Ogg of one second (within 0.01 s). Every later entry is a
        // 160 x 120 picture.
        if (k == 0) {
            const OggInfo sound = DecodeOgg(block);
            EXPECT_EQ(sound.channels, 1);
            EXPECT_NEAR(static_cast<float>(sound.frames) / static_cast<float>(sound.rate), 1.0f, 0.01f);
        } else {
            const RgbaImage picture = Decode(block);
            EXPECT_EQ(picture.width, 160);
            EXPECT_EQ(picture.height, 120);
        }
    }
    // The last block ends at the end of the file, so no bytes are left over after the blocks.
    EXPECT_EQ(covered, vek.size());
}

// ------------------------------------------------------------------ models

/// The debug-log lines, one a line, for a failure message.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

/// Triangles whose corners wind against their vertex normals (the front face would point inward).
int BackwardTriangles(const Mesh* m) {
    // The cross product of the two edges from corner 0 points along the side the winding makes
    // front. It is compared with corner 0's vertex normal. For (0,0,0) (1,0,0) (0,1,0), n =
    // (0,0,1). A dot product of 0 or less counts as wrong, so a zero-area triangle counts too.
    int wrong = 0;
    for (const Surface* s : m->surf_list)
        for (int t = 0; t < s->no_tris; ++t) {
            const float* p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = &s->vert_coords[3 * static_cast<size_t>(s->tris[3 * t + k])];
            const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            // Only the first corner's normal is used; the other two corners' normals are not
            // checked.
            const float* vn = &s->vert_norm[3 * static_cast<size_t>(s->tris[3 * t])];
            if (n[0] * vn[0] + n[1] * vn[1] + n[2] * vn[2] <= 0) ++wrong;
        }
    return wrong;
}

/// The front faces of the engine's own cube face outward with its normals: the rule the models follow.
TEST_F(DataSetTest, EngineCubeWindsLikeTheModels) {
    // Sets the rule the model checks rely on: the engine's own cube counts 0 backward triangles.
    EXPECT_EQ(BackwardTriangles(Mesh::CreateCube()), 0);
}

// Each model must load as a mesh root with one surface and its front faces outward, centred within
// its tolerance. Its animation length, bone count and every bone's key count must match the table.
TEST_F(DataSetTest, ModelsLoadWithTheirShapes) {
    const struct {
        const char* file;
        float cx, cy, cz; ///< centre of the vertices' bounds
        float tolerance;
        int frames, bones;
    } models[] = {
        {"data/models/0.b3d", 1.5f, -1.5f, 4.0f, 0.6f, 0, 0},
        {"data/models/1.b3d", 1.4f, -1.5f, 4.0f, 0.6f, 0, 0},
        {"data/models/2.b3d", 0.0f, 0.0f, 0.0f, 0.1f, 42, 5},
        {"data/models/clocktest.b3d", 0.0f, 4.0f, 0.1f, 0.2f, 61, 1},
        {"data/models/skybox.b3d", 0.0f, 0.0f, 0.0f, 0.001f, 0, 0},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.file);
        // Resets per model so earlier loads and their log lines do not leak into this model's
        // checks.
        ResetEngine();
        Entity* e = Mesh::LoadAnimMesh(PathOf(m.file));
        Mesh* root = dynamic_cast<Mesh*>(e);
        ASSERT_NE(root, nullptr) << "the root must be a mesh";
        EXPECT_EQ(ModelFault(root), "");
        ASSERT_EQ(root->CountSurfaces(), 1);
        EXPECT_EQ(BackwardTriangles(root), 0);
        // Fills min_x to max_z, which the centre checks below read.
        root->GetBounds();
        EXPECT_NEAR((root->min_x + root->max_x) / 2, m.cx, m.tolerance);
        EXPECT_NEAR((root->min_y + root->max_y) / 2, m.cy, m.tolerance);
        EXPECT_NEAR((root->min_z + root->max_z) / 2, m.cz, m.tolerance);
        EXPECT_EQ(root->AnimLength(), m.frames);
        EXPECT_EQ(static_cast<int>(root->bones.size()), m.bones);
        for (Bone* b : root->bones) {
            ASSERT_NE(b->keys, nullptr);
            EXPECT_EQ(b->keys->frames, m.frames);
        }
        EXPECT_TRUE(log_lines.empty()) << "the reader found problems:\n" << Joined(log_lines);
        // Cleared so the next model is judged only on its own log lines.
        log_lines.clear();
    }
}

// 24 vertices and 12 triangles make four corners and two triangles per face. Each vertex's largest
// absolute coordinate is 10, so it lies on the cube of half-size 10. A negative position-normal
// dot product means the normal points toward the centre.
TEST_F(DataSetTest, SkyboxIsAnInwardCubeWithUvs) {
    Mesh* sky = dynamic_cast<Mesh*>(Mesh::LoadAnimMesh(PathOf("data/models/skybox.b3d")));
    ASSERT_NE(sky, nullptr);
    const Surface* s = sky->GetSurface(1);
    ASSERT_EQ(s->no_verts, 24);
    ASSERT_EQ(s->no_tris, 12);
    for (int v = 0; v < s->no_verts; ++v) {
        const float* p = &s->vert_coords[3 * v];
        const float* n = &s->vert_norm[3 * v];
        EXPECT_FLOAT_EQ(std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])}), 10.0f);
        EXPECT_LT(p[0] * n[0] + p[1] * n[1] + p[2] * n[2], 0) << "vertex " << v << " faces outward";
        const float u = s->vert_tex_coords0[2 * v], w = s->vert_tex_coords0[2 * v + 1];
        EXPECT_TRUE((u == 0 || u == 1) && (w == 0 || w == 1));
    }
}

/// Mean position of the posed vertices whose rest position passes the test.
template <class Pick> std::array<float, 3> PosedCentre(Mesh* m, Pick pick) {
    // Rest and posed surfaces share vertex indices, so the pick is made on rest coordinates and
    // the sum taken from the posed ones.
    const Surface* rest = m->GetSurface(1);
    const Surface* posed = m->anim_surf_list.at(0);
    std::array<float, 3> sum{};
    int n = 0;
    for (int v = 0; v < rest->no_verts; ++v)
        if (pick(&rest->vert_coords[3 * v])) {
            for (int k = 0; k < 3; ++k)
                sum[k] += posed->vert_coords[3 * v + k];
            ++n;
        }
    // With no match, the std::max below divides by 1 and the result is all zeros, after this check
    // has failed.
    EXPECT_GT(n, 0);
    for (float& c : sum)
        c /= static_cast<float>(std::max(n, 1));
    return sum;
}

TEST_F(DataSetTest, FigureWalksOnItsBones) {
    Mesh* sci = dynamic_cast<Mesh*>(Mesh::LoadAnimMesh(PathOf("data/models/2.b3d")));
    ASSERT_NE(sci, nullptr);
    // Each leg from hip to foot, as posed: the leg's rest vertices at the hip (y 0) and at the foot (y -8).
    auto leg = [&](float side) {
        auto part = [side](float y) {
            // Exact y match on rest coordinates. side -1 picks x between -1.95 and -0.25 (the left
            // leg); side 1 picks the mirror.
            return [side, y](const float* p) { return p[1] == y && side * p[0] > 0.25f && side * p[0] < 1.95f; };
        };
        const std::array<float, 3> hip = PosedCentre(sci, part(0)), foot = PosedCentre(sci, part(-8));
        return std::array<float, 3>{foot[0] - hip[0], foot[1] - hip[1], foot[2] - hip[2]};
    };
    // Frame 2 starts the cycle standing; frame 12 is the full swing of 30 degrees about the hips, the legs
    // opposite ways (the pelvis also turns a little, about the vertical).
    Animation::AnimateMesh(sci, 2, 0, 42);
    std::array<float, 3> left = leg(-1);
    EXPECT_NEAR(left[0], 0, 1e-3f);
    EXPECT_NEAR(left[1], -8, 1e-3f);
    EXPECT_NEAR(left[2], 0, 1e-3f);
    Animation::AnimateMesh(sci, 12, 0, 42);
    left = leg(-1);
    const std::array<float, 3> right = leg(1);
    // A swing of 30 degrees keeps the leg length 8. Vertically that gives -8 cos 30, about -6.928,
    // and horizontally 8 sin 30 = 4.
    EXPECT_NEAR(left[1], -8 * std::cos(30 * 3.14159265f / 180), 1e-3f);
    EXPECT_NEAR(std::hypot(left[0], left[2]), 8 * std::sin(30 * 3.14159265f / 180), 1e-3f);
    // Legs swing opposite ways: x and z mirror while height stays equal.
    EXPECT_NEAR(right[0], -left[0], 1e-3f);
    EXPECT_NEAR(right[1], left[1], 1e-3f);
    EXPECT_NEAR(right[2], -left[2], 1e-3f);
}

TEST_F(DataSetTest, ClockHandTurnsOncePerSixtyFrames) {
    Mesh* clock = dynamic_cast<Mesh*>(Mesh::LoadAnimMesh(PathOf("data/models/clocktest.b3d")));
    ASSERT_NE(clock, nullptr);
    // The hand lies in front of the face (surfaces hold z negated).
    auto hand = [](const float* p) { return p[2] > 0.12f && std::abs(p[0]) < 0.2f && p[1] < 6.5f; };
    // Rest: the hand points up from the centre at (0, 4); a quarter of the way round, it points sideways.
    const float at_frame[][3] = {{1, 0, 5.1f}, {16, 1.1f, 4.0f}, {31, 0, 2.9f}, {61, 0, 5.1f}};
    for (const auto& f : at_frame) {
        SCOPED_TRACE("frame " + std::to_string(static_cast<int>(f[0])));
        Animation::AnimateMesh(clock, f[0], 0, 61);
        const std::array<float, 3> c = PosedCentre(clock, hand);
        EXPECT_NEAR(std::abs(c[0]), f[1], 1e-3f);
        EXPECT_NEAR(c[1], f[2], 1e-3f);
    }
}

// ------------------------------------------------------------------ the map

/// Reads a 3DS chunk header at `at`: id and length.
std::pair<int, uint32_t> Chunk(const std::string& b, size_t at) {
    // A 3DS chunk header is 6 bytes: a 16-bit little-endian id, then a 32-bit length that counts
    // the header itself.
    return {static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8, U32(b, at + 2)};
}

TEST_F(DataSetTest, MapFilesHaveTheChunkTreeTheReaderWalks) {
    for (const char* file : {"data/maps/test.3ds", "data/maps/c_test.3ds"}) {
        SCOPED_TRACE(file);
        const std::string b = File(file);
        const auto [id, length] = Chunk(b, 0);
        EXPECT_EQ(id, 0x4D4D);
        EXPECT_EQ(length, b.size()); // the main chunk's length is the file's size
        // Every chunk's length stays inside its parent's.
        std::vector<std::pair<size_t, size_t>> stack = {{0, b.size()}};
        const std::vector<int> containers = {0x4D4D, 0x3D3D, 0xAFFF, 0xA020, 0xA200, 0x4100};
        size_t at = 6;
        int objects = 0, materials = 0, maps = 0;
        while (at < b.size()) {
            // A chunk ending where its parent does closes the parent too, so several levels can be
            // popped at once.
            while (at >= stack.back().second)
                stack.pop_back();
            const auto [cid, clen] = Chunk(b, at);
            // A length of at least 6 also keeps the walk moving forward; a zero length would loop
            // forever.
            ASSERT_GE(clen, 6u);
            ASSERT_LE(at + clen, stack.back().second) << "chunk " << std::hex << cid << " overruns its parent";
            objects += cid == 0x4000;
            materials += cid == 0xAFFF;
            maps += cid == 0xA300;
            size_t body = at + 6;
            // An object chunk's children start after its zero-terminated name.
            if (cid == 0x4000) body += std::strlen(b.data() + body) + 1; // the object's name
            // Listed containers and object chunks are entered to walk their children. Any other
            // chunk is skipped whole by its length.
            if (std::find(containers.begin(), containers.end(), cid) != containers.end() || cid == 0x4000) {
                stack.push_back({at, at + clen});
                at = body;
            } else {
                at += clen;
            }
        }
        if (std::string(file) == "data/maps/test.3ds") {
            EXPECT_EQ(objects, 6);
            EXPECT_EQ(materials, 6);
            EXPECT_EQ(maps, 6);
        } else {
            EXPECT_EQ(objects, 1);
        }
    }
}

// Every surface with triangles must carry a texture and keep real uvs: some vertex's u must differ
// from vertex 0's by more than 0.4.
TEST_F(DataSetTest, MapMaterialsCarryTheirTexturesAndUvs) {
    Mesh* map = dynamic_cast<Mesh*>(Mesh::LoadAnimMesh(PathOf("data/maps/test.3ds")));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(ModelFault(map), "");
    int textured = 0;
    for (const Surface* s : map->surf_list) {
        // Surfaces with no triangles are skipped and not counted as textured.
        if (s->no_tris == 0) continue;
        ASSERT_NE(s->brush->tex[0], nullptr) << "a surface of material " << s->brush->name << " has no texture";
        ++textured;
        float spread = 0;
        for (int v = 1; v < s->no_verts; ++v)
            spread = std::max(spread, std::abs(s->vert_tex_coords0[2 * v] - s->vert_tex_coords0[0]));
        EXPECT_GT(spread, 0.4f) << s->brush->name << " lost its uvs";
    }
    EXPECT_EQ(textured, 6);
    EXPECT_TRUE(log_lines.empty()) << "the reader found problems:\n" << Joined(log_lines);
}

/// The game's map transform: pitch -90, scale (-16, 16, 16), then the flip of every triangle. The game turns it
/// through the API, whose pitch is the engine's negated.
Mesh* LoadAsTheGameDoes(const std::string& path) {
    // A load that does not give a mesh root returns nullptr, and the caller's ASSERT reports the
    // file.
    Mesh* m = dynamic_cast<Mesh*>(Mesh::LoadAnimMesh(path));
    if (!m) return nullptr;
    m->RotateEntity(90, 0, 0);
    m->ScaleEntity(-16, 16, 16);
    m->FlipMesh();
    // Makes the map pickable by the line picks in the test below.
    m->EntityPickMode(2, 1);
    return m;
}

// Casts vertical and horizontal rays through the map after the game's transform. Each hit's
// position and normal must match the layout constants, for both the main map and c_test.
TEST_F(DataSetTest, MapThroughTheGameTransformHasFloorLedgeSlabAndWall) {
    using namespace datagen;
    // A file point (x, y, z) lands at (-16x, 16z, -16y) in the world.
    const float ledge_x = -16 * kLedgeX, ledge_z = -16 * kLedgeY, slab_x = -16 * kSlabX, slab_z = -16 * kSlabY;
    const struct {
        const char* what;
        float x, y, z, dx, dy, dz;
        float hit_y, hit_z; ///< where the pick lands
        float ny, nz;       ///< the normal there (the side the pick came from)
    } picks[] = {
        {"floor at the spawn point", 0, 100, 0, 0, -200, 0, 0, 0, 1, 0},
        {"ledge top, 8 up", ledge_x, 100, ledge_z, 0, -200, 0, 16 * kLedgeTop, ledge_z, 1, 0},
        {"slab top", slab_x, 100, slab_z, 0, -200, 0, 16 * kSlabTop, slab_z, 1, 0},
        {"slab underside, 12 up", slab_x, 0.5f, slab_z, 0, 50, 0, 16 * kSlabUnder, slab_z, -1, 0},
        {"floor under the slab", slab_x, 11.5f, slab_z, 0, -50, 0, 0, slab_z, 1, 0},
        {"the wall to shoot", 0, 24, 0, 0, 0, 400, 24, 264, 0, -1},
    };
    for (const char* file : {"data/maps/test.3ds", "data/maps/c_test.3ds"}) {
        // Reset so the previous file's mesh is gone and cannot take this file's picks.
        ResetEngine();
        ASSERT_NE(LoadAsTheGameDoes(PathOf(file)), nullptr) << file;
        for (const auto& p : picks) {
            SCOPED_TRACE(std::string(file) + ": " + p.what);
            // The ray runs from (x, y, z) along (dx, dy, dz); its length is the vector's. For
            // example, the wall ray starts at z 0 and reaches z 400, hitting at 264.
            ASSERT_NE(Pick::LinePick(p.x, p.y, p.z, p.dx, p.dy, p.dz), nullptr);
            EXPECT_NEAR(Pick::PickedY(), p.hit_y, 1e-3f);
            EXPECT_NEAR(Pick::PickedZ(), p.hit_z, 1e-3f);
            // Every ray has dx 0, so the hit's x must equal the start x.
            EXPECT_NEAR(Pick::PickedX(), p.x, 1e-3f);
            // The normal faces the side the ray came from: up for a downward ray, down for an
            // upward one, and -z for the wall ray cast along +z.
            EXPECT_NEAR(Pick::PickedNY(), p.ny, 1e-4f);
            EXPECT_NEAR(Pick::PickedNZ(), p.nz, 1e-4f);
        }
    }
}

} // namespace
