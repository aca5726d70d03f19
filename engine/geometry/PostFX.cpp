/*
 * Builds and runs post-effect chains. CreatePostFX makes one framebuffer per pass and a
 * depth-stencil renderbuffer sized to the camera's viewport. AddRenderTarget attaches colour
 * textures and an optional depth texture to a pass's framebuffer, and the other setters fill that
 * pass's record with its shader, uniform, inputs and callback. Render draws the camera into pass
 * 0's framebuffer, then runs each pass as a full-screen quad into the next pass's framebuffer, or
 * into the window for the last. postfx_list is the shared state: RenderPostEffects walks it, the
 * Forget functions null out freed pointers, and ClearPostFX frees everything.
 */
#include "engine/geometry/PostFX.h"

// The earlier revision had no post effects: nothing here exists in it.
#if !GRELMOTH_EARLIER_REVISION

#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/PrintMessage.h"
#include "engine/core/WorldHooks.h"
#include "engine/geometry/Shader.h"
#include "engine/geometry/ShaderMaterial.h"
#include "engine/geometry/Texture.h"
#include "platform/GL.h"

#include <algorithm>

std::list<PostFX*> PostFX::postfx_list;

namespace {

// glDrawBuffers reads the first no_tex entries, so a target of 3 colour textures writes to
// attachments 0, 1 and 2. These match the attachment index i that AddRenderTarget uses.
const GLenum kDrawBuffers[PostFX::MAX_TARGETS] = {
    GL_COLOR_ATTACHMENT0,     GL_COLOR_ATTACHMENT0 + 1, GL_COLOR_ATTACHMENT0 + 2, GL_COLOR_ATTACHMENT0 + 3,
    GL_COLOR_ATTACHMENT0 + 4, GL_COLOR_ATTACHMENT0 + 5, GL_COLOR_ATTACHMENT0 + 6, GL_COLOR_ATTACHMENT0 + 7};

// The full-screen quad: corners in (0, 0)-(1, 1) with y down, the texture upright on them.
const float kQuadCorners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
// Under the y-down projection, corner (0, 0) is the top left and takes coordinate (0, 1), the
// texture's top row, since GL textures start at the bottom.
const float kQuadCoords[8] = {0, 1, 0, 0, 1, 0, 1, 1};

// Any other value, 0 or 8 for example, gives 8-bit RGBA.
GLenum ColourFormat(int format) {
    switch (format) {
    case 16:
        return GL_RGBA16F;
    case 32:
        return GL_RGBA32F;
    default:
        return GL_RGBA8;
    }
}

// Clamping stops samples at one screen edge from wrapping to the opposite edge. No mipmaps are
// made, so the minification filter must be a non-mipmap one or GL treats the texture as
// incomplete.
void SetTargetParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

} // namespace

// The viewport is copied here, so a later change to the camera's viewport does not move where the
// last pass draws. A null camera returns null without a message.
PostFX* PostFX::CreatePostFX(Camera* camera, int n) {
    if (!camera) return nullptr;
    if (n < 1 || n > MAX_PASSES) {
        PrintMessage("CreatePostFX: %d passes is outside 1 to %d, no post effect made", n, MAX_PASSES);
        return nullptr;
    }
    auto* fx = new PostFX();
    fx->vp_x = camera->vx;
    fx->vp_y = camera->vy;
    fx->vp_width = camera->vwidth;
    fx->vp_height = camera->vheight;
    fx->no_passes = n;
    fx->camera = camera;
    fx->passes.resize(static_cast<size_t>(n));
    // The vector is sized and zeroed first so that glGenFramebuffers can write n names straight
    // into it.
    fx->fbo.assign(static_cast<size_t>(n), 0);
    glGenFramebuffers(n, fx->fbo.data());
    glGenRenderbuffers(1, &fx->depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, fx->depth_rb);
    // std::max turns a negative viewport size into 0 rather than passing GL a negative size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_STENCIL, std::max(camera->vwidth, 0), std::max(camera->vheight, 0));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    postfx_list.push_back(fx);
    return fx;
}

bool PostFX::CheckPass(int pass, const char* operation) const {
    if (pass >= 0 && pass < no_passes) return true;
    PrintMessage("%s: pass %d is outside 0 to %d, ignored", operation, pass, no_passes - 1);
    return false;
}

// GL is asked for the unit count on every call, so no value is cached.
bool PostFX::CheckUnit(int unit, const char* operation) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    if (unit >= 0 && unit < units) return true;
    PrintMessage("%s: texture unit %d is outside 0 to %d, ignored", operation, unit, units - 1);
    return false;
}

void PostFX::DeleteTargets(PostFXPass& pass) {
    if (!pass.tex.empty()) glDeleteTextures(static_cast<GLsizei>(pass.tex.size()), pass.tex.data());
    pass.tex.clear();
    pass.no_tex = 0;
    pass.depth_index = 0;
}

