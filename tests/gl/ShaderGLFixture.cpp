/*
 * Builds what shader-material tests draw with. SetUp makes a camera that clears to dark blue. The
 * helpers make solid 2 x 2 GL textures, full-bright quads and linked materials, and WriteFile puts
 * source text on disk. AdoptTexture records each GL texture name and WriteFile records each path.
 * TearDown runs the base teardown first, then deletes those texture names and removes those files.
 */
#include "ShaderGLFixture.h"

#include "engine/core/Camera.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <cstdio>
#include <fstream>

void ShaderGLTest::SetUp() {
    GLTest::SetUp();
    cam = Camera::CreateCamera();
    cam->CameraClsColor(0, 0, 80);
}

void ShaderGLTest::TearDown() {
    GLTest::TearDown();
    // Deletes every name AdoptTexture recorded in one call, and is skipped when no texture was
    // made.
    if (!gl_textures_.empty()) glDeleteTextures(static_cast<GLsizei>(gl_textures_.size()), gl_textures_.data());
    for (const std::string& path : files_)
        std::remove(path.c_str());
}

Texture* ShaderGLTest::SolidTexture(int r, int g, int b) {
    // Every texel repeats the same RGBA with alpha 255; r, g and b are cast to bytes, so values
    // outside 0 to 255 wrap.
    const unsigned char texel[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                    static_cast<unsigned char>(b), 255};
    unsigned char pixels[16];
    for (int i = 0; i < 16; ++i)
        pixels[i] = texel[i % 4];
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The upload is four texels, 16 bytes. Each 2-texel row is 8 bytes, a multiple of GL's default
    // unpack alignment of 4, so no row padding is expected.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Leaves no texture bound to GL_TEXTURE_2D after the upload.
    glBindTexture(GL_TEXTURE_2D, 0);
    Texture* tex = AdoptTexture(name);
    // The record's size is set here to match the 2 x 2 upload.
    tex->width = tex->height = 2;
    return tex;
}

Texture* ShaderGLTest::AdoptTexture(unsigned int gl_name) {
    gl_textures_.push_back(gl_name);
    auto* tex = new Texture();
    tex->texture = gl_name;
    Texture::tex_list.push_back(tex);
    return tex;
}

Mesh* ShaderGLTest::Quad(float x, float y, float z, Texture* texture) {
    Mesh* quad = Mesh::CreateQuad();
    quad->PositionEntity(x, y, z);
    quad->EntityFX(1);
    if (texture) quad->surf_list[0]->brush->BrushTexture(texture, 0, 0);
    return quad;
}

Shader* ShaderGLTest::Material(const std::string& vertex, const std::string& fragment, const std::string& name) {
    Shader* m = Shader::CreateShaderMaterial(name);
    m->AddShaderFromString(vertex, GL_VERTEX_SHADER);
    m->AddShaderFromString(fragment, GL_FRAGMENT_SHADER);
    m->Link();
    return m;
}

std::string ShaderGLTest::WriteFile(const std::string& name, const std::string& text) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Joins the suite name, test name and given name, so different tests never share a file. For
    // example, suite ShaderGLTest, test Foo and name a.vert give TempDir() followed by
    // ShaderGLTest_Foo_a.vert.
    const std::string path = ::testing::TempDir() + info->test_suite_name() + "_" + info->name() + "_" + name;
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // recorded and returned.
    std::ofstream(path, std::ios::binary) << text;
    files_.push_back(path);
    return path;
}
