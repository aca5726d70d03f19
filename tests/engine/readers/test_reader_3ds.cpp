#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/ModelReaders.h"
#include "support/EngineFixture.h"
#include "support/ModelChecks.h"
#include "support/ModelWriters.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class Reader3DSTest : public EngineTest {
protected:
    TempDir dir{true};

    Mesh* Load(const std::string& bytes, Entity* parent = nullptr) {
        dir.Write("model.3ds", bytes);
        return Load3DSFile("model.3ds", parent);
    }
    /// Load for files whose materials name maps without a file: the reader prints a line for each.
    Mesh* LoadQuietly(const std::string& bytes) {
        CaptureStdout();
        Mesh* m = Load(bytes);
        GetCapturedStdout();
        return m;
    }
};

/// A square of two faces at z, with uvs, in the open object.
void Square(Writer3DS& w, float z) {
    w.Vertices({0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z});
    w.MapList({0, 0, 1, 0, 1, 1, 0.25f, 0.75f});
}

/// Two objects: the first's faces all in material "red", the second without materials.
std::string TwoObjects(const std::string& texture_file) {
    Writer3DS w;
    w.Start();
    w.Material("red");
    w.DiffuseBytes(255, 0, 0);
    if (!texture_file.empty()) {
        Writer3DS::Map map;
        map.file = texture_file;
        map.has_values = true;
        map.u_scale = 2;
        map.v_scale = 3;
        map.u_offset = 0.5f;
        map.v_offset = -0.5f;
        map.rotation = 45;
        w.TextureMap(map);
    }
    w.End();
    w.Object("first");
    Square(w, 3);
    w.Faces({0, 1, 2, 0, 2, 3});
    w.FaceMaterials("red", {0, 1});
    w.End(); // face list
    w.End(); // tri-mesh
    w.End(); // object
    w.Object("second");
    w.Vertices({5, 0, 0, 6, 0, 0, 5, 1, 0});
    w.Faces({0, 1, 2});
    w.EndAll();
    return w.bytes;
}

TEST_F(Reader3DSTest, ObjectsBecomeSurfacesOfOneMeshSplitByMaterial) {
    Pivot* parent = new Pivot();
    parent->AddParent(nullptr);
    Entity::entity_list.push_back(parent);
    Mesh* mesh = Load(TwoObjects(""), parent);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ModelFault(mesh), "");
    EXPECT_EQ(mesh->class_name, "Mesh");
    EXPECT_EQ(mesh->parent, parent);
    EXPECT_EQ(std::count(parent->child_list.begin(), parent->child_list.end(), mesh), 1);
    EXPECT_EQ(std::count(Entity::entity_list.begin(), Entity::entity_list.end(), mesh), 1);

    // The first object's open surface is gone: every face went to the material surface.
    ASSERT_EQ(mesh->no_surfs, 2);
    Surface* red = mesh->surf_list[0];
    Surface* plain = mesh->surf_list[1];
    EXPECT_EQ(red->no_verts, 6); // three vertices of its own per face
    EXPECT_EQ(red->no_tris, 2);
    EXPECT_EQ(red->brush->name, "red");
    // No texture map: the material keeps the white it was made with.
    EXPECT_FLOAT_EQ(red->brush->green, 1.0f);
    EXPECT_EQ(plain->no_verts, 3);
    EXPECT_EQ(plain->no_tris, 1);
    EXPECT_EQ(plain->brush->name, "");

    // Corners keep their order and values: face 1 is (0, 2, 3).
    EXPECT_EQ(red->TriangleVertex(1, 0), 3);
    EXPECT_FLOAT_EQ(red->VertexX(5), 0);
    EXPECT_FLOAT_EQ(red->VertexY(5), 1);
    EXPECT_FLOAT_EQ(red->VertexZ(5), 3);
    EXPECT_FLOAT_EQ(red->vert_coords[3 * 5 + 2], -3);
    EXPECT_FLOAT_EQ(red->VertexU(5, 0), 0.25f);
    EXPECT_FLOAT_EQ(red->VertexV(5, 0), -0.75f);
    // Material surfaces take set 0 only; the open surface had the uvs in both sets.
    EXPECT_FLOAT_EQ(red->VertexU(5, 1), 0);
    // Smoothed normals of a flat square facing the file's +z (API space).
    EXPECT_NEAR(std::fabs(red->VertexNZ(0)), 1, 1e-6);
}