void PostFX::AddRenderTarget(int pass, int count, int depth, int format, float scale) {
    if (!CheckPass(pass, "AddRenderTarget")) return;
    if (!camera) return;
    if (count < 0 || count > MAX_TARGETS) {
        PrintMessage("AddRenderTarget: %d colour textures is outside 0 to %d, ignored", count, MAX_TARGETS);
        return;
    }
    int width = camera->vwidth;
    int height = camera->vheight;
    // Example: an 800 x 600 viewport at scale 0.5 gives 400 x 300. The product is truncated, so 5
    // pixels at scale 0.1 gives 0, which the size check below refuses.
    if (scale != 1.0f) {
        width = static_cast<int>(static_cast<float>(camera->vwidth) * scale);
        height = static_cast<int>(static_cast<float>(camera->vheight) * scale);
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width < 1 || height < 1 || width > largest || height > largest) {
        PrintMessage("AddRenderTarget: a target of %d x %d cannot be made, ignored", width, height);
        return;
    }

    PostFXPass& p = passes[static_cast<size_t>(pass)];
    // A target given again replaces the old one, whose textures would otherwise be lost.
    DeleteTargets(p);
    // Example: count 2 with depth 1 gives three names, with colour at 0 and 1 and depth at 2, so
    // depth_index becomes 2.
    const int total = count + (depth != 0 ? 1 : 0);
    p.tex.assign(static_cast<size_t>(total), 0);
    if (total > 0) glGenTextures(total, p.tex.data());
    p.no_tex = count;
    p.width = width;
    p.height = height;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo[static_cast<size_t>(pass)]);
    const GLenum colour_format = ColourFormat(format);
    for (int i = 0; i < count; ++i) {
        glBindTexture(GL_TEXTURE_2D, p.tex[static_cast<size_t>(i)]);
        SetTargetParameters();
        // A null data pointer only allocates storage; the format and type then describe no upload.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colour_format), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, p.tex[static_cast<size_t>(i)],
                               0);
    }
    if (depth != 0) {
        p.depth_index = count;
        glBindTexture(GL_TEXTURE_2D, p.tex[static_cast<size_t>(count)]);
        SetTargetParameters();
        // Packed depth and stencil: a depth-stencil texture must be given in this format and type.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                     nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                               p.tex[static_cast<size_t>(count)], 0);
    } else {
        // With no depth texture, PostFXBuffer's index 0 resolves to the first colour texture. The
        // shared renderbuffer still gives the camera's drawing a depth and stencil buffer.
        p.depth_index = 0;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void PostFX::PostFXShader(int pass, Shader* shader) {
    if (!CheckPass(pass, "PostFXShader")) return;
    passes[static_cast<size_t>(pass)].shader = shader;
}

void PostFX::PostFXShaderPass(int pass, const std::string& name, int value) {
    if (!CheckPass(pass, "PostFXShaderPass")) return;
    PostFXPass& p = passes[static_cast<size_t>(pass)];
    if (!p.shader || !p.shader->Usable()) {
        PrintMessage("PostFXShaderPass: pass %d has no working shader, '%s' not set", pass, name.c_str());
        return;
    }
    // The location is looked up once, here. It is -1 for a name the program does not have as an
    // active uniform, and Render then skips setting it.
    p.uniform_loc = glGetUniformLocation(p.shader->program->program, name.c_str());
    p.uniform_value = value;
}

void PostFX::PostFXBuffer(int pass, int source, int index, int unit) {
    if (!CheckPass(pass, "PostFXBuffer") || !CheckPass(source, "PostFXBuffer") || !CheckUnit(unit, "PostFXBuffer"))
        return;
    const PostFXPass& from = passes[static_cast<size_t>(source)];
    // Example: index 3 maps to tex[2], and index 0 maps to depth_index. Negative indices and
    // indices past the end are refused below.
    const int at = index >= 1 ? index - 1 : from.depth_index;
    if (index < 0 || at >= static_cast<int>(from.tex.size())) {
        PrintMessage("PostFXBuffer: pass %d has no buffer %d, ignored", source, index);
        return;
    }
    std::vector<unsigned int>& inputs = passes[static_cast<size_t>(pass)].inputs;
    // The unit and name are pushed together, so inputs always holds whole pairs in the order they
    // were added. A unit given twice is bound twice, and the later texture is the one in place
    // when the quad draws.
    inputs.push_back(static_cast<unsigned int>(unit));
    inputs.push_back(from.tex[static_cast<size_t>(at)]);
}

void PostFX::PostFXTexture(int pass, Texture* texture, int unit, int frame) {
    if (!CheckPass(pass, "PostFXTexture") || !texture || !CheckUnit(unit, "PostFXTexture")) return;
    unsigned int name = texture->texture;
    // Only strips of more than two frames use per-frame names; otherwise the single texture name
    // is used and frame is ignored.
    if (texture->no_frames > 2) {
        if (frame < 0 || frame >= static_cast<int>(texture->frames.size())) {
            PrintMessage("PostFXTexture: the texture has no frame %d, ignored", frame);
            return;
        }
        name = texture->frames[static_cast<size_t>(frame)];
    }
    std::vector<unsigned int>& inputs = passes[static_cast<size_t>(pass)].inputs;
    inputs.push_back(static_cast<unsigned int>(unit));
    inputs.push_back(name);
}

void PostFX::PostFXFunction(int pass, void (*callback)()) {
    if (!CheckPass(pass, "PostFXFunction")) return;
    passes[static_cast<size_t>(pass)].callback = callback;
}

void PostFX::Render() {
    if (!camera || passes.empty()) return;
    // The camera's drawing goes to pass 0's colour attachments, which are the first no_tex of
    // them.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
    glDrawBuffers(passes[0].no_tex, kDrawBuffers);
    // A hidden camera still feeds its chain: it is usually hidden so that it draws nowhere else.
    Global::camera_in_use = camera;
    camera->Render();
    if (Global::Shadows_enabled == 1 && WorldHooks::update_shadows) WorldHooks::update_shadows(camera);
    // With no array buffer bound, the vertex and coordinate pointers below are read as client
    // memory addresses, not as offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // The quad's coordinates go to unit 0, whichever unit the scene's drawing left selected.
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // After the identity load, this maps x from 0 to 1 left to right and y from 0 at the top to 1
    // at the bottom, matching kQuadCorners.
    glOrtho(0, 1, 1, 0, 0, 1);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    // Only positions and coordinates are read; a masked texture drawn last must not cut holes in the picture.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, kQuadCorners);
    glTexCoordPointer(2, GL_FLOAT, 0, kQuadCoords);

    const size_t n = passes.size();
    for (size_t i = 0; i < n; ++i) {
        PostFXPass& p = passes[i];
        // Pass i writes into the target of pass i + 1 at that target's own size. The last pass
        // writes to the window inside the viewport saved at creation.
        if (i + 1 == n) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(vp_x, vp_y, vp_width, vp_height);
            glScissor(vp_x, vp_y, vp_width, vp_height);
        } else {
            const PostFXPass& next = passes[i + 1];
            glBindFramebuffer(GL_FRAMEBUFFER, fbo[i + 1]);
            glDrawBuffers(next.no_tex, kDrawBuffers);
            glViewport(0, 0, next.width, next.height);
            glScissor(0, 0, next.width, next.height);
        }
        // The k + 1 bound stops an unpaired trailing entry from being read.
        for (size_t k = 0; k + 1 < p.inputs.size(); k += 2) {
            glActiveTexture(GL_TEXTURE0 + p.inputs[k]);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, p.inputs[k + 1]);
        }
        if (p.shader) p.shader->BindProgram();
        if (p.uniform_loc != -1 && p.shader && p.shader->Usable()) glUniform1i(p.uniform_loc, p.uniform_value);
        // A pass with no inputs draws no quad, but its callback still runs and can draw by itself.
        if (!p.inputs.empty()) glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (p.callback) p.callback();
        if (p.shader) p.shader->RestoreProgram();
        // Each unit the pass enabled is disabled again, so later fixed-function drawing does not
        // sample a leftover texture.
        for (size_t k = 0; k + 1 < p.inputs.size(); k += 2) {
            glActiveTexture(GL_TEXTURE0 + p.inputs[k]);
            glDisable(GL_TEXTURE_2D);
        }
    }

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    // Blending and the client arrays were changed here and maybe by the callbacks: the next renderer sets its
    // state in full.
    Global::ResetRenderCaches();
}

void PostFX::RenderPostEffects() {
    for (PostFX* fx : postfx_list)
        fx->Render();
}

// The pointer is compared by address only, so any entity that is not a chain's camera leaves every
// chain unchanged.
void PostFX::ForgetCamera(Entity* entity) {
    for (PostFX* fx : postfx_list)
        if (fx->camera == entity) fx->camera = nullptr;
}

void PostFX::ForgetShader(Shader* material) {
    for (PostFX* fx : postfx_list)
        for (PostFXPass& p : fx->passes)
            if (p.shader == material) {
                p.shader = nullptr;
                // The stored location belonged to the freed program, so it is reset and no stale
                // uniform is set.
                p.uniform_loc = -1;
            }
}

void PostFX::ClearPostFX() {
    for (PostFX* fx : postfx_list) {
        for (PostFXPass& p : fx->passes)
            fx->DeleteTargets(p);
        // The list is cleared after every record is deleted, so no dangling pointer is left for
        // RenderPostEffects to walk.
        glDeleteFramebuffers(static_cast<GLsizei>(fx->fbo.size()), fx->fbo.data());
        glDeleteRenderbuffers(1, &fx->depth_rb);
        delete fx;
    }
    postfx_list.clear();
}

#endif
