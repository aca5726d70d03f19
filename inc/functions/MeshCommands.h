/*
 * Declares the mesh, surface and brush commands as free functions that take and return shared_ptr
 * handles. The wrapper classes are only forward-declared, because every parameter is a shared_ptr
 * reference or a shared_ptr result. Code that dereferences a handle must include that class's own
 * header. Default arguments appear only here, because the definitions repeat none of them, so a
 * default is changed in this file alone.
 */
#pragma once
// Commands for meshes, surfaces, brushes, animation keys and mesh animation.
// Each hands its arguments unchanged to one operation and returns its result; a command that calls a method
// tests its receiver first, so Null there is the null-object error before anything runs.
#include "platform/BuildVariant.h"

#include <memory>
#include <string>

// These declarations are enough to declare, pass and return shared_ptr handles without the full
// class definitions.
class TBrush;
class TEntity;
class TMesh;
class TSurface;
class TTexture;

// --- meshes ---
std::shared_ptr<TMesh> CreateMesh(const std::shared_ptr<TEntity>& parent = nullptr);
// Every constructor in this group defaults parent to Null.
std::shared_ptr<TMesh> CreateCube(const std::shared_ptr<TEntity>& parent = nullptr);
// Sphere, cylinder and cone all default to 8 segments.
std::shared_ptr<TMesh> CreateSphere(int segments = 8, const std::shared_ptr<TEntity>& parent = nullptr);
// solid is an int flag that defaults to 1 for both cylinder and cone.
std::shared_ptr<TMesh> CreateCylinder(int segments = 8, int solid = 1,
                                      const std::shared_ptr<TEntity>& parent = nullptr);
std::shared_ptr<TMesh> CreateCone(int segments = 8, int solid = 1, const std::shared_ptr<TEntity>& parent = nullptr);
/// A flat divisions x divisions grid in the x-z plane; Null when nothing could be made.
std::shared_ptr<TMesh> CreatePlane(int divisions = 1, const std::shared_ptr<TEntity>& parent = nullptr);
// mesh1 is the receiver and the only argument tested for Null.
void AddMesh(const std::shared_ptr<TMesh>& mesh1, const std::shared_ptr<TMesh>& mesh2);
int MeshesIntersect(const std::shared_ptr<TMesh>& mesh1, const std::shared_ptr<TMesh>& mesh2);
// parent defaults to Null, as it does for the constructors.
std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent = nullptr);
int CountSurfaces(const std::shared_ptr<TMesh>& mesh);
std::shared_ptr<TSurface> FindSurface(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush);
void FitMesh(const std::shared_ptr<TMesh>& mesh, float x, float y, float z, float width, float height, float depth,
             int uniform = 0);
void FlipMesh(const std::shared_ptr<TMesh>& mesh);
/// The mesh's surface surf_no, counted from 1.
std::shared_ptr<TSurface> GetSurface(const std::shared_ptr<TMesh>& mesh, int surf_no);
float MeshDepth(const std::shared_ptr<TMesh>& mesh);
float MeshHeight(const std::shared_ptr<TMesh>& mesh);
float MeshWidth(const std::shared_ptr<TMesh>& mesh);
void PaintMesh(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TBrush>& brush);
void PositionMesh(const std::shared_ptr<TMesh>& mesh, float px, float py, float pz);
void RotateMesh(const std::shared_ptr<TMesh>& mesh, float pitch, float yaw, float roll);
void ScaleMesh(const std::shared_ptr<TMesh>& mesh, float sx, float sy, float sz);
void UpdateNormals(const std::shared_ptr<TMesh>& mesh);

// --- surfaces ---
std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TMesh>& mesh,
                                        const std::shared_ptr<TBrush>& brush = nullptr);
