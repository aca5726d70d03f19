#pragma once
// The mesh entity's API type: its bound fields, the mirrors of its surface, animation-surface and bone lists,
// creation of meshes and surfaces, and the mesh-wide editing and queries.
#include "inc/TEntity.h"
#include "platform/BuildVariant.h"

#include <memory>
#include <vector>

class Mesh;
class TBrush;
class TMatrix;
class TSurface;

/// Wrapper of an engine mesh; the base of the sprite (and later the other mesh-derived) wrappers.
class TMesh : public TEntity {
public:
    int* no_surfs = nullptr;
    TList<TSurface> surf_list;
    /// The animation copies of the surfaces, in the engine's order.
    TList<TSurface> anim_surf_list;
    /// The bone wrappers, in the order of the engine's bone vector (empty slots are skipped).
    TList<TEntity> bones;
    std::shared_ptr<TMatrix> mat_sp;
    int* reset_col_tree = nullptr;
    int* reset_bounds = nullptr;
    float *min_x = nullptr, *min_y = nullptr, *min_z = nullptr;
    float *max_x = nullptr, *max_y = nullptr, *max_z = nullptr;
    int surf_list_id = 0;
    int anim_surf_list_id = 0;
    int bones_id = 0;

    TMesh();
    ~TMesh() override;
    /// Wraps a mesh or any mesh-derived object with the type of its own class (a sprite gets a TSprite).
    static std::shared_ptr<TMesh> CreateObject(Entity* inst);
    static bool Accepts(int class_id) {
        return class_id == MESH_class || class_id == SPRITE_class || class_id == FLUID_class ||
               class_id == VOXELSPRITE_class || class_id == PARTICLEBATCH_class;
    }

    // --- binding and mirroring ---
    /// Mirrors the three lists, binds the entity fields, then the mesh's own.
    void InitFields() override;
    using TEntity::AddList;
    using TEntity::CopyList;
    /// One mirror step of surf_list or anim_surf_list: the engine surface at the running index (the last one
    /// past the end) is appended as its wrapper, made when missing.
    void AddList(TList<TSurface>& list);
    /// One mirror step of child_list (as the entity does) or of bones.
    void AddList(TList<TEntity>& list);
    /// Rebuilds surf_list or anim_surf_list from the engine.
    void CopyList(TList<TSurface>& list);
    /// Rebuilds child_list (as the entity does) or bones from the engine; any other list is only emptied.
    void CopyList(TList<TEntity>& list);
    /// Appends surf to the engine list that list mirrors, then one mirror step.
    void MeshListAdd(TList<TSurface>& list, const std::shared_ptr<TSurface>& surf);
    /// Appends a bone to the engine bone vector, then one mirror step; anything but bones does nothing.
    void MeshListAdd(TList<TEntity>& list, const std::shared_ptr<TEntity>& bone);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision could only add to the mesh's lists.
    /// Takes every occurrence of surf out of the engine list and one out of list.
    void MeshListRemove(TList<TSurface>& list, const std::shared_ptr<TSurface>& surf);
    void MeshListRemove(TList<TEntity>& list, const std::shared_ptr<TEntity>& bone);
#endif
    /// With MESH_bones: the bone vector gets size slots (new ones empty) and bones is rebuilt.
    void MeshArrayResize(int varid, int size);
    /// With MESH_bones and a bone: stores it in slot pos of the engine bone vector (bones is not touched).
    void MeshArraySet(int varid, int pos, const std::shared_ptr<TEntity>& value);
    /// Wraps every unwrapped descendant by its own engine class, parents before children.
    void CreateAllChildren();

    // --- lifetime ---
    /// Unregisters the mesh's wrappers (matrix, surfaces, their brushes, bones) and its subtree's, then frees it.
    void FreeEntity() override;
    /// A copy of the mesh under parent (Null: the root), wrapped by its own class; its descendants stay unwrapped.
    std::shared_ptr<TMesh> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    int Update() override;
    int Render();

    // --- bare creators (model readers) ---
    /// A bare engine mesh in no list and under no parent.
    static std::shared_ptr<TMesh> NewMesh();
    /// A bare engine surface that no mesh lists.
    std::shared_ptr<TSurface> NewSurface();
    /// A bare engine bone, not attached to the mesh.
    std::shared_ptr<TEntity> NewBone();

