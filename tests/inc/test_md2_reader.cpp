// The object layer's MD2 reader: the same files through it and through the engine's reader give the same model
// after each one's axes; normals follow the positions' axes; seams keep their coordinates; damaged files give
// nothing and leave nothing behind.
#include "IncFixture.h"
#include "support/MD2Writer.h"
#include "support/TempDir.h"

#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ReaderBytes.h"
#include "inc/TGlobal.h"
#include "inc/TMD2.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TMeshLoader.h"
#include "inc/TSurface.h"
#include "inc/functions/LoaderCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"

#include <cmath>

namespace {

class MD2ReaderTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        // The display's default axis mapping: (x, y, z) to (x, z, -y).
        TGlobal::Matrix_MD2 = TMatrix::NewMatrix();
        TGlobal::Matrix_MD2->SetIdentity(1, 0, 0, 0, 0, 1, 0, -1, 0);
    }
    std::shared_ptr<TMesh> Read(const std::string& bytes) {
        data_ = bytes;
        platform::StreamPtr s = platform::CreateRamStream(data_.data(), int64_t(data_.size()), true, false);
        return TMD2::LoadMD2FromStream(s, "model.md2", nullptr);
    }
    static Surface* S(const std::shared_ptr<TMesh>& m) { return static_cast<Mesh*>(m->instance)->surf_list.front(); }
    std::string data_;
};

/// An octahedron around (8, 8, 8) with outward normals picked from the table, two frames and a texture seam:
/// every vertex but the top takes two different coordinates.
MD2Writer Octahedron() {
    MD2Writer w;
    w.verts = 6;
    // +x, -x, +y, -y, +z, -z: table entries 52 (1,0,0), 143 (-1,0,0), 32 (0,1,0), 104 (0,-1,0), 5 (0,0,1), 84.
    MD2Writer::Frame f;
    f.verts = {{12, 8, 8, 52}, {4, 8, 8, 143}, {8, 12, 8, 32}, {8, 4, 8, 104}, {8, 8, 12, 5}, {8, 8, 4, 84}};
    w.frames = {f, f};
    w.frames[1].move = {0, 0, 1};
    w.tex_coords = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
    const int x = 0, nx = 1, y = 2, ny = 3, z = 4, nz = 5;
    // Each face wound clockwise seen from outside, as the format's front faces are.
    const int faces[8][3] = {{x, z, y},  {y, z, nx},  {nx, z, ny},  {ny, z, x},
                             {y, nz, x}, {nx, nz, y}, {ny, nz, nx}, {x, nz, ny}};
    for (int i = 0; i < 8; ++i) {
        const int16_t t = i < 4 ? 0 : 3;
        w.tris.push_back({int16_t(faces[i][0]), int16_t(faces[i][1]), int16_t(faces[i][2]), t, t, int16_t(i % 3)});
    }
    return w;
}

TEST_F(MD2ReaderTest, GivesTheEngineReadersModelInItsOwnAxes) {
    const std::string bytes = Octahedron().Bytes();
    std::shared_ptr<TMesh> ours = Read(bytes);
    ASSERT_TRUE(ours);
    Mesh* theirs = LoadMD2Bytes(bytes, "model.md2", nullptr);
    ASSERT_TRUE(theirs);
    Surface* a = S(ours);
    Surface* b = theirs->surf_list.front();
    // The same triangles over the same vertices, seams split the same way.
    EXPECT_EQ(a->no_verts, b->no_verts);
    EXPECT_GT(a->no_verts, 6);
    EXPECT_EQ(a->tris, b->tris);
    EXPECT_EQ(a->vert_tex_coords0, b->vert_tex_coords0);
    // Both frames: the engine keeps the file's axes, this reader maps (x, y, z) to (x, z, -y); both store z
    // negated. Normals take the same mapping as positions.
    ASSERT_EQ(a->vert_coords.size(), b->vert_coords.size());
    ASSERT_EQ(a->vert_norm.size(), b->vert_norm.size());
    for (size_t i = 0; i < a->vert_coords.size(); i += 3) {
        const float ex = b->vert_coords[i], ey = b->vert_coords[i + 1], ez = -b->vert_coords[i + 2];
        EXPECT_FLOAT_EQ(a->vert_coords[i], ex) << i;
        EXPECT_FLOAT_EQ(a->vert_coords[i + 1], ez) << i;
        EXPECT_FLOAT_EQ(a->vert_coords[i + 2], ey) << i;
        const float nx = b->vert_norm[i], ny = b->vert_norm[i + 1], nz = -b->vert_norm[i + 2];
        EXPECT_FLOAT_EQ(a->vert_norm[i], nx) << i;
        EXPECT_FLOAT_EQ(a->vert_norm[i + 1], nz) << i;
        EXPECT_FLOAT_EQ(a->vert_norm[i + 2], ny) << i;
    }
    // The animation: two frames, sequence 0 over both, the frame list on the animation surface.
    EXPECT_EQ(*ours->anim, 2);
    EXPECT_EQ(ours->anim_seqs_last[0], 1);
    EXPECT_EQ(*ours->no_surfs, -1);
    Surface* pose = static_cast<Mesh*>(ours->instance)->anim_surf_list.front();
    EXPECT_EQ(pose->vert_weight4, (std::vector<float>{0, 1}));
    EXPECT_EQ(pose->vert_coords, std::vector<float>(3 * size_t(a->no_verts), 0.0f));
}

