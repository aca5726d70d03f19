// What quorvel.release (the earlier revision) leaves out of the object layer, what it adds and what it does its
// own way, checked in both builds: each row must hold in exactly the builds its list says.
#include "IncFixture.h"

#include "inc/T3DS.h"
#include "inc/T3DS2.h"
#include "inc/TCamera.h"
#include "inc/TFlensk2D.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/TPostFX.h"
#include "inc/TShader.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/EffectObjectCommands.h"
#include "inc/functions/LoaderCommands.h"
#include "inc/functions/LowLevelCommands.h"
#include "inc/functions/MeshCommands.h"
#include "inc/functions/ShaderTerrainCommands.h"
#include "platform/BuildVariant.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// Types one build lacks; the probes name them in both.
class TPostFX;
class T3DS2;

// A fallback for each command one build lacks: an unqualified call reaches the real command when it is declared
// (an exact match beats the ellipsis, and a plain function beats a template) and this one otherwise.
namespace api_probe {
struct Absent {};
Absent LoadShaderVGF(...);
Absent CreateShaderVGF(...);
Absent LinkShader(...);
Absent UseEntity(...);
Absent ShaderFunction(...);
Absent GetShaderProgram(...);
Absent LightMesh(...);
Absent VertexTangent(...);
Absent VertexBitangent(...);
Absent VertexTX(...);
Absent VertexTY(...);
Absent VertexTZ(...);
Absent VertexBX(...);
Absent VertexBY(...);
Absent VertexBZ(...);
Absent Mipmaps(...);
Absent CreatePostFX(...);
Absent AddRenderTarget(...);
Absent PostFXShader(...);
Absent PostFXShaderPass(...);
Absent PostFXBuffer(...);
Absent PostFXTexture(...);
Absent PostFXFunction(...);
template <class = void> Absent VertsRendered();
template <class = void> Absent SurfsRendered();
} // namespace api_probe