    // --- creation ---
    static std::shared_ptr<TMesh> CreateMesh(const std::shared_ptr<TEntity>& parent = nullptr);
    static std::shared_ptr<TMesh> CreateCube(const std::shared_ptr<TEntity>& parent = nullptr);
    static std::shared_ptr<TMesh> CreateSphere(int segments = 8, const std::shared_ptr<TEntity>& parent = nullptr);
    static std::shared_ptr<TMesh> CreateCylinder(int segments = 8, int solid = 1,
                                                 const std::shared_ptr<TEntity>& parent = nullptr);
    static std::shared_ptr<TMesh> CreateCone(int segments = 8, int solid = 1,
                                             const std::shared_ptr<TEntity>& parent = nullptr);
    static std::shared_ptr<TMesh> CreateQuad(const std::shared_ptr<TEntity>& parent = nullptr);
    /// A flat divisions x divisions grid in the x-z plane, 50000 units across, ten texture repeats per cell.
    /// Null (and nothing made) for 0, or for more divisions than 16-bit triangle corners can address.
    static std::shared_ptr<TMesh> CreatePlane(int divisions = 1, const std::shared_ptr<TEntity>& parent = nullptr);
    /// A new mesh from m1 and m2: method 0 subtraction, 1 union, 2 intersection.
    static std::shared_ptr<TMesh> MeshCSG(const std::shared_ptr<TMesh>& m1, const std::shared_ptr<TMesh>& m2,
                                          int method_no = 1);
    /// A new surface at the end of the mesh, painted with a copy of brush (the engine's default for Null).
    std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TBrush>& brush = nullptr);
    /// A new bone under parent_ent, listed in the mesh's bone vector; the first one mirrors the animation surfaces.
    std::shared_ptr<TEntity> CreateBone(const std::shared_ptr<TEntity>& parent_ent = nullptr);
    /// A new mesh under parent holding copies of the mesh's surfaces.
    std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TEntity>& parent = nullptr);
    /// A new mesh built from the mesh's animation frames.
    std::shared_ptr<TMesh> RepeatMesh(const std::shared_ptr<TEntity>& parent = nullptr);
    std::shared_ptr<TMesh> CollapseAnimMesh(const std::shared_ptr<TMesh>& mesh = nullptr);
    std::shared_ptr<TMesh> CollapseChildren(const std::shared_ptr<TEntity>& ent0 = nullptr,
                                            const std::shared_ptr<TMesh>& mesh = nullptr);

    // --- editing ---
    /// Adds the mesh's geometry into mesh2; mesh2's mirrors and surface fields follow.
    void AddMesh(const std::shared_ptr<TMesh>& mesh2);
    void FlipMesh();
    void PaintMesh(const std::shared_ptr<TBrush>& bru);
    void FitMesh(float x, float y, float z, float width, float height, float depth, int uniform = 0);
    void ScaleMesh(float sx, float sy, float sz);
    /// Pitch is the API's pitch: the negative of the engine's.
    void RotateMesh(float pitch, float yaw, float roll);
    void PositionMesh(float px, float py, float pz);
    void UpdateNormals();
    void TransformMesh(const std::shared_ptr<TMatrix>& mat);
    /// Transforms every stored vertex position (GL space) by matrix as a point; normals stay.
    void TransformVertices(const std::shared_ptr<TMatrix>& matrix);
#if !GRELMOTH_EARLIER_REVISION
    // Baked vertex lighting came after the earlier revision.
    void LightMesh(float red, float green, float blue, float range = 0, float light_x = 0, float light_y = 0,
                   float light_z = 0);
#endif
    void SkinMesh(int surf_no_get, int vid, int bone1, float weight1 = 1, int bone2 = 0, float weight2 = 0,
                  int bone3 = 0, float weight3 = 0, int bone4 = 0, float weight4 = 0);
    void MeshColor(float r, float g, float b, float a = 1);
    void MeshRed(float r);
    void MeshGreen(float g);
    void MeshBlue(float b);
    void MeshAlpha(float a);
    /// PositionMesh, RotateMesh or ScaleMesh on every mesh below this one (not on this one).
    void PositionAnimMesh(float px, float py, float pz);
    void RotateAnimMesh(float rx, float ry, float rz);
    void ScaleAnimMesh(float sx, float sy, float sz);
    /// Each vertex of surf gets the mean of the unit world-space normals of the triangles that use it.
    /// 1 when written, 0 for Null.
    int UpdateVerticesNormals(const std::shared_ptr<TSurface>& surf);
    /// Appends the bones among ent's descendants, depth first, to ent's own bone vector (bones is not rebuilt).
    static void CopyBonesList(const std::shared_ptr<TEntity>& ent);

    // --- queries ---
    float MeshWidth();
    float MeshHeight();
    float MeshDepth();
    int CountSurfaces();
    /// The wrapper of surface surf_no (from 1); Null outside 1..CountSurfaces or when it has no wrapper.
    std::shared_ptr<TSurface> GetSurface(int surf_no);
    /// The first surface in surf_list whose brush compares equal to brush; Null when none.
    std::shared_ptr<TSurface> FindSurface(const std::shared_ptr<TBrush>& brush);
    /// Totals over the mesh's surfaces (animation surfaces not counted).
    int CountVertices();
    int CountTriangles();
    int MeshesIntersect(const std::shared_ptr<TMesh>& mesh2);
    void GetBounds();
    int Alpha();
    void TreeCheck();
    void UpdateShadow();

    /// Takes every occurrence of surf out of both surface mirrors, after the engine dropped it from this mesh.
    void DropMirrored(const TSurface* surf);

protected:
    /// The engine mesh of a live receiver; the null-object error of function otherwise.
    Mesh* SelfMesh(const char* function) const;
    /// The engine mesh of a live mesh argument (Null too is the error of function).
    static Mesh* LiveMesh(const std::shared_ptr<TMesh>& mesh, const char* function);
    /// Unregisters the wrappers that go with the engine mesh; every way an entity is dropped runs it.
    void LeaveTypeLists() override;
    void ReleaseWrappers() override;

private:
    /// Whether a live mesh that this free leaves lists surf.
    bool HeldElsewhere(const TSurface* surf) const;
    /// For a mesh made by RepeatMesh: the mesh whose surfaces it shares (a repeat of a repeat shares the first's).
    std::weak_ptr<TMesh> repeat_of;
    /// The live repeats sharing this mesh's surfaces.
    std::vector<std::weak_ptr<TMesh>> repeats;

    /// The running index and engine member id of one of the surface mirrors.
    int* SurfaceCursor(const TList<TSurface>& list, int& member);
    /// After the engine grew or added surfaces: the mirror and every listed wrapper's fields read again.
    void RefreshSurfaces();
};
