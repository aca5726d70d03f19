#pragma once
#include "engine/geometry/Brush.h"
#include "platform/BuildVariant.h"

#include <cstddef>
#include <vector>

class Shader;

/// The most vertices one surface can hold: triangles index them with 16 bits.
inline constexpr int SURFACE_MAX_VERTS = 65536;

/// Change bits of Surface::reset_vbo: which arrays must be uploaded again.
enum SurfaceChange : int {
    SURF_CHANGED_COORDS = 1,
    SURF_CHANGED_TEX_COORDS = 2,
    SURF_CHANGED_NORMALS = 4,
    SURF_CHANGED_COLORS = 8,
    SURF_CHANGED_TRIS = 16,
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision's surfaces also upload tangents and bitangents.
    SURF_CHANGED_TANGENTS = 32,
    SURF_CHANGED_EVERY = 63,
#else
    SURF_CHANGED_EVERY = 31,
#endif
    SURF_CHANGED_ALL = -1,
};

#if GRELMOTH_EARLIER_REVISION
// The earlier revision keeps eight buffer objects: the six arrays of drawing, then tangents and bitangents.
inline constexpr int SURFACE_VBO_SLOTS = 8;
inline constexpr int SURFACE_VBO_MADE = 8;
/// Bits of Surface::has_tangents.
enum SurfaceTangentBits : int {
    SURF_HAS_TANGENTS = 1,
    SURF_HAS_BITANGENTS = 2,
};
#else
/// Entries of Surface::vbo_id, and how many of them the upload makes (coordinates to triangles).
inline constexpr int SURFACE_VBO_SLOTS = 7;
inline constexpr int SURFACE_VBO_MADE = 6;
#endif

/// One drawable part of a mesh: vertex arrays, a triangle list over them, its own brush and an optional
/// shader material. Members are in their binding order.
///
/// Storage: positions and normals keep z negated (graphics space); colours are stored 0 to 1; a triangle given
/// as (A, B, C) is stored as C, B, A. Vertices and triangles are numbered from 0.
class Surface {
public:
    int no_verts = 0;
    int no_tris = 0;
    std::vector<float> vert_coords;
    std::vector<float> vert_norm;
    std::vector<float> vert_tex_coords0;
    std::vector<float> vert_tex_coords1;
    std::vector<float> vert_col;
    std::vector<unsigned short> tris;
    std::vector<int> vert_bone1_no;
    std::vector<int> vert_bone2_no;
    std::vector<int> vert_bone3_no;
    std::vector<int> vert_bone4_no;
    std::vector<float> vert_weight1;
    std::vector<float> vert_weight2;
    std::vector<float> vert_weight3;
    std::vector<float> vert_weight4;

private:
    Brush own_brush_; ///< the surface's brush lives with it: one allocation less for every surface

public:
    Brush* brush = &own_brush_;
    Shader* ShaderMat;
    unsigned int vbo_id[SURFACE_VBO_SLOTS] = {};
    int vert_array_size = 1;
    int tri_array_size = 1;
    int vmin = 1000000;
    int vmax = 0;
    int vbo_enabled;
    int reset_vbo = SURF_CHANGED_ALL;
    int alpha_enable = 0;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision's surfaces carry a tangent and a bitangent per vertex, z negated as for normals.
    // Each array is empty until its first set, then holds three floats for every vertex.
    std::vector<float> vert_tan;
    std::vector<float> vert_bitan;
    /// SurfaceTangentBits: which of the two arrays were set since the vertices were last cleared.
    int has_tangents = 0;
#endif
    /// Drawing's own record (no member id): the vertex and triangle counts the buffer objects were filled for.
    int vbo_verts = 0;
    int vbo_tris = 0;
    /// Drawing's own record: the bytes each buffer object's store was made with, so that arrays sent again
    /// each frame (a posed copy's positions) are written into it rather than given a new store.
    std::size_t vbo_bytes[SURFACE_VBO_SLOTS] = {};

