// Off-screen GL tests of the textures the object layer's 3DS readers put on their brushes: which slot each map
// takes, the map values on the loaded texture, and the colour a material falls back to when its file is missing.
#include "IncGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "inc/T3DS.h"
#include "inc/T3DS2.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/Tessaloom.h"
#include "inc/functions/TextureCommands.h"
#include "platform/BuildVariant.h"
#include "platform/Stream.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/EngineFixture.h"
#include "support/ModelWriters.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class Textures3DSTest : public IncGLTest {
protected:
    TempDir dir;
    std::string path;

    void SetUp() override {
        IncGLTest::SetUp();
        texfiles::WritePng(dir / "wall.png", 4, 4, texfiles::Solid(4, 4, 200, 0, 0));
        path = dir / "model.3ds";
        std::ofstream(path, std::ios::binary) << Model();
    }

    /// Objects a, b, c (one face each) in materials tex1 (map 1, u scale 2), tex2 (map 2) and lost (diffuse
    /// 10, 20, 30, missing file); object d's two faces in tex1 and red.
    static std::string Model() {
        Writer3DS w;
        w.Start();
        Writer3DS::Map m1;
        m1.file = "maps\\wall.png";
        m1.has_values = true;
        m1.u_scale = 2;
        w.Material("tex1");
        w.TextureMap(m1);
        w.End();
        Writer3DS::Map m2;
        m2.file = "wall.png";
        m2.kind = 0xA33A;
        w.Material("tex2");
        w.TextureMap(m2);
        w.End();
        Writer3DS::Map lost;
        lost.file = "missing.png";
        w.Material("lost");
        w.DiffuseBytes(10, 20, 30);
        w.TextureMap(lost);
        w.End();
        w.Material("red");
        w.DiffuseBytes(255, 0, 0);
        w.End();
        const char* names[3] = {"tex1", "tex2", "lost"};
        for (int i = 0; i < 4; ++i) {
            w.Object(std::string(1, char('a' + i)));
            w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
            if (i < 3) {
                w.Faces({0, 1, 2});
                w.FaceMaterials(names[i], {0});
            } else {
                w.Faces({0, 1, 2, 1, 3, 2});
                w.FaceMaterials("tex1", {0});
                w.FaceMaterials("red", {1});
            }
            w.End();
            w.End();
            w.End();
        }
        w.EndAll();
        return w.bytes;
    }
    static const Brush& BrushOf(const std::shared_ptr<TSurface>& s) { return *s->instance->brush; }
    static void ExpectColour(const Brush& b, int r, int g, int bl, const char* what) {
        EXPECT_NEAR(b.red * 255, r, 1e-3) << what;
        EXPECT_NEAR(b.green * 255, g, 1e-3) << what;
        EXPECT_NEAR(b.blue * 255, bl, 1e-3) << what;
    }
};

#if !GRELMOTH_EARLIER_REVISION
TEST_F(Textures3DSTest, StaticReaderPutsEachMapInItsSlot) {
    TGlobal::Anim_Mesh = 0;
    platform::StreamPtr file = platform::ReadFile(path);
    std::shared_ptr<TMesh> root = std::make_shared<T3DS>()->Load3DSFromStream(file, path, nullptr);
    ASSERT_TRUE(root);
    // Every face is in a material, so only material surfaces remain: a, b, c, then d's two.
    ASSERT_EQ(root->CountSurfaces(), 5);
    const Brush& a = BrushOf(root->GetSurface(1));
    ASSERT_TRUE(a.tex[0]);
    EXPECT_FLOAT_EQ(a.tex[0]->u_scale, 2);
    const Brush& b = BrushOf(root->GetSurface(2));
    EXPECT_FALSE(b.tex[0]);
    EXPECT_TRUE(b.tex[1]);
    const Brush& c = BrushOf(root->GetSurface(3));
    EXPECT_EQ(c.no_texs, 0);
    ExpectColour(c, 10, 20, 30, "missing file: the last diffuse colour");
    ExpectColour(BrushOf(root->GetSurface(5)), 255, 255, 255, "no map: white");
}
#endif

TEST_F(Textures3DSTest, KeyframeReaderPaintsWholeSurfaces) {
    TGlobal::Anim_Mesh = 1;
    platform::StreamPtr file = platform::ReadFile(path);
    std::shared_ptr<TMesh> root =
        std::make_shared<GRELMOTH_T3DS_KEYFRAME_READER>()->LoadAnim3DSFromStream(file, path, nullptr);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->CountChildren(), 4);
    auto surface = [&](int i) { return std::dynamic_pointer_cast<TMesh>(root->GetChild(i))->GetSurface(1); };
    const Brush& a = BrushOf(surface(1));
    ASSERT_TRUE(a.tex[0]);
    EXPECT_FLOAT_EQ(a.tex[0]->u_scale, 2);
    ExpectColour(a, 255, 255, 255, "textured");
    const Brush& b = BrushOf(surface(2));
    EXPECT_FALSE(b.tex[0]);
    EXPECT_TRUE(b.tex[1]);
    const Brush& c = BrushOf(surface(3));
    EXPECT_FALSE(c.tex[0]);
    ExpectColour(c, 10, 20, 30, "missing file: the material's colour");
    // Two lists: the texture of the first stays, the colour of the second wins.
    const Brush& d = BrushOf(surface(4));
    EXPECT_TRUE(d.tex[0]);
    ExpectColour(d, 255, 0, 0, "last list's colour");
}

} // namespace