/// One object whose two faces take one material each; each material has a texture map naming a file.
std::string TwoTexturedMaterials(const std::string& file_a, const std::string& file_b) {
    Writer3DS w;
    w.Start();
    int n = 0;
    for (const std::string& file : {file_a, file_b}) {
        w.Material(n++ ? "b" : "a");
        w.DiffuseBytes(255, 0, 0);
        Writer3DS::Map map;
        map.file = file;
        map.kind = n == 1 ? 0xA200 : 0xA33A;
        map.has_values = true;
        map.u_scale = 2;
        map.v_scale = 3;
        map.u_offset = 0.5f;
        map.v_offset = -0.5f;
        map.rotation = 45;
        w.TextureMap(map);
        w.End();
    }
    w.Object("box");
    Square(w, 0);
    w.Faces({0, 1, 2, 0, 2, 3});
    w.FaceMaterials("a", {0});
    w.FaceMaterials("b", {1});
    w.EndAll();
    return w.bytes;
}

TEST_F(Reader3DSTest, TexturesAreFoundThroughBackslashesAndInAnyLetterCase) {
    dir.Write("Textures/WALL.png", texfiles::PngBytes(2, 2, texfiles::Solid(2, 2, 1, 2, 3)));
    dir.Write("data/maps/stone.BMP", texfiles::PngBytes(2, 2, texfiles::Solid(2, 2, 4, 5, 6)));
    dir.Write("data/maps/level.3ds", TwoTexturedMaterials("textures\\wall.png", "c:\\art\\Stone.bmp"));
    Mesh* mesh = Load3DSFile("Data\\Maps\\Level.3DS", nullptr);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, 2);
    Brush* a = mesh->surf_list[0]->brush;
    Brush* b = mesh->surf_list[1]->brush;
    // Found as written (below the working folder), in another case.
    ASSERT_NE(a->tex[0], nullptr);
    EXPECT_EQ(a->tex[0]->file, "Textures/WALL.png");
    // Not there as written: found next to the model. The second map kind goes to slot 1.
    EXPECT_EQ(b->tex[0], nullptr);
    ASSERT_NE(b->tex[1], nullptr);
    EXPECT_EQ(b->tex[1]->file, "data/maps/stone.BMP");
    // Textured materials stay white; black texels are masked; map values are stored as the file gives them.
    EXPECT_FLOAT_EQ(a->green, 1.0f);
    Texture* tex = a->tex[0];
    EXPECT_EQ(tex->flags, 4);
    EXPECT_FLOAT_EQ(tex->u_scale, 2);
    EXPECT_FLOAT_EQ(tex->v_scale, 3);
    EXPECT_FLOAT_EQ(tex->u_pos, 0.5f);
    EXPECT_FLOAT_EQ(tex->v_pos, -0.5f);
    EXPECT_FLOAT_EQ(tex->angle, 45);
}

TEST_F(Reader3DSTest, AMissingTextureLeavesTheDiffuseColour) {
    CaptureStdout();
    Mesh* mesh = Load(TwoTexturedMaterials("gone.png", "gone2.png"));
    EXPECT_NE(GetCapturedStdout().find("Error: Can't Find Resource File Path 'gone.png'"), std::string::npos);
    ASSERT_NE(mesh, nullptr);
    Brush* a = mesh->surf_list[0]->brush;
    EXPECT_EQ(a->no_texs, 0);
    EXPECT_FLOAT_EQ(a->red, 1.0f);
    EXPECT_FLOAT_EQ(a->green, 0.0f);
}

