#include "inc/T3DS.h"

#if !GRELMOTH_EARLIER_REVISION
#include "engine/api/ClassMemberIds.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/TextureCommands.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/// A surface's 16-bit triangle corners reach this many vertices.
constexpr int kMaxVerts = 65536;

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%#.9g", v);
    return buf;
}

void NameMesh(const std::shared_ptr<TMesh>& mesh, const std::string* name) {
    if (name) mesh->SetString(mesh->name, *name);
    mesh->SetString(mesh->class_name, "Mesh");
}

/// Hangs mesh under parent (the world's root for null) and lists it with every entity.
void Place(const std::shared_ptr<TMesh>& mesh, const std::shared_ptr<TEntity>& parent) {
    mesh->AddParent(parent);
    mesh->EntityListAdd(TEntity::entity_list, mesh);
}

/// Room for count more vertices at the end of s, with the values AddVertex gives (normal 0, white, coordinates 0);
/// the number of the first. The wrapper's fields follow the arrays wherever they moved.
int AppendVertices(TSurface& s, int count) {
    const int first = *s.no_verts, n = first + count;
    s.vert_coords = s.SurfaceFloatArrayResize(SURFACE_vert_coords, 3 * n);
    s.vert_norm = s.SurfaceFloatArrayResize(SURFACE_vert_norm, 3 * n);
    s.vert_col = s.SurfaceFloatArrayResize(SURFACE_vert_col, 4 * n);
    s.vert_tex_coords0 = s.SurfaceFloatArrayResize(SURFACE_vert_tex_coords0, 2 * n);
    s.vert_tex_coords1 = s.SurfaceFloatArrayResize(SURFACE_vert_tex_coords1, 2 * n);
    std::fill(s.vert_col + 4 * first, s.vert_col + 4 * n, 1.0f);
    *s.no_verts = n;
    return first;
}

} // namespace

T3DS::T3DS() {
    LogNew("T3DS");
}

T3DS::~T3DS() {
    LogDel("T3DS");
}

void T3DS::Log(const std::string& line) const {
    if (TGlobal::Log_3DS) platform::DebugLog(line);
}

std::shared_ptr<TMesh> T3DS::Load3DS(const std::string& url, const std::shared_ptr<TEntity>& parent_ent_ext) {
    return t3ds::LoadUrl(url, [&](const platform::StreamPtr& file) {
        return std::make_shared<T3DS>()->Load3DSFromStream(file, url, parent_ent_ext);
    });
}

std::shared_ptr<TMesh> T3DS::Load3DSFromStream(const platform::StreamPtr& file, const std::string& url,
                                               const std::shared_ptr<TEntity>& parent_ent) {
    if (!file) return nullptr;
    Stream = file;
    hierarchy_ = TGlobal::Anim_Mesh != 0;
    t3ds::DirGuard dir_guard;
    const t3ds::FileBytes data = t3ds::ReadAll(*file);
    in_ = ByteReader(data.bytes.data(), data.bytes.size());

    bool accepted = false;
    try {
        accepted = ReadChunk() && ChunkID == M3D_3DS_MAIN && ChunkSize == data.size;
    } catch (const t3ds::Malformed&) {
    }
    if (!accepted) {
        // The stream stays open: the next loader of the chain reads it from the start again.
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid 3DS file: " + url);
        return nullptr;
    }
    if (TGlobal::Log_3DS) {
        platform::DebugLog("");
        platform::DebugLog(" Dir: " + url + " Size: " + std::to_string(data.size));
    }

    try {
        // The editor chunk is entered; the main chunk's other children are passed over.
        bool editor = false;
        while (!editor && ReadChunk() && ChunkID != 0) {
            if (ChunkID == M3D_3DS_3DEDITOR)
                editor = true;
            else
                SkipChunk();
        }
        dir_ = platform::ExtractDir(url);
        // Texture names tried alone are then found in the model's folder.
        if (!dir_.empty()) platform::ChangeDir(dir_);
        Log(" OldDir: " + dir_guard.Saved());

        Root = TMesh::NewMesh();
        const std::string root_name = "ROOT";
        NameMesh(Root, &root_name);
        Place(Root, parent_ent);
        if (editor) Walk();
        EndPass();
    } catch (const t3ds::Malformed&) {
        Undo();
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid 3DS file: " + url);
        return nullptr;
    } catch (...) {
        Undo();
        throw;
    }
    // The materials live on as copies in the surfaces they painted.
    for (const std::shared_ptr<TBrush>& b : Brushs)
        b->FreeBrush();
    file->Close();
    return Root;
}

