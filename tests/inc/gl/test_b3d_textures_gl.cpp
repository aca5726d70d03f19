// Off-screen GL tests of the object layer's B3D reader where it loads pictures: texture records, their flags,
// coordinate sets and angles, and the brushes that name them.
#include "IncGLFixture.h"

#include "engine/core/Global.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "inc/TB3D.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/Tessaloom.h"
#include "inc/functions/TextureCommands.h"
#include "platform/Paths.h"
#include "stbimageloader/StbImageLoader.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/TextureFiles.h"
#include "tools/writers/ModelWriters.h"

#include <gtest/gtest.h>

namespace {

class B3DTexturesGLTest : public IncGLTest {
protected:
};

TEST_F(B3DTexturesGLTest, TextureRecordsAndBrushesTakeTheirFlagsSetsAndSlots) {
    TempDir dir;
    texfiles::WritePng(dir / "a.png", 4, 4, texfiles::Solid(4, 4, 255, 0, 0, 255));
    texfiles::WritePng(dir / "b.png", 4, 4, texfiles::Solid(4, 4, 0, 255, 0, 255));
    B3DWriter w;
    w.Header();
    // Texture 0: flag 65536 picks set 1 and is not kept; its angle is in radians. Texture 1 carries flag 2.
    // Texture 2 names no file on disk.
    w.Texs({{"some\\folder\\a.png", 65537, 2, 0.5f, 0.25f, 2, 3, 1.5707964f},
            {"b.png", 3, 1, 0, 0, 1, 1, 0},
            {"missing.png", 1, 2, 0, 0, 1, 1, 0}});
    B3DWriter::Brus masked{"masked", 1, 1, 1, 1, 0, 1, 16, {1, 0}};
    B3DWriter::Brus plain{"plain", 1, 1, 1, 1, 0, 1, 0, {1, 0}};
    B3DWriter::Brus empty{"empty", 1, 1, 1, 1, 0, 1, 16, {3, 2}};
    w.Brushes({masked, plain, empty});
    w.Node("m");
    w.Mesh();
    B3DWriter::Vertex v;
    w.Vrts(0, 0, 0, {v, v, v});
    w.Tris(0, {0, 1, 2});
    w.Tris(1, {0, 1, 2});
    w.Tris(2, {0, 1, 2});
    w.EndAll();
    const std::string url = dir.Write("model.b3d", w.bytes);
    const std::string before = platform::CurrentDir();
    std::shared_ptr<TMesh> mesh = TB3D::LoadAnimB3D(url);
    EXPECT_EQ(platform::CurrentDir(), before);
    ASSERT_TRUE(mesh);
    Mesh* m = static_cast<Mesh*>(mesh->instance);
    ASSERT_EQ(m->surf_list.size(), 3u);
    const Brush* b0 = m->surf_list[0]->brush;
    const Brush* b1 = m->surf_list[1]->brush;
    const Brush* b2 = m->surf_list[2]->brush;

    // A texture with flag 2 on a brush with fx 16 makes the brush's fx 48; with fx 0 it stays 0.
    EXPECT_EQ(b0->fx, 48);
    EXPECT_EQ(b1->fx, 0);
    ASSERT_TRUE(b0->tex[0] && b0->tex[1]);
    EXPECT_EQ(b0->tex[0]->flags & 3, 3);
    const Texture* a = b0->tex[1];
    EXPECT_EQ(a->flags, 1);
    EXPECT_EQ(a->coords, 1);
    EXPECT_FLOAT_EQ(a->angle, 90);
    EXPECT_FLOAT_EQ(a->u_pos, 0.5f);
    EXPECT_FLOAT_EQ(a->v_scale, 3);
    EXPECT_EQ(b0->tex[1]->coords, 1);
    EXPECT_EQ(b1->tex[1], a);
    // An id equal to the number of textures, and a texture whose file is missing, leave the slots empty.
    EXPECT_EQ(b2->tex[0], nullptr);
    EXPECT_EQ(b2->tex[1], nullptr);
    EXPECT_EQ(b2->no_texs, 2);
}

} // namespace
