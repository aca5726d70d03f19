// What quorvel.release (the earlier revision) leaves out of the engine and its flat functions, and what it
// adds, checked by name in both builds: a row must be present in exactly the builds its list says.
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/Surface.h"
#include "platform/BuildVariant.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// Post effects exist only in the debug build; the probe names the type in both.
class PostFX;

// A fallback for each flat function one build lacks: an unqualified call reaches the real function when it is
// declared (an exact match beats the ellipsis, and a plain function beats a template) and this one otherwise.
namespace variant_probe {
struct Absent {};
Absent Mipmaps_(...);
Absent LoadShaderVGF_(...);
Absent CreateShaderVGF_(...);
Absent LinkShader_(...);
Absent GetShaderProgram_(...);
Absent ShaderFunction_(...);
Absent UseEntity_(...);
Absent CreatePostFX_(...);
Absent PostFXShader_(...);
Absent LightMesh_(...);
template <class = void> Absent TrisRendered_();
template <class = void> Absent VertsRendered_();
template <class = void> Absent SurfsRendered_();
Absent VertexTangent_(...);
Absent VertexBitangent_(...);
Absent VertexTX_(...);
Absent VertexTY_(...);
Absent VertexTZ_(...);
Absent VertexBX_(...);
Absent VertexBY_(...);
Absent VertexBZ_(...);
} // namespace variant_probe