void T3DS::Undo() {
    // A broken file leaves nothing behind: the partial model and the scratch brushes go.
    if (Root) Root->FreeEntity();
    Root.reset();
    for (const std::shared_ptr<TBrush>& b : Brushs)
        b->FreeBrush();
    Brushs.clear();
}

// --- chunks ---

bool T3DS::ReadChunk() {
    if (!t3ds::ReadHeader(in_, in_.Size(), chunk_)) return false;
    ChunkID = chunk_.id;
    ChunkSize = chunk_.length;
    return true;
}

int T3DS::SkipChunk() {
    in_.Seek(chunk_.end);
    return 0;
}

t3ds::Body T3DS::ChunkBody() const {
    return t3ds::Body(in_.Sub(chunk_.data, chunk_.end));
}

void T3DS::Enter(const t3ds::Body& body) {
    in_.Seek(chunk_.data + body.Pos());
}

// The chunk tree is walked flatly: an entered chunk reads its leading data and its children are met next as if
// they were siblings; every other chunk is read or skipped whole.
void T3DS::Walk() {
    while (ReadChunk()) {
        switch (ChunkID) {
        case 0:
            return;
        case M3D_3DS_OBJECTBLOCK: {
            t3ds::Body body = ChunkBody();
            ObjectNames.push_back(body.CString());
            ++ObjectIndex;
            Log("- M3D_3DS_OBJECTBLOCK: " + ObjectNames.back());
            Enter(body);
            break;
        }
        case M3D_3DS_BrushBLOCK:
            ReadBrushBlock();
            break;
        case M3D_3DS_TRIMESH:
            ReadTriMesh();
            break;
        case M3D_3DS_VERTEXLIST:
            ReadVertexList();
            SkipChunk();
            break;
        case M3D_3DS_FACELIST:
            ReadFaceList();
            break;
        case M3D_3DS_FACEMATLIST:
            ReadFaceMatList();
            SkipChunk();
            break;
        case M3D_3DS_TEXCOORDS:
            ReadTexCoords();
            SkipChunk();
            break;
        case M3D_3DS_TRANSMATRIX:
            ReadTransMatrix();
            SkipChunk();
            break;
        case M3D_3DS_BrushNAME: {
            t3ds::Body body = ChunkBody();
            const std::string name = body.CString();
            Log("- M3D_3DS_BrushNAME: " + name);
            if (Brush) Brush->SetString(Brush->name, name);
            SkipChunk();
            break;
        }
        case M3D_3DS_BrushDIFFUSE:
            ReadDiffuse();
            break;
        case M3D_3DS_MAPFILENAME:
            LoadMap(dir_, dir_);
            if (Brush && *Brush->no_texs == 0) Brush->BrushColor(Red, Green, Blue);
            SkipChunk();
            break;
        case M3D_3DS_MAPVSCALE:
        case M3D_3DS_MAPUSCALE:
        case M3D_3DS_MAPUOFFSET:
        case M3D_3DS_MAPVOFFSET:
        case M3D_3DS_MAPROTATION:
            ReadMapValue();
            SkipChunk();
            break;
        case M3D_3DS_TEXTUREMAP1:
        case M3D_3DS_TEXTUREMAP2:
            ReadMap(ChunkID);
            break;
        default:
            SkipChunk();
            break;
        }
    }
}

// --- objects and geometry ---

int T3DS::ReadTriMesh() {
    CloseSurface();
    Log(std::string("- M3D_3DS_TRIMESH: CheckSurface = ") + (check_surface_ ? "1" : "0"));
    if (hierarchy_) {
        Mesh = TMesh::NewMesh();
        NameMesh(Mesh, ObjectNames.empty() ? nullptr : &ObjectNames.back());
        Place(Mesh, Root);
        object_meshes_.push_back(Mesh);
        Surface = Mesh->CreateSurface();
    } else {
        Surface = Root->CreateSurface();
    }
    return 0;
}

