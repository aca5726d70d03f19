#pragma once
// The API layer's holder of engine-wide state: pointers at the engine's global members (bound by InitGlobals
// when the display opens), the root pivot's wrapper, and the API layer's own settings and switches.
#include "inc/TEntity.h"
#include "inc/TObject.h"
#include "platform/BuildVariant.h"

#include <array>
#include <cstdint>
#include <memory>

class TCamera;
class TMatrix;
class TMesh;
class TPivot;
class TShader;
namespace platform {
struct TGraphics;
}

/// Static holder of engine globals and API settings; it has no instances.
class TGlobal : public TObject {
public:
    // --- pointers at the engine's globals: null until InitGlobals ---
    static int* width;
    static int* height;
    static int* Mode;
    static int* depth;
    static int* rate;
    static float* ambient_red;
    static float* ambient_green;
    static float* ambient_blue;
    static std::shared_ptr<TShader> ambient_shader;
    static int* vbo_enabled;
    static int* vbo_min_tris;
    static int* Shadows_enabled;
    static float* anim_speed;
    static int* fog_enabled;
    /// The wrapper of the engine's root pivot; Null until InitGlobals.
    static std::shared_ptr<TPivot> root_ent;
    static std::shared_ptr<TCamera> camera_in_use;
    static int* alpha_enable;
    static int* blend_mode;
    static int* fx1;
    static int* fx2;

    // --- the API layer's own settings ---
    static uint8_t txt_r, txt_g, txt_b;
    static std::shared_ptr<platform::TGraphics> gfx;
    static int Log_New, Log_Del;
    static int Log_3DS, Log_B3D, Log_MD2;
    static int Log_Assimp;
    static int Log_Mesh, Log_Texture, Log_Shader;
    static int Texture_Loader;
    static int Mesh_Loader;
    static int Mesh_Flags;
    static int Texture_Flags;
    /// Frame of the image strip each cube-map face takes (entries 0 to 5 used).
    static std::array<int, 12> Cubemap_Frame;
    /// GL face each cube-map face is uploaded to (entries 0 to 5 used).
    static std::array<int, 12> Cubemap_Face;
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision has one 3DS reader and so no choice between two.
    static int Loader_3DS2;
#endif
    static int Mesh_Transform;
    static int Anim_Mesh;
    static std::shared_ptr<TMatrix> Matrix_3DS, Matrix_B3D, Matrix_MD2;

#if GRELMOTH_EARLIER_REVISION
    // The earlier revision kept the triangle count and a list addition on the global type.
    /// Triangles drawn by the last RenderWorld.
    static int TrisRendered();
    /// Adds ent to one mirrored list on both sides: entity_list and animate_list take ent itself, the root's
    /// child_list takes it as a child of the root; any other list is left alone. Returns 0.
    static int EntityListAdd(TList<TEntity>& list, const std::shared_ptr<TEntity>& ent);
#endif

    /// Start values of every static (module set-up and test reset).
    static void InitStatics();

    /// Binds the pointers to the engine's globals and the scene types' statics, wraps the root pivot and, the
    /// first time, makes the loader matrices and the cube-map orders. A later call (a second display) keeps the
    /// root wrapper and every setting.
    static int InitGlobals();
    /// Rebuilds one mirrored list from the engine list it follows; any other list is left alone.
    static int CopyList(TList<TEntity>& list);

    // --- world forwarders ---
    static int Wireframe(int enable);
    static int AmbientLight(float red, float green, float blue);
    static int ClearCollisions();
    static int Collisions(int src_no, int dest_no, int method_no, int response_no);
    /// Drops the API side of what the engine is about to free, then has the engine clear the world.
    static int ClearWorld(int entities, int brushes, int textures);
    static int UpdateWorld(float anim_speed);
    static int RenderWorld();
    /// Renders one camera; does nothing for Null.
    static int RenderCamera(const std::shared_ptr<TCamera>& cam);
    /// Advances one mesh's animation; does nothing for Null.
    static int UpdateEntityAnim(const std::shared_ptr<TMesh>& mesh);
};

/// GL cube-map faces as InitGlobals orders them.
inline constexpr int kCubeMapNegativeX = 0x8516, kCubeMapPositiveX = 0x8515, kCubeMapPositiveY = 0x8517,
                     kCubeMapNegativeY = 0x8518, kCubeMapPositiveZ = 0x8519, kCubeMapNegativeZ = 0x851A;
