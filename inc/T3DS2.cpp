/*
 * Reads a whole 3DS file into memory, checks that its main chunk spans exactly the bytes read,
 * then descends the chunk tree through nested Walk calls, one parser per chunk kind. The editor
 * section builds geometry: each tri-mesh object adds a surface to the mesh "ROOT" (static loads)
 * or gets its own child mesh (animated loads), and faces are painted from materials held in
 * name-keyed maps. Because those maps are filled as material blocks are met, a material must come
 * before the objects that use it. Object matrices are gathered while parsing and applied to the
 * vertices by VertexPass only after the whole tree is read. Any t3ds::Malformed thrown on the way
 * frees everything built so far and makes the load return null.
 */
#include "inc/T3DS2.h"

#include "engine/api/ClassMemberIds.h"
#include "inc/SurfaceArrays.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"
#include "inc/functions/TextureCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

/// The reader under the name its build gives it, and that name for the life-cycle log.
using Reader = GRELMOTH_T3DS_KEYFRAME_READER;
// The chosen name is only passed to LogNew and LogDel, so the life-cycle log names the class the
// build actually compiles.
constexpr const char* kReaderName = build::kEarlierRevision ? "T3DS" : "T3DS2";

namespace {

/// A surface's 16-bit triangle corners reach this many vertices.
constexpr int kMaxVerts = 65536;

// Formats a value for the log lines only: nine significant digits, and '#' keeps the point and
// trailing zeros, so 0.5 prints as "0.500000000".
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%#.9g", v);
    return buf;
}

// Builds a registered mesh with a name and class "Mesh" under parent; used for each tri-mesh and
// each dummy node of an animated load.
std::shared_ptr<TMesh> NewNamedMesh(const std::string& name, const std::shared_ptr<TEntity>& parent) {
    std::shared_ptr<TMesh> mesh = TMesh::NewMesh();
    mesh->SetString(mesh->name, name);
    mesh->SetString(mesh->class_name, "Mesh");
    mesh->AddParent(parent);
    mesh->EntityListAdd(TEntity::entity_list, mesh);
    return mesh;
}

