#pragma once
// The API type of a camera's post-processing chain. The earlier revision had no post effects: there the type
// does not exist.
#include "platform/BuildVariant.h"

#if !GRELMOTH_EARLIER_REVISION
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>
#include <string>

class PostFX;
class TCamera;
class TShader;
class TTexture;

/// Wrapper of one engine post-effect chain; registered in postfx_map. Pass numbers run from 0 to the pass count
/// minus 1; the engine refuses any other with the run-time error.
class TPostFX : public TObject {
public:
    static TPtrMap<TPostFX> postfx_map;

    PostFX* instance = nullptr;

    TPostFX();
    ~TPostFX() override;

    // --- binding ---
    static std::shared_ptr<TPostFX> CreateObject(PostFX* inst);
    static int FreeObject(PostFX* inst);
    static std::shared_ptr<TPostFX> GetObject(PostFX* inst);
    static PostFX* GetInstance(const TPostFX* obj);
    static PostFX* GetInstance(const std::shared_ptr<TPostFX>& obj) { return GetInstance(obj.get()); }
    static void InitStatics();

    /// A chain of passes passes behind cam; Null when the engine makes none.
    static std::shared_ptr<TPostFX> CreatePostFX(const std::shared_ptr<TCamera>& cam, int passes);
    /// numColBufs colour textures (plus a depth texture when depth's low byte is set) at scale times the viewport.
    int AddRenderTarget(int pass_no, int numColBufs, int depth, int format, float scale);
    int PostFXShader(int pass_no, const std::shared_ptr<TShader>& shader);
    /// The int uniform name of the pass's shader, uploaded when the pass runs; set the shader first.
    int PostFXShaderPass(int pass_no, const std::string& name, int v);
    /// Texture index of source_pass's target (0 its depth, k its k-th colour texture) becomes input slot.
    int PostFXBuffer(int pass_no, int source_pass, int index, int slot);
    int PostFXTexture(int pass_no, const std::shared_ptr<TTexture>& tex, int slot, int frame);
    int PostFXFunction(int pass_no, void (*PassFunction)());

private:
    PostFX* Self(const char* function) const;
};
#endif