namespace {
using namespace variant_probe;
using std::declval;

template <class R> constexpr bool Present = !std::is_same_v<R, Absent>;

// Engine members, probed through templates so that a missing one is a false, not an error.
template <class M> constexpr bool kHasLightMesh = requires(M& m) {
    m.LightMesh(0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
};
template <class C> constexpr bool kHasTrisRendered = requires {
    C::TrisRendered();
};
template <class C> constexpr bool kHasVertsRendered = requires {
    C::VertsRendered();
};
template <class C> constexpr bool kHasSurfsRendered = requires {
    C::SurfsRendered();
};
template <class P> constexpr bool kHasGeometryShaders = requires(P& p) {
    p.geometry_shaders;
};
template <class S> constexpr bool kHasTangentArrays = requires(S& s) {
    s.vert_tan;
    s.vert_bitan;
    s.has_tangents;
};
template <class S> constexpr bool kHasTangentAccessors = requires(S& s) {
    s.VertexTangent(0, 0.f, 0.f, 0.f);
    s.VertexBitangent(0, 0.f, 0.f, 0.f);
    s.VertexTX(0);
    s.VertexBZ(0);
};

enum class In { Both, DebugOnly, ReleaseOnly };

struct Row {
    const char* name;
    bool present;
    In in;
};

const Row kRows[] = {
    // Left out of the earlier revision: post effects, baked vertex lighting, the vertex and surface counters,
    // geometry shaders in materials, and the flat functions of the shader and texture operations it lacked.
    {"CreatePostFX_", Present<decltype(CreatePostFX_(declval<Camera*>(), 1))>, In::DebugOnly},
    {"PostFXShader_", Present<decltype(PostFXShader_(declval<PostFX*>(), 0, declval<Shader*>()))>, In::DebugOnly},
    {"Mesh::LightMesh", kHasLightMesh<Mesh>, In::DebugOnly},
    {"LightMesh_", Present<decltype(LightMesh_(declval<Mesh*>(), 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f))>, In::DebugOnly},
    {"Camera::VertsRendered", kHasVertsRendered<Camera>, In::DebugOnly},
    {"Camera::SurfsRendered", kHasSurfsRendered<Camera>, In::DebugOnly},
    {"VertsRendered_", Present<decltype(VertsRendered_())>, In::DebugOnly},
    {"SurfsRendered_", Present<decltype(SurfsRendered_())>, In::DebugOnly},
    {"ProgramObject::geometry_shaders", kHasGeometryShaders<ProgramObject>, In::DebugOnly},
    {"LoadShaderVGF_", Present<decltype(LoadShaderVGF_("", "", "", ""))>, In::DebugOnly},
    {"CreateShaderVGF_", Present<decltype(CreateShaderVGF_("", "", "", ""))>, In::DebugOnly},
    {"LinkShader_", Present<decltype(LinkShader_(declval<Shader*>()))>, In::DebugOnly},
    {"GetShaderProgram_", Present<decltype(GetShaderProgram_(declval<Shader*>()))>, In::DebugOnly},
    {"ShaderFunction_", Present<decltype(ShaderFunction_(declval<Shader*>(), nullptr, nullptr))>, In::DebugOnly},
    {"UseEntity_", Present<decltype(UseEntity_(declval<Shader*>(), "", declval<Entity*>(), 0))>, In::DebugOnly},
    {"Mipmaps_", Present<decltype(Mipmaps_(declval<Texture*>()))>, In::DebugOnly},

    // Added by the earlier revision: per-vertex tangents and bitangents on every surface.
    {"Surface::vert_tan, vert_bitan, has_tangents", kHasTangentArrays<Surface>, In::ReleaseOnly},
    {"Surface::VertexTangent and its getters", kHasTangentAccessors<Surface>, In::ReleaseOnly},
    {"Surface::vbo_id has 8 entries", std::extent_v<decltype(Surface::vbo_id)> == 8, In::ReleaseOnly},
    {"SURF_CHANGED_EVERY takes in 0x20", SURF_CHANGED_EVERY == 0x3f, In::ReleaseOnly},
    {"VertexTangent_", Present<decltype(VertexTangent_(declval<Surface*>(), 0, 0.f, 0.f, 0.f))>, In::ReleaseOnly},
    {"VertexBitangent_", Present<decltype(VertexBitangent_(declval<Surface*>(), 0, 0.f, 0.f, 0.f))>, In::ReleaseOnly},
    {"VertexTX_", Present<decltype(VertexTX_(declval<Surface*>(), 0))>, In::ReleaseOnly},
    {"VertexTY_", Present<decltype(VertexTY_(declval<Surface*>(), 0))>, In::ReleaseOnly},
    {"VertexTZ_", Present<decltype(VertexTZ_(declval<Surface*>(), 0))>, In::ReleaseOnly},
    {"VertexBX_", Present<decltype(VertexBX_(declval<Surface*>(), 0))>, In::ReleaseOnly},
    {"VertexBY_", Present<decltype(VertexBY_(declval<Surface*>(), 0))>, In::ReleaseOnly},
    {"VertexBZ_", Present<decltype(VertexBZ_(declval<Surface*>(), 0))>, In::ReleaseOnly},

    // Kept by both: the earlier revision already counted the triangles drawn.
    {"Camera::TrisRendered", kHasTrisRendered<Camera>, In::Both},
    {"TrisRendered_", Present<decltype(TrisRendered_())>, In::Both},
    {"CreateShader_", Present<decltype(CreateShader_("", "", ""))>, In::Both},
};

TEST(VariantDifferences, EachNameIsInExactlyTheBuildsItsListSays) {
    for (const Row& row : kRows) {
        const bool wanted = row.in == In::Both || (row.in == In::ReleaseOnly) == build::kEarlierRevision;
        EXPECT_EQ(row.present, wanted) << row.name;
    }
}

TEST(VariantDifferences, OnlyTheReleaseNumbersTheTangentMembersAndServesThem) {
    for (int id = 27; id <= 29; ++id) {
        SCOPED_TRACE(id);
        const MemberIdInfo* row = FindMemberId(SURFACE_class, id);
        if constexpr (build::kEarlierRevision) {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->serve, MemberServe::Served);
        } else {
            EXPECT_EQ(row, nullptr);
        }
    }
    if constexpr (build::kEarlierRevision) {
        EXPECT_STREQ(FindMemberId(SURFACE_class, 27)->name, "SURFACE_vert_tan");
        EXPECT_STREQ(FindMemberId(SURFACE_class, 28)->name, "SURFACE_vert_bitan");
        EXPECT_STREQ(FindMemberId(SURFACE_class, 29)->name, "SURFACE_has_tangents");
    }
}

} // namespace
