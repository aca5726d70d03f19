// The object layer's two 3DS readers: the same geometry as the engine's reader, surfaces split by material (or
// not), materials, the local-axes transform, the keyframer walk, and hostile files that must fail cleanly.
#include "IncFixture.h"
#include "RegistryCounts.h"
#include "support/ModelChecks.h"
#include "support/ModelWriters.h"
#include "support/TempDir.h"

#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ReaderBytes.h"
#include "inc/T3DS.h"
#include "inc/T3DS2.h"
#include "inc/TBrush.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TMeshLoader.h"
#include "inc/TSurface.h"
#include "inc/functions/EntityCommands.h"
#include "inc/functions/LoaderCommands.h"
#include "platform/BuildVariant.h"
#include "platform/Stream.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace {

using Tri = std::array<float, 9>;

/// Every triangle below e as engine positions; ours are turned into the engine reader's conventions (z negated
/// and corners reversed) so the two compare directly.
void CollectTriangles(const Entity* e, bool ours, std::vector<Tri>& out) {
    if (const Mesh* m = dynamic_cast<const Mesh*>(e)) {
        for (const Surface* s : m->surf_list) {
            for (int t = 0; t < s->no_tris; ++t) {
                Tri tri;
                for (int k = 0; k < 3; ++k) {
                    const int v = s->tris[3 * t + (ours ? 2 - k : k)];
                    for (int c = 0; c < 3; ++c)
                        tri[3 * k + c] = s->vert_coords[3 * v + c] * (ours && c == 2 ? -1.0f : 1.0f);
                }
                out.push_back(tri);
            }
        }
    }
    for (const Entity* c : e->child_list)
        CollectTriangles(c, ours, out);
}

std::vector<Tri> Triangles(const Entity* e, bool ours) {
    std::vector<Tri> tris;
    CollectTriangles(e, ours, tris);
    std::sort(tris.begin(), tris.end());
    return tris;
}

/// An object of five vertices and four faces, three of which are in the material "red".
std::string FourFaces(bool matrix = false) {
    Writer3DS w;
    w.Start();
    w.Material("red");
    w.DiffuseBytes(255, 0, 0);
    w.End();
    w.Object("box");
    w.Vertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 2});
    if (matrix) {
        w.Begin(0x4160);
        w.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0});
        w.End();
    }
    w.Faces({0, 1, 2, 0, 2, 3, 1, 4, 2, 3, 2, 4});
    w.FaceMaterials("red", {0, 1, 2});
    w.EndAll();
    return w.bytes;
}

/// Objects named in names, each a single triangle wholly in material "m" when painted is set.
std::string Objects(const std::vector<std::string>& names, bool painted) {
    Writer3DS w;
    w.Start();
    w.Material("m");
    w.End();
    float x = 0;
    for (const std::string& name : names) {
        w.Object(name);
        w.Vertices({x, 0, 0, x + 1, 0, 0, x, 1, 0});
        w.Faces({0, 1, 2});
        if (painted) w.FaceMaterials("m", {0});
        w.End(); // face list
        w.End(); // tri-mesh
        w.End(); // object
        x += 5;
    }
    w.EndAll();
    return w.bytes;
}

class Reader3DSTest : public IncTest {
protected:
    std::string held;
    platform::StreamPtr last_stream;

    platform::StreamPtr StreamOf(const std::string& bytes) {
        held = bytes;
        return platform::CreateRamStream(held.data(), static_cast<int64_t>(held.size()), true, false);
    }
    /// reader 1 is the static reader, 2 the keyframe reader; anim picks the mode as the chain does.
    std::shared_ptr<TMesh> Read(int reader, const std::string& bytes, int anim = 0,
                                const std::string& url = "model.3ds") {
        TGlobal::Anim_Mesh = anim;
        last_stream = StreamOf(bytes);
#if !GRELMOTH_EARLIER_REVISION
        if (reader == 1) return std::make_shared<T3DS>()->Load3DSFromStream(last_stream, url, nullptr);
#else
        (void)reader;
#endif
        return std::make_shared<GRELMOTH_T3DS_KEYFRAME_READER>()->LoadAnim3DSFromStream(last_stream, url, nullptr);
    }
    static std::vector<int> Readers() {
        if (build::kEarlierRevision) return {2};
        return {1, 2};
    }
    static Surface* EngineSurface(const std::shared_ptr<TSurface>& s) {
        return s->instance;
    }
};

