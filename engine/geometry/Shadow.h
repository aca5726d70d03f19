#pragma once
#include <list>
#include <vector>

class Camera;
class Entity;
class Mesh;
class Surface;

/// One triangle of a shadow caster, with the triangles that share its edges.
struct ShadowTriangle {
    int tri_no = 0;
    float corner1[3] = {}, corner2[3] = {}, corner3[3] = {};
    float world1[3] = {}, world2[3] = {}, world3[3] = {};
    int facing = 0;
    /// Neighbour across edge 0 (corner 1 to 2), edge 1 (2 to 3) and edge 2 (3 to 1); -1 for none.
    int nb_index[3] = {-1, -1, -1};
    ShadowTriangle* nb[3] = {};
};

/// The shadow volume of one caster mesh: its triangles with their neighbours, turned each pass into the
/// extruded silhouette and caps seen from a light, then counted into the stencil buffer (z-fail).
class ShadowObject {
public:
    Mesh* Parent = nullptr;
    /// Index of the last triangle record; -1 when there are none.
    int cnt_tris = -1;
    std::vector<ShadowTriangle*> tris;
    /// The volume mesh, owned; kept off the scene tree so the render walk never draws it.
    Mesh* ShadowMesh = nullptr;
    Surface* ShadowVolume = nullptr;
    unsigned char Render = 0;
    unsigned char Static = 0;
    unsigned char VCreated = 0;

    static std::list<ShadowObject*> shadow_list;
    static float VolumeLength;
    static unsigned char top_caps;
    static int parallel;
    static float light_x, light_y, light_z;
    static int midStencilVal;
    static float ShadowRed, ShadowGreen, ShadowBlue;
    static float ShadowAlpha;

    static ShadowObject* CreateShadow(Mesh* mesh, int is_static = 0);
    static void FreeShadow(ShadowObject* shadow);
    /// Unlists the first shadow object of mesh without freeing it.
    static void RemoveShadowfromMesh(Mesh* mesh);
    /// Colour and opacity of the shade, 0 to 255 each.
    static void SetShadowColor(int red, int green, int blue, int alpha);
    static void ShadowInit();
    /// The shadow pass of one camera, once per shadow-casting light.
    static void Update(Camera* camera);

    void Init();
    void InitShadow();
    void UpdateAnim();
    void UpdateCaster();
    static void RenderVolume();
    static void ShadowRenderWorldZFail();

    /// An entity is being freed: a caster takes its shadow objects with it, and a volume mesh freed from
    /// elsewhere leaves its shadow object without one.
    static void ForgetEntity(Entity* entity);
    /// Frees every shadow object (scene teardown).
    static void ClearShadows();

private:
    /// The stencil value the counts start from, given the stencil bits of the context.
    static int StencilMid();
};
