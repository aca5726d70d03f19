// Terrain grids: thresholds, heightmaps (good and hostile), heights, normals, copies, and the split recursion.
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/Terrain.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
using TerrainTest = EngineTest;

// A camera whose frustum lets everything through, standing at (x, y, z).
Camera* OpenEye(float x, float y, float z) {
    Camera* cam = Camera::CreateCamera();
    cam->PositionEntity(x, y, z);
    for (auto& plane : cam->frustum) {
        plane[0] = plane[1] = plane[2] = 0;
        plane[3] = 1;
    }
    return cam;
}

std::vector<unsigned char> Grey(int w, int h, unsigned char v) {
    return texfiles::Solid(w, h, v, v, v);
}

// A PNG written byte by byte, for depths and colour types the image writer does not make: IHDR, an optional
// PLTE, one IDAT holding raw_rows (filter byte first on each row) in a stored zlib stream, IEND.
std::string RawPng(int w, int h, int depth, int colour, const std::string& raw_rows, const std::string& palette) {
    auto crc = [](const std::string& bytes) {
        unsigned long c = 0xffffffffUL;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320UL & (0UL - (c & 1)));
        }
        return c ^ 0xffffffffUL;
    };
    auto be32 = [](unsigned long v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(data.size()) + type + data + be32(crc(type + data));
    };
    std::string ihdr = be32(w) + be32(h);
    ihdr += {char(depth), char(colour), 0, 0, 0};
    unsigned long a = 1, b = 0;
    for (unsigned char c : raw_rows) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const size_t n = raw_rows.size();
    std::string z = {
        char(0x78), char(0x01), char(1), char(n & 0xff), char(n >> 8), char(~n & 0xff), char((~n >> 8) & 0xff)};
    z += raw_rows + be32((b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    png += chunk("IHDR", ihdr);
    if (!palette.empty()) png += chunk("PLTE", palette);
    return png + chunk("IDAT", z) + chunk("IEND", "");
}
} // namespace

