/*
 * Defines TGlobal's statics and the functions that keep them in step with the engine. InitStatics
 * puts every static back to its start value. InitGlobals, run when a display opens, points the
 * pointer statics at the engine's members, wraps the root pivot and calls each scene type's
 * InitGlobals. CopyList routes a mirrored list to the type that owns it, and ClearWorld drops API
 * wrappers before the engine frees what they wrap. The other members forward one engine call each
 * and return 0. LogNew and LogDel are the logging that wrapper constructors and destructors, such
 * as TFluid's, call.
 */
#include "inc/TGlobal.h"

#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "inc/LoaderSettings.h"
#include "inc/TCamera.h"
#include "inc/TLight.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TOcTree.h"
#include "inc/TPick.h"
#include "inc/TPivot.h"
#include "inc/TShadowObject.h"
#include "inc/TTerrain.h"
#include "inc/TTexture.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"

#include <string>

// The pointer statics stay null until InitGlobals binds them, so code that reads them must check
// first, as GraphicsInit does for vbo_enabled.
int* TGlobal::width = nullptr;
int* TGlobal::height = nullptr;
int* TGlobal::Mode = nullptr;
int* TGlobal::depth = nullptr;
int* TGlobal::rate = nullptr;
float* TGlobal::ambient_red = nullptr;
float* TGlobal::ambient_green = nullptr;
float* TGlobal::ambient_blue = nullptr;
std::shared_ptr<TShader> TGlobal::ambient_shader;
int* TGlobal::vbo_enabled = nullptr;
int* TGlobal::vbo_min_tris = nullptr;
int* TGlobal::Shadows_enabled = nullptr;
float* TGlobal::anim_speed = nullptr;
int* TGlobal::fog_enabled = nullptr;
std::shared_ptr<TPivot> TGlobal::root_ent;
std::shared_ptr<TCamera> TGlobal::camera_in_use;
int* TGlobal::alpha_enable = nullptr;
int* TGlobal::blend_mode = nullptr;
int* TGlobal::fx1 = nullptr;
int* TGlobal::fx2 = nullptr;
uint8_t TGlobal::txt_r = 255;
uint8_t TGlobal::txt_g = 255;
uint8_t TGlobal::txt_b = 255;
std::shared_ptr<platform::TGraphics> TGlobal::gfx;
int TGlobal::Log_New = 0;
int TGlobal::Log_Del = 0;
int TGlobal::Log_3DS = 0;
int TGlobal::Log_B3D = 0;
int TGlobal::Log_MD2 = 0;
int TGlobal::Log_Assimp = 0;
int TGlobal::Log_Mesh = 1;
int TGlobal::Log_Texture = 1;
int TGlobal::Log_Shader = 1;
// These defaults are repeated in InitStatics; a change here must be made there too, or a reset
// would leave different values from a fresh start.
int TGlobal::Texture_Loader = 1;
int TGlobal::Mesh_Loader = 1;
int TGlobal::Mesh_Flags = -1;
int TGlobal::Texture_Flags = 9;
std::array<int, 12> TGlobal::Cubemap_Frame{};
std::array<int, 12> TGlobal::Cubemap_Face{};
#if !GRELMOTH_EARLIER_REVISION
int TGlobal::Loader_3DS2 = 0;
#endif
int TGlobal::Mesh_Transform = 0;
int TGlobal::Anim_Mesh = 0;
std::shared_ptr<TMatrix> TGlobal::Matrix_3DS;
std::shared_ptr<TMatrix> TGlobal::Matrix_B3D;
std::shared_ptr<TMatrix> TGlobal::Matrix_MD2;

void LogNew(const char* type) {
    // The message is built only while the switch is set, so with logging off nothing is allocated;
    // LogNew("TFluid") logs "New TFluid".
    if (TGlobal::Log_New) platform::DebugLog(std::string("New ") + type);
}

void LogDel(const char* type) {
    if (TGlobal::Log_Del) platform::DebugLog(std::string("Del ") + type);
}

