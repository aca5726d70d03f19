#pragma once
// The API layer's view of an engine Surface: its counts and vertex arrays are pointers straight into the engine
// surface, so readers and the game read and write vertex data in place. Positions and normals are stored with z
// negated.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"
#include "platform/BuildVariant.h"

#include <cstdint>
#include <memory>

class Shader;
class Surface;
class TBrush;
class TEntity;

/// Wrapper of one engine surface; registered in surf_map by its engine address.
class TSurface : public TObject {
public:
    /// Engine surface -> its current wrapper.
    static TPtrMap<TSurface> surf_map;

    int* no_verts = nullptr;
    int* no_tris = nullptr;
    float* vert_coords = nullptr;
    float* vert_norm = nullptr;
    float* vert_tex_coords0 = nullptr;
    float* vert_tex_coords1 = nullptr;
    float* vert_col = nullptr;
    uint16_t* tris = nullptr;
    int* vert_bone1_no = nullptr;
    int* vert_bone2_no = nullptr;
    int* vert_bone3_no = nullptr;
    int* vert_bone4_no = nullptr;
    float* vert_weight1 = nullptr;
    float* vert_weight2 = nullptr;
    float* vert_weight3 = nullptr;
    float* vert_weight4 = nullptr;
    /// The wrapper of the surface's own brush.
    std::shared_ptr<TBrush> brush;
    /// The surface's shader material (engine object), or null.
    Shader* ShaderMat = nullptr;
    unsigned* vbo_id = nullptr;
    int* vert_array_size = nullptr;
    int* tri_array_size = nullptr;
    int* vmin = nullptr;
    int* vmax = nullptr;
    int* vbo_enabled = nullptr;
    int* reset_vbo = nullptr;
    int* alpha_enable = nullptr;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision's per-vertex tangents and bitangents.
    float* vert_tan = nullptr;
    float* vert_bitan = nullptr;
    int* has_tangents = nullptr;
#endif
    Surface* instance = nullptr;
    int exists = 0;

    TSurface();
    ~TSurface() override;

    // --- binding ---
    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TSurface> CreateObject(Surface* inst);
    /// Drops inst's registry entry; the engine surface is left alone. Returns 0.
    static int FreeObject(Surface* inst);
    /// The registered wrapper of inst, or null.
    static std::shared_ptr<TSurface> GetObject(Surface* inst);
    /// The wrapper's engine surface; null for a null wrapper.
    static Surface* GetInstance(const TSurface* obj);
    static Surface* GetInstance(const std::shared_ptr<TSurface>& obj) {
        return GetInstance(obj.get());
    }
    /// Start values of the type-level state (module set-up and test reset).
    static void InitStatics();

    /// Binds every field to the engine surface (the brush wrapper made when missing); exists becomes 1.
    void InitFields();

    // --- raw arrays (the model readers fill surfaces through these) ---
    /// Makes array varid (3-7) a copy of surf's; the new data pointer, or null for another varid.
    float* SurfaceArrayCopy(int varid, const std::shared_ptr<TSurface>& surf);
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision has one resize and one append for every array, not a pair per element type.
    /// Resizes array varid to size elements: the bone numbers (9-12) as ints, the float arrays (3-7, 13-16)
    /// as floats. Its data pointer (ints or floats by varid), or null for another varid.
    void* SurfaceArrayResize(int varid, int size);
    /// Appends one float to array varid (3-7, 13-16) and reads its field again; another varid does nothing.
    int SurfaceArrayAdd(int varid, float value);
#else
    /// Resizes bone-number array varid (9-12) to size ints; its data pointer, or null for another varid.
    int* SurfaceIntArrayResize(int varid, int size);
    /// Resizes float array varid (3-7, 13-16) to size floats; its data pointer, or null for another varid.
    float* SurfaceFloatArrayResize(int varid, int size);
    /// Appends one float to array varid (3-7, 13-16) and reads its field again; another varid does nothing.
    int SurfaceFloatArrayAdd(int varid, float value);
#endif