int T3DS::ReadVertexList() {
    t3ds::Body body = ChunkBody();
    const size_t count = body.Count(12);
    VertexCount = static_cast<int>(count);
    Log("- M3D_3DS_VERTEXLIST: VertexCount = " + std::to_string(count));
    if (!Surface) return 0; // no object to hold them
    // Vertices past what 16-bit corners reach are refused, as AddVertex refuses them.
    const int room = std::min<int>(static_cast<int>(count), kMaxVerts - *Surface->no_verts);
    const int first = AppendVertices(*Surface, room);
    // Added as (x, y, -z) in the API's axes: the engine keeps the file's coordinates as they are.
    if (room > 0) std::memcpy(Surface->vert_coords + 3 * first, body.Here(), 12 * static_cast<size_t>(room));
    body.Skip(12 * count);
    return 0;
}

int T3DS::ReadFaceList() {
    t3ds::Body body = ChunkBody();
    const size_t count = body.Count(8);
    TriangleCount = static_cast<int>(count);
    Log("- M3D_3DS_FACELIST: TriangleCount = " + std::to_string(count));
    if (Surface) {
        const int verts = Surface->CountVertices();
        for (size_t i = 0; i < count; ++i) {
            const int a = body.U16(), b = body.U16(), c = body.U16();
            body.U16(); // edge flags
            if (a >= verts || b >= verts || c >= verts) throw t3ds::Malformed{"a face names a vertex past its list"};
            Surface->AddTriangle(c, b, a);
        }
    } else {
        body.Skip(8 * count);
    }
    Enter(body); // the material lists and smoothing groups follow as chunks
    return 0;
}

int T3DS::ReadTexCoords() {
    t3ds::Body body = ChunkBody();
    const size_t count = body.Count(8);
    Log("- M3D_3DS_TEXCOORDS: CoordCount = " + std::to_string(count));
    if (!Surface) return 0;
    // Coordinates past the vertex list have no vertex to go to.
    const size_t verts = static_cast<size_t>(Surface->CountVertices());
    float* set0 = Surface->vert_tex_coords0;
    float* set1 = Surface->vert_tex_coords1;
    for (size_t i = 0; i < count; ++i) {
        const float u = body.F32(), v = body.F32();
        if (i >= verts) continue;
        // Both coordinate sets, v negated.
        set0[2 * i] = set1[2 * i] = u;
        set0[2 * i + 1] = set1[2 * i + 1] = -v;
    }
    return 0;
}

int T3DS::ReadTransMatrix() {
    t3ds::Body body = ChunkBody();
    float values[12];
    for (float& v : values)
        v = body.F32();
    New_matrix = TMatrix::Unregistered(TMatrix::NewMatrix());
    New_matrix->LoadIdentity();
    // Three axes, then the origin in the translation row.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            New_matrix->grid[4 * r + c] = values[3 * r + c];
    Log("- M3D_3DS_TRANSMATRIX");
    return 0;
}

std::shared_ptr<TSurface> T3DS::NewListSurface(bool new_mesh) {
    std::shared_ptr<TSurface> surf;
    if (hierarchy_) {
        if (new_mesh) {
            New_mesh = TMesh::NewMesh();
            NameMesh(New_mesh, ObjectNames.empty() ? nullptr : &ObjectNames.back());
            Place(New_mesh, Root);
            if (New_matrix) MatrixMap[New_mesh.get()] = New_matrix;
            Meshes.push_back(New_mesh);
        }
        surf = New_mesh->CreateSurface();
    } else {
        surf = Root->CreateSurface();
        if (New_matrix) MatrixMap[surf.get()] = New_matrix;
    }
    list_surfaces_.push_back(surf);
    return surf;
}