/// Row vector (x, y, z, 1) times m, on coordinates as the surface stores them.
void TransformStored(float* xyz, int count, const float* m) {
    // m is read as a row-major 4x4 with the translation in m[12..14], and w is taken as 1 with no
    // divide. With identity axes and m[12] = 5, (1, 2, 3) becomes (6, 2, 3).
    for (int i = 0; i < count; ++i, xyz += 3) {
        // The inputs are copied first because xyz[0] is overwritten before the y and z rows still
        // need the old x.
        const float x = xyz[0], y = xyz[1], z = xyz[2];
        xyz[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
        xyz[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
        xyz[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
    }
}

} // namespace

// --- records ---

std::shared_ptr<TChunk> TChunk::Create(int id, int size, int64_t endchunk) {
    // Plain factory that fills the three header fields.
    auto chunk = std::make_shared<TChunk>();
    chunk->id = id;
    chunk->size = size;
    chunk->endchunk = endchunk;
    return chunk;
}

// Overwrites this key's vectors and returns it, so the key must already be owned by a shared_ptr
// or shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<TAnimKey> TAnimKey::Create(const std::vector<float>& ipos, const std::vector<float>& irot,
                                           const std::vector<float>& isize) {
    pos = ipos;
    rot = irot;
    size = isize;
    return shared_from_this();
}

// Resets this key in place to zero position, rotation {1, 0, 0, 0} and unit scale; the same
// ownership rule as Create applies.
std::shared_ptr<TAnimKey> TAnimKey::Empty() {
    pos = {0, 0, 0};
    rot = {1, 0, 0, 0};
    size = {1, 1, 1};
    return shared_from_this();
}

std::shared_ptr<TAnimKey> TAnimKey::Interpolate(const std::shared_ptr<TAnimKey>&, float) {
    return std::make_shared<TAnimKey>();
}

// --- the reader ---

Reader::GRELMOTH_T3DS_KEYFRAME_READER() {
    LogNew(kReaderName);
}

Reader::~GRELMOTH_T3DS_KEYFRAME_READER() {
    LogDel(kReaderName);
}

// Every parser traces through here, so setting TGlobal::Log_3DS prints the chunk tree as it is
// walked.
void Reader::Log(const std::string& line) const {
    if (TGlobal::Log_3DS) platform::DebugLog(line);
}

// The bounds check keeps negative or too-large indices from reaching the vector; the dynamic cast
// gives null for any entry that is not a TEntity.
std::shared_ptr<TEntity> Reader::GetObject(int index) {
    if (index < 0 || index >= static_cast<int>(Objlist.size())) return nullptr;
    return std::dynamic_pointer_cast<TEntity>(Objlist[static_cast<size_t>(index)]);
}

// Each load gets a fresh reader, so no maps or lists carry over from an earlier file; the returned
// root outlives the reader.
std::shared_ptr<TMesh> Reader::LoadAnim3DS(const std::string& url, const std::shared_ptr<TEntity>& parent_ent_ext) {
    return t3ds::LoadUrl(url, [&](const platform::StreamPtr& file) {
        return std::make_shared<Reader>()->LoadAnim3DSFromStream(file, url, parent_ent_ext);
    });
}

std::shared_ptr<TMesh> Reader::LoadAnim3DSFromStream(const platform::StreamPtr& file, const std::string& url,
                                                     const std::shared_ptr<TEntity>& parent_ent) {
    // A null stream returns before any member is reset.
    if (!file) return nullptr;
    Stream = file;
    Objlist.clear();
    Materialmap.clear();
    Materialcolormap.clear();
    Materialshinemap.clear();
    Materiallayermap.clear();
    Matrixmap.clear();
    Filename = url;
    // Texture names in the materials are opened relative to the model's directory, which is why
    // the load changes into it.
    Filepath = platform::ExtractDir(url);
    // Every way out of the load makes the caller's directory current again.
    t3ds::DirGuard dir_guard;
    if (!Filepath.empty()) platform::ChangeDir(Filepath);
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision builds one mesh per object whatever the load.
    animated_ = true;
#else
    // animated_ decides the layout for the rest of the load: one child mesh per object, or one
    // surface of Root per object.
    animated_ = TGlobal::Anim_Mesh != 0;
#endif

    // in_ points into data's buffer, so data must stay alive until ParseFile has finished below.
    const t3ds::FileBytes data = t3ds::ReadAll(*file);
    in_ = ByteReader(data.bytes.data(), data.bytes.size());
    bool accepted = false;
    try {
        // A header that cannot be read, a wrong id or a length other than the reported size all
        // reject the file; a 1000-byte file needs a main length of exactly 1000.
        const TChunk main = ReadChunk(in_.Size());
        accepted = main.id == CHUNK_MAIN && main.size == data.size;
    } catch (const t3ds::Malformed&) {
    }
    if (!accepted) {
        // The stream stays open: the next loader of the chain reads it from the start again.
#if GRELMOTH_EARLIER_REVISION
        if (TGlobal::Log_3DS) platform::DebugLog("No 3DS File");
#else
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid 3DS file: " + Filename);
#endif
        return nullptr;
    }
    if (TGlobal::Log_3DS) {
        platform::DebugLog("");
        platform::DebugLog(" Filename: " + Filename);
    }
    // Frees the partial entity tree and clears the lists and matrices that point into it; material
    // maps are left as they are.
    auto undo = [&] {
        // A broken file leaves nothing behind.
        if (Root) Root->FreeEntity();
        Root.reset();
        Objlist.clear();
        Matrixmap.clear();
    };
    try {
        // ParseFile stores Root before walking, so undo can free a tree that is only half built.
        Root = ParseFile(parent_ent);
    } catch (const t3ds::Malformed&) {
        undo();
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid 3DS file: " + Filename);
        return nullptr;
    } catch (...) {
        undo();
        throw;
    }
    // Runs only after the whole file, because the matrices it applies are gathered while objects
    // are parsed.
    VertexPass();
    return Root;
}

// --- chunks ---

TChunk Reader::ReadChunk(size_t limit) {
    // A header that does not fit before limit leaves id 0, which Walk takes as the end of the
    // list.
    TChunk chunk;
    t3ds::Header h;
    if (!t3ds::ReadHeader(in_, limit, h)) return chunk;
    chunk.id = h.id;
    chunk.size = h.length;
    chunk.endchunk = static_cast<int64_t>(h.end);
    return chunk;
}

// The body is bounded by the chunk's end, so a parser reading its fields cannot read into the next
// chunk.
t3ds::Body Reader::BodyOf(const TChunk& chunk, size_t data) const {
    return t3ds::Body(in_.Sub(data, static_cast<size_t>(chunk.endchunk)));
}

// Every walk reads headers up to its chunk's end and goes on at each child's end, whatever its handler read;
// an id of 0 ends the walk.
template <class Handle> void Reader::Walk(size_t endchunk, Handle handle) {
    // Seeking to each chunk's end after its handler lets a handler read all, part or none of its
    // data, and unknown chunks are skipped whole.
    while (in_.Pos() < endchunk) {
        const TChunk chunk = ReadChunk(endchunk);
        if (chunk.id == 0) return;
        const size_t data = in_.Pos();
        handle(chunk, data);
        in_.Seek(static_cast<size_t>(chunk.endchunk));
    }
}

std::string Reader::ParseString(t3ds::Body& body) {
    return body.CString();
}

// Creates Root, then walks the top-level chunks; since the main length equals the data size,
// walking to in_.Size() covers the same bytes as the main chunk.
std::shared_ptr<TMesh> Reader::ParseFile(const std::shared_ptr<TEntity>& parent_ent) {
    std::shared_ptr<TMesh> root = TMesh::NewMesh();
    Root = root;
    root->SetString(root->name, "ROOT");
    root->SetString(root->class_name, "Mesh");
    root->AddParent(parent_ent);
    root->EntityListAdd(TEntity::entity_list, root);
    // With a parent, the root starts from the parent's matrix before updating; without one it
    // updates with a different flag.
    if (std::shared_ptr<TEntity> parent = root->GetParent()) {
        root->mat->Overwrite(parent->mat);
        root->UpdateMat(0);
    } else {
        root->UpdateMat(1);
    }
    Walk(in_.Size(), [&](const TChunk& chunk, size_t data) {
        switch (chunk.id) {
        case CHUNK_3DEDITOR:
            Log("- CHUNK_3DEDITOR");
            ParseScene(static_cast<size_t>(chunk.endchunk));
            break;
        case CHUNK_KEYFRAMER:
            Log("- CHUNK_KEYFRAMER");
            ParseKeyFrames(static_cast<size_t>(chunk.endchunk));
            break;
        // The version is only logged.
        case CHUNK_M3DVERSION: {
            t3ds::Body body = BodyOf(chunk, data);
            Log("- CHUNK_M3DVERSION: " + std::to_string(body.I32()));
            break;
        }
        default:
            break;
        }
    });
    return root;
}

// Objects and materials are handled in file order, which is what makes a material block have to
// come before the objects that name it.
int Reader::ParseScene(size_t endchunk) {
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        switch (chunk.id) {
        case CHUNK_OBJECTBLOCK:
            Log("- - CHUNK_OBJECTBLOCK");
            ParseObject(static_cast<size_t>(chunk.endchunk));
            break;
        case CHUNK_MATBLOCK:
            Log("- - CHUNK_MATBLOCK");
            ParseMaterial(static_cast<size_t>(chunk.endchunk));
            break;
        // The master scale is logged but never applied to any geometry.
        case CHUNK_MASTERSCALE: {
            t3ds::Body body = BodyOf(chunk, data);
            Log("- - CHUNK_MASTERSCALE: " + Num(body.F32()));
            break;
        }
        default:
            break;
        }
    });
    return 0;
}