/// The number of triangles after the new one.
int AddTriangle(const std::shared_ptr<TSurface>& surf, int v0, int v1, int v2);
/// The new vertex's number, counted from 0.
int AddVertex(const std::shared_ptr<TSurface>& surf, float x, float y, float z, float u = 0, float v = 0, float w = 0);
// With no flags given, both default to 1.
void ClearSurface(const std::shared_ptr<TSurface>& surf, int clear_verts = 1, int clear_tris = 1);
int CountTriangles(const std::shared_ptr<TSurface>& surf);
int CountVertices(const std::shared_ptr<TSurface>& surf);
std::shared_ptr<TBrush> GetSurfaceBrush(const std::shared_ptr<TSurface>& surf);
void PaintSurface(const std::shared_ptr<TSurface>& surf, const std::shared_ptr<TBrush>& brush);
// tri_no and corner are passed to the surface unchecked.
int TriangleVertex(const std::shared_ptr<TSurface>& surf, int tri_no, int corner);
/// r, g, b 0-255; a 0-1.
void VertexColor(const std::shared_ptr<TSurface>& surf, int vid, float r, float g, float b, float a = 1);
void VertexCoords(const std::shared_ptr<TSurface>& surf, int vid, float x, float y, float z);
void VertexNormal(const std::shared_ptr<TSurface>& surf, int vid, float nx, float ny, float nz);
// w and coord_set default to 0, and the VertexU, VertexV and VertexW readers share that coord_set
// default.
void VertexTexCoords(const std::shared_ptr<TSurface>& surf, int vid, float u, float v, float w = 0, int coord_set = 0);
float VertexAlpha(const std::shared_ptr<TSurface>& surf, int vid);
float VertexBlue(const std::shared_ptr<TSurface>& surf, int vid);
float VertexGreen(const std::shared_ptr<TSurface>& surf, int vid);
float VertexRed(const std::shared_ptr<TSurface>& surf, int vid);
float VertexNX(const std::shared_ptr<TSurface>& surf, int vid);
float VertexNY(const std::shared_ptr<TSurface>& surf, int vid);
float VertexNZ(const std::shared_ptr<TSurface>& surf, int vid);
float VertexU(const std::shared_ptr<TSurface>& surf, int vid, int coord_set = 0);
float VertexV(const std::shared_ptr<TSurface>& surf, int vid, int coord_set = 0);
float VertexW(const std::shared_ptr<TSurface>& surf, int vid, int coord_set = 0);
float VertexX(const std::shared_ptr<TSurface>& surf, int vid);
float VertexY(const std::shared_ptr<TSurface>& surf, int vid);
float VertexZ(const std::shared_ptr<TSurface>& surf, int vid);
#if GRELMOTH_EARLIER_REVISION
// Per-vertex tangents and bitangents are the earlier revision's own; the setters always give 0.
int VertexTangent(const std::shared_ptr<TSurface>& surf, int vid, float x, float y, float z);
// These are declared under the same test as their definitions in MeshCommands.cpp, so they are
// absent from builds where that test is false.
int VertexBitangent(const std::shared_ptr<TSurface>& surf, int vid, float x, float y, float z);
float VertexTX(const std::shared_ptr<TSurface>& surf, int vid);
float VertexTY(const std::shared_ptr<TSurface>& surf, int vid);
float VertexTZ(const std::shared_ptr<TSurface>& surf, int vid);
float VertexBX(const std::shared_ptr<TSurface>& surf, int vid);
float VertexBY(const std::shared_ptr<TSurface>& surf, int vid);
float VertexBZ(const std::shared_ptr<TSurface>& surf, int vid);
#endif

// --- brushes ---
std::shared_ptr<TBrush> CreateBrush(float r = 255, float g = 255, float b = 255);
// flags defaults to 9 and is passed on unchanged. Both scales default to 1.
std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 9, float u_scale = 1, float v_scale = 1);
void BrushAlpha(const std::shared_ptr<TBrush>& brush, float a);
void BrushBlend(const std::shared_ptr<TBrush>& brush, int blend);
void BrushColor(const std::shared_ptr<TBrush>& brush, float r, float g, float b);
void BrushFX(const std::shared_ptr<TBrush>& brush, int fx);
void BrushShininess(const std::shared_ptr<TBrush>& brush, float s);
// frame and index default to 0, and GetBrushTexture's index default matches.
void BrushTexture(const std::shared_ptr<TBrush>& brush, const std::shared_ptr<TTexture>& tex, int frame = 0,
                  int index = 0);
// The caller's handle stays non-null after the brush is freed.
void FreeBrush(const std::shared_ptr<TBrush>& brush);
std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index = 0);
