// Time per frame for one camera drawing 1,000 meshes through shader materials: each mesh with its own
// material's program switched in and out, or all drawn under the ambient shader; and, in the build with post
// effects, the same frame run through a two-pass post effect. Runs off-screen.
#include "BenchWindow.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/PostFX.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "platform/GL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

const char* const kVertex = R"(
uniform mat4 model;
varying vec3 n;
void main() {
    n = gl_Normal;
    gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex + model[3] * 0.0;
}
)";
const char* const kFragment = R"(
uniform float glow;
varying vec3 n;
void main() { gl_FragColor = vec4(abs(n) * glow, 1.0); }
)";
const char* const kPostVertex = R"(
varying vec2 uv;
void main() { uv = gl_MultiTexCoord0.xy; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
)";
const char* const kPostFragment = R"(
uniform sampler2D texture0;
varying vec2 uv;
void main() { gl_FragColor = texture2D(texture0, uv).bgra; }
)";

Shader* Material(const char* vertex, const char* fragment) {
    Shader* m = Shader::CreateShaderMaterial("bench");
    m->AddShaderFromString(vertex, GL_VERTEX_SHADER);
    m->AddShaderFromString(fragment, GL_FRAGMENT_SHADER);
    m->Link();
    return m;
}

/// 1,000 cubes in a 10 x 10 x 10 block in front of the camera, every one in view.
Camera* BuildScene(Shader* material) {
    Camera* cam = Camera::CreateCamera();
    cam->CameraClsColor(20, 20, 40);
    for (int i = 0; i < 1000; ++i) {
        Mesh* cube = Mesh::CreateCube();
        cube->ScaleEntity(0.3f, 0.3f, 0.3f);
        cube->PositionEntity(float(i % 10) - 4.5f, float(i / 10 % 10) - 4.5f, 12.0f + float(i / 100));
        if (material) cube->ShadeMesh(material);
    }
    return cam;
}

void TimeFrames(benchmark::State& state) {
    Global::RenderWorld(); // uploads the buffers once, outside the timing
    glFinish();
    for (auto _ : state) {
        Global::RenderWorld();
        glFinish();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Clear() {
    Global::ClearWorld(1, 1, 1);
    Global::ambient_shader = nullptr;
    Shader::ClearShaders();
}

/// Arg 0: every cube's own material turned on and off; arg 1: the ambient shader, whose program stays current.
void BM_RenderWorld1000ShadedMeshes(benchmark::State& state) {
    if (!SharedWindow("bench_shader")) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool ambient = state.range(0) != 0;
    Shader* m = Material(kVertex, kFragment);
    m->UseFloat("glow", std::make_shared<float>(0.8f));
    m->UseMatrix("model", 0);
    if (ambient) Global::ambient_shader = m;
    BuildScene(ambient ? nullptr : m);
    TimeFrames(state);
    state.SetLabel(ambient ? "ambient shader" : "own material");
    Clear();
}
BENCHMARK(BM_RenderWorld1000ShadedMeshes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#if !GRELMOTH_EARLIER_REVISION
// The earlier revision had no post effects.
/// The shaded frame through two full-screen passes at the window's size.
void BM_RenderWorldThroughTwoPostPasses(benchmark::State& state) {
    if (!SharedWindow("bench_shader")) {
        state.SkipWithError("no GL context");
        return;
    }
    Shader* m = Material(kVertex, kFragment);
    m->UseFloat("glow", std::make_shared<float>(0.8f));
    Camera* cam = BuildScene(m);
    cam->HideEntity();
    PostFX* fx = PostFX::CreatePostFX(cam, 2);
    fx->AddRenderTarget(0, 1, 0, 8, 1);
    fx->AddRenderTarget(1, 1, 0, 8, 1);
    Shader* post = Material(kPostVertex, kPostFragment);
    fx->PostFXShader(0, post);
    fx->PostFXShader(1, post);
    fx->PostFXBuffer(0, 0, 1, 0);
    fx->PostFXBuffer(1, 1, 1, 0);
    TimeFrames(state);
    PostFX::ClearPostFX();
    Clear();
}
BENCHMARK(BM_RenderWorldThroughTwoPostPasses)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