void TGlobal::InitStatics() {
    // The log switches first: the wrappers released below log nothing.
    Log_New = Log_Del = 0;
    width = height = Mode = depth = rate = nullptr;
    ambient_red = ambient_green = ambient_blue = nullptr;
    // Setting the shared_ptr statics to null releases the API layer's share of those wrappers.
    ambient_shader = nullptr;
    vbo_enabled = vbo_min_tris = Shadows_enabled = fog_enabled = nullptr;
    anim_speed = nullptr;
    root_ent = nullptr;
    camera_in_use = nullptr;
    alpha_enable = blend_mode = fx1 = fx2 = nullptr;
    txt_r = txt_g = txt_b = 255;
    gfx = nullptr;
    Log_3DS = Log_B3D = Log_MD2 = Log_Assimp = 0;
    Log_Mesh = Log_Texture = Log_Shader = 1;
    Texture_Loader = 1;
    Mesh_Loader = 1;
    Mesh_Flags = -1;
    Texture_Flags = 9;
    Cubemap_Frame.fill(0);
    Cubemap_Face.fill(0);
#if !GRELMOTH_EARLIER_REVISION
    Loader_3DS2 = 0;
#endif
    Mesh_Transform = Anim_Mesh = 0;
    // Nulling Matrix_MD2 also re-arms the one-time set-up in InitGlobals, so the next display
    // rebuilds the loader matrices and cube-map orders.
    Matrix_3DS = Matrix_B3D = Matrix_MD2 = nullptr;
}

int TGlobal::InitGlobals() {
    // Each call returns the address of one engine global, so writing through these pointers
    // changes the engine's own value.
    width = StaticInt_(GLOBAL_class, GLOBAL_width);
    height = StaticInt_(GLOBAL_class, GLOBAL_height);
    Mode = StaticInt_(GLOBAL_class, GLOBAL_mode);
    depth = StaticInt_(GLOBAL_class, GLOBAL_depth);
    rate = StaticInt_(GLOBAL_class, GLOBAL_rate);
    ambient_red = StaticFloat_(GLOBAL_class, GLOBAL_ambient_red);
    ambient_green = StaticFloat_(GLOBAL_class, GLOBAL_ambient_green);
    ambient_blue = StaticFloat_(GLOBAL_class, GLOBAL_ambient_blue);
    vbo_enabled = StaticInt_(GLOBAL_class, GLOBAL_vbo_enabled);
    vbo_min_tris = StaticInt_(GLOBAL_class, GLOBAL_vbo_min_tris);
    Shadows_enabled = StaticInt_(GLOBAL_class, GLOBAL_Shadows_enabled);
    anim_speed = StaticFloat_(GLOBAL_class, GLOBAL_anim_speed);
    fog_enabled = StaticInt_(GLOBAL_class, GLOBAL_fog_enabled);

    // A second display keeps the root's wrapper: a new one would orphan every child mirror and parent link.
    Pivot* root = StaticPivot_(GLOBAL_class, GLOBAL_root_ent);
    // The wrapper is replaced only when none exists or when it wraps a different engine pivot from
    // the current root.
    if (!root_ent || TEntity::GetInstance(root_ent.get()) != root) root_ent = TPivot::CreateObject(root);

    alpha_enable = StaticInt_(GLOBAL_class, GLOBAL_alpha_enable);
    blend_mode = StaticInt_(GLOBAL_class, GLOBAL_blend_mode);
    fx1 = StaticInt_(GLOBAL_class, GLOBAL_fx1);
    fx2 = StaticInt_(GLOBAL_class, GLOBAL_fx2);

    // The scene types bind their own statics on every call, a second display included.
    TCamera::InitGlobals();
    TEntity::InitGlobals();
    TLight::InitGlobals();
    TPick::InitGlobals();
    TShadowObject::InitGlobals();

    // The loader matrices and cube-map orders are made once; a second display keeps what the commands set.
    if (!Matrix_MD2) {
        // Matrix_MD2 is made last and is the one tested above, so all three matrices exist
        // whenever it does.
        Matrix_3DS = TMatrix::NewMatrix();
        Matrix_3DS->LoadIdentity();
        Matrix_B3D = TMatrix::NewMatrix();
        Matrix_B3D->LoadIdentity();
        Matrix_MD2 = TMatrix::NewMatrix();
        Matrix_MD2->LoadIdentity();
        // The earlier revision calls LoaderMatrix for all three formats; the current one calls it
        // only for md2, so the 3DS and B3D matrices keep the identity loaded above.
        if constexpr (build::kEarlierRevision) {
            LoaderMatrix("3ds", 1, 0, 0, 0, 0, 1, 0, 1, 0);
            LoaderMatrix("b3d", 1, 0, 0, 0, 1, 0, 0, 0, 1);
            LoaderMatrix("md2", -1, 0, 0, 0, 0, -1, 0, -1, 0);
        } else {
            LoaderMatrix("md2", 1, 0, 0, 0, 0, 1, 0, -1, 0);
        }
        TextureLoader("faces", 0, 1, 2, 3, 4, 5);
        TextureLoader("frames", 0, 1, 2, 3, 4, 5);
    }
    return 0;
}

