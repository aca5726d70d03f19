#pragma once
// Post effects: a camera drawn into offscreen targets, then chains of full-screen passes drawn to the window.
#include "platform/BuildVariant.h"

// The earlier revision had no post effects: nothing here exists in it.
#if !GRELMOTH_EARLIER_REVISION

#include <list>
#include <string>
#include <vector>

class Camera;
class Entity;
class Shader;
class Texture;

/// One full-screen pass of a post effect, and the render target that the stage before it draws into.
/// Members are in their binding order.
struct PostFXPass {
    Shader* shader = nullptr;
    /// The render target's textures: no_tex colour textures, then the depth texture when there is one.
    std::vector<unsigned int> tex;
    int depth_index = 0;
    int no_tex = 0;
    int width = 0;
    int height = 0;
    /// Pairs (texture unit, GL texture name) bound while the pass draws.
    std::vector<unsigned int> inputs;
    int uniform_loc = -1;
    int uniform_value = 0;
    /// Called after the quad is drawn.
    void (*callback)() = nullptr;
};

/// A chain of full-screen passes behind one camera. The camera draws into pass 0's target, pass i into the
/// target of pass i + 1, and the last pass into the window inside the camera's viewport at creation.
/// Members are in their binding order.
class PostFX {
public:
    /// Colour textures one render target can hold: one per draw buffer.
    static constexpr int MAX_TARGETS = 8;
    /// More passes than this is not a chain anyone means to build.
    static constexpr int MAX_PASSES = 256;

    int vp_x = 0, vp_y = 0, vp_width = 0, vp_height = 0;
    int no_passes = 0;
    std::vector<PostFXPass> passes;
    /// Null once the camera has been freed: the chain then draws nothing.
    Camera* camera = nullptr;
    /// Entry i is the framebuffer of pass i's render target.
    std::vector<unsigned int> fbo;
    /// Depth and stencil of the camera's viewport size, shared by every target without a depth texture.
    unsigned int depth_rb = 0;

    /// Every post effect, in creation order; RenderWorld runs them all after the cameras and shadows.
    static std::list<PostFX*> postfx_list;

    PostFX(const PostFX&) = delete;
    PostFX& operator=(const PostFX&) = delete;

    /// A new chain of n passes for camera, on postfx_list. Null for no camera or n outside 1 to 256.
    static PostFX* CreatePostFX(Camera* camera, int n);
    /// Gives pass its target: count colour textures (format 16 half floats, 32 floats, else 8 bits), a depth
    /// texture when depth is not 0, of scale times the camera's viewport size.
    void AddRenderTarget(int pass, int count, int depth, int format, float scale);
    void PostFXShader(int pass, Shader* shader);
    /// One integer uniform of the pass's shader, set before the pass draws.
    void PostFXShaderPass(int pass, const std::string& name, int value);
    /// Adds source pass's colour texture index - 1 (index >= 1) or its depth texture (index 0; its first
    /// colour texture when it has none) as an input on unit.
    void PostFXBuffer(int pass, int source, int index, int unit);
    /// Adds a texture (frame frame of a strip of more than two frames) as an input on unit.
    void PostFXTexture(int pass, Texture* texture, int unit, int frame);
    void PostFXFunction(int pass, void (*callback)());

    /// One run of the chain: the camera into the first target, then every pass.
    void Render();

    /// Every post effect in list order: the world pass.
    static void RenderPostEffects();
    /// A camera that is being freed feeds no chain any more.
    static void ForgetCamera(Entity* entity);
    /// A shader material that is being freed is taken off every pass.
    static void ForgetShader(Shader* material);
    /// Deletes every post effect and its GL objects.
    static void ClearPostFX();

private:
    PostFX() = default;
    /// True when pass names one of the chain's passes; logs the refusal of operation otherwise.
    bool CheckPass(int pass, const char* operation) const;
    /// True when unit is a texture unit GL has; logs the refusal of operation otherwise.
    static bool CheckUnit(int unit, const char* operation);
    void DeleteTargets(PostFXPass& pass);
};

#endif
