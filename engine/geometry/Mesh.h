#pragma once
#include "engine/core/Entity.h"
#include "engine/core/Maths.h"
#include "platform/BuildVariant.h"

#include <list>
#include <string>
#include <vector>

class Bone;
class Brush;
class MeshCollider;
class Shader;
class Surface;

/// The entity drawn from triangles: surfaces, animation surfaces, the bones that deform it, a collision tree and
/// cached bounds. Mesh members are in their binding order. Surfaces are numbered from 1 in surf_list order.
class Mesh : public Entity {
public:
    /// Number of surfaces in surf_list; -1 for a mesh that shares another's surfaces and never frees them.
    int no_surfs = 0;
    std::vector<Surface*> surf_list;
    /// Posed copies of the surfaces, paired by position with surf_list (or several per frame once baked).
    std::vector<Surface*> anim_surf_list;
    std::vector<Bone*> bones;
    Matrix mat_sp;
    MeshCollider* c_col_tree = nullptr;
    int reset_col_tree = 0;
    int reset_bounds = 1;
    float min_x = 0, min_y = 0, min_z = 0;
    float max_x = 0, max_y = 0, max_z = 0;

    /// The mesh whose surfaces this one shares (set by RepeatMesh), or null.
    Mesh* repeat_of = nullptr;
    /// The meshes that share this mesh's surfaces; told when this mesh goes.
    std::list<Mesh*> repeats;
    /// Set by sprites: drawing multiplies mat_sp, the matrix that turns the sprite to the camera, not mat.
    bool sprite_matrix = false;
    /// With baked frames, the frame whose surfaces sit in front of anim_surf_list (they trade places with
    /// frame 0's, so every frame stays owned exactly once).
    int baked_frame = 0;

    Mesh() = default;

    // --- virtual operations ---
    Entity* CopyEntity(Entity* parent) override;
    void FreeEntity() override;
    void Update() override {}
    void Render() override;

    // --- creation ---
    /// A new mesh attached under parent (the root pivot when null), on entity_list, with its world matrix.
    static Mesh* CreateMesh(Entity* parent = nullptr);
    /// A new mesh with this mesh's geometry under parent; surfaces with equal brushes arrive merged.
    Mesh* CopyMesh(Entity* parent = nullptr);
    /// A new mesh that shares this mesh's surfaces (and, for an animated mesh, its frames baked into surfaces).
    Mesh* RepeatMesh(Entity* parent = nullptr);

    // --- surfaces ---
    /// A new surface at the end of surf_list, with a copy of brush when one is given.
    Surface* CreateSurface(const Brush* brush = nullptr);
    int CountSurfaces() const { return no_surfs; }
    /// The surface at 1-based position n, or null.
    Surface* GetSurface(int n) const;
    /// Appends source's geometry to dest, merging each surface into the first of dest's with an equal brush.
    static void AddMesh(Mesh* source, Mesh* dest);

    // --- material and colour of every surface ---
    void PaintMesh(const Brush* brush);
    void ShadeMesh(Shader* shader);
    void MeshColor(float r, float g, float b, float a);
    /// Keeps every vertex's alpha.
    void MeshColor(float r, float g, float b);
    void MeshRed(float r);
    void MeshGreen(float g);
    void MeshBlue(float b);
    void MeshAlpha(float a);

    // --- geometry of every surface ---
    void ScaleMesh(float x, float y, float z);
    void RotateMesh(float pitch, float yaw, float roll);
    void PositionMesh(float x, float y, float z);
    /// Applies a graphics-space matrix to positions and (its 3x3 part) to normals; flags nothing stale.
    void TransformMesh(const Matrix& m);
    /// Moves and scales the vertices into the box at (x, y, z) of the given size, keeping proportions when
    /// uniform is 1.
    void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform = 0);
    /// Turns every triangle round and negates every normal.
    void FlipMesh();
    void UpdateNormals();

    // --- bounds ---
    void RecalcBounds();
    /// Recomputes the bounds when they are stale.
    void GetBounds();
    /// Draws every surface as plain geometry under the world matrix, for the shadow and stencil passes; the
    /// caller chooses the client arrays and all other state.
    void UpdateShadow();
    float MeshWidth();
    float MeshHeight();
    float MeshDepth();
    /// Stores a user-chosen culling radius, negated so that bounds updates keep it.
    static void MeshCullRadius(Entity* ent, float radius);

    // --- animation data, lighting, blending ---
    /// Sets the bones and weights of one vertex of animation surface surf_no (1-based; past the end, the last).
    void SkinMesh(int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3, float weight3,
                  int bone4, float weight4);