TEST_F(Reader3DSTest, SameTrianglesAsTheEngineReader) {
    // A grid of two objects with half the faces in a material, and a small file with mapping and materials.
    Writer3DS small;
    small.Start();
    small.Material("a");
    small.DiffuseFloats(0.5f, 1, 0);
    small.End();
    small.Object("o");
    small.Vertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 0.5f, -3});
    small.MapList({0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f});
    small.Faces({0, 1, 2, 0, 2, 3, 1, 4, 2});
    small.FaceMaterials("a", {2, 0});
    small.EndAll();
    for (const std::string& bytes : {MakeGrid3DS(40000), small.bytes}) {
        Mesh* engine = Load3DSBytes(bytes, "same.3ds", nullptr);
        ASSERT_TRUE(engine);
        const std::vector<Tri> expected = Triangles(engine, false);
        ASSERT_FALSE(expected.empty());
        for (int reader : Readers()) {
            for (int anim : {0, 1}) {
                std::shared_ptr<TMesh> mesh = Read(reader, bytes, anim);
                ASSERT_TRUE(mesh) << reader;
                EXPECT_EQ(ModelFault(mesh->instance), "") << reader << " " << anim;
                EXPECT_TRUE(Triangles(mesh->instance, true) == expected) << "reader " << reader << " anim " << anim;
                mesh->FreeEntity();
            }
        }
    }
}

#if !GRELMOTH_EARLIER_REVISION
TEST_F(Reader3DSTest, StaticReaderSplitsFacesByMaterial) {
    std::shared_ptr<TMesh> root = Read(1, FourFaces());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->EntityName(), "ROOT");
    EXPECT_EQ(root->EntityClass(), "Mesh");
    EXPECT_TRUE(TEntity::entity_list.Contains(root.get()));
    ASSERT_EQ(root->CountSurfaces(), 2);
    std::shared_ptr<TSurface> own = root->GetSurface(1), painted = root->GetSurface(2);
    // The object's surface keeps the fourth face and all five vertices, with no material.
    EXPECT_EQ(own->CountTriangles(), 1);
    EXPECT_EQ(own->CountVertices(), 5);
    EXPECT_EQ(own->TriangleVertex(0, 0), 4); // file face (3, 2, 4) is added as (4, 2, 3)
    EXPECT_EQ(own->TriangleVertex(0, 2), 3);
    // The material surface has three vertices of its own per face, in the face's corner order.
    EXPECT_EQ(painted->CountTriangles(), 3);
    ASSERT_EQ(painted->CountVertices(), 9);
    EXPECT_EQ(painted->TriangleVertex(0, 0), 0);
    EXPECT_FLOAT_EQ(painted->VertexX(0), 1); // corner 0 of face 0 as added: file vertex 2 at (1, 1, 0)
    EXPECT_FLOAT_EQ(painted->VertexY(0), 1);
    // A material with a diffuse colour and no map stays white.
    Surface* s = EngineSurface(painted);
    EXPECT_FLOAT_EQ(s->brush->red, 1);
    EXPECT_FLOAT_EQ(s->brush->green, 1);
    EXPECT_EQ(ModelFault(root->instance), "");
}

TEST_F(Reader3DSTest, StaticReaderHierarchyAndOwnSurfaces) {
    // Hierarchy mode: each object's material mesh stays, named after the object; the emptied object meshes go.
    std::shared_ptr<TMesh> root = Read(1, Objects({"left", "right"}, true), 1);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountChildren(), 2);
    EXPECT_EQ(root->GetChild(1)->EntityName(), "left");
    EXPECT_EQ(root->GetChild(2)->EntityName(), "right");
    EXPECT_EQ(ModelFault(root->instance), "");
    root->FreeEntity();
    // Flat mode, faces in no material list (or in an unknown one) stay on their object's surface.
    Writer3DS w;
    w.Start();
    w.Object("a");
    w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Faces({0, 1, 2});
    w.FaceMaterials("nothing", {0});
    w.End();
    w.Begin(0x4150); // smoothing groups after the unknown list are still met as chunks
    w.I32(1);
    w.End();
    w.End();
    w.End();
    w.Object("b");
    w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    w.Faces({0, 1, 2, 1, 3, 2});
    w.EndAll();
    root = Read(1, w.bytes);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountSurfaces(), 2);
    EXPECT_EQ(root->GetSurface(1)->CountTriangles(), 1);
    EXPECT_EQ(root->GetSurface(2)->CountTriangles(), 2);
    root->FreeEntity();
    // In hierarchy mode the object meshes keep those faces, with normals made for them.
    root = Read(1, w.bytes, 1);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountChildren(), 2);
    auto b = std::dynamic_pointer_cast<TMesh>(root->GetChild(2));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetSurface(1)->CountTriangles(), 2);
    EXPECT_NE(b->GetSurface(1)->VertexNZ(0), 0.0f);
}

