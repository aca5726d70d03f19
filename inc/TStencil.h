#pragma once
// The API type of the engine's stencil: meshes drawn into the stencil buffer only, then a full-screen pass in a
// clear colour where the stencil test passes.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>

class Stencil;
class TMesh;

/// Wrapper of one engine stencil; registered in stencil_map.
class TStencil : public TObject {
public:
    static TPtrMap<TStencil> stencil_map;

    Stencil* instance = nullptr;
    /// 1 from wrapping until FreeStencil.
    int exists = 0;

    TStencil();
    ~TStencil() override;

    // --- binding ---
    static std::shared_ptr<TStencil> CreateObject(Stencil* inst);
    static int FreeObject(Stencil* inst);
    static std::shared_ptr<TStencil> GetObject(Stencil* inst);
    static Stencil* GetInstance(const TStencil* obj);
    static Stencil* GetInstance(const std::shared_ptr<TStencil>& obj) { return GetInstance(obj.get()); }
    static void InitStatics();
    void InitFields();

    /// A stencil with no meshes, clear colour black, alpha 1, both clear flags set, test "equal to mid + 1".
    static std::shared_ptr<TStencil> CreateStencil();
    int StencilAlpha(float a);
    /// Colour in 0-255.
    int StencilClsColor(float r, float g, float b);
    int StencilClsMode(int cls_color, int cls_zbuffer);
    /// The mesh leaves the scene tree and counts into the stencil: 1 up, -1 down, 2 and -2 by face direction.
    int StencilMesh(const std::shared_ptr<TMesh>& mesh, int Mode);
    /// Reference mid + m, compared by o: 0 not equal, 1 equal, 2 less or equal, 3 greater or equal.
    int StencilMode(int m, int o);
    /// Runs the stencil pass and leaves the test on; Null switches the stencil test off.
    static int UseStencil(const std::shared_ptr<TStencil>& sten);
    /// Frees the engine stencil (its meshes stay); a second call does nothing.
    int FreeStencil();

private:
    Stencil* Self(const char* function) const;
};
