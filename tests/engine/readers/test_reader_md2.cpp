#include "engine/collision/Pick.h"
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/File.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReaderBytes.h"
#include "support/EngineFixture.h"
#include "support/MD2Writer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ReaderMD2Test : public EngineTest {
protected:
    TempDir dir{true};

    Mesh* Load(const std::string& bytes, Entity* parent = nullptr) {
        dir.Write("model.md2", bytes);
        return LoadMD2File("model.md2", parent);
    }
};

/// The frame store's positions and normals hold frames × vertices entries, its colours and coordinates one
/// block; every triangle names a vertex of one frame.
void ExpectSound(const Mesh* m, size_t verts, size_t frames) {
    ASSERT_EQ(m->surf_list.size(), 1u);
    ASSERT_EQ(m->anim_surf_list.size(), 1u);
    const Surface* s = m->surf_list[0];
    const Surface* a = m->anim_surf_list[0];
    EXPECT_EQ(s->no_verts, static_cast<int>(verts));
    EXPECT_EQ(s->vert_coords.size(), 3 * verts * frames);
    EXPECT_EQ(s->vert_norm.size(), 3 * verts * frames);
    EXPECT_EQ(s->vert_col.size(), 4 * verts);
    EXPECT_EQ(s->vert_tex_coords1.size(), 2 * verts);
    EXPECT_EQ(s->vert_tex_coords0.size(), 2 * verts);
    EXPECT_EQ(s->tris.size(), 3u * static_cast<size_t>(s->no_tris));
    for (unsigned short i : s->tris)
        EXPECT_LT(i, verts);
    EXPECT_EQ(a->no_verts, static_cast<int>(verts));
    EXPECT_EQ(a->vert_coords, std::vector<float>(3 * verts, 0.0f));
    EXPECT_EQ(a->vert_weight4.size(), frames);
}

TEST_F(ReaderMD2Test, BuildsTheFrameStoreAndPoseBuffer) {
    Pivot* parent = Pivot::CreatePivot();
    Mesh* m = Load(MD2Triangle().Bytes(), parent);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parent, parent);
    ExpectSound(m, 3, 2);
    const Surface* s = m->surf_list[0];
    const Surface* a = m->anim_surf_list[0];
    EXPECT_EQ(m->no_surfs, -1);
    EXPECT_EQ(m->anim, 2);
    EXPECT_EQ(m->anim_seqs_first[0], 0);
    EXPECT_EQ(m->anim_seqs_last[0], 1);
    EXPECT_EQ(a->vert_weight4, (std::vector<float>{0, 1}));
    // Corners go in reversed, and the surface stores them reversed again.
    EXPECT_EQ(s->tris, (std::vector<unsigned short>{0, 1, 2}));
    // Skin 256 × 256: s = 64 gives 0.25, t = 128 gives 0.5, not flipped.
    EXPECT_EQ(s->vert_tex_coords0, (std::vector<float>{0, 0, 0.25f, 0, 0, 0.5f}));
    // Frame 1's vertex 2 is entry 3 + 2, one higher than frame 0's.
    EXPECT_FLOAT_EQ(s->vert_coords[3 * 2 + 1], 1);
    EXPECT_FLOAT_EQ(s->vert_coords[3 * 5 + 1], 2);
    // Normal 0 and 161 of the table, z negated as positions are.
    EXPECT_FLOAT_EQ(s->vert_norm[0], -0.525731f);
    EXPECT_FLOAT_EQ(s->vert_norm[1], 0);
    EXPECT_FLOAT_EQ(s->vert_norm[2], -0.850651f);
    EXPECT_FLOAT_EQ(s->vert_norm[6], -0.688191f);
    EXPECT_FLOAT_EQ(s->vert_norm[7], -0.587785f);
    EXPECT_FLOAT_EQ(s->vert_norm[8], 0.425325f);
    EXPECT_EQ(s->vert_col[0], 1);
    EXPECT_EQ(s->vert_col[3], 1);
}

TEST_F(ReaderMD2Test, ScalesAndMovesFrameBytes) {
    MD2Writer w;
    w.verts = 1;
    MD2Writer::Frame f;
    f.scale = {0.5f, 0.5f, 0.5f};
    f.move = {1, 2, 3};
    f.verts = {{10, 20, 30, 0}};
    w.frames = {f};
    Mesh* m = Load(w.Bytes());
    ASSERT_NE(m, nullptr);
    ExpectSound(m, 1, 1);
    EXPECT_EQ(m->surf_list[0]->vert_coords, (std::vector<float>{6, 12, -18}));
    // One frame leaves the mesh unanimated, its sequence from 0 to 0.
    EXPECT_EQ(m->anim, 0);
    EXPECT_EQ(m->anim_seqs_first[0], 0);
    EXPECT_EQ(m->anim_seqs_last[0], 0);
}