TEST_F(Reader3DSTest, StaticReaderValuesAsTheFileGivesThem) {
    Writer3DS w;
    w.Start();
    w.Object("o");
    w.Vertices({1, 2, 3, 0, 0, 0, 0, 1, 0});
    w.MapList({0.25f, 0.75f, 0, 0, 0, 0});
    w.Faces({0, 1, 2});
    w.End();
    w.End();
    w.End();
    w.Begin(0); // an id of 0 ends the walk: the object after it is not read
    w.I32(6);
    w.End();
    w.Object("never");
    w.Vertices({0, 0, 0});
    w.EndAll();
    std::shared_ptr<TMesh> root = Read(1, w.bytes);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountSurfaces(), 1);
    std::shared_ptr<TSurface> s = root->GetSurface(1);
    EXPECT_FLOAT_EQ(s->VertexZ(0), -3);
    EXPECT_FLOAT_EQ(EngineSurface(s)->vert_coords[2], 3); // the engine keeps the file's coordinates
    for (int set : {0, 1}) {
        EXPECT_FLOAT_EQ(s->VertexU(0, set), 0.25f);
        EXPECT_FLOAT_EQ(s->VertexV(0, set), -0.75f);
    }
    EXPECT_EQ(s->TriangleVertex(0, 0), 2);
    EXPECT_EQ(s->TriangleVertex(0, 2), 0);
}

TEST_F(Reader3DSTest, StaticReaderMovesMaterialVerticesIntoTheLocalFrame) {
    for (int transform : {0, 1}) {
        TGlobal::Mesh_Transform = transform;
        std::shared_ptr<TMesh> root = Read(1, FourFaces(true));
        ASSERT_TRUE(root);
        std::shared_ptr<TSurface> own = root->GetSurface(1), painted = root->GetSurface(2);
        EXPECT_FLOAT_EQ(painted->VertexX(0), transform ? -9.0f : 1.0f);
        EXPECT_FLOAT_EQ(own->VertexX(1), 1); // the object's own surface never moves
        root->FreeEntity();
    }
}
#endif

TEST_F(Reader3DSTest, KeyframeReaderBuildsOneSurfaceOrMeshPerObject) {
    const std::string bytes = Objects({"a", "b", "c"}, false);
    if (!build::kEarlierRevision) {
        std::shared_ptr<TMesh> flat = Read(2, bytes, 0);
        ASSERT_TRUE(flat);
        EXPECT_EQ(flat->CountSurfaces(), 3);
        EXPECT_EQ(flat->CountChildren(), 0);
        flat->FreeEntity();
    }
    auto reader = std::make_shared<GRELMOTH_T3DS_KEYFRAME_READER>();
    TGlobal::Anim_Mesh = 1;
    std::shared_ptr<TMesh> root = reader->LoadAnim3DSFromStream(StreamOf(bytes), "model.3ds", nullptr);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountChildren(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader->GetObject(i), root->GetChild(i + 1));
        EXPECT_EQ(root->GetChild(i + 1)->EntityName(), std::string(1, char('a' + i)));
    }
    EXPECT_FALSE(reader->GetObject(-1));
    EXPECT_FALSE(reader->GetObject(3));
}