TEST_F(Reader3DSTest, OnlyTheDiffuseColourCountsAndFloatsKeepTheirValue) {
    Writer3DS w;
    w.Start();
    w.Material("half");
    // Ambient, specular and shininess are passed over: only the diffuse colour counts.
    for (int id : {0xA010, 0xA030}) {
        w.Begin(id);
        w.Begin(0x0012);
        w.Raw("\x11\x22\x33");
        w.End();
        w.End();
    }
    w.Begin(0xA040);
    w.Begin(0x0030);
    w.U16(50);
    w.End();
    w.End();
    w.DiffuseFloats(0.5f, 1.0f, 0.0f, 0x0013);
    Writer3DS::Map map;
    map.file = "missing.png";
    w.TextureMap(map);
    w.End();
    w.Object("o");
    Square(w, 0);
    w.Faces({0, 1, 2});
    w.FaceMaterials("half", {0});
    w.EndAll();
    CaptureStdout();
    Mesh* mesh = Load(w.bytes);
    GetCapturedStdout();
    ASSERT_NE(mesh, nullptr);
    Brush* b = mesh->surf_list[0]->brush;
    EXPECT_NEAR(b->red * 255, 128, 1e-3);
    EXPECT_NEAR(b->green * 255, 255, 1e-3);
    EXPECT_NEAR(b->blue, 0, 1e-6);
}

TEST_F(Reader3DSTest, AFaceUnderTwoMaterialsIsTakenOutOfTheObjectOnce) {
    Writer3DS w;
    w.Start();
    w.Material("m");
    w.End();
    w.Material("n");
    w.End();
    w.Object("o");
    w.Vertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0});
    w.Faces({0, 1, 2, 0, 2, 3, 1, 4, 2, 3, 2, 4});
    w.FaceMaterials("m", {1});
    w.FaceMaterials("n", {1, 3});
    w.FaceMaterials("nobody", {0}); // names no material: skipped
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ModelFault(mesh), "");
    ASSERT_EQ(mesh->no_surfs, 3);
    Surface* open = mesh->surf_list[0];
    // Faces 0 and 2 stay, in order; face 1 was listed twice but removed once.
    ASSERT_EQ(open->no_tris, 2);
    EXPECT_EQ(open->TriangleVertex(0, 0), 0);
    EXPECT_EQ(open->TriangleVertex(1, 1), 4);
    EXPECT_EQ(mesh->surf_list[1]->no_tris, 1);
    EXPECT_EQ(mesh->surf_list[2]->no_tris, 2);
}

