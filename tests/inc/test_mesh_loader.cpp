// The mesh loader chain: which loaders the MeshLoader words let act, the order the chain offers a file in, and
// what a load through it gives for good, foreign and missing files.
#include "IncFixture.h"
#include "support/ModelChecks.h"
#include "support/TempDir.h"

#include "engine/api/RuntimeError.h"
#include "engine/geometry/Mesh.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TMeshLoader.h"
#include "inc/functions/LoaderCommands.h"
#include "platform/BuildVariant.h"
#include "support/MD2Writer.h"
#include "tools/writers/ModelWriters.h"

#include <cstdio>
#include <fstream>

namespace {

class MeshLoaderTest : public IncTest {
protected:
    TempDir dir;
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    static int Triangles(const std::shared_ptr<TMesh>& mesh) {
        int n = 0;
        if (auto* m = dynamic_cast<Mesh*>(mesh->instance))
            for (Surface* s : m->surf_list)
                n += s->no_tris;
        return n;
    }
};

TEST_F(MeshLoaderTest, WordsSetTheLoaderSettings) {
    struct Case {
        const char* word;
        int mesh_loader, loader_3ds2, transform, log;
        bool earlier_too; // the earlier revision knows this word as well
    };
    // Each row starts from the defaults (loader 1, 3DS reader 0, no transform, logs off).
    const Case cases[] = {
        {"all", 0, 0, 0, 0, true},      {"ALL", 0, 0, 0, 0, true},    {" all", 1, 0, 0, 0, true},
        {"stream", 9, 0, 0, 0, true},   {"qnl", 1, 0, 0, 0, true},    {"Cpp", 2, 0, 0, 0, true},
        {"library", 2, 0, 0, 0, true},  {"assimp", 4, 0, 0, 0, true}, {"assimpstream", 8, 0, 0, 0, true},
        {"3ds2", 1, 1, 0, 0, false},    {"trans", 1, 0, 1, 0, false}, {"debug", 1, 0, 0, 1, false},
        {"nonsense", 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        TGlobal::Mesh_Loader = 1;
        TGlobal::Mesh_Transform = TGlobal::Log_3DS = 0;
#if !GRELMOTH_EARLIER_REVISION
        TGlobal::Loader_3DS2 = 0;
#endif
        EXPECT_EQ(MeshLoader(c.word, 5), 0);
        if (build::kEarlierRevision && !c.earlier_too) {
            EXPECT_EQ(TGlobal::Mesh_Loader, 1) << c.word;
            EXPECT_EQ(TGlobal::Mesh_Transform + TGlobal::Log_3DS, 0) << c.word;
            continue;
        }
        EXPECT_EQ(TGlobal::Mesh_Loader, c.mesh_loader) << c.word;
#if !GRELMOTH_EARLIER_REVISION
        EXPECT_EQ(TGlobal::Loader_3DS2, c.loader_3ds2) << c.word;
#endif
        EXPECT_EQ(TGlobal::Mesh_Transform, c.transform) << c.word;
        EXPECT_EQ(TGlobal::Log_3DS, c.log) << c.word;
    }
    TGlobal::Mesh_Flags = -1;
    MeshLoader("assimp", 7);
    EXPECT_EQ(TGlobal::Mesh_Flags, 7);
    // The earlier revision's own words.
    TGlobal::Mesh_Loader = 0;
    MeshLoader("c++");
    EXPECT_EQ(TGlobal::Mesh_Loader, build::kEarlierRevision ? 2 : 0);
    MeshLoader("vq");
    EXPECT_EQ(TGlobal::Mesh_Loader, build::kEarlierRevision ? 1 : 0);
}

TEST_F(MeshLoaderTest, UnknownLoaderWordsChangeNothingAndLeaveALogLine) {
    const int mesh_loader = TGlobal::Mesh_Loader, texture_loader = TGlobal::Texture_Loader;
    log_lines.clear();
    MeshLoader("fbx");
    TextureLoader("gif", 7);
    LoaderMatrix("obj", 2, 0, 0, 0, 2, 0, 0, 0, 2);
    LoaderMatrix(".B3D", 2, 0, 0, 0, 2, 0, 0, 0, 2); // a known format: no line
    EXPECT_EQ(TGlobal::Mesh_Loader, mesh_loader);
    EXPECT_EQ(TGlobal::Texture_Loader, texture_loader);
    EXPECT_EQ(log_lines,
              (std::vector<std::string>{"MeshLoader: unknown word 'fbx'", "TextureLoader: unknown word 'gif'",
                                        "LoaderMatrix: unknown format 'obj'"}));
}

TEST_F(MeshLoaderTest, ChainOffersTheApiLayersReadersFirst) {
    ASSERT_TRUE(mesh_loaders);
    EXPECT_TRUE(std::dynamic_pointer_cast<TMeshLoaderQnl>(mesh_loaders));
    EXPECT_TRUE(std::dynamic_pointer_cast<TMeshLoaderHalcyx>(mesh_loaders->_succ));
    EXPECT_FALSE(mesh_loaders->_succ->_succ);
    EXPECT_EQ(GetMeshLoader("B3D"), mesh_loaders);
    EXPECT_EQ(GetMeshLoader("md2"), mesh_loaders);
    EXPECT_FALSE(GetMeshLoader("x"));
    EXPECT_FALSE(GetMeshLoader(".b3d"));
    TMeshLoader plain;
    EXPECT_THROW(plain.CanLoadMesh("b3d"), RuntimeError);
}

TEST_F(MeshLoaderTest, EngineReadersServeTheGamesLoads) {
    const std::string path = Write("grid.b3d", MakeGridB3D(200));
    MeshLoader("cpp");
    auto mesh = LoadAnimMesh(path);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(TEntity::GetObject(mesh->instance), mesh);
    EXPECT_EQ(ModelFault(mesh->instance), "");
    EXPECT_GE(Triangles(mesh), 200);
    auto flat = LoadMesh(path);
    ASSERT_TRUE(flat);
    EXPECT_EQ(Triangles(flat), Triangles(mesh));
}

TEST_F(MeshLoaderTest, LoadsThatNoLoaderServesGiveNull) {
    const std::string b3d = Write("grid.b3d", MakeGridB3D(50));
    const std::string x = Write("thing.x", "xof 0303txt 0032\n");
    MeshLoader("qnl");
    EXPECT_FALSE(LoadAnimMesh(x)); // the engine loader may not act
    MeshLoader("assimp");
    EXPECT_FALSE(LoadAnimMesh(b3d));
    MeshLoader("all");
    EXPECT_FALSE(LoadAnimMesh(dir / "missing.b3d"));
    EXPECT_FALSE(LoadMesh(Write("broken.b3d", "BB3D\x05")));
}

/// Stands at the head of the chain, deletes the file it is offered and gives nothing: a loader after it can
/// read the file only through the stream the chain opened.
class DeletingLoader : public TMeshLoader {
public:
    int CanLoadMesh(const std::string&) override { return 0; }
    std::shared_ptr<TMesh> LoadAnimMesh(const platform::StreamPtr&, const std::string& url,
                                        const std::shared_ptr<TEntity>&) override {
        std::remove(url.c_str());
        return nullptr;
    }
};

TEST_F(MeshLoaderTest, TheEngineLoaderReadsTheFileTheChainOpened) {
    MeshLoader("cpp");
    TMeshLoader::Register(std::make_shared<DeletingLoader>());
    // B3D opens the model as a resource file; MD2 looks its path up first.
    for (const auto& [name, bytes, triangles] :
         {std::tuple{"grid.b3d", MakeGridB3D(50), 50}, std::tuple{"triangle.md2", MD2Triangle().Bytes(), 1}}) {
        auto mesh = LoadAnimMesh(Write(name, bytes));
        ASSERT_TRUE(mesh) << name;
        EXPECT_GE(Triangles(mesh), triangles) << name;
        EXPECT_FALSE(std::ifstream(dir / name).good()) << name;
    }
}

} // namespace