TEST_F(Reader3DSTest, KeyframeReaderGeometryAndTransform) {
    Writer3DS w;
    w.Start();
    w.Object("o");
    w.Vertices({10, 1, 2, 11, 1, 2});
    w.Vertices({10, 2, 2}); // a second list adds to the first
    w.MapList({0.25f, 0.75f});
    w.Begin(0x4160);
    w.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0});
    w.End();
    w.Faces({0, 1, 2});
    w.EndAll();
    for (int transform : {0, 1}) {
        TGlobal::Mesh_Transform = transform;
        std::shared_ptr<TMesh> root = Read(2, w.bytes, 1);
        ASSERT_TRUE(root);
        EXPECT_EQ(ModelFault(root->instance), "");
        auto obj = std::dynamic_pointer_cast<TMesh>(root->GetChild(1));
        ASSERT_TRUE(obj);
        Surface* s = EngineSurface(obj->GetSurface(1));
        ASSERT_EQ(s->no_verts, 3);
        // Stored as read, z included; the transform takes the object's origin off.
        EXPECT_FLOAT_EQ(s->vert_coords[0], transform ? 0.0f : 10.0f);
        EXPECT_FLOAT_EQ(s->vert_coords[2], 2);
        EXPECT_FLOAT_EQ(s->vert_coords[7], 2);
        EXPECT_FLOAT_EQ(s->vert_tex_coords0[1], -0.75f);
        EXPECT_FLOAT_EQ(s->vert_tex_coords1[1], -0.75f);
        EXPECT_EQ(s->tris[0], 0);         // face (0, 1, 2) added as (2, 1, 0)
        EXPECT_NE(s->vert_norm[2], 0.0f); // normals are made
        root->FreeEntity();
    }
}

#if GRELMOTH_EARLIER_REVISION
TEST_F(Reader3DSTest, EarlierRevisionTurnsTheFilesAxes) {
    Writer3DS w;
    w.Start();
    w.Object("o");
    w.Vertices({1, 2, 3, 0, 0, 0, 0, 1, 0});
    w.Faces({0, 1, 2});
    w.EndAll();
    TGlobal::Matrix_3DS = TMatrix::NewMatrix();
    TGlobal::Matrix_3DS->SetIdentity(1, 0, 0, 0, 0, 1, 0, 1, 0);
    std::shared_ptr<TMesh> root = Read(2, w.bytes, 0); // a static load still gives a mesh per object
    ASSERT_TRUE(root);
    auto obj = std::dynamic_pointer_cast<TMesh>(root->GetChild(1));
    ASSERT_TRUE(obj);
    const float* xyz = EngineSurface(obj->GetSurface(1))->vert_coords.data();
    EXPECT_FLOAT_EQ(xyz[1], 3);
    EXPECT_FLOAT_EQ(xyz[2], 2);
    TGlobal::Matrix_3DS.reset();
}
#endif

#if GRELMOTH_EARLIER_REVISION
/// One object of one triangle per entry: its name, the length of its three axes and its origin. The triangle's
/// corners are the origin and the origin plus one along x and along y.
struct PlacedObject {
    std::string name;
    float scale;
    float x, y, z;
};
std::string PlacedObjects(const std::vector<PlacedObject>& objects) {
    Writer3DS w;
    w.Start();
    for (const PlacedObject& o : objects) {
        w.Object(o.name);
        w.Vertices({o.x, o.y, o.z, o.x + 1, o.y, o.z, o.x, o.y + 1, o.z});
        w.Begin(0x4160);
        w.Floats({o.scale, 0, 0, 0, o.scale, 0, 0, 0, o.scale, o.x, o.y, o.z});
        w.End();
        w.Faces({0, 1, 2});
        w.End(); // face list
        w.End(); // tri-mesh
        w.End(); // object
    }
    w.EndAll();
    return w.bytes;
}