TEST_F(Reader3DSTest, LoadsAreIndependentAndGoThroughTheMeshLoaders) {
    dir.Write("map.3ds", TwoObjects(""));
    Mesh* a = Load3DSFile("map.3ds", nullptr);
    Entity* b = Mesh::LoadMesh("map.3ds", nullptr);
    Entity* c = Mesh::LoadAnimMesh("map.3ds", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    Mesh* mb = dynamic_cast<Mesh*>(b);
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(mb->no_surfs, a->no_surfs);
    EXPECT_NE(mb->surf_list[0], a->surf_list[0]);
    EXPECT_EQ(Brush::CompareBrushes(mb->surf_list[0]->brush, a->surf_list[0]->brush), 1);
    a->surf_list[0]->VertexCoords(0, 9, 9, 9);
    EXPECT_FLOAT_EQ(mb->surf_list[0]->VertexX(0), 0);
}

/// A good file with the main chunk's length set to the file's length plus delta.
std::string MainLengthOff(int delta) {
    std::string b = TwoObjects("");
    ByteWriter w;
    w.bytes = b;
    w.PatchI32(2, static_cast<int32_t>(b.size()) + delta);
    return w.bytes;
}

/// The editor chunk holding one object whose tri-mesh data is given raw (closed with correct lengths).
std::string WithObjectData(const std::string& raw) {
    Writer3DS w;
    w.Start();
    w.Object("o");
    w.Raw(raw);
    w.EndAll();
    return w.bytes;
}

/// A raw chunk with a length of its own choosing.
std::string RawChunk(int id, int32_t length, const std::string& data) {
    ByteWriter w;
    w.U16(id);
    w.I32(length);
    w.Raw(data);
    return w.bytes;
}

std::string U16s(std::initializer_list<int> values) {
    ByteWriter w;
    for (int v : values)
        w.U16(v);
    return w.bytes;
}

std::string F32s(std::initializer_list<float> values) {
    ByteWriter w;
    for (float v : values)
        w.F32(v);
    return w.bytes;
}

TEST_F(Reader3DSTest, DamagedFilesGiveNoMeshOrASoundOne) {
    const std::string good = TwoObjects("");
    const std::string three_verts = RawChunk(0x4110, 6 + 2 + 36, U16s({3}) + F32s({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    struct Case {
        const char* name;
        std::string bytes;
        bool mesh; // a mesh comes back (else none)
    } cases[] = {
        {"empty file", "", false},
        {"cut inside the first header", good.substr(0, 3), false},
        {"main length one short", MainLengthOff(-1), false},
        {"main length one long", MainLengthOff(1), false},
        {"cut in the middle", good.substr(0, good.size() / 2), false},
        {"cut one byte short", good.substr(0, good.size() - 1), false},
        {"not a 3DS file", std::string("BB3D\0\0\0\0\1\0\0\0", 12), false},
        {"zero-length chunk", WithObjectData(RawChunk(0x1234, 0, "") + RawChunk(0x4100, 6, "") + three_verts), true},
        {"negative chunk length", WithObjectData(RawChunk(0x4100, -1, "") + three_verts), true},
        {"vertex count past its chunk",
         WithObjectData(RawChunk(0x4100, 6, "") + RawChunk(0x4110, 6 + 2 + 12, U16s({65535}) + F32s({1, 2, 3}))), true},
        {"chunk longer than the file",
         WithObjectData(RawChunk(0x4100, 6, "") + RawChunk(0x4110, 1 << 30, U16s({2}) + F32s({1, 2, 3, 4, 5, 6}))),
         true},
        {"faces name vertices past the list",
         WithObjectData(RawChunk(0x4100, 6, "") + three_verts +
                        RawChunk(0x4120, 6 + 2 + 16, U16s({2, 0, 1, 2, 0, 0, 1, 900, 0})) +
                        RawChunk(0x4130, 6 + 2 + 2 + 4, std::string("m\0", 2) + U16s({1, 1}))),
         true},
        {"face materials name faces past the list",
         WithObjectData(RawChunk(0x4100, 6, "") + three_verts + RawChunk(0x4120, 6 + 2 + 8, U16s({1, 0, 1, 2, 0})) +
                        RawChunk(0x4130, 6 + 2 + 2 + 6, std::string("m\0", 2) + U16s({2, 0, 7000}))),
         true},
        {"more uvs than vertices",
         WithObjectData(RawChunk(0x4100, 6, "") + three_verts +
                        RawChunk(0x4140, 6 + 2 + 40, U16s({5}) + F32s({0, 0, 1, 1, 2, 2, 3, 3, 4, 4}))),
         true},
        {"geometry before any object",
         WithObjectData(three_verts + RawChunk(0x4120, 6 + 2 + 8, U16s({1, 0, 1, 2, 0})) +
                        RawChunk(0x4140, 6 + 2 + 8, U16s({1}) + F32s({0, 0})) +
                        RawChunk(0x4130, 6 + 2 + 2 + 2, std::string("m\0", 2) + U16s({0}))),
         true},
        {"material values before any material",
         WithObjectData(RawChunk(0xA000, 6 + 2, std::string("m\0", 2)) + RawChunk(0xA354, 6 + 4, F32s({2})) +
                        RawChunk(0xA300, 6 + 2, std::string("x\0", 2))),
         true},
        {"colour chunk cut short", WithObjectData(RawChunk(0xA020, 6 + 4, U16s({0x11, 9}))), true},
        {"string without its zero", WithObjectData(RawChunk(0xA000, 6 + 3, "abc")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_lines.clear();
        // A material "m" for the cases that look one up.
        CaptureStdout();
        Mesh* mesh = Load(c.bytes);
        GetCapturedStdout();
        if (!c.mesh) {
            EXPECT_EQ(mesh, nullptr);
        } else {
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(ModelFault(mesh), "");
        }
        EXPECT_FALSE(log_lines.empty()) << "no debug-log line";
    }
}

TEST_F(Reader3DSTest, FacesOutsideTheVertexListAreDropped) {
    Writer3DS w;
    w.Start();
    w.Object("o");
    w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Faces({0, 1, 2, 0, 1, 700, 2, 1, 0});
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->no_surfs, 1);
    EXPECT_EQ(mesh->surf_list[0]->no_tris, 2);
    EXPECT_EQ(mesh->surf_list[0]->TriangleVertex(1, 0), 2);
    EXPECT_TRUE(Logged("a face uses a vertex that does not exist"));
}

TEST_F(Reader3DSTest, AMissingFileOrEditorGivesNothingOrAnEmptyMesh) {
    CaptureStdout();
    EXPECT_EQ(Load3DSFile("maps\\none.3ds", nullptr), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Error: Can't Find Resource File: maps/none.3ds\n");
    Writer3DS w;
    w.Begin(0x4D4D);
    w.Chunk(0x0002, "\3\0\0\0");
    w.Chunk(0xB000, std::string(20, 'k'));
    w.EndAll();
    Mesh* mesh = Load(w.bytes);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->no_surfs, 0);
}

TEST_F(Reader3DSTest, FacesPastAFullMaterialSurfaceGoOnInAnotherAndTheWalkResumesAfterTheList) {
    // 24,000 faces under one material need more vertices than a surface holds; a second object follows.
    Writer3DS w;
    w.Start();
    w.Material("stone");
    w.DiffuseBytes(10, 20, 30);
    w.End();
    w.Material("moss");
    w.End();
    const int faces = 24000;
    w.Object("big");
    std::vector<float> xyz;
    for (int v = 0; v < faces + 2; ++v)
        xyz.insert(xyz.end(), {float(v), float(v % 2), 0});
    w.Vertices(xyz);
    std::vector<int> abc, all;
    for (int f = 0; f < faces; ++f) {
        abc.insert(abc.end(), {f, f + 1, f + 2});
        all.push_back(f);
    }
    w.Faces(abc);
    w.FaceMaterials("stone", all);
    w.End(); // face list
    w.End(); // tri-mesh
    w.End(); // object
    w.Object("small");
    Square(w, 1);
    w.Faces({0, 1, 2, 0, 2, 3});
    w.FaceMaterials("moss", {0, 1});
    w.EndAll();
    Mesh* m = Load(w.bytes);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 3);
    EXPECT_EQ(m->surf_list[0]->no_tris, 21845);
    EXPECT_EQ(m->surf_list[1]->no_tris, faces - 21845);
    EXPECT_EQ(m->surf_list[2]->no_tris, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(m->surf_list[i]->brush->name, "stone");
    EXPECT_EQ(m->surf_list[2]->brush->name, "moss");
    // The last face of the big object, corners in file order.
    const Surface* s = m->surf_list[1];
    EXPECT_FLOAT_EQ(s->VertexX(s->TriangleVertex(s->no_tris - 1, 0)), faces - 1);
    EXPECT_FLOAT_EQ(s->VertexX(s->TriangleVertex(s->no_tris - 1, 2)), faces + 1);
    EXPECT_EQ(ModelFault(m), "");
}

TEST_F(Reader3DSTest, AFaceListFindsTheFirstMaterialOfItsNameAmongMany) {
    Writer3DS w;
    w.Start();
    for (int i = 0; i < 3000; ++i) {
        w.Material("m" + std::to_string(i % 1500));
        w.DiffuseBytes(i % 256, 0, 0);
        w.TextureMap({}); // no file: the material takes its diffuse colour
        w.End();
    }
    w.Object("o");
    Square(w, 0);
    w.Faces({0, 1, 2, 0, 2, 3});
    w.FaceMaterials("m1499", {0});
    w.FaceMaterials("m7", {1});
    w.EndAll();
    Mesh* m = LoadQuietly(w.bytes);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2);
    EXPECT_NEAR(m->surf_list[0]->brush->red, (1499 % 256) / 255.0f, 1e-6);
    EXPECT_NEAR(m->surf_list[1]->brush->red, 7 / 255.0f, 1e-6);
}

TEST_F(Reader3DSTest, ARenamedMaterialIsFoundUnderItsNewNameOnly) {
    Writer3DS w;
    w.Start();
    // Material 0 is "x"; 1 was "x" and becomes "y"; 2 was "y" and becomes "w"; 3 was "v" and becomes "u".
    const char* names[][2] = {{"x", nullptr}, {"x", "y"}, {"y", "w"}, {"v", "u"}};
    for (int i = 0; i < 4; ++i) {
        w.Material(names[i][0]);
        if (names[i][1]) w.Chunk(0xA000, std::string(names[i][1]) + '\0');
        w.DiffuseBytes(10 * (i + 1), 0, 0);
        w.TextureMap({}); // no file: the material takes its diffuse colour
        w.End();
    }
    w.Object("o");
    Square(w, 0);
    w.Faces({0, 1, 2, 0, 2, 3, 0, 1, 3, 1, 2, 3});
    w.FaceMaterials("x", {0});
    w.FaceMaterials("y", {1});
    w.FaceMaterials("w", {2});
    w.FaceMaterials("v", {3}); // no longer any material's name
    w.EndAll();
    CaptureStdout();
    Mesh* m = Load(w.bytes);
    GetCapturedStdout();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 4);
    EXPECT_EQ(m->surf_list[0]->no_tris, 1) << "the face under the old name stays in the object";
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m->surf_list[i + 1]->brush->red, 10 * (i + 1) / 255.0f, 1e-6) << i;
}

// Materials named, renamed and added between face lists, in any order: each face list takes the lowest-numbered
// material whose name is the list's now. Names come from a small pool so that many share one, and the newest
// material is renamed before and after the names are first listed, inside its block and out of it.
TEST_F(Reader3DSTest, FaceListsFindTheFirstMaterialOfTheirNameAsMaterialsComeAndAreRenamed) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Writer3DS w;
        w.Start();
        std::vector<std::string> names; // each material's name so far
        std::vector<int> expected;      // for each surface, the material it is painted with, or -1 for white
        unsigned state = seed;
        auto next = [&state](unsigned n) {
            state = state * 1103515245u + 12345u;
            return (state >> 8) % n;
        };
        auto pool = [&] { return next(20) == 0 ? std::string() : "n" + std::to_string(next(400)); };
        for (int step = 0; step < 1500; ++step) {
            if (next(3) != 0) {
                const int i = static_cast<int>(names.size());
                names.push_back(pool());
                w.Material(names.back());
                for (unsigned k = next(4); k > 0; --k) {
                    names.back() = pool();
                    w.Chunk(0xA000, names.back() + '\0');
                }
                w.DiffuseBytes(i % 200, i / 200, 7);
                w.TextureMap({}); // no file: the material takes its diffuse colour
                w.End();
            } else {
                // An object of one to four faces, each named by a face list of its own, one after another, under
                // a material's name now or a pool name. A face whose list names no material stays on the object's
                // own surface, which comes first and is white; every other list makes a surface of its material.
                const unsigned faces = 1 + next(4);
                std::vector<int> listed;
                w.Object("o");
                w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
                std::vector<int> corners;
                for (unsigned f = 0; f < faces; ++f)
                    corners.insert(corners.end(), {0, 1, 2});
                w.Faces(corners);
                for (unsigned f = 0; f < faces; ++f) {
                    const std::string name = !names.empty() && next(2) ? names[next(unsigned(names.size()))] : pool();
                    const auto found = std::find(names.begin(), names.end(), name);
                    listed.push_back(found == names.end() ? -1 : static_cast<int>(found - names.begin()));
                    w.FaceMaterials(name, {static_cast<int>(f)});
                }
                if (std::count(listed.begin(), listed.end(), -1) > 0) expected.push_back(-1);
                for (int i : listed)
                    if (i >= 0) expected.push_back(i);
                w.End(); // face list
                w.End(); // tri-mesh
                w.End(); // object
                // A name chunk out here still renames the newest material, after the names have been listed.
                if (!names.empty() && next(4) == 0) {
                    names.back() = pool();
                    w.Chunk(0xA000, names.back() + '\0');
                }
            }
        }
        w.EndAll();
        Mesh* m = LoadQuietly(w.bytes);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->no_surfs, static_cast<int>(expected.size())) << seed;
        for (size_t o = 0; o < expected.size(); ++o) {
            const Brush& b = *m->surf_list[o]->brush;
            const int i = expected[o];
            if (i < 0) {
                EXPECT_EQ(b.blue, 1.0f) << seed << " surface " << o << " is white";
            } else {
                EXPECT_NEAR(b.red, (i % 200) / 255.0f, 1e-6) << seed << " surface " << o << " material " << i;
                EXPECT_NEAR(b.green, (i / 200) / 255.0f, 1e-6) << seed << " surface " << o << " material " << i;
                EXPECT_NEAR(b.blue, 7 / 255.0f, 1e-6) << seed << " surface " << o << " material " << i;
            }
        }
        m->FreeEntity();
    }
}

