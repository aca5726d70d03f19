/*
 * Sets up the GL tests. One hidden window of kGLWidth by kGLHeight is opened once for the whole
 * run and closed at its end. Each GLTest makes that window current, copies its real size into the
 * engine's globals and turns off the eight fixed-function lights, so that earlier tests leave no
 * light on. main registers the shared window before running the tests.
 */
#include "GLFixture.h"

#include "engine/core/Global.h"
#include "platform/GL.h"
#include "platform/Window.h"

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<platform::Window> shared_window;

/// Opens the one window every GL test draws into, and closes it when the run ends.
class SharedWindow : public ::testing::Environment {
public:
    void SetUp() override {
        platform::WindowSettings settings;
        settings.width = kGLWidth;
        settings.height = kGLHeight;
        settings.title = "gl_tests";
        settings.hidden = true;
        shared_window = platform::Window::Open(settings);
        // Without a GL context the environment fails here, and every GLTest then fails its own
        // check for the window.
        ASSERT_TRUE(shared_window) << "no GL context: run with SDL_VIDEODRIVER=offscreen";
    }
    void TearDown() override { shared_window.reset(); }
};
} // namespace

void GLTest::SetUp() {
    EngineTest::SetUp();
    ASSERT_TRUE(shared_window);
    shared_window->MakeCurrent();
    // The size the window actually got, which the engine's 3D setup uses.
    Global::width = shared_window->Width();
    Global::height = shared_window->Height();
    // GL_LIGHT0 to GL_LIGHT7 are turned off before Graphics3D, so each test starts with no lights
    // on.
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    Global::Graphics3D();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SharedWindow());
    return RUN_ALL_TESTS();
}