TEST_F(ReaderMD2Test, EachVertexAndCoordinatePairIsAVertexOfItsOwn) {
    // The second triangle names vertices 2 and 1 with coordinate 0: two copies; vertex 0 with coordinate 0 is
    // the vertex itself. A third triangle repeats the pairs and adds nothing.
    MD2Writer w = MD2Triangle();
    w.tris.push_back({2, 1, 0, 0, 0, 0});
    w.tris.push_back({2, 1, 0, 0, 0, 0});
    Mesh* m = Load(w.Bytes());
    ASSERT_NE(m, nullptr);
    ExpectSound(m, 5, 2);
    const Surface* s = m->surf_list[0];
    EXPECT_EQ(s->vert_tex_coords0, (std::vector<float>{0, 0, 0.25f, 0, 0, 0.5f, 0, 0, 0, 0}));
    EXPECT_EQ(s->tris, (std::vector<unsigned short>{0, 1, 2, 3, 4, 0, 3, 4, 0}));
    // The copies repeat their vertex's position and normal in every frame.
    for (int frame = 0; frame < 2; ++frame)
        for (auto [copy, of] : {std::pair{3, 2}, std::pair{4, 1}})
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(s->vert_coords[3 * (5 * frame + copy) + i], s->vert_coords[3 * (5 * frame + of) + i]);
                EXPECT_EQ(s->vert_norm[3 * (5 * frame + copy) + i], s->vert_norm[3 * (5 * frame + of) + i]);
            }
    EXPECT_FLOAT_EQ(s->vert_coords[3 * 8 + 1], 2); // frame 1, copy of vertex 2
}

TEST_F(ReaderMD2Test, CoordinatesRepeatedUnderOtherNumbersShareTheVertex) {
    // Numbers 3 and 4 repeat the values of 0 and 1; only number 5 is a new value. The second triangle names
    // vertex 0 by 3 and vertex 1 by 4 (the same picture: no copy) and vertex 2 by 5 (a seam: one copy).
    MD2Writer w = MD2Triangle();
    w.tex_coords.insert(w.tex_coords.end(), {{0, 0}, {64, 0}, {32, 32}});
    w.tris.push_back({0, 1, 2, 3, 4, 5});
    w.tris.push_back({0, 1, 2, 0, 4, 5});
    Mesh* m = Load(w.Bytes());
    ASSERT_NE(m, nullptr);
    ExpectSound(m, 4, 2);
    const Surface* s = m->surf_list[0];
    EXPECT_EQ(s->vert_tex_coords0, (std::vector<float>{0, 0, 0.25f, 0, 0, 0.5f, 0.125f, 0.125f}));
    EXPECT_EQ(s->tris, (std::vector<unsigned short>{0, 1, 2, 0, 1, 3, 0, 1, 3}));
    for (int frame = 0; frame < 2; ++frame)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s->vert_coords[3 * (4 * frame + 3) + i], s->vert_coords[3 * (4 * frame + 2) + i]);
}

TEST_F(ReaderMD2Test, SeamCopiesAreBoundedByTheFramesTheFileHolds) {
    // One vertex named with a thousand coordinates, over 2,000 frames: each copy would be stored 2,000 times.
    MD2Writer w;
    w.verts = 1;
    for (int t = 0; t < 1000; ++t) {
        w.tex_coords.push_back({int16_t(t), 0});
        w.tris.push_back({0, 0, 0, int16_t(t), int16_t(t), int16_t(t)});
    }
    MD2Writer::Frame f;
    f.verts = {{1, 2, 3, 0}};
    w.frames.assign(2000, f);
    Mesh* m = Load(w.Bytes());
    ASSERT_NE(m, nullptr);
    const Surface* s = m->surf_list[0];
    EXPECT_EQ(s->no_verts, 8 + 65536 / 2000);
    ExpectSound(m, size_t(s->no_verts), 2000);
    EXPECT_TRUE(Logged("the seams need more vertex copies than allowed; triangles past them are left out"));
}

TEST_F(ReaderMD2Test, NormalsAgreeWithTheFaces) {
    // An octahedron about (128, 128, 128), each corner's normal the table entry pointing out of it, wound as the
    // surfaces expect. The stored normals must match the ones the engine computes from the stored faces.
    const int kOut[6] = {52, 143, 32, 104, 5, 84}; // +x, -x, +y, -y, +z, -z
    MD2Writer w;
    w.verts = 6;
    w.tex_coords = {{0, 0}};
    MD2Writer::Frame f;
    for (int i = 0; i < 6; ++i) {
        std::array<uint8_t, 4> v{128, 128, 128, static_cast<uint8_t>(kOut[i])};
        v[static_cast<size_t>(i / 2)] = i % 2 ? 28 : 228;
        f.verts.push_back(v);
    }
    w.frames = {f};
    for (int x : {0, 1})
        for (int y : {2, 3})
            for (int z : {4, 5}) {
                // Odd octants turn the other way round to keep every face facing out.
                const bool flip = (x + y + z) % 2 == 0;
                w.tris.push_back({int16_t(x), int16_t(flip ? z : y), int16_t(flip ? y : z), 0, 0, 0});
            }
    Mesh* m = Load(w.Bytes());
    ASSERT_NE(m, nullptr);
    Surface* s = m->surf_list[0];
    const std::vector<float> stored = s->vert_norm;
    s->UpdateNormals();
    for (int v = 0; v < 6; ++v) {
        float dot = 0;
        for (int i = 0; i < 3; ++i)
            dot += stored[size_t(3 * v + i)] * s->vert_norm[size_t(3 * v + i)];
        EXPECT_NEAR(dot, 1, 1e-4) << "vertex " << v;
    }
}