// Face lists in a row are looked up together; the first of the file's lists names no name, so the names are listed
// only while the lists that follow it are read.
TEST_F(Reader3DSTest, FaceListsInARowAfterOneWithoutANameFindTheirMaterials) {
    Writer3DS w;
    w.Start();
    for (const char* name : {"", "a", "b"}) {
        w.Material(name);
        w.DiffuseBytes(10 * static_cast<int>(std::strlen(name) ? name[0] - 'a' + 1 : 0), 0, 7);
        w.TextureMap({}); // no file: the material takes its diffuse colour
        w.End();
    }
    w.Object("o");
    w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Faces({0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
    w.FaceMaterials("", {0});
    w.FaceMaterials("a", {1});
    w.FaceMaterials("zz", {2});
    w.FaceMaterials("b", {3});
    w.EndAll();
    Mesh* m = LoadQuietly(w.bytes);
    ASSERT_NE(m, nullptr);
    // The object's own surface keeps the face whose list names no material; then one surface a list that does.
    ASSERT_EQ(m->no_surfs, 4);
    EXPECT_EQ(m->surf_list[0]->brush->blue, 1.0f);
    EXPECT_EQ(m->surf_list[0]->no_tris, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m->surf_list[1 + i]->brush->red, 10 * i / 255.0f, 1e-6) << i;
        EXPECT_NEAR(m->surf_list[1 + i]->brush->blue, 7 / 255.0f, 1e-6) << i;
    }
    m->FreeEntity();
}

// The reader smooths each object's surfaces from one welding of its vertices where that welding is plain; every
// surface must still hold, to the bit, the normals its own smoothing gives. Files whose welding is plain, and files
// with positions just within the tolerance of each other or far off, where the reader leaves the welding to each
// surface.
TEST_F(Reader3DSTest, NormalsAreTheSurfacesOwnSmoothingToTheBit) {
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // An object of points picked from a few values plus offsets; faces picked at random, some degenerate, some
    // under two materials, some under none.
    auto cloud = [&](const std::vector<float>& offsets, bool far) {
        Writer3DS w;
        w.Start();
        for (const char* name : {"a", "b", "c"}) {
            w.Material(name);
            w.End();
        }
        for (int object = 0; object < 2; ++object) {
            w.Object("o" + std::to_string(object));
            std::vector<float> xyz;
            for (int v = 0; v < 600; ++v)
                for (int k = 0; k < 3; ++k)
                    xyz.push_back(float(next() % 3) * 0.5f + offsets[next() % offsets.size()]);
            if (far) xyz.insert(xyz.end(), {1e30f, 0, 0});
            w.Vertices(xyz);
            std::vector<int> abc;
            const unsigned verts = unsigned(xyz.size() / 3);
            for (int f = 0; f < 900; ++f)
                for (int k = 0; k < 3; ++k)
                    abc.push_back(int(next() % verts));
            w.Faces(abc);
            std::vector<int> a, b;
            for (int f = 0; f < 900; ++f) {
                if (f % 3 == 0) a.push_back(f);
                if (f % 4 == 0) b.push_back(f);
            }
            w.FaceMaterials("a", a);
            w.FaceMaterials("b", b);
            // Far fewer corners than positions.
            w.FaceMaterials("c", {899, 7, 7, 450});
            w.End(); // face list
            w.End(); // tri-mesh
            w.End(); // object
        }
        w.EndAll();
        return w.bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a grid", MakeGrid3DS(60000)},
        {"equal positions under many numbers", cloud({0.0f, 0.25f}, false)},
        {"positions within the tolerance", cloud({0.0f, 4e-7f, -9e-7f, 1.5e-6f}, false)},
        {"a far position", cloud({0.0f, 0.25f}, true)},
    };
    for (const auto& c : cases) {
        Mesh* m = Load(c.bytes);
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_GE(m->no_surfs, 4) << c.what;
        for (Surface* s : m->surf_list) {
            const std::vector<float> loaded = s->vert_norm;
            s->UpdateNormals();
            ASSERT_EQ(loaded.size(), s->vert_norm.size()) << c.what;
            EXPECT_EQ(std::memcmp(loaded.data(), s->vert_norm.data(), loaded.size() * sizeof(float)), 0) << c.what;
            EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](float n) { return n != 0; }) || s->no_verts == 0)
                << c.what;
            // A vertex whose position has no direction to give (no face, or only faces without area) gets 0.
            EXPECT_TRUE(std::all_of(loaded.begin(), loaded.end(), [](float n) { return std::isfinite(n); })) << c.what;
        }
        m->FreeEntity();
    }
}

