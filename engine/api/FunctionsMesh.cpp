/*
 * Flat entry points for meshes, surfaces, vertices and render counts, each forwarding to a Mesh,
 * Surface or Camera member. Pointer arguments are checked with RequireObject before they are used,
 * and the check names the entry point so the raised error shows which flat call failed. Vertex
 * functions go through RequireVertex, which hands the surface back so the member call chains
 * straight on it, and triangle lookup checks the triangle and corner first. A few creators,
 * FreeSurface_ and the render counters pass their arguments straight through. The tangent
 * functions exist only in the earlier-revision build and check only the surface.
 */
#include "engine/api/FunctionsMesh.h"

#include "engine/api/FlatChecks.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Camera.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"

// ---------------------------------------------------------------- creation and loading

Mesh* CreateMesh_(Entity* parent) {
    // The parent is passed on unchecked, so a null parent is left to Mesh to handle, as in every
    // creator here.
    return Mesh::CreateMesh(parent);
}

Mesh* CreateCube_(Entity* parent) {
    return Mesh::CreateCube(parent);
}

Mesh* CreateSphere_(int segments, Entity* parent) {
    return Mesh::CreateSphere(segments, parent);
}

Mesh* CreateCylinder_(int segments, FlatFlag solid, Entity* parent) {
    // The solid flag goes through Widen before it reaches the engine, as every FlatFlag in this
    // file does.
    return Mesh::CreateCylinder(segments, Widen(solid), parent);
}

Mesh* CreateCone_(int segments, FlatFlag solid, Entity* parent) {
    return Mesh::CreateCone(segments, Widen(solid), parent);
}

Mesh* CreatePlane_(int divisions, Entity* parent) {
    return Mesh::CreatePlane(divisions, parent);
}

Mesh* CreateQuad_(Entity* parent) {
    return Mesh::CreateQuad(parent);
}

Entity* LoadMesh_(const char* file, Entity* parent) {
    // Only the file name is checked. The parent may be null.
    return Mesh::LoadMesh(RequireObject(file, "LoadMesh_"), parent);
}

Entity* LoadAnimMesh_(const char* file, Entity* parent) {
    return Mesh::LoadAnimMesh(RequireObject(file, "LoadAnimMesh_"), parent);
}

Mesh* CopyMesh_(Mesh* mesh, Entity* parent) {
    // The source mesh must not be null. The parent is passed through unchecked.
    return RequireObject(mesh, "CopyMesh_")->CopyMesh(parent);
}

Mesh* NewMesh_() {
    // Built with new rather than through a Mesh factory. This is why it has no parent and sits in
    // no list.
    return new Mesh();
}

// ---------------------------------------------------------------- mesh editing and queries

void AddMesh_(Mesh* source, Mesh* dest) {
    // Source is checked before dest. Both checks use the same function name, so the error message
    // does not say which argument was null.
    Mesh::AddMesh(RequireObject(source, "AddMesh_"), RequireObject(dest, "AddMesh_"));
}

void FlipMesh_(Mesh* mesh) {
    RequireObject(mesh, "FlipMesh_")->FlipMesh();
}

void PaintMesh_(Mesh* mesh, Brush* brush) {
    // Mesh and brush are both checked because the member dereferences both.
    RequireObject(mesh, "PaintMesh_")->PaintMesh(RequireObject(brush, "PaintMesh_"));
}

void FitMesh_(Mesh* mesh, float x, float y, float z, float width, float height, float depth, FlatFlag uniform) {
    RequireObject(mesh, "FitMesh_")->FitMesh(x, y, z, width, height, depth, Widen(uniform));
}

void ScaleMesh_(Mesh* mesh, float x, float y, float z) {
    RequireObject(mesh, "ScaleMesh_")->ScaleMesh(x, y, z);
}

void RotateMesh_(Mesh* mesh, float pitch, float yaw, float roll) {
    RequireObject(mesh, "RotateMesh_")->RotateMesh(pitch, yaw, roll);
}

void PositionMesh_(Mesh* mesh, float x, float y, float z) {
    RequireObject(mesh, "PositionMesh_")->PositionMesh(x, y, z);
}

void UpdateNormals_(Mesh* mesh) {
    RequireObject(mesh, "UpdateNormals_")->UpdateNormals();
}