TEST_F(Reader3DSTest, EarlierRevisionKeysTheObjectMatricesByName) {
    TGlobal::Anim_Mesh = 0; // a static load keys them the same way
    auto reader = std::make_shared<T3DS>();
    std::shared_ptr<TMesh> root = reader->LoadAnim3DSFromStream(
        StreamOf(PlacedObjects({{"left", 1, 10, 0, 0}, {"right", 1, 0, 5, 0}})), "model.3ds", nullptr);
    ASSERT_TRUE(root);
    ASSERT_EQ(reader->Matrixmap.size(), 2u);
    EXPECT_FLOAT_EQ(reader->Matrixmap.at("left")->grid[12], 10);
    EXPECT_FLOAT_EQ(reader->Matrixmap.at("right")->grid[13], 5);
    root->FreeEntity();

    // Objects of one name share one entry, the matrix read last: under the transform it moves both.
    TGlobal::Mesh_Transform = 1;
    reader = std::make_shared<T3DS>();
    root = reader->LoadAnim3DSFromStream(StreamOf(PlacedObjects({{"twin", 1, 10, 0, 0}, {"twin", 1, 20, 0, 0}})),
                                         "model.3ds", nullptr);
    ASSERT_TRUE(root);
    ASSERT_EQ(reader->Matrixmap.size(), 1u);
    ASSERT_EQ(root->CountChildren(), 2);
    for (int i : {1, 2}) {
        auto obj = std::dynamic_pointer_cast<TMesh>(root->GetChild(i));
        ASSERT_TRUE(obj);
        EXPECT_FLOAT_EQ(EngineSurface(obj->GetSurface(1))->vert_coords[0], i == 1 ? -10.0f : 0.0f) << i;
    }
}

TEST_F(Reader3DSTest, EarlierRevisionScalesTheObjectMatricesDownByTheLargestScale) {
    // "near" at (10, 0, 0) and "far" at (0, 5, 0); the vertex looked at is near's (11, 0, 0) and far's (0, 6, 0).
    struct Case {
        const char* what;
        float near_scale, far_scale;
        int transform;
        float near_axis, far_axis; // the x axis length of each matrix after the load
        float near_x, far_y;       // the stored coordinate after the load
    };
    const Case cases[] = {
        {"no transform: nothing is scaled or moved", 2, 1, 0, 2, 1, 11, 6},
        // The inverse undoes rotation and translation only: a scale left in a matrix multiplies the vertices.
        {"largest scale 2: both matrices halved", 2, 1, 1, 1, 0.5f, 1, 0.5f},
        {"largest scale 1: unchanged", 1, 0.5f, 1, 1, 0.5f, 1, 0.5f},
        {"every scale below 1: unchanged", 0.5f, 0.25f, 1, 0.5f, 0.25f, 0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGlobal::Mesh_Transform = c.transform;
        TGlobal::Anim_Mesh = 1;
        auto reader = std::make_shared<T3DS>();
        std::shared_ptr<TMesh> root = reader->LoadAnim3DSFromStream(
            StreamOf(PlacedObjects({{"near", c.near_scale, 10, 0, 0}, {"far", c.far_scale, 0, 5, 0}})), "model.3ds",
            nullptr);
        ASSERT_TRUE(root);
        const float* near_m = reader->Matrixmap.at("near")->grid;
        const float* far_m = reader->Matrixmap.at("far")->grid;
        EXPECT_FLOAT_EQ(near_m[0], c.near_axis);
        EXPECT_FLOAT_EQ(near_m[10], c.near_axis);
        EXPECT_FLOAT_EQ(far_m[5], c.far_axis);
        EXPECT_FLOAT_EQ(near_m[12], 10) << "the origins stay";
        EXPECT_FLOAT_EQ(far_m[13], 5);
        auto coords = [&](int child) {
            return EngineSurface(std::dynamic_pointer_cast<TMesh>(root->GetChild(child))->GetSurface(1))->vert_coords;
        };
        EXPECT_FLOAT_EQ(coords(1)[3], c.near_x);
        EXPECT_FLOAT_EQ(coords(2)[7], c.far_y);
        root->FreeEntity();
    }
}
#endif

TEST_F(Reader3DSTest, KeyframeReaderMaterials) {
    Writer3DS w;
    w.Start();
    w.Material("plain"); // only a name: white, shininess 1
    w.End();
    w.Material("red");
    w.DiffuseFloats(1, 0.5f, 0);
    w.Begin(0xA020); // a later colour chunk replaces the whole colour, bytes after floats
    w.Begin(0x0010);
    w.Floats({1.5f, 0, 0});
    w.End();
    w.Begin(0x0012);
    w.U8(200);
    w.U8(100);
    w.U8(0);
    w.End();
    w.End();
    w.Begin(0xA040);
    w.Begin(0x0030);
    w.U16(50);
    w.End();
    w.End();
    w.End();
    w.Material("wild");
    w.DiffuseFloats(1.5f, 0, 0);
    w.End();
    for (const char* name : {"plain", "red", "wild"}) {
        w.Object(name);
        w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
        w.Faces({0, 1, 2});
        w.FaceMaterials(name, {0});
        w.End();
        w.End();
        w.End();
    }
    w.EndAll();
    std::shared_ptr<TMesh> root = Read(2, w.bytes, 1);
    ASSERT_TRUE(root);
    struct Expect {
        float r, g, b, shine;
    };
    const Expect expect[3] = {{255, 255, 255, 1}, {200, 100, 0, 0.5f}, {126, 0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        auto obj = std::dynamic_pointer_cast<TMesh>(root->GetChild(i + 1));
        const Brush& b = *EngineSurface(obj->GetSurface(1))->brush;
        EXPECT_NEAR(b.red * 255, expect[i].r, 1e-3) << i;
        EXPECT_NEAR(b.green * 255, expect[i].g, 1e-3) << i;
        EXPECT_NEAR(b.blue * 255, expect[i].b, 1e-3) << i;
        EXPECT_FLOAT_EQ(b.shine, expect[i].shine) << i;
        EXPECT_EQ(b.no_texs, 0) << i; // no map, so no texture was looked for
    }
}

TEST_F(Reader3DSTest, KeyframeReaderWalksTheKeyframer) {
    Writer3DS w;
    w.Start();
    w.Object("body");
    w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Faces({0, 1, 2});
    w.End();
    w.End();
    w.End();
    w.End(); // editor
    w.Begin(0xB000);
    auto node = [&](const std::string& name, const std::string& inst) {
        w.Begin(0xB002);
        w.Begin(0xB010);
        w.Str(name);
        w.U16(0);
        w.U16(0);
        w.U16(0xFFFF);
        w.End();
        w.Begin(0xB011);
        w.Str(inst);
        w.End();
        w.Begin(0xB020); // a position track whose two keys carry all five and then two spline values
        w.U16(0);
        w.I32(0);
        w.I32(0);
        w.U16(2);
        w.U16(0);
        w.I32(0);
        w.U16(0x1F);
        w.Floats({9, 9, 9, 9, 9, 1, 2, 3});
        w.I32(5);
        w.U16(0x05);
        w.Floats({9, 9, 4, 5, 6});
        w.End();
        w.Begin(0xB014); // skipped
        w.Floats({0, 0, 0, 1, 1, 1});
        w.End();
        w.End();
    };
    node("$$$DUMMY", "helper");
    node("$$$dummy", "not a dummy");
    node("body", "");
    w.EndAll();
    std::shared_ptr<TMesh> root = Read(2, w.bytes, 1);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountChildren(), 2);
    EXPECT_EQ(root->GetChild(2)->EntityName(), "helper");
    EXPECT_EQ(std::dynamic_pointer_cast<TMesh>(root->GetChild(2))->CountSurfaces(), 0);
    if (!build::kEarlierRevision) {
        root->FreeEntity();
        root = Read(2, w.bytes, 0);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->CountChildren(), 0);
    }
}