TEST_F(TerrainTest, SplitThresholdsFollowTheGridSize) {
    struct Case {
        int n, last;
        float first;
    } cases[] = {{50, 10, 0.000596046f}, {128, 11, 0.00390625f}, {256, 12, 0.015625f}, {2048, 20, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        float level[21];
        Terrain::SplitThresholds(c.n, level);
        EXPECT_NEAR(level[0], c.first, c.first * 1e-5f);
        for (int i = 1; i <= c.last; ++i)
            EXPECT_NEAR(level[i], level[i - 1] / 2, level[i] * 1e-5f) << i;
        for (int i = c.last + 1; i <= 20; ++i)
            EXPECT_EQ(level[i], 0.0f) << i;
    }
    Terrain* t = Terrain::CreateTerrain(256);
    EXPECT_NEAR(t->level2dzsize[12], 3.8147e-6f, 1e-9f);
    EXPECT_EQ(t->size, 256);
    EXPECT_EQ(t->vsize, 30);
    EXPECT_EQ(Terrain::terrain_list.back(), t);
    EXPECT_EQ(t->GetParent(), nullptr);
    EXPECT_EQ(Global::root_ent->child_list.back(), t);
}

TEST_F(TerrainTest, SizesOutsideTheGridRangeAreRefused) {
    EXPECT_EQ(Terrain::CreateTerrain(0), nullptr);
    EXPECT_EQ(Terrain::CreateTerrain(-5), nullptr);
    EXPECT_EQ(Terrain::CreateTerrain(kMaxTerrainSize + 1), nullptr);
    EXPECT_TRUE(Logged("CreateTerrain"));
    EXPECT_TRUE(Terrain::terrain_list.empty());
}

TEST_F(TerrainTest, HeightsStartZeroAndTheLastRowIsItsOwn) {
    Terrain* t = Terrain::CreateTerrain(10);
    ASSERT_EQ(t->height.size(), 121u);
    for (float h : t->height)
        EXPECT_EQ(h, 0.0f);
    ASSERT_EQ(t->normals.size(), 3 * 121u);
    for (float n : t->normals)
        EXPECT_EQ(n, 0.0f);
    t->ModifyTerrain(2, 3, 0.5f);
    EXPECT_EQ(t->TerrainHeight(2, 3), 0.5f);
    // (0, 10) and (1, 0) are two grid points, not one element.
    t->ModifyTerrain(0, 10, 0.25f);
    EXPECT_EQ(t->TerrainHeight(0, 10), 0.25f);
    EXPECT_EQ(t->TerrainHeight(1, 0), 0.0f);
    t->ModifyTerrain(10, 10, 0.75f);
    EXPECT_EQ(t->TerrainHeight(10, 10), 0.75f);
    for (auto [x, z] : {std::pair{-1, 0}, {0, 11}, {11, 3}}) {
        log_lines.clear();
        t->ModifyTerrain(x, z, 9);
        EXPECT_TRUE(Logged("ModifyTerrain")) << x << "," << z;
    }
    for (float h : t->height)
        EXPECT_NE(h, 9.0f);
}

TEST_F(TerrainTest, FlatNormalsPointUpEverywhere) {
    Terrain* t = Terrain::CreateTerrain(64);
    t->UpdateNormals();
    for (int x = 0; x <= 64; ++x)
        for (int z = 0; z <= 64; ++z) {
            const float* n = &t->normals[size_t(t->Element(x, z)) * 3];
            ASSERT_EQ(n[0], 0.0f);
            ASSERT_EQ(n[1], 0.9375f);
            ASSERT_EQ(n[2], 0.0f);
        }
    // A ridge along z tilts the interior normals of its flanks away from it, in stored units.
    t->ModifyTerrain(10, 5, 1);
    t->UpdateNormals();
    const float* left = &t->normals[size_t(t->Element(9, 5)) * 3];
    const float* right = &t->normals[size_t(t->Element(11, 5)) * 3];
    EXPECT_EQ(left[0], -1.0f);
    EXPECT_EQ(right[0], 1.0f);
}

TEST_F(TerrainTest, PointsMapToGridAndHeightsComeFromTheCellUnderThem) {
    Terrain* t = Terrain::CreateTerrain(8);
    EXPECT_EQ(t->TerrainX(5, 0, -3), 5);
    EXPECT_EQ(t->TerrainZ(5, 0, -3), -3);
    // A plane h = 0.01 x + 0.02 z is reproduced exactly by any triangle of any cell.
    for (int x = 0; x <= 8; ++x)
        for (int z = 0; z <= 8; ++z)
            t->ModifyTerrain(x, z, 0.01f * x + 0.02f * z);
    struct Case {
        float x, z;
    } cases[] = {{2.25f, -3.5f}, {2.75f, -3.75f}, {0, 0}, {7.9f, -7.9f}, {5, -1}};
    for (const Case& c : cases)
        EXPECT_NEAR(t->TerrainY(c.x, 100, c.z), 30 * (0.01f * c.x - 0.02f * c.z), 1e-4f) << c.x << "," << c.z;
    // One raised point: the cell holding the point answers, not its neighbour.
    Terrain* bump = Terrain::CreateTerrain(8);
    bump->ModifyTerrain(3, 4, 1);
    EXPECT_NEAR(bump->TerrainY(3.25f, 0, -4.25f), 30 * 0.5f, 1e-4f); // in cell (3, 4), lower triangle
    EXPECT_NEAR(bump->TerrainY(2.75f, 0, -3.75f), 30 * 0.5f, 1e-4f); // in cell (2, 3), upper triangle
    EXPECT_NEAR(bump->TerrainY(3.5f, 0, -2.5f), 0.0f, 1e-4f);        // cell (3, 2) does not reach (3, 4)
    // Points off the grid take the nearest edge.
    EXPECT_NEAR(bump->TerrainY(-5, 0, -4), 0.0f, 1e-6f);
}

TEST_F(TerrainTest, CopiesOwnTheirHeightsAndFreeingKeepsTheOthersInOrder) {
    Terrain* a = Terrain::CreateTerrain(16);
    a->ModifyTerrain(1, 1, 0.3f);
    Terrain* b = Terrain::CreateTerrain(8);
    auto* copy = static_cast<Terrain*>(a->CopyEntity(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->size, 16);
    EXPECT_EQ(copy->TerrainHeight(1, 1), 0.3f);
    copy->ModifyTerrain(1, 1, 0.9f);
    EXPECT_EQ(a->TerrainHeight(1, 1), 0.3f);
    EXPECT_TRUE(copy->c_col_tree && copy->c_col_tree->triangles.empty());
    EXPECT_EQ(Terrain::terrain_list, (std::list<Terrain*>{a, b, copy}));
    a->FreeEntity();
    EXPECT_EQ(Terrain::terrain_list, (std::list<Terrain*>{b, copy}));
}

TEST_F(TerrainTest, HeightmapsFillTheGrid) {
    TempDir dir;
    // All white: every grid point is 1.
    texfiles::WritePng(dir / "white.png", 64, 64, Grey(64, 64, 255));
    Terrain* white = Terrain::LoadTerrain(dir / "white.png");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->size, 64);
    for (float h : white->height)
        ASSERT_NEAR(h, 1.0f, 1e-6f);
    // Row 2, column 5 is grid point (2, 5); rows past the width play no part.
    auto tall = Grey(64, 100, 0);
    texfiles::Put(tall, 64, 5, 2, 51, 51, 51);
    for (int y = 64; y < 100; ++y)
        texfiles::Put(tall, 64, 0, y, 255, 255, 255);
    texfiles::WritePng(dir / "tall.png", 64, 100, tall);
    Terrain* t = Terrain::LoadTerrain(dir / "tall.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->size, 64);
    EXPECT_NEAR(t->TerrainHeight(2, 5), 51 * 0.003921569f, 1e-6f);
    EXPECT_NEAR(t->TerrainHeight(5, 2), 0.0f, 1e-6f);
    EXPECT_NEAR(t->TerrainHeight(64, 0), 0.0f, 1e-6f); // the far row repeats row 63, not row 64
    // A picture shorter than it is wide keeps its rows where they are; the rows it lacks are 0.
    auto low = Grey(64, 10, 255);
    texfiles::Put(low, 64, 0, 0, 51, 51, 51);
    texfiles::Put(low, 64, 63, 9, 102, 102, 102);
    texfiles::WritePng(dir / "low.png", 64, 10, low);
    Terrain* lt = Terrain::LoadTerrain(dir / "low.png");
    ASSERT_NE(lt, nullptr);
    EXPECT_EQ(lt->size, 64);
    struct Point {
        int x, z;
        float h;
    } low_points[] = {{0, 0, 0.2f}, {1, 0, 1},  {0, 1, 1},   {9, 63, 0.4f}, {9, 64, 0.4f},
                      {9, 62, 1},   {10, 0, 0}, {10, 63, 0}, {63, 5, 0},    {64, 64, 0}};
    for (const Point& p : low_points)
        EXPECT_NEAR(lt->TerrainHeight(p.x, p.z), p.h, 1e-6f) << p.x << ", " << p.z;
    // A picture wider than 2048 keeps its width as the grid size, one pixel per grid point.
    const int wide_w = 2049;
    auto wide = Grey(wide_w, 2, 0);
    texfiles::Put(wide, wide_w, 2048, 0, 255, 255, 255);
    texfiles::Put(wide, wide_w, 1, 1, 51, 51, 51);
    texfiles::WritePng(dir / "wide.png", wide_w, 2, wide);
    Terrain* wt = Terrain::LoadTerrain(dir / "wide.png");
    ASSERT_NE(wt, nullptr);
    EXPECT_EQ(wt->size, wide_w);
    EXPECT_NEAR(wt->TerrainHeight(0, 2048), 1, 1e-6f);
    EXPECT_NEAR(wt->TerrainHeight(0, 2047), 0, 1e-6f);
    EXPECT_NEAR(wt->TerrainHeight(0, 2049), 1, 1e-6f); // the far column repeats the last
    EXPECT_NEAR(wt->TerrainHeight(1, 1), 0.2f, 1e-6f);
    EXPECT_NEAR(wt->TerrainHeight(1, 2), 0, 1e-6f);
    wt->FreeEntity();
    // A missing file gives the flat 128 terrain, with a log line.
    Terrain* flat = Terrain::LoadTerrain(dir / "missing.png");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->size, 128);
    EXPECT_EQ(flat->vsize, 30);
    EXPECT_NEAR(flat->level2dzsize[0], 0.00390625f, 1e-9f);
    for (float h : flat->height)
        ASSERT_EQ(h, 0.0f);
    EXPECT_TRUE(Logged("LoadTerrain"));
}

// Every height and normal of heightmaps of odd sizes, bit for bit: a picture taller than wide and one lower than
// wide, so the repeated far edge, the missing rows and the clamped border normals all count.
TEST_F(TerrainTest, HeightmapTerrainsKeepEveryHeightAndNormalBitForBit) {
    TempDir dir;
    auto hash = [](const Terrain& t) {
        std::uint64_t h = 1469598103934665603ull;
        for (const std::vector<float>* values : {&t.height, &t.normals})
            for (float v : *values) {
                std::uint32_t bits;
                std::memcpy(&bits, &v, 4);
                for (int k = 0; k < 4; ++k)
                    h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
            }
        return h;
    };
    struct Case {
        int w, h;
        std::uint64_t expected;
    } cases[] = {{7, 9, 4926790975238151757ull}, {5, 3, 17674264437650918559ull}};
    for (const Case& c : cases) {
        std::vector<unsigned char> rgba(size_t(c.w) * c.h * 4, 255);
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgba[i] = static_cast<unsigned char>((i * 97 + i / 4 * 31) % 256);
        const std::string path = dir / ("odd" + std::to_string(c.w) + ".png");
        texfiles::WritePng(path, c.w, c.h, rgba);
        Terrain* t = Terrain::LoadTerrain(path);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->size, c.w);
        EXPECT_EQ(hash(*t), c.expected) << c.w << " x " << c.h;
        t->FreeEntity();
    }
}