// The object's name is a C string at the start of its data, before any subchunk; head is bounded
// by the object's end.
int Reader::ParseObject(size_t endchunk) {
    t3ds::Body head(in_.Sub(in_.Pos(), endchunk));
    const std::string name = ParseString(head);
    // Moves in_ past the name so the walk starts at the first subchunk.
    in_.Seek(in_.Pos() + head.Pos());
    Walk(endchunk, [&](const TChunk& chunk, size_t) {
        if (chunk.id != CHUNK_TRIMESH) return; // lights and cameras build nothing
        Log("- - - CHUNK_TRIMESH: " + name);
        // Static loads add every object to Root as a new surface, so object names are not kept.
        if (!animated_) {
            ParseTriMesh(Root, static_cast<size_t>(chunk.endchunk));
            return;
        }
        // The mesh is added to Objlist before its lists are read, so Objlist follows file order.
        std::shared_ptr<TMesh> mesh = NewNamedMesh(name, Root);
        Objlist.push_back(mesh);
        ParseTriMesh(mesh, static_cast<size_t>(chunk.endchunk));
    });
    return 0;
}

// One surface per tri-mesh, created on the first vertex, face or map list, so an object holding
// only a matrix adds no surface.
int Reader::ParseTriMesh(const std::shared_ptr<TMesh>& mesh, size_t endchunk) {
    std::shared_ptr<TSurface> surface;
    std::shared_ptr<TMatrix> matrix;
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        const int id = chunk.id;
        if (id == CHUNK_VERTEXLIST || id == CHUNK_FACELIST || id == CHUNK_MAPLIST) {
            if (!surface) {
                surface = mesh->CreateSurface();
                // Only static loads list surfaces in Objlist; animated loads list the mesh
                // instead.
                if (!animated_) Objlist.push_back(surface);
            }
            t3ds::Body body = BodyOf(chunk, data);
            if (id == CHUNK_VERTEXLIST) {
                Log("- - - - CHUNK_VERTEXLIST: " + std::to_string(ParseVertexList(surface, body)));
            } else if (id == CHUNK_FACELIST) {
                // The face list takes its end rather than a body because material subchunks follow
                // its records and need their own walk.
                Log("- - - - CHUNK_FACELIST: " + std::to_string(ParseFaceList(surface, chunk.endchunk)));
            } else {
                ParseMapList(surface, body);
                Log("- - - - CHUNK_MAPLIST");
            }
        } else if (id == CHUNK_TRANSMATRIX) {
            t3ds::Body body = BodyOf(chunk, data);
            // Twelve floats: three axes of three, then the origin.
            float values[12];
            for (float& v : values)
                v = body.F32();
            matrix = TMatrix::Unregistered(TMatrix::NewMatrix());
            matrix->LoadIdentity();
            // The three axes, then the origin in the translation row.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    matrix->grid[4 * r + c] = values[3 * r + c];
            Log("- - - - CHUNK_TRANSMATRIX");
        }
    });
    if (matrix) {
#if GRELMOTH_EARLIER_REVISION
        // Keyed by the object's name, which its mesh carries (every load builds a mesh per object here).
        Matrixmap[mesh->EntityName()] = matrix;
#else
        // In a static load with a matrix but no surface the key is null and the matrix is dropped.
        const TObject* key = animated_ ? static_cast<const TObject*>(mesh.get()) : surface.get();
        if (key) Matrixmap[key] = matrix;
#endif
    }
    return 0;
}

