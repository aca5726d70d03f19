#pragma once
// The flat functions of meshes, surfaces and vertices, and the render counters. Vertex and triangle numbers
// count from 0, surface numbers from 1.
// The rules of the whole set are in Functions.h.
#include "engine/api/FlatTypes.h"
#include "platform/BuildVariant.h"

class Brush;
class Entity;
class Mesh;
class Surface;

// --- creation and loading ---
Mesh* CreateMesh_(Entity* parent);
Mesh* CreateCube_(Entity* parent);
/// Null for segments outside 3 to 100, as for the cylinder and the cone.
Mesh* CreateSphere_(int segments, Entity* parent);
Mesh* CreateCylinder_(int segments, FlatFlag solid, Entity* parent);
Mesh* CreateCone_(int segments, FlatFlag solid, Entity* parent);
Mesh* CreatePlane_(int divisions, Entity* parent);
Mesh* CreateQuad_(Entity* parent);
Entity* LoadMesh_(const char* file, Entity* parent);
Entity* LoadAnimMesh_(const char* file, Entity* parent);
Mesh* CopyMesh_(Mesh* mesh, Entity* parent);
/// A bare mesh in no list and under no parent.
Mesh* NewMesh_();

// --- mesh editing and queries ---
void AddMesh_(Mesh* source, Mesh* dest);
void FlipMesh_(Mesh* mesh);
void PaintMesh_(Mesh* mesh, Brush* brush);
void FitMesh_(Mesh* mesh, float x, float y, float z, float width, float height, float depth, FlatFlag uniform);
void ScaleMesh_(Mesh* mesh, float x, float y, float z);
void RotateMesh_(Mesh* mesh, float pitch, float yaw, float roll);
void PositionMesh_(Mesh* mesh, float x, float y, float z);
void UpdateNormals_(Mesh* mesh);
float MeshWidth_(Mesh* mesh);
float MeshHeight_(Mesh* mesh);
float MeshDepth_(Mesh* mesh);
int CountSurfaces_(Mesh* mesh);
/// Null when surf_no is outside 1 to the surface count.
Surface* GetSurface_(Mesh* mesh, int surf_no);
Surface* CreateSurface_(Mesh* mesh, Brush* brush);
void SkinMesh_(Mesh* mesh, int surf_no, int vid, int bone1, float weight1, int bone2, float weight2, int bone3,
               float weight3, int bone4, float weight4);
Mesh* RepeatMesh_(Mesh* mesh, Entity* parent);
int MeshesIntersect_(Mesh* mesh, Mesh* other);
/// A new mesh from the two: method 0 subtraction, 1 union, 2 intersection.
Mesh* MeshCSG_(Mesh* mesh, Mesh* other, int method);
/// A culling radius chosen by the caller; 0 hands the radius back to the bounds.
void MeshCullRadius_(Entity* entity, float radius);

// --- surfaces ---
/// A bare surface that no mesh lists; the mesh is not used.
Surface* NewSurface_(Mesh* mesh);
/// Null is ignored.
void FreeSurface_(Surface* surface);
void ClearSurface_(Surface* surface, FlatFlag clear_verts, FlatFlag clear_tris);
int CountVertices_(Surface* surface);
int CountTriangles_(Surface* surface);
int AddVertex_(Surface* surface, float x, float y, float z, float u, float v, float w);
/// Corners are 16-bit vertex numbers, widened with zero fill (65535 stays 65535).
int AddTriangle_(Surface* surface, unsigned short v0, unsigned short v1, unsigned short v2);
int TriangleVertex_(Surface* surface, int tri, int corner);
void UpdateTexCoords_(Surface* surface);
void PaintSurface_(Surface* surface, Brush* brush);

// --- vertices (colours 0 to 255, alpha 0 to 1) ---
void VertexCoords_(Surface* surface, int vid, float x, float y, float z);
void VertexNormal_(Surface* surface, int vid, float nx, float ny, float nz);
void VertexColor_(Surface* surface, int vid, float red, float green, float blue, float alpha);
void VertexTexCoords_(Surface* surface, int vid, float u, float v, float w, int coord_set);
float VertexX_(Surface* surface, int vid);
float VertexY_(Surface* surface, int vid);
float VertexZ_(Surface* surface, int vid);
float VertexNX_(Surface* surface, int vid);
float VertexNY_(Surface* surface, int vid);
float VertexNZ_(Surface* surface, int vid);
float VertexRed_(Surface* surface, int vid);
float VertexGreen_(Surface* surface, int vid);
float VertexBlue_(Surface* surface, int vid);
float VertexAlpha_(Surface* surface, int vid);
float VertexU_(Surface* surface, int vid, int coord_set);
float VertexV_(Surface* surface, int vid, int coord_set);
float VertexW_(Surface* surface, int vid, int coord_set);

#if GRELMOTH_EARLIER_REVISION
// The earlier revision's surfaces carry a tangent and a bitangent per vertex. A vertex number that names no
// vertex is refused with a log line (getters give 0); a null surface raises RuntimeError.
void VertexTangent_(Surface* surface, int vid, float x, float y, float z);
void VertexBitangent_(Surface* surface, int vid, float x, float y, float z);
float VertexTX_(Surface* surface, int vid);
float VertexTY_(Surface* surface, int vid);
float VertexTZ_(Surface* surface, int vid);
float VertexBX_(Surface* surface, int vid);
float VertexBY_(Surface* surface, int vid);
float VertexBZ_(Surface* surface, int vid);
#endif

/// Over the meshes the last camera drew, the triangles of surfaces with at least one vertex and one triangle.
int TrisRendered_();
#if !GRELMOTH_EARLIER_REVISION
// The earlier revision counted triangles only.
/// The same surfaces' vertices, and their number.
int VertsRendered_();
int SurfsRendered_();
#endif