// A material surface copies the object's vertices as they are when its face list is read: a map list that comes
// after it gives the object its coordinates, not the copies.
TEST_F(Reader3DSTest, AMapListAfterTheFaceMaterialsLeavesTheCopiesTheirCoordinates) {
    Writer3DS w;
    w.Start();
    w.Material("red");
    w.End();
    w.Object("o");
    Square(w, 0);
    w.Faces({0, 1, 2, 0, 2, 3});
    w.FaceMaterials("red", {1});
    w.End(); // face list
    w.MapList({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    w.EndAll();
    Mesh* m = Load(w.bytes);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->no_surfs, 2);
    EXPECT_EQ(ModelFault(m), "");
    const Surface* open = m->surf_list[0];
    const Surface* copy = m->surf_list[1];
    ASSERT_EQ(open->no_tris, 1);
    ASSERT_EQ(copy->no_verts, 3);
    EXPECT_FLOAT_EQ(open->VertexV(2), -0.5f);
    // The copy of face 1 (0, 2, 3) took the coordinates the first map list gave those vertices.
    const float u[3] = {0, 1, 0.25f}, v[3] = {0, -1, -0.75f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(copy->VertexU(i), u[i]) << i;
        EXPECT_FLOAT_EQ(copy->VertexV(i), v[i]) << i;
        EXPECT_FLOAT_EQ(copy->VertexNZ(i), 1.0f) << i;
    }
}

} // namespace