// Appends count 12-byte x, y, z records to the surface and returns count.
int Reader::ParseVertexList(const std::shared_ptr<TSurface>& surface, t3ds::Body& body) {
    const size_t count = body.Count(12);
    // A second list in one object adds to the first, so the faces read so far keep their vertices.
    const size_t first = static_cast<size_t>(*surface->no_verts);
    const size_t total = first + count;
    // Corners are 16-bit, so one surface holds 65536 vertices: 60000 already read plus 6000 more
    // throws Malformed, and the whole load is undone.
    if (total > static_cast<size_t>(kMaxVerts))
        throw t3ds::Malformed{"an object has more vertices than a surface holds"};
    const int n = static_cast<int>(total);
    // The resized arrays may have moved: the wrapper's fields follow them.
    float* xyz = surface->vert_coords = surface_arrays::ResizeFloats(*surface, SURFACE_vert_coords, 3 * n);
    surface->vert_norm = surface_arrays::ResizeFloats(*surface, SURFACE_vert_norm, 3 * n);
    surface->vert_col = surface_arrays::ResizeFloats(*surface, SURFACE_vert_col, 4 * n);
    // Every per-vertex array covers every vertex, mapped or not, so drawing never reads past one.
    surface->vert_tex_coords0 = surface_arrays::ResizeFloats(*surface, SURFACE_vert_tex_coords0, 2 * n);
    surface->vert_tex_coords1 = surface_arrays::ResizeFloats(*surface, SURFACE_vert_tex_coords1, 2 * n);
    // Stored as the file gives them: no axis is swapped or negated.
    if (count) std::memcpy(xyz + 3 * first, body.Here(), 12 * count);
    body.Skip(12 * count);
    *surface->no_verts = n;
    return static_cast<int>(count);
}