TEST_F(MD2ReaderTest, CoordinatesRepeatedUnderOtherNumbersShareTheVertexAsInTheEngine) {
    // Numbers 3 and 4 repeat the values of 0 and 1, number 5 is new: vertices 0 and 1 keep one vertex each,
    // vertex 2 gets one copy.
    MD2Writer w = MD2Triangle();
    w.tex_coords.insert(w.tex_coords.end(), {{0, 0}, {64, 0}, {32, 32}});
    w.tris.push_back({0, 1, 2, 3, 4, 5});
    const std::string bytes = w.Bytes();
    std::shared_ptr<TMesh> ours = Read(bytes);
    ASSERT_TRUE(ours);
    Mesh* theirs = LoadMD2Bytes(bytes, "model.md2", nullptr);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(S(ours)->no_verts, 4);
    EXPECT_EQ(S(ours)->tris, theirs->surf_list.front()->tris);
    EXPECT_EQ(S(ours)->vert_tex_coords0, theirs->surf_list.front()->vert_tex_coords0);
    EXPECT_EQ(S(ours)->vert_coords.size(), 3u * 4 * 2);
}

TEST_F(MD2ReaderTest, VertexNormalsAgreeWithTheFaces) {
    std::shared_ptr<TMesh> mesh = Read(Octahedron().Bytes());
    ASSERT_TRUE(mesh);
    std::shared_ptr<TSurface> s = mesh->surf_list.ToVector()[0];
    for (int t = 0; t < s->CountTriangles(); ++t) {
        const float fx = s->TriangleNX(t), fy = s->TriangleNY(t), fz = s->TriangleNZ(t);
        for (int c = 0; c < 3; ++c) {
            const int v = s->TriangleVertex(t, c);
            const float dot = fx * s->VertexNX(v) + fy * s->VertexNY(v) + fz * s->VertexNZ(v);
            EXPECT_GT(dot, 0) << "triangle " << t << " corner " << c;
        }
    }
}

TEST_F(MD2ReaderTest, OneFrameNameAxesAndVersion) {
    std::vector<std::string> log;
    platform::SetDebugLogSink([&](const std::string& line) { log.push_back(line); });
    MD2Writer w;
    w.version = 7;
    w.verts = 3;
    w.tex_coords = {{0, 0}};
    w.tris = {{0, 1, 2, 0, 0, 0}};
    MD2Writer::Frame f;
    f.verts = {{1, 2, 3, 0}, {0, 0, 0, 0}, {1, 1, 1, 0}};
    w.frames = {f};
    std::string bytes = w.Bytes();
    // Frame 0's name: "stand01" and NUL bytes.
    const size_t name_at = 68 + 4 + 12 + 24;
    bytes.replace(name_at, 7, "stand01");
    std::shared_ptr<TMesh> mesh = Read(bytes);
    platform::SetDebugLogSink(nullptr);
    ASSERT_TRUE(mesh);
    if (!build::kEarlierRevision) {
        EXPECT_NE(std::find(log.begin(), log.end(), " Invalid MD2 version: 7"), log.end());
    }
    EXPECT_EQ(mesh->EntityName(), "stand01");
    EXPECT_EQ(mesh->EntityClass(), "Mesh");
    // One frame: no vertex animation, sequence 0 from 0 to 0, one block of positions.
    EXPECT_EQ(*mesh->anim, 0);
    EXPECT_EQ(mesh->anim_seqs_last[0], 0);
    Surface* s = S(mesh);
    ASSERT_EQ(s->vert_coords.size(), 9u);
    // (1, 2, 3) maps to (1, 3, -2) and is stored with z negated; the triangle is stored as the file gives it.
    EXPECT_EQ(std::vector<float>(s->vert_coords.begin(), s->vert_coords.begin() + 3), (std::vector<float>{1, 3, 2}));
    EXPECT_EQ(s->tris, (std::vector<unsigned short>{0, 1, 2}));
    // Table entry 0 (-0.525731, 0, 0.850651) takes the same mapping.
    EXPECT_NEAR(s->vert_norm[0], -0.525731f, 1e-6);
    EXPECT_NEAR(s->vert_norm[1], 0.850651f, 1e-6);
    EXPECT_NEAR(s->vert_norm[2], 0, 1e-6);
}