// Heightmaps found by fuzzing: files of a few hundred bytes that ask for large grids. A PSD of 17666 x 2 holds no
// picture data at all (and is far too wide for a grid), and a BMP of 2053 x 7 pixels a row of 177 bytes where each
// row takes 6160: both are refused before decoding and the flat terrain stands in.
TEST_F(TerrainTest, TinyFilesAskingForLargeGridsLoadOrAreRefused) {
    const struct {
        const char* name;
        int size;
    } cases[] = {{"heightmap-slow-1.bin", 128}, {"heightmap-slow-2.bin", 128}};
    for (const auto& c : cases) {
        std::string path = GRELMOTH_HOSTILE_DIR "/";
        path += c.name;
        Terrain* t = Terrain::LoadTerrain(path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size, c.size) << c.name;
        const size_t side = size_t(t->size) + 1;
        EXPECT_EQ(t->height.size(), side * side);
        EXPECT_EQ(t->normals.size(), 3 * side * side);
        t->FreeEntity();
    }
    EXPECT_TRUE(Logged("17666 pixels wide: its grid would take 4762 MiB, and heightmaps wider than 4096 are refused"));
    EXPECT_TRUE(Logged("picture size 2053 x 7 refused: 177 bytes of BMP picture data allow at most 0 pixels"));
}