// Each 8-byte record holds three 16-bit corners and a flag word; returns the face count.
int Reader::ParseFaceList(const std::shared_ptr<TSurface>& surface, size_t endchunk) {
    t3ds::Body body(in_.Sub(in_.Pos(), endchunk));
    const size_t count = body.Count(8);
    const int verts = *surface->no_verts;
    for (size_t i = 0; i < count; ++i) {
        const int a = body.U16(), b = body.U16(), c = body.U16();
        body.U16(); // face flags
        // Corners are checked against the vertices read so far, so the vertex list must precede
        // the face list: with 3 vertices, a corner of 3 rejects the file.
        if (a >= verts || b >= verts || c >= verts) throw t3ds::Malformed{"a face names a vertex past its list"};
        // The corners are added in reverse order, c, b, a, which reverses each triangle's winding.
        surface->AddTriangle(c, b, a);
    }
    // Puts in_ just past the face records so the walk below reads only the subchunks after them.
    in_.Seek(in_.Pos() + body.Pos());
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        if (chunk.id != CHUNK_FACEMATLIST) return;
        Log("- - - - - CHUNK_FACEMATLIST");
        t3ds::Body list = BodyOf(chunk, data);
        ParseFaceMatList(surface, list);
    });
    return static_cast<int>(count);
}

// The named material repaints the whole surface brush; a name with no material entry changes
// nothing.
int Reader::ParseFaceMatList(const std::shared_ptr<TSurface>& surface, t3ds::Body& body) {
    const std::string name = ParseString(body);
    const auto tex = Materialmap.find(name);
    const auto colour = Materialcolormap.find(name);
    const auto shine = Materialshinemap.find(name);
    const auto layer = Materiallayermap.find(name);
    // The whole surface takes the material; a later list repaints what it sets.
    const std::shared_ptr<TBrush>& brush = surface->brush;
    if (tex != Materialmap.end() && tex->second) {
        // The layer comes from the material's texture map chunk: 0 for the first map, 1 for the
        // second.
        const int index = layer != Materiallayermap.end() && !layer->second.empty() ? layer->second[0] : 0;
        brush->BrushTexture(tex->second, 0, index);
        // With a texture the brush colour is set to white instead of the material's diffuse
        // colour.
        brush->BrushColor(255, 255, 255);
    } else if (colour != Materialcolormap.end() && colour->second.size() == 3) {
        brush->BrushColor(colour->second[0], colour->second[1], colour->second[2]);
    }
    // The filed shininess is already the fraction the brush takes.
    if (shine != Materialshinemap.end() && !shine->second.empty()) brush->BrushShininess(shine->second[0]);
    // The face numbers are stepped over, so each list applies to every face of the surface.
    const size_t count = body.Count(2);
    body.Skip(2 * count); // the face numbers are not used
    return 0;
}

// Both texture-coordinate sets get the same coordinates, with v negated: (0.25, 0.75) is stored as
// (0.25, -0.75).
int Reader::ParseMapList(const std::shared_ptr<TSurface>& surface, t3ds::Body& body) {
    const size_t count = body.Count(8);
    const int verts = *surface->no_verts;
    float* set0 = surface->vert_tex_coords0 =
        surface_arrays::ResizeFloats(*surface, SURFACE_vert_tex_coords0, 2 * verts);
    float* set1 = surface->vert_tex_coords1 =
        surface_arrays::ResizeFloats(*surface, SURFACE_vert_tex_coords1, 2 * verts);
    // Coordinates past the vertex list have no vertex to go to.
    for (size_t i = 0; i < count; ++i) {
        const float u = body.F32(), v = body.F32();
        // Extra pairs are still read so the body advances; a map list read before any vertex list
        // stores nothing.
        if (i >= static_cast<size_t>(verts)) continue;
        set0[2 * i] = set1[2 * i] = u;
        set0[2 * i + 1] = set1[2 * i + 1] = -v;
    }
    return 0;
}

// --- keyframer ---

int Reader::ParseKeyFrames(size_t endchunk) {
#if GRELMOTH_EARLIER_REVISION
    // Node indices restart at each keyframer section, so parent numbers refer to nodes of the same
    // section.
    node_objects_.clear();
#endif
    Walk(endchunk, [&](const TChunk& chunk, size_t) {
        if (chunk.id != CHUNK_MESHINFO) return;
        Log("- - CHUNK_MESHINFO");
        ParseMeshInfo(static_cast<size_t>(chunk.endchunk));
    });
    return 0;
}

