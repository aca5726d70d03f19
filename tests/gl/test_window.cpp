/*
 * Checks the GL context the fixture opens: at least 24 depth bits, exactly 8 stencil bits, the
 * fixture's size in the engine globals, the buffer-object entry point and extension, scissor and
 * lighting left on, and no pending GL error.
 */
#include "GLFixture.h"

#include "engine/core/Global.h"
#include "platform/GL.h"
#include "platform/GLContext.h"

namespace {

using DisplayTest = GLTest;

TEST_F(DisplayTest, ContextHasTheBuffersAndEntryPointsTheEngineNeeds) {
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(Global::width, kGLWidth);
    EXPECT_EQ(Global::height, kGLHeight);
    EXPECT_NE(glGenBuffers, nullptr);
    EXPECT_TRUE(platform::HasGLExtension("GL_ARB_vertex_buffer_object"));
    // The start state read the version and kept buffer objects on.
    EXPECT_EQ(Global::vbo_enabled, 1);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