TEST_F(MD2ReaderTest, DamagedFilesGiveNothingAndLeaveNothing) {
    const size_t entities = Entity::entity_list.size();
    const MD2Writer good = Octahedron();
    struct Case {
        MD2Writer::Field field;
        int32_t value;
    };
    const Case cases[] = {
        {MD2Writer::VERTS, -1},          {MD2Writer::VERTS, 70000},          {MD2Writer::VERTS, 7},
        {MD2Writer::TEX_COUNT, 1 << 30}, {MD2Writer::TRI_COUNT, -3},         {MD2Writer::TRI_COUNT, 1 << 28},
        {MD2Writer::FRAME_COUNT, 3},     {MD2Writer::FRAME_COUNT, 0},        {MD2Writer::TEX_AT, -4},
        {MD2Writer::TRI_AT, 1 << 30},    {MD2Writer::FRAMES_AT, 0x7ffffff0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(good.With(c.field, c.value))) << c.field << " " << c.value;
        EXPECT_EQ(Entity::entity_list.size(), entities);
    }
    std::string wrong = good.Bytes();
    wrong[0] = 'X';
    EXPECT_FALSE(Read(wrong));
    const std::string bytes = good.Bytes();
    for (size_t n = 0; n < bytes.size(); n += 7) {
        EXPECT_FALSE(Read(bytes.substr(0, n))) << n;
        EXPECT_EQ(Entity::entity_list.size(), entities) << n;
    }

    // Indices that name nothing: the triangle (vertex 9) is dropped; a coordinate past the list leaves the
    // corner's vertex as it is; a normal number past the table gives a zero normal.
    MD2Writer w = MD2Triangle();
    w.tris.push_back({0, 1, 9, 0, 1, 2});
    w.tris.push_back({0, 1, 2, 0, 1, 40});
    w.frames[0].verts[1][3] = 200;
    std::shared_ptr<TMesh> m = Read(w.Bytes());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->CountTriangles(), 2);
    EXPECT_EQ(m->CountVertices(), 3);
    Surface* s = S(m);
    EXPECT_EQ(std::vector<float>(s->vert_norm.begin() + 3, s->vert_norm.begin() + 6), (std::vector<float>(3, 0)));
    // A skin width of 0 gives coordinates of 0, not infinities.
    MD2Writer flat = MD2Triangle();
    flat.skin_width = 0;
    std::shared_ptr<TMesh> f = Read(flat.Bytes());
    ASSERT_TRUE(f);
    for (float u : S(f)->vert_tex_coords0)
        EXPECT_TRUE(std::isfinite(u));
}

TEST_F(MD2ReaderTest, TheChainAndTheCommandReadMD2Files) {
    TempDir dir;
    const std::string path = dir.Write("model.md2", MD2Triangle().Bytes());
    TMeshLoader::InitChain();
    TGlobal::Mesh_Loader = 1;
    std::shared_ptr<TMesh> mesh = LoadAnimMesh(path);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(*mesh->anim, 2);
    std::shared_ptr<TMesh> direct = LoadMD2(path);
    ASSERT_TRUE(direct);
    EXPECT_EQ(S(direct)->vert_coords, S(mesh)->vert_coords);
    EXPECT_FALSE(LoadMD2(dir / "missing.md2"));

    // A cut file that this reader rejects goes on to the engine's reader, which rejects it too.
    const std::string odd = dir.Write("odd.md2", MD2Triangle().Bytes().substr(0, 60));
    MeshLoader("all");
    EXPECT_FALSE(LoadAnimMesh(odd));
}

} // namespace