/// A grey PNG of 8192 x 2 whose compressed data start with a broken stream header: decoding it would fail.
static std::string TooWideWithDamagedData() {
    std::string png = texfiles::PngBytes(2 * kMaxTerrainSize, 2, Grey(2 * kMaxTerrainSize, 2, 255));
    const std::size_t data = png.find("IDAT") + 4;
    png[data] = png[data + 1] = '\0';
    return png;
}

TEST_F(TerrainTest, HostileHeightmapsGiveATerrainNeverACrash) {
    TempDir dir;
    const std::string good = texfiles::PngBytes(16, 16, Grey(16, 16, 128));
    // 16-bit grey and palette PNGs, written by hand: IHDR with the given depth and colour type, one IDAT.
    auto png_of = RawPng;
    std::string rows16, rows_pal;
    for (int y = 0; y < 4; ++y) {
        rows16 += '\0';
        for (int x = 0; x < 4; ++x)
            rows16 += std::string("\xff\xff", 2);
        rows_pal += '\0';
        rows_pal += std::string(4, '\1');
    }
    struct Case {
        const char* name;
        std::string bytes;
        int size;
        float h00;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), 128, 0},
        {"one pixel", texfiles::PngBytes(1, 1, Grey(1, 1, 255)), 1, 1},
        {"too wide to decode", texfiles::PngBytes(100000, 1, Grey(100000, 1, 255)), 128, 0},
        {"wider than the largest grid", texfiles::PngBytes(kMaxTerrainSize + 1, 1, Grey(kMaxTerrainSize + 1, 1, 255)),
         128, 0},
        // Its header alone says it is too wide: the data are never decoded, so damaged data give the same reason.
        {"too wide, damaged data", TooWideWithDamagedData(), 128, 0},
        {"16-bit", png_of(4, 4, 16, 0, rows16, ""), 4, 1},
        {"palette", png_of(4, 4, 8, 3, rows_pal, std::string("\0\0\0\xff\xff\xff", 6)), 4, 1},
        {"empty", "", 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(std::string(c.name) + ".png", c.bytes);
        Terrain* t = Terrain::LoadTerrain(path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size, c.size);
        EXPECT_NEAR(t->TerrainHeight(0, 0), c.h00, 1e-6f);
        EXPECT_EQ(t->height.size(), size_t(c.size + 1) * size_t(c.size + 1));
        t->FreeEntity();
    }
    EXPECT_TRUE(Logged("4097 pixels wide: its grid would take 256 MiB, and heightmaps wider than 4096 are refused"));
    EXPECT_TRUE(Logged("8192 pixels wide: its grid would take 1024 MiB, and heightmaps wider than 4096 are refused"));
}