// An object's axes and their inverse are the load's own matrices: loading again and again, freeing each model or
// clearing the world, leaves every registry and engine list where it was.
TEST_F(Reader3DSTest, RepeatedLoadsLeaveNothingBehind) {
    TGlobal::Mesh_Transform = 1;
    for (int reader : Readers())
        for (int anim : {0, 1})
            for (bool clear : {false, true}) {
                SCOPED_TRACE("reader " + std::to_string(reader) + " anim " + std::to_string(anim) +
                             (clear ? " ClearWorld" : " FreeEntity"));
                ClearWorld(1, 1, 1);
                const RegistryCounts before = RegistryCounts::Now();
                for (int i = 0; i < 3; ++i) {
                    std::shared_ptr<TMesh> root = Read(reader, FourFaces(true), anim);
                    ASSERT_TRUE(root);
                    if (clear)
                        ClearWorld(1, 1, 1);
                    else
                        root->FreeEntity();
                }
                EXPECT_EQ(RegistryCounts::Now(), before);
            }
}

TEST_F(Reader3DSTest, BrokenFilesFailCleanly) {
    const std::string good = FourFaces();
    auto patched = [&](size_t at, std::initializer_list<int> bytes) {
        std::string b = good;
        for (int v : bytes)
            b[at++] = static_cast<char>(v);
        return b;
    };
    const size_t verts = good.find(std::string("\x10\x41", 2)); // the vertex list's header
    const size_t faces = good.find(std::string("\x20\x41", 2));
    const size_t list = good.find(std::string("\x30\x41", 2));
    ASSERT_NE(verts, std::string::npos);
    std::string cut = good.substr(0, good.size() - 7);
    cut[2] = static_cast<char>(cut.size() & 0xff);
    cut[3] = static_cast<char>(cut.size() >> 8);
    const int n = static_cast<int>(good.size()) - 1;
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted[2]; // per reader: a model comes back (what was read before the damage)
    };
    const Case cases[] = {
        {"empty", "", {false, false}},
        {"main length one short", patched(2, {n & 0xff, (n >> 8) & 0xff, 0, 0}), {false, false}},
        {"not a main chunk", patched(0, {0x4e}), {false, false}},
        {"cut inside the material list, main length patched", cut, {false, false}},
        {"vertex count past its chunk", patched(verts + 6, {0xff, 0xff}), {false, false}},
        {"zero vertices, so faces name nothing", patched(verts + 6, {0, 0}), {false, false}},
        {"face corner past the vertex list", patched(faces + 8, {9, 0}), {false, false}},
        // Only the static reader uses the material's face numbers.
        {"material face past the face list", patched(list + 6 + 4 + 2, {4, 0}), {false, true}},
        {"vertex list shorter than its header", patched(verts + 2, {2, 0, 0, 0}), {true, true}},
        {"vertex list longer than the file", patched(verts + 2, {0xff, 0xff, 0xff, 0x7f}), {true, true}},
        {"negative chunk length", patched(faces + 2, {0xff, 0xff, 0xff, 0xff}), {true, true}},
    };
    TempDir dir;
    std::ofstream(dir / "m.3ds", std::ios::binary) << good;
    const std::string cwd = platform::CurrentDir();
    for (const Case& c : cases) {
        for (int reader : Readers()) {
            const int entities = TEntity::entity_list.Count();
            std::shared_ptr<TMesh> mesh = Read(reader, c.bytes, 0, dir / "m.3ds");
            EXPECT_EQ(platform::CurrentDir(), cwd) << c.what;
            EXPECT_EQ(bool(mesh), c.accepted[reader - 1]) << c.what << " reader " << reader;
            if (mesh) {
                EXPECT_EQ(ModelFault(mesh->instance), "") << c.what;
                mesh->FreeEntity();
            }
            // Nothing half-built stays behind.
            EXPECT_EQ(TEntity::entity_list.Count(), entities) << c.what << " reader " << reader;
        }
    }
}