// Collects one node's name, instance name and parent index; the parent stays 65535 when no
// hierarchy chunk is present.
int Reader::ParseMeshInfo(size_t endchunk) {
    std::string node_name, inst_name;
    int parent_index = 65535;
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        t3ds::Body body = BodyOf(chunk, data);
        switch (chunk.id) {
        case CHUNK_HIERPOS:
            Log("- - - CHUNK_HIERPOS: " + std::to_string(body.U16()));
            break;
        case CHUNK_HIERINFO: {
            node_name = ParseString(body);
            // The two 16-bit fields after the name are skipped; the third is the parent node's
            // index.
            body.U16();
            body.U16();
            parent_index = body.U16();
            Log("- - - CHUNK_HIERINFO: " + node_name + ", parent=" + std::to_string(parent_index));
            break;
        }
        case CHUNK_INSTNAME:
            inst_name = ParseString(body);
            Log("- - - CHUNK_INSTNAME: " + inst_name);
            break;
        // The pivot is logged but not applied.
        case CHUNK_PIVOT: {
            const float x = body.F32(), y = body.F32(), z = body.F32();
            Log("- - - CHUNK_PIVOT: " + Num(x) + "," + Num(y) + "," + Num(z));
            break;
        }
        case CHUNK_POSTRACK:
        case CHUNK_ROTTRACK:
        case CHUNK_SCALETRACK:
            // Tracks are read only to step over their keys; no key is stored.
            ParseAnimKeys(body, chunk.id);
            break;
        default:
            break;
        }
    });
    // A dummy node in an animated load becomes an empty mesh named by its instance name, not added
    // to Objlist, so VertexPass and GetObject never see it.
    if (node_name == "$$$DUMMY" && animated_) NewNamedMesh(inst_name, Root);
#if GRELMOTH_EARLIER_REVISION
    // A named object hangs under the object of its parent node; only earlier nodes can be parents, so no cycle.
    std::shared_ptr<TEntity> object;
    // The first live entity of Objlist whose name equals the node's name.
    for (const std::shared_ptr<TObject>& o : Objlist) {
        auto ent = std::dynamic_pointer_cast<TEntity>(o);
        if (ent && ent->exists && ent->name && node_name == ent->name) {
            object = ent;
            break;
        }
    }
    // E.g. a third node whose parent index is 0 is parented to the object of the first node.
    if (object && parent_index < static_cast<int>(node_objects_.size())) {
        const std::shared_ptr<TEntity>& parent = node_objects_[static_cast<size_t>(parent_index)];
        if (parent && parent != object) object->EntityParent(parent, 0);
    }
    // Pushed even when null, so positions in node_objects_ stay aligned with node order.
    node_objects_.push_back(object);
#else
    (void)parent_index;
#endif
    return 0;
}

// Header: 16-bit flags, two 32-bit values, a 16-bit key count and one more 16-bit field; each key
// then has a 32-bit frame, 16-bit spline flags and its values.
void Reader::ParseAnimKeys(t3ds::Body& body, int chunk_id) {
    body.U16(); // flags
    body.I32();
    body.I32();
    const int keys = body.U16();
    body.U16();
    // Rotation keys carry four floats, position and scale keys three.
    const int values = chunk_id == CHUNK_ROTTRACK ? 4 : 3;
    for (int k = 0; k < keys; ++k) {
        body.I32(); // frame
        const int spline = body.U16();
        // Tension, continuity, bias, ease to and ease from, each only when its flag is set.
        for (int bit = 0; bit < 5; ++bit)
            if (spline & (1 << bit)) body.F32();
        for (int v = 0; v < values; ++v)
            body.F32();
    }
}

// --- materials ---