    /// An empty surface with a white brush and every change bit set.
    Surface();
    /// Deletes the buffer objects (only when some were made), the brush and the arrays.
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    /// A bare surface that no mesh lists; the caller owns it.
    static Surface* NewSurface() {
        return new Surface();
    }
    /// Destroys a surface after taking it out of every mesh and record that names it. Null is ignored.
    static void FreeSurface(Surface* surf);

    // --- building ---
    /// Appends a vertex at the API position (x, y, z) with set 0 = (u, v); returns its number, or -1 when the
    /// surface is full (the vertex is refused, never wrapped).
    int AddVertex(float x, float y, float z, float u = 0, float v = 0, float w = 0);
    /// Appends the triangle (a, b, c), stored reversed; returns the new triangle count, or -1 when a corner
    /// cannot be held in 16 bits (the triangle is refused).
    int AddTriangle(int a, int b, int c);
    /// Removes one triangle, keeping the others in order; every change bit is set even when index is out of range.
    void RemoveTri(int index);
    /// Removes every triangle whose entry in marked is non-zero, in one pass, keeping the others in order; sets
    /// every change bit. marked holds one entry per triangle.
    void RemoveMarkedTris(const std::vector<char>& marked);
    void ClearSurface(int clear_verts = 1, int clear_tris = 1);

    // --- vertex setters (API space) ---
    void VertexCoords(int vid, float x, float y, float z);
    void VertexNormal(int vid, float nx, float ny, float nz);
    /// Red, green and blue 0 to 255, alpha 0 to 1.
    void VertexColor(int vid, float r, float g, float b, float a = 1);
    /// Set 0 and 1 take (u, v); any other set writes (u, v, w) into set 1 laid out three floats per vertex.
    void VertexTexCoords(int vid, float u, float v, float w = 0, int coord_set = 0);

    // --- getters ---
    int CountVertices() const {
        return no_verts;
    }
    int CountTriangles() const {
        return no_tris;
    }
    float VertexX(int vid) const;
    float VertexY(int vid) const;
    float VertexZ(int vid) const;
    float VertexNX(int vid) const;
    float VertexNY(int vid) const;
    float VertexNZ(int vid) const;
    float VertexRed(int vid) const;
    float VertexGreen(int vid) const;
    float VertexBlue(int vid) const;
    float VertexAlpha(int vid) const;
    float VertexU(int vid, int coord_set = 0) const;
    float VertexV(int vid, int coord_set = 0) const;
    float VertexW(int vid, int coord_set = 0) const;
#if GRELMOTH_EARLIER_REVISION
    // --- tangents (earlier revision; API space, stored like normals) ---
    /// Sizes the array for every vertex at the first set; an unknown vertex is refused with a log line.
    void VertexTangent(int vid, float x, float y, float z);
    void VertexBitangent(int vid, float x, float y, float z);
    /// 0 for a vertex that was never given one.
    float VertexTX(int vid) const;
    float VertexTY(int vid) const;
    float VertexTZ(int vid) const;
    float VertexBX(int vid) const;
    float VertexBY(int vid) const;
    float VertexBZ(int vid) const;
    /// Takes both arrays and has_tangents from other.
    void CopyTangents(const Surface& other);
#endif
    /// The vertex number of corner 0, 1 or 2 in the order the triangle was given.
    int TriangleVertex(int tri, int corner) const;
    /// Face normal of a triangle in API space, not normalised.
    float TriangleNX(int tri) const;
    float TriangleNY(int tri) const;
    float TriangleNZ(int tri) const;

    // --- colour of every vertex (no change bit) ---
    void SurfaceColor(float r, float g, float b, float a);
    /// Keeps each vertex's alpha.
    void SurfaceColor(float r, float g, float b);
    void SurfaceRed(float r);
    void SurfaceGreen(float g);
    void SurfaceBlue(float b);
    void SurfaceAlpha(float a);