TEST_F(Reader3DSTest, ChainChoosesTheReaderAndLeavesRejectedStreamsReadable) {
    TempDir dir;
    const std::string good = dir / "box.3ds", bad = dir / "bad.3ds";
    std::ofstream(good, std::ios::binary) << FourFaces();
    std::ofstream(bad, std::ios::binary) << "not a 3ds file at all";
    MeshLoader("qnl");
    for (int second : {0, 1}) {
#if !GRELMOTH_EARLIER_REVISION
        TGlobal::Loader_3DS2 = second;
#endif
        std::shared_ptr<TMesh> mesh = LoadMesh(good);
        ASSERT_TRUE(mesh);
        // The static reader splits by material, the keyframe reader does not (the earlier revision: one mesh).
        const int expected = build::kEarlierRevision ? 0 : (second ? 1 : 2);
        EXPECT_EQ(mesh->CountSurfaces(), expected);
        mesh->FreeEntity();
    }
    EXPECT_FALSE(LoadMesh(bad));
    for (int reader : Readers()) {
        platform::StreamPtr file = platform::ReadFile(bad);
        TGlobal::Anim_Mesh = 1;
        std::shared_ptr<TMesh> mesh;
#if !GRELMOTH_EARLIER_REVISION
        if (reader == 1) mesh = std::make_shared<T3DS>()->Load3DSFromStream(file, bad, nullptr);
#endif
        if (reader == 2)
            mesh = std::make_shared<GRELMOTH_T3DS_KEYFRAME_READER>()->LoadAnim3DSFromStream(file, bad, nullptr);
        EXPECT_FALSE(mesh);
        file->Seek(0);
        EXPECT_EQ(file->ReadByte(), 'n') << reader;
    }
}

} // namespace