TEST_F(TerrainTest, TheRecursionIsFineNearTheEyeAndCoarseFarAway) {
    Terrain* t = Terrain::CreateTerrain(256);
    // Far away (3000 units, in view): 3e-9 * 3000^2 = 0.027 exceeds every threshold, so no split at all.
    t->eyepoint = OpenEye(128, 3000, -128);
    t->RecreateROAM();
    EXPECT_EQ(Terrain::triangleindex, 2);
    EXPECT_EQ(Terrain::vertex_data.size(), 6u * 8u);
    // Close to the middle: many more, and they are finest under the eye.
    t->eyepoint = OpenEye(128, 5, -128);
    t->RecreateROAM();
    const int near = Terrain::triangleindex;
    EXPECT_GT(near, 500);
    // No thresholds: the two roots alone.
    std::fill(t->level2dzsize, t->level2dzsize + 21, 0.0f);
    t->RecreateROAM();
    EXPECT_EQ(Terrain::triangleindex, 2);
    // A terrain no camera has drawn gives nothing.
    Terrain* unseen = Terrain::CreateTerrain(8);
    unseen->RecreateROAM();
    EXPECT_EQ(Terrain::triangleindex, 0);
}

TEST_F(TerrainTest, EmittedVerticesCarryTheirGridPointsNormalAndCoordinates) {
    Terrain* t = Terrain::CreateTerrain(8);
    for (int x = 0; x <= 8; ++x)
        for (int z = 0; z <= 8; ++z)
            t->ModifyTerrain(x, z, 0.01f * x * z);
    t->UpdateNormals();
    t->eyepoint = OpenEye(3, 1, -7);
    // Split everything down to unit cells (depth 6 for a grid of 8), and no further.
    std::fill(t->level2dzsize, t->level2dzsize + 21, 0.0f);
    std::fill(t->level2dzsize, t->level2dzsize + 6, 1.0f);
    t->RecreateROAM();
    bool seen = false;
    for (size_t v = 0; v + 8 <= Terrain::vertex_data.size(); v += 8) {
        const float* r = &Terrain::vertex_data[v];
        if (r[0] != 3 || r[2] != 7) continue;
        seen = true;
        EXPECT_NEAR(r[1], 30 * 0.21f, 1e-5f);
        EXPECT_EQ(r[6], 3);
        EXPECT_EQ(r[7], 7);
        const float* n = &t->normals[size_t(t->Element(3, 7)) * 3];
        EXPECT_EQ(r[3], n[0]);
        EXPECT_EQ(r[4], n[1]);
        EXPECT_EQ(r[5], n[2]);
    }
    EXPECT_TRUE(seen);
}

