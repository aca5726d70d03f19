#pragma once
#include "GLFixture.h"
#include "support/ShaderSources.h"

#include <string>
#include <vector>

class Camera;
class Mesh;
class Shader;
class Texture;

/// The grey (luma) of the texture0 sampler.
inline const char* const kGreyFragment = R"(
uniform sampler2D texture0;
varying vec2 uv;
void main() {
    vec4 c = texture2D(texture0, uv);
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(g, g, g, 1.0);
}
)";

/// Grey of 8-bit r, g, b as the grey fragment shader computes it.
inline int Grey(int r, int g, int b) {
    return static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
}

/// GL tests of shader materials: a camera at the origin looking along +z over the whole window, clearing to
/// dark blue; textures made here are GL textures with a Texture record on tex_list.
class ShaderGLTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A 2 x 2 texture of one colour (0 to 255).
    Texture* SolidTexture(int r, int g, int b);
    /// A texture record on tex_list for a GL texture the test made; the name is deleted after the test.
    Texture* AdoptTexture(unsigned int gl_name);
    /// A full-bright quad facing the camera at (x, y, z), with texture in its surface brush when given.
    static Mesh* Quad(float x, float y, float z, Texture* texture = nullptr);
    /// A material made from a vertex and a fragment source and linked.
    static Shader* Material(const std::string& vertex, const std::string& fragment, const std::string& name = "");
    /// Writes text to a new file in the test's temporary folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& text);

    Camera* cam = nullptr;

private:
    std::vector<unsigned int> gl_textures_;
    std::vector<std::string> files_;
};

inline constexpr int kCX = kGLWidth / 2;
inline constexpr int kCY = kGLHeight / 2;