    // --- material ---
    /// Copies every member of brush into the surface's own brush; textures are shared.
    void PaintSurface(const Brush* brush);
    /// A new copy of the surface's brush; the caller owns it.
    Brush* GetSurfaceBrush() const;
    /// Sets the shader material (shared, never owned).
    void ShadeSurface(Shader* material) {
        ShaderMat = material;
    }

    // --- whole-surface operations ---
    /// A new surface with copies of every array, the brush values and the material; every change bit set.
    Surface* Copy() const;
    /// Smooths normals: vertices at one position share the normalised sum of the face normals there.
    void UpdateNormals();
    /// UpdateNormals with the positions already numbered: vertex v is at position number[v], from 0 to count - 1,
    /// as NumberPlainPositions gives them (for these vertices, or for vertices they were copied from). Numbers that
    /// do not cover every vertex are refused with a log line, and the surface welds its own.
    void UpdateNormals(const std::vector<int>& number, int count);
    /// As vert_norm.resize(3 * no_verts) followed by UpdateNormals(number, count), with the new normals written
    /// once: a surface built without normals gets them in one pass.
    void UpdateNewNormals(const std::vector<int>& number, int count);
    /// Numbers the positions of the first verts vertices of coords (three floats each, as surfaces keep them) when
    /// UpdateNormals welds them plainly: no two different positions lie within its tolerance and none is far off
    /// or not finite, so that equal positions, and only those, share a number (given in order of first use). Any
    /// surface whose vertices are copies of some of these vertices is then welded by the same numbers. Returns how
    /// many numbers were given, or -1 when welding is not that plain.
    static int NumberPlainPositions(const std::vector<float>& coords, int verts, std::vector<int>& number);
    /// Planar coordinates into set 1, three floats per vertex, from the API-space bounding box.
    void UpdateTexCoords();
    /// Creates the buffer objects when needed and uploads the arrays the change bits name (drawing defines it).
    void UpdateVBO();
    /// Deletes the buffer objects, when there are any, so the next upload makes new ones.
    void FreeVBO();

    /// True when vid names an existing vertex; logs the refusal of operation otherwise.
    bool CheckVertex(int vid, const char* operation) const;
    /// True when tri names an existing triangle; logs the refusal of operation otherwise.
    bool CheckTriangle(int tri, const char* operation) const;
    /// How many vertices array (stride values each) really holds: no_verts, or fewer when it was left short
    /// (animation surfaces keep positions only, and the arrays are reachable from outside).
    template <class T> int VertsIn(const std::vector<T>& array, int stride) const {
        const std::size_t held = array.size() / stride;
        return held < static_cast<std::size_t>(no_verts) ? static_cast<int>(held) : no_verts;
    }
    /// How many triangles tris really holds.
    int TrisHeld() const {
        const std::size_t held = tris.size() / 3;
        return held < static_cast<std::size_t>(no_tris) ? static_cast<int>(held) : no_tris;
    }

private:
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision's tangent and bitangent arrays share their set and get.
    void SetTangent(std::vector<float>& array, int bit, int vid, float x, float y, float z, const char* operation);
    float TangentValue(const std::vector<float>& array, int vid, int k, const char* operation) const;
#endif
    /// CheckVertex, and that array (stride values per vertex) holds vertex vid.
    bool InArray(const std::vector<float>& array, int stride, int vid, const char* operation) const;
    void Changed(int bits) {
        reset_vbo |= bits;
    }
    /// The smoothing once every vertex has the number of its welded position: group[v] from 0 to groups - 1.
    /// With grow, vert_norm (held whole vertices, fewer than no_verts) is first grown to every vertex, the new
    /// normals 0, as UpdateNewNormals says.
    void SmoothWelded(const int* group, int groups, bool grow = false);
    /// Whether number gives every vertex a position number from 0 to count - 1.
    bool NumbersCover(const std::vector<int>& number, int count) const;
    /// API-space position of vertex vid, read without checks.
    void Position(int vid, float& x, float& y, float& z) const;
    void TriangleNormal(int tri, float& nx, float& ny, float& nz) const;
};