float MeshWidth_(Mesh* mesh) {
    return RequireObject(mesh, "MeshWidth_")->MeshWidth();
}
float MeshHeight_(Mesh* mesh) {
    return RequireObject(mesh, "MeshHeight_")->MeshHeight();
}
float MeshDepth_(Mesh* mesh) {
    return RequireObject(mesh, "MeshDepth_")->MeshDepth();
}

int CountSurfaces_(Mesh* mesh) {
    return RequireObject(mesh, "CountSurfaces_")->CountSurfaces();
}

Surface* GetSurface_(Mesh* mesh, int surf_no) {
    // surf_no is not range-checked here. The range (1 to the count) is left to Mesh::GetSurface.
    return RequireObject(mesh, "GetSurface_")->GetSurface(surf_no);
}

Surface* CreateSurface_(Mesh* mesh, Brush* brush) {
    // Unlike PaintMesh_, the brush is not checked here, so a null brush reaches CreateSurface as
    // it is.
    return RequireObject(mesh, "CreateSurface_")->CreateSurface(brush);
}

void SkinMesh_(Mesh* mesh, int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3,
               float weight3, int bone4, float weight4) {
    // Only the mesh is checked. surf_no, vid, the bone numbers and the weights go to the member as
    // given.
    RequireObject(mesh, "SkinMesh_")
        ->SkinMesh(surf_no, vid, bone1, weight1, bone2, weight2, bone3, weight3, bone4, weight4);
}

Mesh* RepeatMesh_(Mesh* mesh, Entity* parent) {
    return RequireObject(mesh, "RepeatMesh_")->RepeatMesh(parent);
}

int MeshesIntersect_(Mesh* mesh, Mesh* other) {
    // The mesh gets its own check statement because the static MeshesIntersect takes it as an
    // argument rather than being called on it.
    RequireObject(mesh, "MeshesIntersect_");
    // The bool answer becomes 1 or 0 for the flat int result.
    return Mesh::MeshesIntersect(mesh, RequireObject(other, "MeshesIntersect_")) ? 1 : 0;
}

Mesh* MeshCSG_(Mesh* mesh, Mesh* other, int method) {
    // Same pattern as MeshesIntersect_: the first mesh is checked on its own line, then the static
    // call does the work.
    RequireObject(mesh, "MeshCSG_");
    return Mesh::MeshCSG(mesh, RequireObject(other, "MeshCSG_"), method);
}

void MeshCullRadius_(Entity* entity, float radius) {
    // Takes any Entity, not just a Mesh, and hands it to a static Mesh member.
    Mesh::MeshCullRadius(RequireObject(entity, "MeshCullRadius_"), radius);
}

// ---------------------------------------------------------------- surfaces

Surface* NewSurface_(Mesh* /*mesh*/) {
    // The mesh argument is ignored, so it may be null.
    return Surface::NewSurface();
}

// There is no RequireObject here: a null surface goes straight to Surface::FreeSurface.
void FreeSurface_(Surface* surface) {
    // The engine's free also takes the surface out of every mesh that lists it, so no mesh keeps a dangling
    // surface.
    Surface::FreeSurface(surface);
}

void ClearSurface_(Surface* surface, FlatFlag clear_verts, FlatFlag clear_tris) {
    RequireObject(surface, "ClearSurface_")->ClearSurface(Widen(clear_verts), Widen(clear_tris));
}

int CountVertices_(Surface* surface) {
    return RequireObject(surface, "CountVertices_")->CountVertices();
}

int CountTriangles_(Surface* surface) {
    return RequireObject(surface, "CountTriangles_")->CountTriangles();
}

int AddVertex_(Surface* surface, float x, float y, float z, float u, float v, float w) {
    return RequireObject(surface, "AddVertex_")->AddVertex(x, y, z, u, v, w);
}

int AddTriangle_(Surface* surface, unsigned short v0, unsigned short v1, unsigned short v2) {
    // Each corner arrives as an unsigned short, so vertex numbers above 65535 cannot be passed
    // through this call.
    return RequireObject(surface, "AddTriangle_")->AddTriangle(v0, v1, v2);
}

int TriangleVertex_(Surface* surface, int tri, int corner) {
    // RequireTriangle must reject a null surface as well as a bad triangle number, because surface
    // is dereferenced directly below.
    RequireTriangle(surface, tri, "TriangleVertex_");
    // A triangle has corners 0, 1 and 2. Corner 3 or -1 raises here before the surface is asked.
    Require(corner >= 0 && corner <= 2, "TriangleVertex_", "corner out of range");
    return surface->TriangleVertex(tri, corner);
}

