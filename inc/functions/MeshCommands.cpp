/*
 * Turns each mesh, surface and brush command into one call on the wrapper objects. Constructors go
 * straight to a static factory of TMesh, TSurface or TBrush, and any Null parent, mesh or brush
 * they are given is passed on untested. Every other command first goes through Receiver, which
 * refuses a Null first argument and names the command in the error, then calls the method of the
 * same name on that object. No state is kept here. No command converts, reorders or checks its
 * later arguments, so any range or validity rule lives in the method it calls.
 */
#include "inc/functions/MeshCommands.h"

#include "engine/api/RuntimeError.h"
#include "inc/TBrush.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"

namespace {

/// The receiver of a method command; Null is the null-object error, raised before anything is forwarded.
template <class T> T& Receiver(const std::shared_ptr<T>& object, const char* command) {
    // Only a null pointer is refused here. The exists flag, which LiveEntity in the shader
    // commands also tests, is not looked at, so any non-null receiver passes.
    Require(object != nullptr, command, "Attempt to access field or method of Null object");
    // The reference is good only while the caller's shared_ptr owns the object, which holds for
    // the single call each command makes through it.
    return *object;
}

} // namespace

// --- meshes ---

std::shared_ptr<TMesh> CreateMesh(const std::shared_ptr<TEntity>& parent) {
    // The header gives parent a default of Null, and it is forwarded without a test, so the
    // factory decides what a missing parent means.
    return TMesh::CreateMesh(parent);
}

std::shared_ptr<TMesh> CreateCube(const std::shared_ptr<TEntity>& parent) {
    return TMesh::CreateCube(parent);
}

// segments is not bounded here, so a zero or negative count reaches the factory as it is.
std::shared_ptr<TMesh> CreateSphere(int segments, const std::shared_ptr<TEntity>& parent) {
    return TMesh::CreateSphere(segments, parent);
}

std::shared_ptr<TMesh> CreateCylinder(int segments, int solid, const std::shared_ptr<TEntity>& parent) {
    return TMesh::CreateCylinder(segments, solid, parent);
}

std::shared_ptr<TMesh> CreateCone(int segments, int solid, const std::shared_ptr<TEntity>& parent) {
    return TMesh::CreateCone(segments, solid, parent);
}

std::shared_ptr<TMesh> CreatePlane(int divisions, const std::shared_ptr<TEntity>& parent) {
    return TMesh::CreatePlane(divisions, parent);
}

// Only mesh1 is tested. mesh2 goes to the method as given, including Null.
void AddMesh(const std::shared_ptr<TMesh>& mesh1, const std::shared_ptr<TMesh>& mesh2) {
    Receiver(mesh1, "AddMesh").AddMesh(mesh2);
}

// The same rule as AddMesh applies: the first mesh is the receiver and the only one tested. The
// int result is returned unchanged.
int MeshesIntersect(const std::shared_ptr<TMesh>& mesh1, const std::shared_ptr<TMesh>& mesh2) {
    return Receiver(mesh1, "MeshesIntersect").MeshesIntersect(mesh2);
}

// The source mesh makes the copy, and parent may be Null.
std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent) {
    return Receiver(mesh, "CopyMesh").CopyMesh(parent);
}

int CountSurfaces(const std::shared_ptr<TMesh>& mesh) {
    return Receiver(mesh, "CountSurfaces").CountSurfaces();
}

// brush is not tested, so a Null brush reaches FindSurface.
std::shared_ptr<TSurface> FindSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush) {
    return Receiver(mesh, "FindSurface").FindSurface(brush);
}

void FitMesh(const std::shared_ptr<TMesh>& mesh, float x, float y, float z, float width, float height, float depth,
             int uniform) {
    // All six extents and the uniform flag go straight through. The header defaults uniform to 0.
    Receiver(mesh, "FitMesh").FitMesh(x, y, z, width, height, depth, uniform);
}

void FlipMesh(const std::shared_ptr<TMesh>& mesh) {
    Receiver(mesh, "FlipMesh").FlipMesh();
}

std::shared_ptr<TSurface> GetSurface(const std::shared_ptr<TMesh>& mesh, int surf_no) {
    // surf_no is not range-checked here. The header says it counts from 1, so 0 is not the first
    // surface.
    return Receiver(mesh, "GetSurface").GetSurface(surf_no);
}

