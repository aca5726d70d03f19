// The earlier revision's tangent and bitangent buffers: uploaded with the other vertex data, never drawn from.
#include "platform/BuildVariant.h"

#if GRELMOTH_EARLIER_REVISION
#include "GLFixture.h"

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "platform/GL.h"

#include <vector>

namespace {

using TangentBuffers = GLTest;

/// The floats buffer name holds.
std::vector<float> BufferFloats(GLuint name) {
    glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<float> data(static_cast<size_t>(bytes) / sizeof(float));
    if (!data.empty()) glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return data;
}

TEST_F(TangentBuffers, TheSeventhAndEighthBuffersFollowTheArraysAndTheVertexCount) {
    Mesh* quad = Mesh::CreateQuad();
    Surface* s = quad->surf_list[0];
    s->VertexTangent(1, 1, 2, 3);

    s->UpdateVBO();
    EXPECT_EQ(s->reset_vbo, 0);
    for (unsigned name : s->vbo_id)
        EXPECT_TRUE(glIsBuffer(name)) << "all eight are made together";
    std::vector<float> tan = BufferFloats(s->vbo_id[6]);
    EXPECT_EQ(tan, s->vert_tan);
    EXPECT_EQ(tan.size(), 12u);
    EXPECT_FLOAT_EQ(tan[5], -3);
    EXPECT_EQ(BufferFloats(s->vbo_id[7]).size(), 12u) << "an unset bitangent array still gets its room";

    // A later bitangent marks only its own bit; a vertex added later grows both uploads.
    s->VertexBitangent(0, 0, 1, 0);
    EXPECT_EQ(s->reset_vbo, SURF_CHANGED_TANGENTS);
    s->AddVertex(0, 0, 0);
    s->UpdateVBO();
    EXPECT_EQ(BufferFloats(s->vbo_id[6]), s->vert_tan);
    EXPECT_EQ(BufferFloats(s->vbo_id[7]), s->vert_bitan);
    EXPECT_EQ(s->vert_tan.size(), 15u);

    // Drawing goes through the same upload and leaves nothing to do.
    Camera* cam = Camera::CreateCamera();
    quad->PositionEntity(0, 0, 3);
    s->VertexTangent(0, 9, 9, 9);
    Global::RenderWorld();
    EXPECT_EQ(s->reset_vbo, 0);
    EXPECT_FLOAT_EQ(BufferFloats(s->vbo_id[6])[0], 9);
    (void)cam;

    s->FreeVBO();
    EXPECT_EQ(s->vbo_id[7], 0u);
}

} // namespace
#endif