    // --- the surface ---
    /// Frees a surface that no mesh holds (copies); a second call does nothing.
    int FreeSurface();
    /// Coordinate set 1 becomes a 3D set: each position normalised to the bounding box.
    int UpdateTexCoords();
    /// A new free-standing brush copied from the surface's brush.
    std::shared_ptr<TBrush> GetSurfaceBrush();
    /// A new surface of mesh painted with a copy of bru (white when bru is null).
    static std::shared_ptr<TSurface> CreateSurface(const std::shared_ptr<TEntity>& mesh,
                                                   const std::shared_ptr<TBrush>& bru = nullptr);
    /// Copies bru's values into the surface's own brush.
    int PaintSurface(const std::shared_ptr<TBrush>& bru);
    /// Empties the vertices and/or triangles (a flag counts when its low byte is 1).
    int ClearSurface(int clear_verts = 1, int clear_tris = 1);

    // --- vertices and triangles ---
    /// Appends a vertex; its number.
    int AddVertex(float x, float y, float z, float u = 0, float v = 0, float w = 0);
    /// Appends a triangle; the triangle count after it.
    int AddTriangle(int v0, int v1, int v2);
    int CountVertices();
    int CountTriangles();
    int VertexCoords(int vid, float x, float y, float z);
    /// r, g, b 0-255; a 0-1.
    int VertexColor(int vid, float r, float g, float b, float a = 1);
    int VertexNormal(int vid, float nx, float ny, float nz);
    int VertexTexCoords(int vid, float u, float v, float w = 0, int coord_set = 0);
#if GRELMOTH_EARLIER_REVISION
    int VertexTangent(int vid, float x, float y, float z);
    int VertexBitangent(int vid, float x, float y, float z);
#endif
    float VertexX(int vid);
    float VertexY(int vid);
    float VertexZ(int vid);
    float VertexRed(int vid);
    float VertexGreen(int vid);
    float VertexBlue(int vid);
    float VertexAlpha(int vid);
    float VertexNX(int vid);
    float VertexNY(int vid);
    float VertexNZ(int vid);
    float VertexU(int vid, int coord_set = 0);
    float VertexV(int vid, int coord_set = 0);
    float VertexW(int vid, int coord_set = 0);
#if GRELMOTH_EARLIER_REVISION
    float VertexTX(int vid);
    float VertexTY(int vid);
    float VertexTZ(int vid);
    float VertexBX(int vid);
    float VertexBY(int vid);
    float VertexBZ(int vid);
#endif
    /// The vertex at corner (0-2) of triangle tri_no, in the order AddTriangle was given.
    int TriangleVertex(int tri_no, int corner);
    /// A new surface copied from this one, in no mesh.
    std::shared_ptr<TSurface> Copy();
    /// Smooth vertex normals from the faces around each position.
    int UpdateNormals();
    /// Components of the unnormalised face normal of triangle tri_no.
    float TriangleNX(int tri_no);
    float TriangleNY(int tri_no);
    float TriangleNZ(int tri_no);
    int UpdateVBO();
    int FreeVBO();
    /// Takes triangle tri out; later triangles move down one number.
    int RemoveTri(int tri);
    /// Colours every vertex: r, g, b 0-255, a 0-1.
    int SurfaceColor(float r, float g, float b, float a = 1);
    int SurfaceRed(float r);
    int SurfaceGreen(float g);
    int SurfaceBlue(float b);
    int SurfaceAlpha(float a);

private:
    /// The bound engine surface; raises RuntimeError naming operation for an unbound or freed wrapper.
    Surface* Live(const char* operation) const;
    /// Raises RuntimeError naming operation unless vid names a vertex.
    Surface* LiveVertex(int vid, const char* operation) const;
    /// Raises RuntimeError naming operation unless tri names a triangle.
    Surface* LiveTriangle(int tri, const char* operation) const;
    /// The field bound to float member varid, or null.
    float** FloatField(int varid);
    /// The resize and append behind the array operations; operation names the caller in errors.
    int* ResizeInts(int varid, int size, const char* operation);
    float* ResizeFloats(int varid, int size, const char* operation);
    int AddFloat(int varid, float value, const char* operation);
    /// Reads the five per-vertex arrays again after a call that may have moved them.
    void RebindVertexArrays();
};