float MeshDepth(const std::shared_ptr<TMesh>& mesh) {
    return Receiver(mesh, "MeshDepth").MeshDepth();
}

float MeshHeight(const std::shared_ptr<TMesh>& mesh) {
    return Receiver(mesh, "MeshHeight").MeshHeight();
}

float MeshWidth(const std::shared_ptr<TMesh>& mesh) {
    return Receiver(mesh, "MeshWidth").MeshWidth();
}

void PaintMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush) {
    // The brush is passed untested, as in FindSurface.
    Receiver(mesh, "PaintMesh").PaintMesh(brush);
}

void PositionMesh(const std::shared_ptr<TMesh>& mesh, float px, float py, float pz) {
    Receiver(mesh, "PositionMesh").PositionMesh(px, py, pz);
}

void RotateMesh(const std::shared_ptr<TMesh>& mesh, float pitch, float yaw, float roll) {
    Receiver(mesh, "RotateMesh").RotateMesh(pitch, yaw, roll);
}

void ScaleMesh(const std::shared_ptr<TMesh>& mesh, float sx, float sy, float sz) {
    Receiver(mesh, "ScaleMesh").ScaleMesh(sx, sy, sz);
}

void UpdateNormals(const std::shared_ptr<TMesh>& mesh) {
    Receiver(mesh, "UpdateNormals").UpdateNormals();
}

// --- surfaces ---

std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush) {
    // The mesh is the factory's argument here, not a receiver, so a Null mesh is passed on rather
    // than caught.
    return TSurface::CreateSurface(mesh, brush);
}

int AddTriangle(const std::shared_ptr<TSurface>& surf, int v0, int v1, int v2) {
    // v0, v1 and v2 are vertex numbers, which AddVertex counts from 0. None is checked against
    // CountVertices at this level.
    return Receiver(surf, "AddTriangle").AddTriangle(v0, v1, v2);
}

int AddVertex(const std::shared_ptr<TSurface>& surf, float x, float y, float z, float u, float v, float w) {
    // u, v and w default to 0 in the header, so a vertex added with only x, y and z gets zero
    // texture coordinates.
    return Receiver(surf, "AddVertex").AddVertex(x, y, z, u, v, w);
}

void ClearSurface(const std::shared_ptr<TSurface>& surf, int clear_verts, int clear_tris) {
    // Both flags are forwarded as ints and both default to 1.
    Receiver(surf, "ClearSurface").ClearSurface(clear_verts, clear_tris);
}

int CountTriangles(const std::shared_ptr<TSurface>& surf) {
    return Receiver(surf, "CountTriangles").CountTriangles();
}

int CountVertices(const std::shared_ptr<TSurface>& surf) {
    return Receiver(surf, "CountVertices").CountVertices();
}

std::shared_ptr<TBrush> GetSurfaceBrush(const std::shared_ptr<TSurface>& surf) {
    return Receiver(surf, "GetSurfaceBrush").GetSurfaceBrush();
}

void PaintSurface(const std::shared_ptr<TSurface>& surf, const std::shared_ptr<TBrush>& brush) {
    Receiver(surf, "PaintSurface").PaintSurface(brush);
}

int TriangleVertex(const std::shared_ptr<TSurface>& surf, int tri_no, int corner) {
    // Neither tri_no nor corner is bounded here.
    return Receiver(surf, "TriangleVertex").TriangleVertex(tri_no, corner);
}

void VertexColor(const std::shared_ptr<TSurface>& surf, int vid, float r, float g, float b, float a) {
    // The channels go to the method unscaled, on the ranges the header states. For example, full
    // red is 255 for r, not 1, while full opacity is a = 1.
    Receiver(surf, "VertexColor").VertexColor(vid, r, g, b, a);
}

void VertexCoords(const std::shared_ptr<TSurface>& surf, int vid, float x, float y, float z) {
    Receiver(surf, "VertexCoords").VertexCoords(vid, x, y, z);
}

void VertexNormal(const std::shared_ptr<TSurface>& surf, int vid, float nx, float ny, float nz) {
    Receiver(surf, "VertexNormal").VertexNormal(vid, nx, ny, nz);
}

void VertexTexCoords(const std::shared_ptr<TSurface>& surf, int vid, float u, float v, float w, int coord_set) {
    // coord_set defaults to 0, the same default the VertexU, VertexV and VertexW readers use, so
    // values written and read with defaults refer to the same set.
    Receiver(surf, "VertexTexCoords").VertexTexCoords(vid, u, v, w, coord_set);
}