namespace {
using namespace api_probe;
using std::declval;
using std::shared_ptr;

template <class R> constexpr bool Present = !std::is_same_v<R, Absent>;
template <class T> constexpr bool kComplete = requires {
    sizeof(T);
};

// API type members, probed through templates so that a missing one is a false, not an error.
template <class S> constexpr bool kShaderVGF = requires {
    S::LoadShaderVGF("", "", "", "");
};
template <class S> constexpr bool kShaderCreateVGF = requires {
    S::CreateShaderVGF("", "", "", "");
};
template <class S> constexpr bool kShaderLink = requires(S& s) {
    s.LinkShader();
};
template <class S> constexpr bool kShaderProgram = requires(S& s) {
    s.GetShaderProgram();
};
template <class S> constexpr bool kShaderFunction = requires(S& s) {
    s.ShaderFunction(nullptr, nullptr);
};
template <class S> constexpr bool kShaderUseEntity = requires(S& s) {
    s.UseEntity("", shared_ptr<TEntity>(), 0);
};
template <class C> constexpr bool kCameraListAdd = requires(C& c, TList<TEntity>& l) {
    c.CameraListAdd(l);
};
template <class C> constexpr bool kCameraListRemove = requires(C& c, TList<TEntity>& l) {
    c.CameraListRemove(l);
};
template <class M> constexpr bool kMeshListRemove = requires(M& m, TList<TSurface>& l) {
    m.MeshListRemove(l, shared_ptr<TSurface>());
};
template <class M> constexpr bool kMeshLightMesh = requires(M& m) {
    m.LightMesh(0.f, 0.f, 0.f);
};
template <class T> constexpr bool kTextureListRemove = requires(T& t, TList<TTexture>& l) {
    t.TextureListRemove(l);
};
template <class F> constexpr bool kBegin2DVersion = requires {
    F::Begin2D(1);
    F::End2D(1);
};
template <class F> constexpr bool kBegin2DBare = requires {
    F::Begin2D();
    F::End2D();
};
template <class F> constexpr bool kBegin2DEx = requires {
    F::Begin2DEx();
    F::End2DEx();
};
template <class T> constexpr bool kTextureMipmaps = requires(T& t) {
    t.Mipmaps();
};
template <class G> constexpr bool kGlobalLoader3DS2 = requires {
    G::Loader_3DS2;
};
template <class S> constexpr bool kSurfaceIntArrayResize = requires(S& s) {
    s.SurfaceIntArrayResize(9, 1);
};
template <class S> constexpr bool kSurfaceFloatArrayResize = requires(S& s) {
    s.SurfaceFloatArrayResize(3, 1);
};
template <class S> constexpr bool kSurfaceFloatArrayAdd = requires(S& s) {
    s.SurfaceFloatArrayAdd(3, 1.f);
};
template <class S> constexpr bool kSurfaceArrayResize = requires(S& s) {
    s.SurfaceArrayResize(3, 1);
};
template <class S> constexpr bool kSurfaceArrayAdd = requires(S& s) {
    s.SurfaceArrayAdd(3, 1.f);
};
template <class G> constexpr bool kGlobalTrisRendered = requires {
    G::TrisRendered();
};
template <class G> constexpr bool kGlobalEntityListAdd = requires(TList<TEntity>& l) {
    G::EntityListAdd(l, shared_ptr<TEntity>());
};
template <class R> constexpr bool kKeyframeEntry = requires(R& r) {
    r.LoadAnim3DSFromStream(platform::StreamPtr(), "", shared_ptr<TEntity>());
};
template <class R> constexpr bool kStaticEntry = requires(R& r) {
    r.Load3DSFromStream(platform::StreamPtr(), "", shared_ptr<TEntity>());
};
template <class R> constexpr bool kMatricesByName = requires(R& r) {
    { r.Matrixmap.begin()->first } -> std::convertible_to<std::string>;
};
template <class S> constexpr bool kSurfaceTangents = requires(S& s) {
    s.vert_tan;
    s.vert_bitan;
    s.has_tangents;
};

enum class In { Both, DebugOnly, ReleaseOnly };

struct Row {
    const char* name;
    bool present;
    In in;
};

using Shader = shared_ptr<TShader>;
using Surf = shared_ptr<TSurface>;

const Row kRows[] = {
    // No post-effect type and none of its seven commands.
    {"TPostFX", kComplete<TPostFX>, In::DebugOnly},
    {"CreatePostFX", Present<decltype(CreatePostFX(declval<shared_ptr<TCamera>>(), 1))>, In::DebugOnly},
    {"AddRenderTarget", Present<decltype(AddRenderTarget(declval<shared_ptr<TPostFX>>(), 0, 1, 0, 0, 1.f))>,
     In::DebugOnly},
    {"PostFXShader", Present<decltype(PostFXShader(declval<shared_ptr<TPostFX>>(), 0, Shader()))>, In::DebugOnly},
    {"PostFXShaderPass", Present<decltype(PostFXShaderPass(declval<shared_ptr<TPostFX>>(), 0, "", 0))>, In::DebugOnly},
    {"PostFXBuffer", Present<decltype(PostFXBuffer(declval<shared_ptr<TPostFX>>(), 0, 0, 0, 0))>, In::DebugOnly},
    {"PostFXTexture", Present<decltype(PostFXTexture(declval<shared_ptr<TPostFX>>(), 0, shared_ptr<TTexture>(), 0, 0))>,
     In::DebugOnly},
    {"PostFXFunction", Present<decltype(PostFXFunction(declval<shared_ptr<TPostFX>>(), 0, nullptr))>, In::DebugOnly},

    // No geometry stages, separate link, entity matrices, callbacks or program query on TShader ...
    {"TShader.LoadShaderVGF", kShaderVGF<TShader>, In::DebugOnly},
    {"TShader.CreateShaderVGF", kShaderCreateVGF<TShader>, In::DebugOnly},
    {"TShader.LinkShader", kShaderLink<TShader>, In::DebugOnly},
    {"TShader.GetShaderProgram", kShaderProgram<TShader>, In::DebugOnly},
    {"TShader.ShaderFunction", kShaderFunction<TShader>, In::DebugOnly},
    {"TShader.UseEntity", kShaderUseEntity<TShader>, In::DebugOnly},
    // ... and none of the commands of those names.
    {"LoadShaderVGF", Present<decltype(LoadShaderVGF("", "", "", ""))>, In::DebugOnly},
    {"CreateShaderVGF", Present<decltype(CreateShaderVGF("", "", "", ""))>, In::DebugOnly},
    {"LinkShader", Present<decltype(LinkShader(Shader()))>, In::DebugOnly},
    {"UseEntity", Present<decltype(UseEntity(Shader(), "", shared_ptr<TEntity>(), 0))>, In::DebugOnly},
    {"ShaderFunction", Present<decltype(ShaderFunction(Shader(), nullptr, nullptr))>, In::DebugOnly},
    {"GetShaderProgram", Present<decltype(GetShaderProgram(Shader()))>, In::DebugOnly},

    // No list removal on the camera, mesh and texture types, and no camera list addition.
    {"TCamera.CameraListAdd", kCameraListAdd<TCamera>, In::DebugOnly},
    {"TCamera.CameraListRemove", kCameraListRemove<TCamera>, In::DebugOnly},
    {"TMesh.MeshListRemove", kMeshListRemove<TMesh>, In::DebugOnly},
    {"TTexture.TextureListRemove", kTextureListRemove<TTexture>, In::DebugOnly},

    // No public mip-level count on the texture type.
    {"TTexture.Mipmaps", kTextureMipmaps<TTexture>, In::DebugOnly},
    {"Mipmaps (the command)", Present<decltype(Mipmaps(shared_ptr<TTexture>()))>, In::DebugOnly},

    // One resize and one append for every raw surface array, in place of a pair per element type.
    {"TSurface.SurfaceIntArrayResize", kSurfaceIntArrayResize<TSurface>, In::DebugOnly},
    {"TSurface.SurfaceFloatArrayResize", kSurfaceFloatArrayResize<TSurface>, In::DebugOnly},
    {"TSurface.SurfaceFloatArrayAdd", kSurfaceFloatArrayAdd<TSurface>, In::DebugOnly},
    {"TSurface.SurfaceArrayResize", kSurfaceArrayResize<TSurface>, In::ReleaseOnly},
    {"TSurface.SurfaceArrayAdd", kSurfaceArrayAdd<TSurface>, In::ReleaseOnly},

    // A list addition on the global type.
    {"TGlobal.EntityListAdd", kGlobalEntityListAdd<TGlobal>, In::ReleaseOnly},

    // No baked vertex lighting, and only the triangle counter.
    {"TMesh.LightMesh", kMeshLightMesh<TMesh>, In::DebugOnly},
    {"LightMesh", Present<decltype(LightMesh(shared_ptr<TMesh>(), 0.f, 0.f, 0.f))>, In::DebugOnly},
    {"VertsRendered", Present<decltype(VertsRendered())>, In::DebugOnly},
    {"SurfsRendered", Present<decltype(SurfsRendered())>, In::DebugOnly},
    {"TGlobal.TrisRendered", kGlobalTrisRendered<TGlobal>, In::ReleaseOnly},

    // Begin2D and End2D without the version argument, plus the Ex forms.
    {"TFlensk2D.Begin2D/End2D (version)", kBegin2DVersion<TFlensk2D>, In::DebugOnly},
    {"TFlensk2D.Begin2D/End2D ()", kBegin2DBare<TFlensk2D>, In::ReleaseOnly},
    {"TFlensk2D.Begin2DEx/End2DEx", kBegin2DEx<TFlensk2D>, In::ReleaseOnly},

    // Per-vertex tangents reach the surface type.
    {"TSurface.vert_tan, vert_bitan, has_tangents", kSurfaceTangents<TSurface>, In::ReleaseOnly},
    // ... and the commands that set and read them.
    {"VertexTangent", Present<decltype(VertexTangent(Surf(), 0, 0.f, 0.f, 0.f))>, In::ReleaseOnly},
    {"VertexBitangent", Present<decltype(VertexBitangent(Surf(), 0, 0.f, 0.f, 0.f))>, In::ReleaseOnly},
    {"VertexTX", Present<decltype(VertexTX(Surf(), 0))>, In::ReleaseOnly},
    {"VertexTY", Present<decltype(VertexTY(Surf(), 0))>, In::ReleaseOnly},
    {"VertexTZ", Present<decltype(VertexTZ(Surf(), 0))>, In::ReleaseOnly},
    {"VertexBX", Present<decltype(VertexBX(Surf(), 0))>, In::ReleaseOnly},
    {"VertexBY", Present<decltype(VertexBY(Surf(), 0))>, In::ReleaseOnly},
    {"VertexBZ", Present<decltype(VertexBZ(Surf(), 0))>, In::ReleaseOnly},

    // One 3DS stream reader only: the keyframe reader, named T3DS, with its matrices keyed by object name.
    {"T3DS", kComplete<T3DS>, In::Both},
    {"T3DS2", kComplete<T3DS2>, In::DebugOnly},
    {"T3DS.Load3DSFromStream (the static reader)", kStaticEntry<T3DS>, In::DebugOnly},
    {"T3DS.LoadAnim3DSFromStream (the keyframe reader)", kKeyframeEntry<T3DS>, In::ReleaseOnly},
    {"T3DS.Matrixmap keyed by object name", kMatricesByName<T3DS>, In::ReleaseOnly},
    {"TGlobal.Loader_3DS2 (the choice between two 3DS readers)", kGlobalLoader3DS2<TGlobal>, In::DebugOnly},
};

TEST(ApiVariantDifferences, EachNameIsInExactlyTheBuildsItsListSays) {
    for (const Row& row : kRows) {
        const bool wanted = row.in == In::Both || (row.in == In::ReleaseOnly) == build::kEarlierRevision;
        EXPECT_EQ(row.present, wanted) << row.name;
    }
}

class ApiVariantValues : public IncTest {};

// MeshLoader: "vq" in the place of "native", "c++" beside "cpp", "lib" and "library", and no "3ds", "3ds2",
// "trans", "notrans", "debug" or "nodebug".
TEST_F(ApiVariantValues, MeshLoaderKnowsEachBuildsOwnWords) {
    const bool earlier = build::kEarlierRevision;
    struct Case {
        const char* word;
        int loader; // Mesh_Loader after the word, from 0
        int loader_3ds2, transform, log;
    };
    const Case cases[] = {
        {"c++", earlier ? 2 : 0, 0, 0, 0},    {"vq", earlier ? 1 : 0, 0, 0, 0},
        {"native", earlier ? 0 : 1, 0, 0, 0}, {"cpp", 2, 0, 0, 0},
        {"3ds2", 0, earlier ? 0 : 1, 0, 0},   {"trans", 0, 0, earlier ? 0 : 1, 0},
        {"debug", 0, 0, 0, earlier ? 0 : 1},
    };
    for (const Case& c : cases) {
        TGlobal::Mesh_Loader = 0;
        TGlobal::Mesh_Transform = TGlobal::Log_3DS = 0;
#if !GRELMOTH_EARLIER_REVISION
        TGlobal::Loader_3DS2 = 0;
#endif
        MeshLoader(c.word);
        EXPECT_EQ(TGlobal::Mesh_Loader, c.loader) << c.word;
#if !GRELMOTH_EARLIER_REVISION
        EXPECT_EQ(TGlobal::Loader_3DS2, c.loader_3ds2) << c.word;
#endif
        EXPECT_EQ(TGlobal::Mesh_Transform, c.transform) << c.word;
        EXPECT_EQ(TGlobal::Log_3DS, c.log) << c.word;
    }
}

} // namespace