int Reader::ParseMaterial(size_t endchunk) {
    // Without the matching chunks a material is white, with shininess 1 and layer 0.
    std::string name, tex_file;
    std::array<uint8_t, 3> colour = {255, 255, 255};
    float shine = 1;
    int layer = 0;
    // Cleared per material and again per texture map, so the values applied are those of the last
    // map read.
    map_values_ = MapValues{};
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        switch (chunk.id) {
        case CHUNK_MATNAME: {
            t3ds::Body body = BodyOf(chunk, data);
            name = ParseString(body);
            Log("- - - CHUNK_MATNAME: " + name);
            break;
        }
        case CHUNK_DIFFUSE:
            colour = ParseColor(static_cast<size_t>(chunk.endchunk));
            Log("- - - CHUNK_DIFFUSE: " + std::to_string(colour[0]) + " " + std::to_string(colour[1]) + " " +
                std::to_string(colour[2]));
            break;
        case CHUNK_SHININESS:
            shine = ParsePercent(static_cast<size_t>(chunk.endchunk));
            Log("- - - CHUNK_SHININESS: " + Num(shine));
            break;
        case CHUNK_TEXTUREMAP1:
        case CHUNK_TEXTUREMAP2:
            Log(chunk.id == CHUNK_TEXTUREMAP1 ? "- - - CHUNK_TEXTUREMAP1" : "- - - CHUNK_TEXTUREMAP2");
            // A later map chunk replaces the file name and layer set by an earlier one.
            layer = chunk.id == CHUNK_TEXTUREMAP1 ? 0 : 1;
            map_values_ = MapValues{};
            tex_file = ParseMap(static_cast<size_t>(chunk.endchunk));
            break;
        default:
            break;
        }
    });
    // Only the file part of the stored name is kept, to be found in the model's directory;
    // "incbin::" and "zip::" files get that directory prefixed instead.
    std::string tex_name = platform::StripDir(tex_file);
    if (Filename.rfind("incbin::", 0) == 0 || Filename.rfind("zip::", 0) == 0)
        tex_name = Filepath + "/" + platform::StripDir(tex_file);
    std::shared_ptr<TTexture> tex;
    // A material without a map has no texture to look for.
    if (!tex_file.empty()) {
        tex = LoadTexture(tex_name, TGlobal::Texture_Flags);
        if (tex && tex->exists) {
            // The order matches ParseMap's table: v scale, u scale, u offset, v offset, rotation;
            // only values read and fields that exist are written.
            float* fields[5] = {tex->v_scale, tex->u_scale, tex->u_pos, tex->v_pos, tex->angle};
            for (int i = 0; i < 5; ++i)
                if (map_values_.has[i] && fields[i]) *fields[i] = map_values_.value[i];
        }
    }
    Log(" MAT TEX name=" + tex_name + " matname=" + name + " texname=" + tex_file);
    // Entries are stored even without a texture, and a later material of the same name replaces an
    // earlier one.
    Materialmap[name] = tex;
    Materialcolormap[name] = {colour[0], colour[1], colour[2]};
    Materialshinemap[name] = {shine};
    Materiallayermap[name] = {layer};
    return 0;
}

// The last colour subchunk wins; float forms go through t3ds::ColourByte, byte forms are taken as
// they are, and white remains when none is found.
std::array<uint8_t, 3> Reader::ParseColor(size_t endchunk) {
    std::array<uint8_t, 3> rgb = {255, 255, 255};
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        t3ds::Body body = BodyOf(chunk, data);
        const char* label = nullptr;
        switch (chunk.id) {
        case CHUNK_RGB3F:
        case CHUNK_RGBGAMMA3F:
            label = chunk.id == CHUNK_RGB3F ? " CHUNK_RGB3F: " : " CHUNK_RGBGAMMA3F: ";
            for (uint8_t& c : rgb)
                c = t3ds::ColourByte(body.F32());
            break;
        case CHUNK_RGB3B:
        case CHUNK_RGBGAMMA3B:
            label = chunk.id == CHUNK_RGB3B ? " CHUNK_RGB3B: " : " CHUNK_RGBGAMMA3B: ";
            for (uint8_t& c : rgb)
                c = body.U8();
            break;
        default:
            // Any other subchunk leaves the colour alone and is not logged.
            return;
        }
        Log(label + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]));
    });
    return rgb;
}

// Both forms are percentages scaled by 0.01, so an integer 75 gives 0.75; with no subchunk the
// result is 0.
float Reader::ParsePercent(size_t endchunk) {
    float percent = 0;
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        t3ds::Body body = BodyOf(chunk, data);
        if (chunk.id == CHUNK_PERCENTI) {
            percent = static_cast<float>(body.U16()) * 0.01f;
            Log(" CHUNK_PERCENTI: " + Num(percent));
        } else if (chunk.id == CHUNK_PERCENTF) {
            percent = body.F32() * 0.01f;
            Log(" CHUNK_PERCENTF: " + Num(percent));
        }
    });
    return percent;
}