TEST_F(TerrainTest, CollisionTreesFollowTheLine) {
    Terrain* t = Terrain::CreateTerrain(256);
    CollisionInfo info;
    // No length: nothing collides.
    info.SetMove({10, 5, -10}, {10, 5, -10});
    t->TreeCheck(info);
    EXPECT_TRUE(t->c_col_tree->triangles.empty());
    // A line far off the terrain: nothing.
    info.SetMove({5000, 5000, 5000}, {5000, 5000, 4000});
    t->TreeCheck(info);
    EXPECT_TRUE(t->c_col_tree->triangles.empty());
    // Five units over flat ground with no radius: nothing within reach.
    info.SetMove({20, 5, -10}, {10, 5, -10});
    t->TreeCheck(info);
    EXPECT_TRUE(t->c_col_tree->triangles.empty());
    // A long move of a ball skimming the ground: the finest triangles the split makes (two cells a side on this
    // grid, whose thresholds stop it a level above the grid's own) all along it, not only near its start.
    info.SetMove({250, -1, -10}, {10, 1, -10});
    info.radius = 1.5f;
    t->TreeCheck(info);
    auto mean_area = [&](float lo, float hi) {
        const MeshCollider& tree = *t->c_col_tree;
        double sum = 0;
        int n = 0;
        for (const ColTriangle& tri : tree.triangles) {
            const Vector &a = tree.vertices[tri.a], &b = tree.vertices[tri.b], &c = tree.vertices[tri.c];
            const float cx = (a.x + b.x + c.x) / 3;
            if (cx < lo || cx >= hi) continue;
            sum += std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z)) / 2;
            ++n;
        }
        return n ? sum / n : 0.0;
    };
    EXPECT_EQ(mean_area(0, 20), 4);
    EXPECT_EQ(mean_area(200, 256), 4);
    EXPECT_EQ(mean_area(100, 150), 4);
    // Triangles the first stored with corners 2, 1, 0 and index 0, the next 5, 4, 3 and index 1.
    info.SetMove({20, -1, -10}, {10, 1, -10});
    info.radius = 0;
    t->TreeCheck(info);
    ASSERT_GT(t->c_col_tree->triangles.size(), 2u);
    EXPECT_GT(Terrain::triangleindex, 2);
    bool found0 = false, found1 = false;
    for (const ColTriangle& tri : t->c_col_tree->triangles) {
        if (tri.index == 0) {
            found0 = true;
            EXPECT_EQ(tri.a, 2);
            EXPECT_EQ(tri.c, 0);
        }
        if (tri.index == 1) {
            found1 = true;
            EXPECT_EQ(tri.a, 5);
            EXPECT_EQ(tri.c, 3);
        }
    }
    EXPECT_TRUE(found0 && found1);
}

TEST_F(TerrainTest, CollisionTreesPastSixteenBitCornersKeepTheirTriangles) {
    Terrain* t = Terrain::CreateTerrain(256);
    // Splitting to depth 15 everywhere (the grid's own triangles are at depth 16) gives 65536 triangles, corners
    // up to 196607.
    std::fill(t->level2dzsize, t->level2dzsize + 21, 0.0f);
    std::fill(t->level2dzsize, t->level2dzsize + 15, 1e9f);
    CollisionInfo info;
    info.SetMove({64, 0, -64}, {0, 0, 0});
    info.radius = 1000;
    t->TreeCheck(info);
    ASSERT_EQ(Terrain::triangleindex, 65536);
    const MeshCollider& tree = *t->c_col_tree;
    ASSERT_EQ(tree.triangles.size(), 65536u);
    ASSERT_EQ(tree.vertices.size(), 3u * 65536u);
    int top = 0;
    for (const ColTriangle& tri : tree.triangles) {
        ASSERT_EQ(tri.a, 3 * tri.index + 2);
        ASSERT_EQ(tri.c, 3 * tri.index);
        top = std::max(top, tri.a);
    }
    EXPECT_EQ(top, 3 * 65536 - 1);
}