int TGlobal::CopyList(TList<TEntity>& list) {
    // Lists are matched by address, not content: only the static lists themselves are routed. A
    // copy, or any entity's child_list, falls through untouched. entity_list and animate_list
    // share one handler.
    if (&list == &TCamera::cam_list)
        TCamera::CopyList_(list);
    else if (&list == &TEntity::entity_list || &list == &TEntity::animate_list)
        TEntity::CopyList_(list);
    else if (&list == &TLight::light_list)
        TLight::CopyList_(list);
    else if (&list == &TPick::ent_list)
        TPick::CopyList_(list);
    return 0;
}

// --- world forwarders ---

int TGlobal::Wireframe(int enable) {
    Wireframe_(enable);
    return 0;
}

int TGlobal::AmbientLight(float red, float green, float blue) {
    AmbientLight_(red, green, blue);
    return 0;
}

int TGlobal::ClearCollisions() {
    ClearCollisions_();
    return 0;
}

int TGlobal::Collisions(int src_no, int dest_no, int method_no, int response_no) {
    Collisions_(src_no, dest_no, method_no, response_no);
    return 0;
}

int TGlobal::ClearWorld(int entities, int brushes, int textures) {
    // The engine reads only the low byte of each flag; the API side must act on the same value, or 256 would
    // drop every wrapper while the engine frees nothing.
    const FlatFlag clear_entities = static_cast<FlatFlag>(entities);
    const FlatFlag clear_brushes = static_cast<FlatFlag>(brushes);
    const FlatFlag clear_textures = static_cast<FlatFlag>(textures);
    // With entities off, no wrapper is touched; only the texture list and the engine call follow.
    if (clear_entities) {
        // Every wrapper of the scene under the root goes before the engine frees it, lights and cameras included.
        Pivot* root = StaticPivot_(GLOBAL_class, GLOBAL_root_ent);
        // One drop for the whole scene: what the scene's entities share goes with it.
        TEntity::DropSubtrees(EntityListEntities_(root, ENTITY_child_list));
        TEntity::ForgetCounted();
        // root_ent itself is kept; only its child mirror and that mirror's id are reset.
        if (root_ent) {
            root_ent->child_list.Clear();
            root_ent->child_list_id = 0;
        }
        // Each mirrored list is emptied and its id set back to 0 at the same time.
        TEntity::entity_list.Clear();
        TEntity::entity_list_id = 0;
        TEntity::animate_list.Clear();
        TEntity::animate_list_id = 0;
        TCamera::cam_list.Clear();
        TCamera::cam_list_id = 0;
        TPick::ent_list.Clear();
        TPick::ent_list_id = 0;
        // The last pick result is released too, so no wrapper of a freed entity outlives the
        // clear.
        TPick::picked_ent.reset();
        TPick::picked_surface.reset();
        TTerrain::terrain_list.Clear();
        TTerrain::terrain_list_id = 0;
        // Octree blocks hang under no entity: the walk from the root above does not reach them.
        TOcTree::DropBlocks();
    }
    // Brushes have no API-side drop here. Textures lose their listed wrappers while the engine
    // objects still exist.
    if (clear_textures) TTexture::ClearListedTextures();
    // The engine call comes last, so every drop above runs before the engine frees the objects the
    // wrappers point at.
    ClearWorld_(clear_entities, clear_brushes, clear_textures);
    return 0;
}

int TGlobal::UpdateWorld(float speed) {
    UpdateWorld_(speed);
    return 0;
}

int TGlobal::RenderWorld() {
    RenderWorld_();
    return 0;
}

int TGlobal::RenderCamera(const std::shared_ptr<TCamera>& cam) {
    // GetInstance gives the wrapper's engine object, which is passed on as a Camera.
    if (cam) RenderCamera_(static_cast<Camera*>(TEntity::GetInstance(cam.get())));
    return 0;
}

int TGlobal::UpdateEntityAnim(const std::shared_ptr<TMesh>& mesh) {
    if (mesh) UpdateEntityAnim_(static_cast<Mesh*>(TEntity::GetInstance(mesh.get())));
    return 0;
}

#if GRELMOTH_EARLIER_REVISION
int TGlobal::TrisRendered() {
    // The engine's count is passed through unchanged.
    return TrisRendered_();
}

int TGlobal::EntityListAdd(TList<TEntity>& list, const std::shared_ptr<TEntity>& ent) {
    const char* const fn = "TGlobal.EntityListAdd";
    // ent must be non-Null, still exist and have an engine object; otherwise Require reports the
    // Null-object error.
    Require(ent && ent->exists && ent->instance, fn, kNullObjectError);
    // Only the lists that belong to no entity: any other child list has an owner this call cannot name.
    const bool root_children = root_ent && &list == &root_ent->child_list && ent != root_ent;
    if (&list == &TEntity::entity_list || &list == &TEntity::animate_list || root_children)
        ent->EntityListAdd(list, ent);
    return 0;
}
#endif