void UpdateTexCoords_(Surface* surface) {
    RequireObject(surface, "UpdateTexCoords_")->UpdateTexCoords();
}

void PaintSurface_(Surface* surface, Brush* brush) {
    RequireObject(surface, "PaintSurface_")->PaintSurface(RequireObject(brush, "PaintSurface_"));
}

// ---------------------------------------------------------------- vertices

void VertexCoords_(Surface* surface, int vid, float x, float y, float z) {
    // RequireVertex returns the checked surface, so the setter chains on its result. A vertex
    // number the surface lacks is refused before any write.
    RequireVertex(surface, vid, "VertexCoords_")->VertexCoords(vid, x, y, z);
}

void VertexNormal_(Surface* surface, int vid, float nx, float ny, float nz) {
    RequireVertex(surface, vid, "VertexNormal_")->VertexNormal(vid, nx, ny, nz);
}

void VertexColor_(Surface* surface, int vid, float red, float green, float blue, float alpha) {
    RequireVertex(surface, vid, "VertexColor_")->VertexColor(vid, red, green, blue, alpha);
}

void VertexTexCoords_(Surface* surface, int vid, float u, float v, float w, int coord_set) {
    // Only vid is checked. coord_set is passed through for the surface to interpret.
    RequireVertex(surface, vid, "VertexTexCoords_")->VertexTexCoords(vid, u, v, w, coord_set);
}

float VertexX_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexX_")->VertexX(vid);
}
float VertexY_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexY_")->VertexY(vid);
}
float VertexZ_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexZ_")->VertexZ(vid);
}
float VertexNX_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexNX_")->VertexNX(vid);
}
float VertexNY_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexNY_")->VertexNY(vid);
}
float VertexNZ_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexNZ_")->VertexNZ(vid);
}
float VertexRed_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexRed_")->VertexRed(vid);
}

float VertexGreen_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexGreen_")->VertexGreen(vid);
}

float VertexBlue_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexBlue_")->VertexBlue(vid);
}

float VertexAlpha_(Surface* surface, int vid) {
    return RequireVertex(surface, vid, "VertexAlpha_")->VertexAlpha(vid);
}

float VertexU_(Surface* surface, int vid, int coord_set) {
    // As with the setter, coord_set is not checked here.
    return RequireVertex(surface, vid, "VertexU_")->VertexU(vid, coord_set);
}

float VertexV_(Surface* surface, int vid, int coord_set) {
    return RequireVertex(surface, vid, "VertexV_")->VertexV(vid, coord_set);
}

float VertexW_(Surface* surface, int vid, int coord_set) {
    return RequireVertex(surface, vid, "VertexW_")->VertexW(vid, coord_set);
}

#if GRELMOTH_EARLIER_REVISION
// The earlier revision's tangents: the surface itself refuses a vertex it does not have.
void VertexTangent_(Surface* surface, int vid, float x, float y, float z) {
    // Only the surface is checked here, so a bad vid reaches VertexTangent itself.
    RequireObject(surface, "VertexTangent_")->VertexTangent(vid, x, y, z);
}
void VertexBitangent_(Surface* surface, int vid, float x, float y, float z) {
    RequireObject(surface, "VertexBitangent_")->VertexBitangent(vid, x, y, z);
}
float VertexTX_(Surface* surface, int vid) {
    return RequireObject(surface, "VertexTX_")->VertexTX(vid);
}
float VertexTY_(Surface* surface, int vid) {
    return RequireObject(surface, "VertexTY_")->VertexTY(vid);
}
float VertexTZ_(Surface* surface, int vid) {
    return RequireObject(surface, "VertexTZ_")->VertexTZ(vid);
}
float VertexBX_(Surface* surface, int vid) {
    return RequireObject(surface, "VertexBX_")->VertexBX(vid);
}
float VertexBY_(Surface* surface, int vid) {
    return RequireObject(surface, "VertexBY_")->VertexBY(vid);
}
float VertexBZ_(Surface* surface, int vid) {
    return RequireObject(surface, "VertexBZ_")->VertexBZ(vid);
}
#endif

int TrisRendered_() {
    // A static Camera counter, not tied to any one camera object. It is read after a render.
    return Camera::TrisRendered();
}
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision counted triangles only.
int VertsRendered_() {
    // Kept next to TrisRendered_ and counted over the same surfaces.
    return Camera::VertsRendered();
}
int SurfsRendered_() {
    return Camera::SurfsRendered();
}
#endif
