/*
 * Wraps an engine surface and registers each wrapper in surf_map under its engine pointer.
 * InitFields stores pointers into the engine's counts and its triangle, vertex, weight and bone
 * arrays. It also wraps the surface's brush and marks it owned. Every operation first gets the
 * engine pointer from Live, or from LiveVertex or LiveTriangle when it takes an index. Several
 * calls that add data, such as AddVertex, AddTriangle, AddFloat and UpdateTexCoords, read the
 * affected array pointers again afterwards. FreeSurface unregisters the brush wrapper and the
 * surface wrapper and removes the surface from the mesh mirrors before the engine frees it.
 */
#include "inc/TSurface.h"

#include "engine/api/Binding.h"
#include "engine/api/ClassMemberIds.h"
#include "engine/api/Functions.h"
#include "engine/api/RuntimeError.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TMesh.h"

TPtrMap<TSurface> TSurface::surf_map;

namespace {

// These range tests assume the member ids of each group are consecutive. The vertex floats are
// coordinates, normals, the two texture-coordinate sets and colours.
bool IsVertexFloatArray(int varid) {
    return varid >= SURFACE_vert_coords && varid <= SURFACE_vert_col;
}
bool IsWeightArray(int varid) {
    return varid >= SURFACE_vert_weight1 && varid <= SURFACE_vert_weight4;
}
bool IsBoneArray(int varid) {
    return varid >= SURFACE_vert_bone1_no && varid <= SURFACE_vert_bone4_no;
}

} // namespace

TSurface::TSurface() {
    LogNew("TSurface");
}

TSurface::~TSurface() {
    LogDel("TSurface");
}