// Returns the map's file name and records each of the five map values in map_values_ by its table
// position.
std::string Reader::ParseMap(size_t endchunk) {
    std::string file;
    Walk(endchunk, [&](const TChunk& chunk, size_t data) {
        t3ds::Body body = BodyOf(chunk, data);
        static const struct {
            int id;
            const char* label;
        } values[5] = {{CHUNK_MAPVSCALE, "- - - - CHUNK_MAPVSCALE: "},
                       {CHUNK_MAPUSCALE, "- - - - CHUNK_MAPUSCALE: "},
                       {CHUNK_MAPUOFFSET, "- - - - CHUNK_MAPUOFFSET: "},
                       {CHUNK_MAPVOFFSET, "- - - - CHUNK_MAPVOFFSET: "},
                       {CHUNK_MAPROTATION, "- - - - CHUNK_MAPROTATION: "}};
        if (chunk.id == CHUNK_MAPFILENAME) {
            file = ParseString(body);
            Log("- - - - CHUNK_MAPFILENAME: " + file);
            return;
        }
        for (int i = 0; i < 5; ++i) {
            if (chunk.id != values[i].id) continue;
            const float v = body.F32();
            Log(values[i].label + Num(v));
            map_values_.has[i] = true;
            map_values_.value[i] = v;
        }
    });
    return file;
}

// --- the vertex pass ---

void Reader::VertexPass() {
#if GRELMOTH_EARLIER_REVISION
    // Scaling comes first so the inverses taken below are of the scaled matrices.
    if (TGlobal::Mesh_Transform > 0) ScaleMatricesDown();
#endif
    // The matrix of the object a surface belongs to; mesh is the object's mesh, or Root in a static load.
    auto matrix_of = [&](const std::shared_ptr<TSurface>& s, const std::shared_ptr<TMesh>& mesh) {
#if GRELMOTH_EARLIER_REVISION
        (void)s;
        auto found = Matrixmap.find(mesh->EntityName());
#else
        auto found = Matrixmap.find(animated_ ? static_cast<const TObject*>(mesh.get()) : s.get());
#endif
        return found != Matrixmap.end() ? found->second : nullptr;
    };
    auto pass = [&](const std::shared_ptr<TSurface>& s, const std::shared_ptr<TMatrix>& matrix) {
        // Applies the object's matrix inverse when Mesh_Transform is set, then recomputes normals
        // from the final coordinates.
        const int n = *s->no_verts;
        // Into the object's local frame through the inverse of its matrix, when asked to.
        if (TGlobal::Mesh_Transform > 0 && matrix) {
            // E.g. an object matrix with identity axes and origin (10, 0, 0) moves a stored vertex
            // (12, 0, 0) to (2, 0, 0).
            std::shared_ptr<TMatrix> inverse = TMatrix::Unregistered(TMatrix::NewMatrix());
            matrix->GetInverse(inverse);
            TransformStored(s->vert_coords, n, inverse->grid);
        }
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision always turns the file's axes into the engine's.
        if (TGlobal::Matrix_3DS) TransformStored(s->vert_coords, n, TGlobal::Matrix_3DS->grid);
#endif
        s->UpdateNormals();
    };
    // Static loads pass every surface of Root, each looked up by its own surface key.
    if (!animated_) {
        for (const std::shared_ptr<TSurface>& s : Root->surf_list.ToVector())
            pass(s, matrix_of(s, Root));
        *Root->cull_radius = 0;
        return;
    }
    // Entries that are not meshes or no longer exist are skipped.
    for (const std::shared_ptr<TObject>& o : Objlist) {
        auto mesh = std::dynamic_pointer_cast<TMesh>(o);
        if (!mesh || !mesh->exists) continue;
        for (const std::shared_ptr<TSurface>& s : mesh->surf_list.ToVector())
            pass(s, matrix_of(s, mesh));
        *mesh->cull_radius = 0;
    }
}

#if GRELMOTH_EARLIER_REVISION
// E.g. axis lengths 2 and 4 among all matrices divide every matrix by 4; nothing changes when the
// largest is at most 1, NaN or infinite.
void Reader::ScaleMatricesDown() {
    // The inverse taken in the vertex pass undoes rotation and translation only, so a scaled object matrix would
    // grow its vertices by that scale; the largest scale in the file is brought down to 1, the others in step.
    float largest = 0;
    for (const auto& [name, matrix] : Matrixmap) {
        const float* g = matrix->grid;
        for (int row = 0; row < 3; ++row)
            largest = std::max(largest, TMatrix::Magnitude(g[4 * row], g[4 * row + 1], g[4 * row + 2]));
    }
    if (!(largest > 1) || !std::isfinite(largest)) return;
    for (const auto& [name, matrix] : Matrixmap)
        matrix->Scale(1 / largest, 1 / largest, 1 / largest);
}
#endif