TEST_F(ReaderMD2Test, WrongMagicOrVersionGivesNothingSilently) {
    const MD2Writer good = MD2Triangle();
    for (int field : {0, 4}) {
        SCOPED_TRACE(field);
        ByteWriter w;
        w.bytes = good.Bytes();
        w.PatchI32(static_cast<size_t>(field), 7);
        EXPECT_EQ(Load(w.bytes), nullptr);
    }
    EXPECT_TRUE(Entity::entity_list.empty());
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(ReaderMD2Test, MissingFileGivesNothing) {
    EXPECT_EQ(LoadMD2File("absent.md2", nullptr), nullptr);
}

TEST_F(ReaderMD2Test, FoundInTheResourceFolder) {
    File::resource_folder = dir.path();
    dir.Write("model.md2", MD2Triangle().Bytes());
    EXPECT_NE(LoadMD2File("elsewhere/model.md2", nullptr), nullptr);
}

TEST_F(ReaderMD2Test, MalformedFilesFailAndSaySo) {
    const MD2Writer good = MD2Triangle();
    const std::string bytes = good.Bytes();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the header", bytes.substr(0, 30)},
        {"cut in the frames", bytes.substr(0, bytes.size() - 1)},
        {"negative vertex count", good.With(MD2Writer::VERTS, -1)},
        {"vertex count past a surface", good.With(MD2Writer::VERTS, 70000)},
        {"huge vertex count", good.With(MD2Writer::VERTS, 0x7fffffff)},
        {"huge frame count", good.With(MD2Writer::FRAME_COUNT, 0x7fffffff)},
        {"negative triangle count", good.With(MD2Writer::TRI_COUNT, -5)},
        {"huge triangle count", good.With(MD2Writer::TRI_COUNT, 0x10000000)},
        {"huge texture coordinate count", good.With(MD2Writer::TEX_COUNT, 0x7fffffff)},
        {"negative offset", good.With(MD2Writer::TRI_AT, -12)},
        {"offset past the end", good.With(MD2Writer::FRAMES_AT, 1 << 30)},
        {"vertices without frames", good.With(MD2Writer::FRAME_COUNT, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_lines.clear();
        EXPECT_EQ(Load(c.bytes), nullptr);
        EXPECT_FALSE(log_lines.empty());
    }
    EXPECT_TRUE(Entity::entity_list.empty());
}

TEST_F(ReaderMD2Test, OutOfRangeNumbersAreCaughtInsideTheArrays) {
    MD2Writer w = MD2Triangle();
    w.tris.push_back({0, 1, 3, 0, 1, 2});  // vertex past the end: left out
    w.tris.push_back({-1, 1, 2, 0, 1, 2}); // negative vertex: left out
    w.tris.push_back({0, 1, 2, 3, -1, 9}); // texture numbers out of range: pairs kept
    w.frames[0].verts[0][3] = 162;         // normal past the table
    w.skin_width = 0;
    Mesh* m = Load(w.Bytes());
    ASSERT_NE(m, nullptr);
    ExpectSound(m, 3, 2);
    const Surface* s = m->surf_list[0];
    EXPECT_EQ(s->no_tris, 2);
    EXPECT_EQ(s->vert_norm[0], 0);
    EXPECT_EQ(s->vert_norm[2], 0);
    // With a skin width of 0 every u is 0, never infinite or undefined.
    EXPECT_EQ(s->vert_tex_coords0[2], 0);
    EXPECT_FLOAT_EQ(s->vert_tex_coords0[5], 0.5f);
    EXPECT_TRUE(Logged("a normal number past the table"));
}

TEST_F(ReaderMD2Test, FreeingTheMeshFreesItsSurfaces) {
    Mesh* m = Load(MD2Triangle().Bytes());
    ASSERT_NE(m, nullptr);
    // The pick record lets go of a surface only when it is destroyed.
    Pick::picked_surface = m->surf_list[0];
    m->FreeEntity();
    EXPECT_EQ(Pick::picked_surface, nullptr);
}

TEST_F(ReaderMD2Test, EmptyModelLoads) {
    MD2Writer w;
    Mesh* m = LoadMD2Bytes(w.Bytes(), "empty.md2", nullptr);
    ASSERT_NE(m, nullptr);
    ExpectSound(m, 0, 0);
}

} // namespace