int T3DS::ReadFaceMatList() {
    t3ds::Body body = ChunkBody();
    const std::string name = body.CString();
    const size_t count = body.Count(2);
    std::shared_ptr<TBrush> found;
    for (const std::shared_ptr<TBrush>& b : Brushs) {
        if (b->name && name == b->name) {
            found = b;
            break;
        }
    }
    Log("- M3D_3DS_FACEMATLIST: BrushName = " + name);
    // Faces of an unknown material stay on the object's own surface.
    if (!found || !Surface) return 0;

    list_surfaces_.clear();
    New_surface = NewListSurface(true);
    const int faces = Surface->CountTriangles();
    // The object's surface does not change while its faces are copied, so its arrays can be read in place.
    const float* coords = Surface->vert_coords;
    const float* uv = Surface->vert_tex_coords0;
    const uint16_t* tris = Surface->tris;
    for (size_t i = 0; i < count; ++i) {
        const int f = body.U16();
        if (f >= faces) throw t3ds::Malformed{"a material names a face past the face list"};
        // A list too big for one surface goes on in another painted alike.
        if (New_surface->CountVertices() + 3 > kMaxVerts) New_surface = NewListSurface(false);
        const int first = AppendVertices(*New_surface, 3);
        for (int k = 0; k < 3; ++k) {
            // Corners are stored reversed: corner k of the face sits at 2 - k. Position and set 0 are copied.
            const size_t v = tris[3 * static_cast<size_t>(f) + 2 - k];
            const size_t to = static_cast<size_t>(first + k);
            std::memcpy(New_surface->vert_coords + 3 * to, coords + 3 * v, 3 * sizeof(float));
            std::memcpy(New_surface->vert_tex_coords0 + 2 * to, uv + 2 * v, 2 * sizeof(float));
        }
        New_surface->AddTriangle(first, first + 1, first + 2);
        MovedTris.push_back(f);
        ++TrisIndex;
    }
    for (const std::shared_ptr<TSurface>& s : list_surfaces_)
        s->PaintSurface(found);
    return 0;
}

void T3DS::CloseSurface() {
    check_surface_ = false;
    if (!Surface) return;
    if (!MovedTris.empty()) {
        check_surface_ = true;
        // One pass keeps the faces that were not moved (each moved face goes once, however often it was listed).
        const int faces = Surface->CountTriangles();
        std::vector<char> moved(static_cast<size_t>(faces), 0);
        for (int f : MovedTris)
            moved[static_cast<size_t>(f)] = 1;
        std::vector<int> kept;
        const uint16_t* tris = Surface->tris;
        for (int t = 0; t < faces; ++t)
            if (!moved[static_cast<size_t>(t)])
                for (int k = 0; k < 3; ++k)
                    kept.push_back(tris[3 * t + 2 - k]); // stored corners are reversed
        Surface->ClearSurface(0, 1);
        for (size_t i = 0; i < kept.size(); i += 3)
            Surface->AddTriangle(kept[i], kept[i + 1], kept[i + 2]);
    }
    MovedTris.clear();
    TrisIndex = 0;
    if (check_surface_ && Surface->CountTriangles() == 0) {
        if (hierarchy_)
            Mesh->FreeEntity();
        else
            Surface->FreeSurface();
        Surface.reset();
    }
}

// --- materials ---

int T3DS::ReadBrushBlock() {
    Brush = TBrush::CreateBrush(255, 255, 255);
    Brushs.push_back(Brush);
    return 0;
}

void T3DS::ReadDiffuse() {
    // The first colour child is read; the walk passes over any further ones.
    const size_t end = chunk_.end;
    in_.Seek(chunk_.data);
    if (end - chunk_.data < 6) {
        in_.Seek(end);
        return;
    }
    t3ds::ReadHeader(in_, end, chunk_);
    ChunkID = chunk_.id;
    ChunkSize = chunk_.length;
    ReadRGB(ChunkID, Red, Green, Blue);
    SkipChunk();
}

int T3DS::ReadRGB(int Format, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const char* label = nullptr;
    t3ds::Body body = ChunkBody();
    switch (Format) {
    case M3D_3DS_RGB3F:
    case M3D_3DS_RGBGAMMA3F: {
        label = Format == M3D_3DS_RGB3F ? "- - M3D_3DS_RGB3F: " : "- - M3D_3DS_RGBGAMMA3F: ";
        const float r = body.F32(), g = body.F32(), b = body.F32();
        red = t3ds::ColourByte(r);
        green = t3ds::ColourByte(g);
        blue = t3ds::ColourByte(b);
        break;
    }
    case M3D_3DS_RGB3B:
    case M3D_3DS_RGBGAMMA3B: {
        label = Format == M3D_3DS_RGB3B ? "- - M3D_3DS_RGB3B: " : "- - M3D_3DS_RGBGAMMA3B: ";
        const uint8_t r = body.U8(), g = body.U8(), b = body.U8();
        red = r;
        green = g;
        blue = b;
        break;
    }
    default:
        SkipChunk();
        return 0;
    }
    Log(label + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue));
    return 0;
}