#if !GRELMOTH_EARLIER_REVISION
    // Baked vertex lighting came after the earlier revision.
    /// Adds a light's colour to the vertex colours; range 0 lights every vertex fully.
    void LightMesh(float red, float green, float blue, float range, float light_x, float light_y, float light_z);
#endif
    /// Decides which surfaces are drawn blended (sets their alpha_enable); 1 when any is.
    int Alpha();

    // --- primitives ---
    static Mesh* CreateCube(Entity* parent = nullptr);
    /// Null for segments outside 3 to 100.
    static Mesh* CreateSphere(int segments = 8, Entity* parent = nullptr);
    static Mesh* CreateCylinder(int segments = 8, int solid = 1, Entity* parent = nullptr);
    static Mesh* CreateCone(int segments = 8, int solid = 1, Entity* parent = nullptr);
    static Mesh* CreateQuad(Entity* parent = nullptr);
    static Mesh* CreatePlane(int divisions = 1, Entity* parent = nullptr);

    // --- loading and collapsing ---
    /// Loads a model keeping its hierarchy and animation; the reader is chosen by the file's extension.
    static Entity* LoadAnimMesh(const std::string& file, Entity* parent = nullptr);
    /// Loads a model as one static mesh.
    static Entity* LoadMesh(const std::string& file, Entity* parent = nullptr);
    /// Flattens this mesh and its subtree, in world space, into dest or a new unattached mesh.
    Mesh* CollapseAnimMesh(Mesh* dest = nullptr);
    /// Flattens the meshes among ent's descendants, in world space, into dest.
    static Mesh* CollapseChildren(Entity* ent, Mesh* dest);

    // --- provided with bones and collision trees ---
    /// A new bone of this mesh under parent (the root pivot when null); the first one makes the mesh skinned.
    Bone* CreateBone(Entity* parent);
    /// Appends every bone below ent, depth first, to bones.
    static void CopyBonesList(Entity* ent, std::vector<Bone*>& bones);
    /// Clears every record outside the meshes that names one of the surfaces, then deletes each once (the list
    /// may name one twice).
    static void DestroySurfaces(std::vector<Surface*> gone);
    /// Makes sure c_col_tree exists and is current; a repeated mesh uses its source's tree.
    void TreeCheck();
    /// Whether the two meshes, as they stand in the world, touch or cross (every triangle against every one).
    static bool MeshesIntersect(Mesh* mesh_a, Mesh* mesh_b);
    /// A new mesh, in world space under the root pivot, that is a minus b (method 0), their union (1) or their
    /// intersection (2); a and b are left as they are.
    static Mesh* MeshCSG(Mesh* a, Mesh* b, int method);

private:
    /// Rebuilds c_col_tree when reset_col_tree is set or there is none.
    void RebuildColTree();
    /// Frees c_col_tree.
    void FreeColTree();
    /// Destroys the collision tree this mesh owns and hands its own surfaces and animation surfaces to the
    /// running free; runs inside FreeEntity only.
    void DestroyGeometry();
    /// Marks the bounds and the collision tree stale.
    void GeometryChanged() {
        reset_bounds = 1;
        reset_col_tree = 1;
    }
    /// Appends a surface with the default brush, as the primitives do.
    Surface* AppendSurface();
    void CopyMeshValues(const Mesh& source);
};