// A null engine pointer gives a null wrapper and registers nothing.
std::shared_ptr<TSurface> TSurface::CreateObject(Surface* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TSurface>();
    surf_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TSurface::FreeObject(Surface* inst) {
    surf_map.Remove(inst);
    return 0;
}

std::shared_ptr<TSurface> TSurface::GetObject(Surface* inst) {
    return surf_map.ValueForKey(inst);
}

Surface* TSurface::GetInstance(const TSurface* obj) {
    return obj ? obj->instance : nullptr;
}

void TSurface::InitStatics() {
    surf_map.Clear();
}

// A freed wrapper, with exists 0 and an engine pointer still set, fails with "the surface was
// freed". A wrapper with no engine pointer passes that test and is stopped by RequireObject.
Surface* TSurface::Live(const char* operation) const {
    Require(exists != 0 || !instance, operation, "the surface was freed");
    return RequireObject(instance, operation);
}

// Valid indices run from 0 to the engine's vertex count minus 1. With 4 vertices, 0 to 3 pass and
// 4 fails.
Surface* TSurface::LiveVertex(int vid, const char* operation) const {
    Surface* s = Live(operation);
    Require(vid >= 0 && vid < CountVertices_(s), operation, "vertex index out of range");
    return s;
}

// Valid indices run from 0 to the triangle count minus 1, counted by the engine at the time of the
// call.
Surface* TSurface::LiveTriangle(int tri, const char* operation) const {
    Surface* s = Live(operation);
    Require(tri >= 0 && tri < CountTriangles_(s), operation, "triangle index out of range");
    return s;
}

// Returns the address of the stored pointer, not the array itself, so AddFloat can replace it
// after the engine grows the array. Bone ids and any other id give null.
float** TSurface::FloatField(int varid) {
    switch (varid) {
    case SURFACE_vert_coords:
        return &vert_coords;
    case SURFACE_vert_norm:
        return &vert_norm;
    case SURFACE_vert_tex_coords0:
        return &vert_tex_coords0;
    case SURFACE_vert_tex_coords1:
        return &vert_tex_coords1;
    case SURFACE_vert_col:
        return &vert_col;
    case SURFACE_vert_weight1:
        return &vert_weight1;
    case SURFACE_vert_weight2:
        return &vert_weight2;
    case SURFACE_vert_weight3:
        return &vert_weight3;
    case SURFACE_vert_weight4:
        return &vert_weight4;
    default:
        return nullptr;
    }
}

// Reads the five vertex float arrays again. AddVertex calls this so the stored pointers match the
// engine's arrays after it adds a vertex.
void TSurface::RebindVertexArrays() {
    vert_coords = SurfaceFloat_(instance, SURFACE_vert_coords);
    vert_norm = SurfaceFloat_(instance, SURFACE_vert_norm);
    vert_tex_coords0 = SurfaceFloat_(instance, SURFACE_vert_tex_coords0);
    vert_tex_coords1 = SurfaceFloat_(instance, SURFACE_vert_tex_coords1);
    vert_col = SurfaceFloat_(instance, SURFACE_vert_col);
}

void TSurface::InitFields() {
    // RequireObject stops before any field is bound when there is no engine pointer. exists is set
    // only after every binding.
    Surface* s = RequireObject(instance, "TSurface.InitFields");
    tris = SurfaceShort_(s, SURFACE_tris);
    no_verts = SurfaceInt_(s, SURFACE_no_verts);
    no_tris = SurfaceInt_(s, SURFACE_no_tris);
    vert_bone1_no = SurfaceInt_(s, SURFACE_vert_bone1_no);
    vert_bone2_no = SurfaceInt_(s, SURFACE_vert_bone2_no);
    vert_bone3_no = SurfaceInt_(s, SURFACE_vert_bone3_no);
    vert_bone4_no = SurfaceInt_(s, SURFACE_vert_bone4_no);
    vert_array_size = SurfaceInt_(s, SURFACE_vert_array_size);
    tri_array_size = SurfaceInt_(s, SURFACE_tri_array_size);
    vmin = SurfaceInt_(s, SURFACE_vmin);
    vmax = SurfaceInt_(s, SURFACE_vmax);
    vbo_enabled = SurfaceInt_(s, SURFACE_vbo_enabled);
    reset_vbo = SurfaceInt_(s, SURFACE_reset_vbo);
    alpha_enable = SurfaceInt_(s, SURFACE_alpha_enable);
    vbo_id = SurfaceUInt_(s, SURFACE_vbo_id);
    RebindVertexArrays();
    vert_weight1 = SurfaceFloat_(s, SURFACE_vert_weight1);
    vert_weight2 = SurfaceFloat_(s, SURFACE_vert_weight2);
    vert_weight3 = SurfaceFloat_(s, SURFACE_vert_weight3);
    vert_weight4 = SurfaceFloat_(s, SURFACE_vert_weight4);
#if GRELMOTH_EARLIER_REVISION
    vert_tan = SurfaceFloat_(s, SURFACE_vert_tan);
    vert_bitan = SurfaceFloat_(s, SURFACE_vert_bitan);
    has_tangents = SurfaceInt_(s, SURFACE_has_tangents);
#endif
    // The brush wrapper is marked owned because it belongs to this surface. FreeSurface
    // unregisters it together with the surface.
    brush = TBrush::Wrap(SurfaceBrush_(s, SURFACE_brush));
    if (brush) brush->owned = true;
    // Only looked up: a material nobody wrapped stays null here.
    ShaderMat = SurfaceMaterial_(s, SURFACE_ShaderMat);
    exists = 1;
}

float* TSurface::SurfaceArrayCopy(int varid, const std::shared_ptr<TSurface>& surf) {
    Surface* s = Live("TSurface.SurfaceArrayCopy");
    // An id outside the vertex float arrays returns null before surf is checked. Otherwise both
    // surfaces must be live.
    if (!IsVertexFloatArray(varid)) return nullptr;
    Surface* other = RequireObject(surf.get(), "TSurface.SurfaceArrayCopy")->Live("TSurface.SurfaceArrayCopy");
    return SurfaceArrayCopy_(s, varid, other);
}

int* TSurface::ResizeInts(int varid, int size, const char* operation) {
    Surface* s = Live(operation);
    // Only bone arrays are accepted. The id is tested before the size, so a wrong id with a
    // negative size returns null. A negative size is rejected before the cast, because -1 would
    // become the largest unsigned value.
    if (!IsBoneArray(varid)) return nullptr;
    Require(size >= 0, operation, "negative size");
    return SurfaceIntArrayResize_(s, varid, static_cast<unsigned>(size));
}

float* TSurface::ResizeFloats(int varid, int size, const char* operation) {
    Surface* s = Live(operation);
    // Vertex float arrays and weight arrays are accepted, with the same order of checks as
    // ResizeInts.
    if (!IsVertexFloatArray(varid) && !IsWeightArray(varid)) return nullptr;
    Require(size >= 0, operation, "negative size");
    return SurfaceFloatArrayResize_(s, varid, static_cast<unsigned>(size));
}

int TSurface::AddFloat(int varid, float value, const char* operation) {
    Surface* s = Live(operation);
    float** field = FloatField(varid);
    // Ids unknown to FloatField add nothing and still return 0. After a value is added, the stored
    // pointer is read again.
    if (!field) return 0;
    SurfaceFloatArrayAdd_(s, varid, value);
    *field = SurfaceFloat_(s, varid);
    return 0;
}

#if GRELMOTH_EARLIER_REVISION
void* TSurface::SurfaceArrayResize(int varid, int size) {
    const char* const fn = "TSurface.SurfaceArrayResize";
    // Bone ids go to the int resize. Every other id goes to ResizeFloats, which returns null for
    // ids that hold no floats.
    if (IsBoneArray(varid)) return ResizeInts(varid, size, fn);
    return ResizeFloats(varid, size, fn);
}

int TSurface::SurfaceArrayAdd(int varid, float value) {
    return AddFloat(varid, value, "TSurface.SurfaceArrayAdd");
}
#else
int* TSurface::SurfaceIntArrayResize(int varid, int size) {
    return ResizeInts(varid, size, "TSurface.SurfaceIntArrayResize");
}

float* TSurface::SurfaceFloatArrayResize(int varid, int size) {
    return ResizeFloats(varid, size, "TSurface.SurfaceFloatArrayResize");
}

int TSurface::SurfaceFloatArrayAdd(int varid, float value) {
    return AddFloat(varid, value, "TSurface.SurfaceFloatArrayAdd");
}
#endif

int TSurface::FreeSurface() {
    // A second call returns here.
    if (!exists) return 0;
    Surface* s = Live("TSurface.FreeSurface");
    // The brush wrapper names memory that goes with the surface.
    if (brush) {
        TBrush::FreeObject(brush->instance);
        brush->exists = 0;
    }
    // The surface wrapper is unregistered and marked freed before the mesh loop. The engine
    // surface is freed only after every mesh mirror has dropped this wrapper.
    FreeObject(s);
    exists = 0;
    // The engine takes the surface out of every listed mesh; their mirrors follow.
    for (const std::shared_ptr<TEntity>& ent : TEntity::entity_list.ToVector())
        if (auto mesh = std::dynamic_pointer_cast<TMesh>(ent)) mesh->DropMirrored(this);
    FreeSurface_(s);
    return 0;
}

// Only the second texture-coordinate set is read again after the engine updates the coordinates.
int TSurface::UpdateTexCoords() {
    Surface* s = Live("TSurface.UpdateTexCoords");
    UpdateTexCoords_(s);
    vert_tex_coords1 = SurfaceFloat_(s, SURFACE_vert_tex_coords1);
    return 0;
}

std::shared_ptr<TBrush> TSurface::GetSurfaceBrush() {
    return TBrush::Wrap(GetSurfaceBrush_(Live("TSurface.GetSurfaceBrush")));
}

std::shared_ptr<TSurface> TSurface::CreateSurface(const std::shared_ptr<TEntity>& mesh,
                                                  const std::shared_ptr<TBrush>& bru) {
    // The checks run in order: the wrapper has an engine pointer, it is not freed, the engine
    // class is a mesh, and the wrapper is a TMesh. The surface is then built through
    // TMesh::CreateSurface.
    Entity* m = RequireObject(TEntity::GetInstance(mesh), "TSurface.CreateSurface");
    Require(mesh->exists != 0, "TSurface.CreateSurface", "the mesh was freed");
    Require(EntityClassId_(m) == MESH_class, "TSurface.CreateSurface", "the entity is not a mesh");
    // The mesh's own creator keeps its mirrored surface list in step.
    auto owner = std::dynamic_pointer_cast<TMesh>(mesh);
    Require(owner != nullptr, "TSurface.CreateSurface", "the entity is not a mesh");
    return owner->CreateSurface(bru);
}

int TSurface::PaintSurface(const std::shared_ptr<TBrush>& bru) {
    // The brush must be live. After painting, this surface's own brush wrapper reads its fields
    // again, so it shows the new paint.
    Surface* s = Live("TSurface.PaintSurface");
    Brush* b = RequireObject(TBrush::GetInstance(bru), "TSurface.PaintSurface");
    Require(bru->exists != 0, "TSurface.PaintSurface", "the brush was freed");
    PaintSurface_(s, b);
    if (brush) brush->InitFields();
    return 0;
}

// For example, 257 & 0xff is 1 and counts as set, while 256 gives 0 and does not.
int TSurface::ClearSurface(int clear_verts, int clear_tris) {
    // Only a low byte of 1 counts as set.
    ClearSurface_(Live("TSurface.ClearSurface"), static_cast<FlatFlag>(clear_verts & 0xff),
                  static_cast<FlatFlag>(clear_tris & 0xff));
    return 0;
}

// Returns the engine's index for the new vertex. Only the five vertex float arrays are bound
// again.
int TSurface::AddVertex(float x, float y, float z, float u, float v, float w) {
    int vid = AddVertex_(Live("TSurface.AddVertex"), x, y, z, u, v, w);
    RebindVertexArrays();
    return vid;
}

// Each corner is checked before the cast, because -1 would otherwise become 65535. The triangle
// array pointer is read again after the add.
int TSurface::AddTriangle(int v0, int v1, int v2) {
    Surface* s = Live("TSurface.AddTriangle");
    // A corner naming no vertex would send the draw and the picking outside the vertex arrays.
    const int count = CountVertices_(s);
    for (int v : {v0, v1, v2})
        Require(v >= 0 && v < count, "TSurface.AddTriangle", "vertex index out of range");
    int result = AddTriangle_(s, static_cast<unsigned short>(v0), static_cast<unsigned short>(v1),
                              static_cast<unsigned short>(v2));
    tris = SurfaceShort_(s, SURFACE_tris);
    return result;
}

int TSurface::CountVertices() {
    return CountVertices_(Live("TSurface.CountVertices"));
}

int TSurface::CountTriangles() {
    return CountTriangles_(Live("TSurface.CountTriangles"));
}

// LiveVertex checks the index before the engine writes. The vertex setters below work the same
// way.
int TSurface::VertexCoords(int vid, float x, float y, float z) {
    VertexCoords_(LiveVertex(vid, "TSurface.VertexCoords"), vid, x, y, z);
    return 0;
}

int TSurface::VertexColor(int vid, float r, float g, float b, float a) {
    VertexColor_(LiveVertex(vid, "TSurface.VertexColor"), vid, r, g, b, a);
    return 0;
}

int TSurface::VertexNormal(int vid, float nx, float ny, float nz) {
    VertexNormal_(LiveVertex(vid, "TSurface.VertexNormal"), vid, nx, ny, nz);
    return 0;
}

// coord_set goes to the engine unchecked. Only vid is range-tested.
int TSurface::VertexTexCoords(int vid, float u, float v, float w, int coord_set) {
    VertexTexCoords_(LiveVertex(vid, "TSurface.VertexTexCoords"), vid, u, v, w, coord_set);
    return 0;
}

#if GRELMOTH_EARLIER_REVISION
// Only the tangent array pointer is read again after the write.
int TSurface::VertexTangent(int vid, float x, float y, float z) {
    Surface* s = LiveVertex(vid, "TSurface.VertexTangent");
    VertexTangent_(s, vid, x, y, z);
    // The first tangent creates the array.
    vert_tan = SurfaceFloat_(s, SURFACE_vert_tan);
    return 0;
}

int TSurface::VertexBitangent(int vid, float x, float y, float z) {
    Surface* s = LiveVertex(vid, "TSurface.VertexBitangent");
    VertexBitangent_(s, vid, x, y, z);
    vert_bitan = SurfaceFloat_(s, SURFACE_vert_bitan);
    return 0;
}
#endif

// Each getter below range-checks the index through LiveVertex and then returns the engine's value.
float TSurface::VertexX(int vid) {
    return VertexX_(LiveVertex(vid, "TSurface.VertexX"), vid);
}
float TSurface::VertexY(int vid) {
    return VertexY_(LiveVertex(vid, "TSurface.VertexY"), vid);
}
float TSurface::VertexZ(int vid) {
    return VertexZ_(LiveVertex(vid, "TSurface.VertexZ"), vid);
}
float TSurface::VertexRed(int vid) {
    return VertexRed_(LiveVertex(vid, "TSurface.VertexRed"), vid);
}
float TSurface::VertexGreen(int vid) {
    return VertexGreen_(LiveVertex(vid, "TSurface.VertexGreen"), vid);
}
float TSurface::VertexBlue(int vid) {
    return VertexBlue_(LiveVertex(vid, "TSurface.VertexBlue"), vid);
}
float TSurface::VertexAlpha(int vid) {
    return VertexAlpha_(LiveVertex(vid, "TSurface.VertexAlpha"), vid);
}
float TSurface::VertexNX(int vid) {
    return VertexNX_(LiveVertex(vid, "TSurface.VertexNX"), vid);
}
float TSurface::VertexNY(int vid) {
    return VertexNY_(LiveVertex(vid, "TSurface.VertexNY"), vid);
}
float TSurface::VertexNZ(int vid) {
    return VertexNZ_(LiveVertex(vid, "TSurface.VertexNZ"), vid);
}
float TSurface::VertexU(int vid, int coord_set) {
    return VertexU_(LiveVertex(vid, "TSurface.VertexU"), vid, coord_set);
}
float TSurface::VertexV(int vid, int coord_set) {
    return VertexV_(LiveVertex(vid, "TSurface.VertexV"), vid, coord_set);
}
float TSurface::VertexW(int vid, int coord_set) {
    return VertexW_(LiveVertex(vid, "TSurface.VertexW"), vid, coord_set);
}

#if GRELMOTH_EARLIER_REVISION
float TSurface::VertexTX(int vid) {
    return VertexTX_(LiveVertex(vid, "TSurface.VertexTX"), vid);
}
float TSurface::VertexTY(int vid) {
    return VertexTY_(LiveVertex(vid, "TSurface.VertexTY"), vid);
}
float TSurface::VertexTZ(int vid) {
    return VertexTZ_(LiveVertex(vid, "TSurface.VertexTZ"), vid);
}
float TSurface::VertexBX(int vid) {
    return VertexBX_(LiveVertex(vid, "TSurface.VertexBX"), vid);
}
float TSurface::VertexBY(int vid) {
    return VertexBY_(LiveVertex(vid, "TSurface.VertexBY"), vid);
}
float TSurface::VertexBZ(int vid) {
    return VertexBZ_(LiveVertex(vid, "TSurface.VertexBZ"), vid);
}
#endif

// Both the triangle index and the corner, 0 to 2, are checked before the engine is asked.
int TSurface::TriangleVertex(int tri_no, int corner) {
    Surface* s = LiveTriangle(tri_no, "TSurface.TriangleVertex");
    Require(corner >= 0 && corner <= 2, "TSurface.TriangleVertex", "corner out of range");
    return TriangleVertex_(s, tri_no, corner);
}

// The engine's copy gets a new registered wrapper. If the engine returns null, the result is null.
std::shared_ptr<TSurface> TSurface::Copy() {
    return CreateObject(SurfaceCopy_(Live("TSurface.Copy")));
}

int TSurface::UpdateNormals() {
    SurfaceUpdateNormals_(Live("TSurface.UpdateNormals"));
    return 0;
}

// The triangle index is range-checked before the engine computes the normal component.
float TSurface::TriangleNX(int tri_no) {
    return TriangleNX_(LiveTriangle(tri_no, "TSurface.TriangleNX"), tri_no);
}
float TSurface::TriangleNY(int tri_no) {
    return TriangleNY_(LiveTriangle(tri_no, "TSurface.TriangleNY"), tri_no);
}
float TSurface::TriangleNZ(int tri_no) {
    return TriangleNZ_(LiveTriangle(tri_no, "TSurface.TriangleNZ"), tri_no);
}

// UpdateVBO and FreeVBO need a live surface and pass it straight to the engine.
int TSurface::UpdateVBO() {
    UpdateVBO_(Live("TSurface.UpdateVBO"));
    return 0;
}

int TSurface::FreeVBO() {
    FreeVBO_(Live("TSurface.FreeVBO"));
    return 0;
}

int TSurface::RemoveTri(int tri) {
    // No range check: a number that names no triangle removes nothing.
    Surface* s = Live("TSurface.RemoveTri");
    // The triangle array pointer is read again after the removal.
    RemoveTri_(s, tri);
    tris = SurfaceShort_(s, SURFACE_tris);
    return 0;
}

// This and the single-channel setters below need a live surface and pass their values to the
// engine unchanged.
int TSurface::SurfaceColor(float r, float g, float b, float a) {
    SurfaceColor_(Live("TSurface.SurfaceColor"), r, g, b, a);
    return 0;
}
int TSurface::SurfaceRed(float r) {
    SurfaceRed_(Live("TSurface.SurfaceRed"), r);
    return 0;
}
int TSurface::SurfaceGreen(float g) {
    SurfaceGreen_(Live("TSurface.SurfaceGreen"), g);
    return 0;
}
int TSurface::SurfaceBlue(float b) {
    SurfaceBlue_(Live("TSurface.SurfaceBlue"), b);
    return 0;
}
int TSurface::SurfaceAlpha(float a) {
    SurfaceAlpha_(Live("TSurface.SurfaceAlpha"), a);
    return 0;
}