int T3DS::ReadPercent(int Format, int& percent) {
    t3ds::Body body = ChunkBody();
    if (Format == M3D_3DS_PERCENTI) {
        percent = body.U16();
        Log("- - M3D_3DS_PERCENTI: " + std::to_string(percent));
    } else if (Format == M3D_3DS_PERCENTF) {
        const float f = body.F32();
        // Truncated toward zero; a value no int holds gives 0.
        percent = std::fabs(f) < 2.0e9f ? static_cast<int>(f) : 0;
        Log("- - M3D_3DS_PERCENTF: " + std::to_string(percent));
    } else {
        SkipChunk();
        percent = 0;
    }
    Percent = percent;
    return 0;
}

int T3DS::ReadMap(int Layer) {
    // Map values before the file name have no texture to go to.
    Texture.reset();
    TextureLayer = Layer;
    return 0;
}

int T3DS::LoadMap(const std::string&, const std::string& Filepath) {
    t3ds::Body body = ChunkBody();
    const std::string stored = body.CString();
    const std::string path = Filepath + "/" + platform::StripDir(stored);
    Log("- M3D_3DS_MAPFILENAME: Filename = " + stored + " Texname = " + path);
    Texture.reset();
    if (!Brush) return 0; // no material to put it on
    Texture = LoadTexture(path, TGlobal::Texture_Flags);
    if (Texture) Brush->BrushTexture(Texture, 0, TextureLayer == M3D_3DS_TEXTUREMAP1 ? 0 : 1);
    return 0;
}

void T3DS::ReadMapValue() {
    t3ds::Body body = ChunkBody();
    const float value = body.F32();
    float* field = nullptr;
    const char* label = "";
    const bool live = Texture && Texture->exists;
    switch (ChunkID) {
    case M3D_3DS_MAPVSCALE:
        label = "- M3D_3DS_MAPVSCALE: ";
        if (live) field = Texture->v_scale;
        break;
    case M3D_3DS_MAPUSCALE:
        label = "- M3D_3DS_MAPUSCALE: ";
        if (live) field = Texture->u_scale;
        break;
    case M3D_3DS_MAPUOFFSET:
        label = "- M3D_3DS_MAPUOFFSET: ";
        if (live) field = Texture->u_pos;
        break;
    case M3D_3DS_MAPVOFFSET:
        label = "- M3D_3DS_MAPVOFFSET: ";
        if (live) field = Texture->v_pos;
        break;
    default:
        label = "- M3D_3DS_MAPROTATION: ";
        if (live) field = Texture->angle;
        break;
    }
    Log(label + Num(value));
    if (field) *field = value;
}

// --- the end pass ---

void T3DS::EndPass() {
    CloseSurface();
    Log(std::string(" Surface: CheckSurface = ") + (check_surface_ ? "1" : "0"));
    // Vertices move into their object's local frame, through the inverse of its axes, when asked to.
    auto finish = [&](const std::shared_ptr<TSurface>& s, const TObject* key) {
        auto found = MatrixMap.find(key);
        if (TGlobal::Mesh_Transform > 0 && found != MatrixMap.end()) {
            std::shared_ptr<TMatrix> inverse = TMatrix::Unregistered(TMatrix::NewMatrix());
            found->second->GetInverse(inverse);
            const int n = s->CountVertices();
            for (int v = 0; v < n; ++v) {
                float x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v);
                inverse->TransformVec(x, y, z, 1);
                s->VertexCoords(v, x, y, z);
            }
        }
        s->UpdateNormals();
    };
    if (!hierarchy_) {
        for (const std::shared_ptr<TSurface>& s : Root->surf_list.ToVector())
            finish(s, s.get());
        *Root->cull_radius = 0;
    } else {
        for (const std::shared_ptr<TMesh>& m : Meshes) {
            if (!m->exists) continue;
            for (const std::shared_ptr<TSurface>& s : m->surf_list.ToVector())
                finish(s, m.get());
            *m->cull_radius = 0;
        }
        // The faces an object keeps outside every material would otherwise be drawn with no normals at all.
        for (const std::shared_ptr<TMesh>& m : object_meshes_)
            if (m->exists)
                for (const std::shared_ptr<TSurface>& s : m->surf_list.ToVector())
                    s->UpdateNormals();
    }
}
#endif