float VertexAlpha(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexAlpha").VertexAlpha(vid);
}

float VertexBlue(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexBlue").VertexBlue(vid);
}

float VertexGreen(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexGreen").VertexGreen(vid);
}

float VertexRed(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexRed").VertexRed(vid);
}

float VertexNX(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexNX").VertexNX(vid);
}

float VertexNY(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexNY").VertexNY(vid);
}

float VertexNZ(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexNZ").VertexNZ(vid);
}

float VertexU(const std::shared_ptr<TSurface>& surf, int vid, int coord_set) {
    // This reads from the set chosen by coord_set, in the same way VertexTexCoords writes to it.
    return Receiver(surf, "VertexU").VertexU(vid, coord_set);
}

float VertexV(const std::shared_ptr<TSurface>& surf, int vid, int coord_set) {
    return Receiver(surf, "VertexV").VertexV(vid, coord_set);
}

float VertexW(const std::shared_ptr<TSurface>& surf, int vid, int coord_set) {
    return Receiver(surf, "VertexW").VertexW(vid, coord_set);
}

float VertexX(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexX").VertexX(vid);
}

float VertexY(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexY").VertexY(vid);
}

float VertexZ(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexZ").VertexZ(vid);
}

#if GRELMOTH_EARLIER_REVISION
// The earlier revision's tangent commands.
int VertexTangent(const std::shared_ptr<TSurface>& surf, int vid, float x, float y, float z) {
    // This group is compiled only under the same preprocessor test that guards its declarations in
    // the header, so the two must be changed together.
    return Receiver(surf, "VertexTangent").VertexTangent(vid, x, y, z);
}

int VertexBitangent(const std::shared_ptr<TSurface>& surf, int vid, float x, float y, float z) {
    return Receiver(surf, "VertexBitangent").VertexBitangent(vid, x, y, z);
}

float VertexTX(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexTX").VertexTX(vid);
}

float VertexTY(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexTY").VertexTY(vid);
}

float VertexTZ(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexTZ").VertexTZ(vid);
}

float VertexBX(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexBX").VertexBX(vid);
}

float VertexBY(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexBY").VertexBY(vid);
}

float VertexBZ(const std::shared_ptr<TSurface>& surf, int vid) {
    return Receiver(surf, "VertexBZ").VertexBZ(vid);
}
#endif

// --- brushes ---

std::shared_ptr<TBrush> CreateBrush(float r, float g, float b) {
    // No receiver exists yet, so nothing is tested. Each channel defaults to 255 in the header.
    return TBrush::CreateBrush(r, g, b);
}

std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
    // The file name and flags go to the factory as given. flags defaults to 9 and both scales
    // default to 1.
    return TBrush::LoadBrush(file, flags, u_scale, v_scale);
}

void BrushAlpha(const std::shared_ptr<TBrush>& brush, float a) {
    Receiver(brush, "BrushAlpha").BrushAlpha(a);
}

void BrushBlend(const std::shared_ptr<TBrush>& brush, int blend) {
    Receiver(brush, "BrushBlend").BrushBlend(blend);
}

void BrushColor(const std::shared_ptr<TBrush>& brush, float r, float g, float b) {
    Receiver(brush, "BrushColor").BrushColor(r, g, b);
}

void BrushFX(const std::shared_ptr<TBrush>& brush, int fx) {
    Receiver(brush, "BrushFX").BrushFX(fx);
}

void BrushShininess(const std::shared_ptr<TBrush>& brush, float s) {
    Receiver(brush, "BrushShininess").BrushShininess(s);
}

void BrushTexture(const std::shared_ptr<TBrush>& brush, const std::shared_ptr<TTexture>& tex, int frame, int index) {
    // tex is not tested, so a Null texture reaches the method. frame and index default to 0.
    Receiver(brush, "BrushTexture").BrushTexture(tex, frame, index);
}

void FreeBrush(const std::shared_ptr<TBrush>& brush) {
    // After FreeBrush the caller's pointer is still non-null, so a later command on the same
    // handle still passes Receiver.
    Receiver(brush, "FreeBrush").FreeBrush();
}

std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index) {
    // index defaults to 0, matching BrushTexture's default, so a texture set with defaults is read
    // back with defaults.
    return Receiver(brush, "GetBrushTexture").GetBrushTexture(index);
}
