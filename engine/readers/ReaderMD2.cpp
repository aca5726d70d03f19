// The MD2 reader: one mesh whose single surface stores every frame's vertices one block after another, for
// vertex animation. Skins, frame names and the GL command list are not read.
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ByteReader.h"
#include "engine/readers/File.h"
#include "engine/readers/MD2Normals.h"
#include "engine/readers/MD2Seams.h"
#include "engine/readers/ModelFile.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReadProblems.h"
#include "engine/readers/ReaderBytes.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t kMD2Magic = 844121161; // "IDP2"
constexpr int32_t kMD2Version = 8;
constexpr int kNormalCount = kMD2NormalCount;
constexpr size_t kFrameHeaderBytes = 40; // scale, translate, 16
struct HeaderMD2 {
    int32_t skin_width, skin_height, frame_size, skin_count, verts, tex_coords, tris, gl_cmds, frames;
    int32_t skins_at, tex_coords_at, tris_at, frames_at, gl_cmds_at, end_at;
};

/// Whether count records of size bytes each lie wholly in the file from offset at.
bool Fits(const ByteReader& in, int32_t at, int32_t count, size_t size) {
    if (at < 0 || count < 0) return false;
    const size_t from = static_cast<size_t>(at);
    if (from > in.Size()) return false;
    return static_cast<size_t>(count) <= (in.Size() - from) / size;
}

/// Where each stored vertex comes from. A file vertex is drawn with several texture coordinates across seams;
/// each distinct (vertex, u, v) gets a vertex of its own. Vertex i of the file stays vertex i (with the first
/// coordinates that name it); further ones are appended as copies, repeating their vertex in every frame.
/// Coordinates are told apart by value, not by number: files repeat one (u, v) under several numbers, and
/// those draw the same, so they share a vertex.
struct Corners {
    std::vector<int> source;          // file vertex of each stored vertex
    std::vector<float> uv;            // texture coordinates of each stored vertex
    std::vector<unsigned short> tris; // the surface's triangles, corners already reversed
};

Corners SplitSeams(ByteReader& in, const HeaderMD2& h, const std::vector<float>& uv, ReadProblems& problems) {
    const size_t n = static_cast<size_t>(h.verts);
    const std::vector<int> same = MD2SameCoordinates(uv);
    // Each copy is stored in every frame, so copies are bounded by the frame data the file really holds: real
    // seams add well under the vertex count again.
    const size_t frames = static_cast<size_t>(std::max(h.frames, 1));
    const size_t most = std::min(static_cast<size_t>(SURFACE_MAX_VERTS), 8 * n + 65536 / frames);
    Corners out;
    out.source.resize(n);
    for (size_t i = 0; i < n; ++i)
        out.source[i] = static_cast<int>(i);
    out.uv.assign(2 * n, 0.0f);
    out.tris.reserve(3 * static_cast<size_t>(h.tris));
    std::vector<int> first_tex(n, -1); // the pair vertex i itself carries; -1 while none
    std::unordered_map<uint32_t, int> copies;
    bool full = false;
    in.Seek(static_cast<size_t>(h.tris_at));
    for (int32_t t = 0; t < h.tris; ++t) {
        int corner[3], tex[3];
        for (int& c : corner)
            c = static_cast<int16_t>(in.U16());
        for (int& c : tex)
            c = static_cast<int16_t>(in.U16());
        bool vertices_ok = true;
        for (int c : corner)
            vertices_ok = vertices_ok && c >= 0 && c < h.verts;
        if (!vertices_ok) {
            problems.Report("a triangle names a vertex that does not exist; it is left out");
            continue;
        }
        int stored[3];
        bool room = true;
        for (int k = 0; k < 3; ++k) {
            const int v = corner[k];
            stored[k] = v;
            if (tex[k] < 0 || tex[k] >= h.tex_coords) {
                // No coordinate to tell copies apart: the corner takes the vertex as it is.
                problems.Report("a triangle names a texture coordinate that does not exist; it is passed over");
                continue;
            }
            const int tc = same[static_cast<size_t>(tex[k])];
            if (first_tex[v] < 0) {
                first_tex[v] = tc;
                out.uv[2 * v] = uv[2 * tc];
                out.uv[2 * v + 1] = uv[2 * tc + 1];
                continue;
            }
            if (first_tex[v] == tc) continue;
            const uint32_t key = static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(tc);
            auto found = copies.find(key);
            if (found != copies.end()) {
                stored[k] = found->second;
                continue;
            }
            if (out.source.size() >= most) {
                room = false;
                continue;
            }
            stored[k] = static_cast<int>(out.source.size());
            copies.emplace(key, stored[k]);
            out.source.push_back(v);
            out.uv.insert(out.uv.end(), {uv[2 * tc], uv[2 * tc + 1]});
        }
        if (!room) {
            full = true;
            continue;
        }
        // Added as (c, b, a); the surface keeps its corners reversed, so (a, b, c) is what it stores.
        out.tris.insert(out.tris.end(), {static_cast<unsigned short>(stored[0]), static_cast<unsigned short>(stored[1]),
                                         static_cast<unsigned short>(stored[2])});
    }
    if (full) problems.Report("the seams need more vertex copies than allowed; triangles past them are left out");
    return out;
}

/// The normal table in the surfaces' axes (z negated, as positions are), with zeros past its end.
struct NormalTable {
    float v[256][3] = {};
    NormalTable() {
        for (int i = 0; i < kNormalCount; ++i) {
            v[i][0] = kMD2Normals[i][0];
            v[i][1] = kMD2Normals[i][1];
            v[i][2] = -kMD2Normals[i][2];
        }
    }
};

} // namespace

Mesh* LoadMD2Bytes(const std::string& bytes, const std::string& path, Entity* parent) {
    ByteReader in(bytes.data(), bytes.size());
    ReadProblems problems(path);
    if (in.I32() != kMD2Magic || in.I32() != kMD2Version) return nullptr;
    HeaderMD2 h;
    int32_t* fields[] = {&h.skin_width,    &h.skin_height, &h.frame_size, &h.skin_count, &h.verts,
                         &h.tex_coords,    &h.tris,        &h.gl_cmds,    &h.frames,     &h.skins_at,
                         &h.tex_coords_at, &h.tris_at,     &h.frames_at,  &h.gl_cmds_at, &h.end_at};
    for (int32_t* f : fields)
        *f = in.I32();
    if (in.overrun) {
        problems.Report("the header is cut short");
        return nullptr;
    }
    // Everything the counts promise must be in the file before anything is made.
    if (h.verts < 0 || h.verts > SURFACE_MAX_VERTS) {
        problems.Report("the vertex count is negative or more than one surface holds");
        return nullptr;
    }
    const size_t n = static_cast<size_t>(h.verts);
    const size_t frame_bytes = kFrameHeaderBytes + 4 * n;
    if (!Fits(in, h.tex_coords_at, h.tex_coords, 4) || !Fits(in, h.tris_at, h.tris, 12) ||
        !Fits(in, h.frames_at, h.frames, frame_bytes)) {
        problems.Report("a count or offset reaches past the end of the file");
        return nullptr;
    }
    // Without a frame the vertices would have no positions.
    if (h.frames == 0 && n > 0) {
        problems.Report("vertices but no frames");
        return nullptr;
    }

    // A zero skin size would make every coordinate infinite or undefined; such coordinates stay 0.
    if (h.skin_width == 0 || h.skin_height == 0) problems.Report("a skin size of 0");
    const float su = h.skin_width != 0 ? 1.0f / static_cast<float>(h.skin_width) : 0.0f;
    const float sv = h.skin_height != 0 ? 1.0f / static_cast<float>(h.skin_height) : 0.0f;
    std::vector<float> uv(2 * static_cast<size_t>(h.tex_coords));
    in.Seek(static_cast<size_t>(h.tex_coords_at));
    for (size_t i = 0; i < uv.size(); i += 2) {
        uv[i] = static_cast<float>(static_cast<int16_t>(in.U16())) * su;
        uv[i + 1] = static_cast<float>(static_cast<int16_t>(in.U16())) * sv;
    }
    Corners corners = SplitSeams(in, h, uv, problems);
    const size_t m = corners.source.size();

    Mesh* mesh = Mesh::CreateMesh(parent);
    Surface* store = mesh->CreateSurface();
    Surface* pose = Surface::NewSurface();
    mesh->anim_surf_list.push_back(pose);
    pose->no_verts = static_cast<int>(m);
    pose->vert_coords.assign(3 * m, 0.0f);

    store->no_verts = static_cast<int>(m);
    store->vert_tex_coords0 = std::move(corners.uv);
    store->tris = std::move(corners.tris);
    store->no_tris = static_cast<int>(store->tris.size() / 3);
    store->reset_vbo = SURF_CHANGED_ALL;
    // Colours and the second coordinate set are the same in every frame: one block holds them.
    store->vert_col.assign(4 * m, 1.0f);
    store->vert_tex_coords1.assign(2 * m, 0.0f);

    // Positions and normals, one block of m vertices per frame. Each block is made in a small buffer and appended,
    // so the large arrays are written once, never cleared first, into large pages that fault in a few at a time.
    static const NormalTable normals;
    const size_t frames = static_cast<size_t>(h.frames);
    platform::ReserveInLargePages(store->vert_coords, 3 * m * frames);
    platform::ReserveInLargePages(store->vert_norm, 3 * m * frames);
    pose->vert_weight4.resize(frames);
    std::vector<float> block_co(3 * m), block_no(3 * m);
    const unsigned char* frame = reinterpret_cast<const unsigned char*>(bytes.data()) + h.frames_at;
    unsigned bad_normal = 0;
    for (size_t k = 0; k < frames; ++k, frame += frame_bytes) {
        float head[6];
        std::memcpy(head, frame, sizeof head);
        const float sx = head[0], sy = head[1], sz = head[2], tx = head[3], ty = head[4], tz = head[5];
        float* co = block_co.data();
        float* no = block_no.data();
        const unsigned char* p = frame + kFrameHeaderBytes;
        for (size_t i = 0; i < n; ++i, p += 4, co += 3, no += 3) {
            co[0] = static_cast<float>(p[0]) * sx + tx;
            co[1] = static_cast<float>(p[1]) * sy + ty;
            co[2] = -(static_cast<float>(p[2]) * sz + tz);
            const float* v = normals.v[p[3]];
            no[0] = v[0];
            no[1] = v[1];
            no[2] = v[2];
            bad_normal |= p[3] >= kNormalCount;
        }
        for (size_t j = n; j < m; ++j) {
            const size_t from = static_cast<size_t>(corners.source[j]);
            std::memcpy(block_co.data() + 3 * j, block_co.data() + 3 * from, 3 * sizeof(float));
            std::memcpy(block_no.data() + 3 * j, block_no.data() + 3 * from, 3 * sizeof(float));
        }
        store->vert_coords.insert(store->vert_coords.end(), block_co.begin(), block_co.end());
        store->vert_norm.insert(store->vert_norm.end(), block_no.begin(), block_no.end());
        pose->vert_weight4[k] = static_cast<float>(k);
    }
    if (bad_normal) problems.Report("a normal number past the table; the normal is left zero");

    if (h.frames > 1) mesh->anim = 2;
    mesh->anim_seqs_first[0] = 0;
    mesh->anim_seqs_last[0] = h.frames > 0 ? h.frames - 1 : 0;
    // Counted as no surfaces, the mesh gets the huge cull radius its moving frames need.
    mesh->no_surfs = -1;
    return mesh;
}

Mesh* LoadMD2File(const std::string& path, Entity* parent) {
    std::string name = path;
    const std::string found = File::ResourceFilePath(name);
    if (found.empty()) return nullptr;
    ModelFile file;
    if (!file.ReadAsGiven(found)) return nullptr;
    return LoadMD2Bytes(file.Bytes(), found, parent);
}

const float kMD2Normals[kMD2NormalCount][3] = {
    {-0.525731f, 0.000000f, 0.850651f},   {-0.442863f, 0.238856f, 0.864188f},   {-0.295242f, 0.000000f, 0.955423f},
    {-0.309017f, 0.500000f, 0.809017f},   {-0.162460f, 0.262866f, 0.951056f},   {0.000000f, 0.000000f, 1.000000f},
    {0.000000f, 0.850651f, 0.525731f},    {-0.147621f, 0.716567f, 0.681718f},   {0.147621f, 0.716567f, 0.681718f},
    {0.000000f, 0.525731f, 0.850651f},    {0.309017f, 0.500000f, 0.809017f},    {0.525731f, 0.000000f, 0.850651f},
    {0.295242f, 0.000000f, 0.955423f},    {0.442863f, 0.238856f, 0.864188f},    {0.162460f, 0.262866f, 0.951056f},
    {-0.681718f, 0.147621f, 0.716567f},   {-0.809017f, 0.309017f, 0.500000f},   {-0.587785f, 0.425325f, 0.688191f},
    {-0.850651f, 0.525731f, 0.000000f},   {-0.864188f, 0.442863f, 0.238856f},   {-0.716567f, 0.681718f, 0.147621f},
    {-0.688191f, 0.587785f, 0.425325f},   {-0.500000f, 0.809017f, 0.309017f},   {-0.238856f, 0.864188f, 0.442863f},
    {-0.425325f, 0.688191f, 0.587785f},   {-0.716567f, 0.681718f, -0.147621f},  {-0.500000f, 0.809017f, -0.309017f},
    {-0.525731f, 0.850651f, 0.000000f},   {0.000000f, 0.850651f, -0.525731f},   {-0.238856f, 0.864188f, -0.442863f},
    {0.000000f, 0.955423f, -0.295242f},   {-0.262866f, 0.951056f, -0.162460f},  {0.000000f, 1.000000f, 0.000000f},
    {0.000000f, 0.955423f, 0.295242f},    {-0.262866f, 0.951056f, 0.162460f},   {0.238856f, 0.864188f, 0.442863f},
    {0.262866f, 0.951056f, 0.162460f},    {0.500000f, 0.809017f, 0.309017f},    {0.238856f, 0.864188f, -0.442863f},
    {0.262866f, 0.951056f, -0.162460f},   {0.500000f, 0.809017f, -0.309017f},   {0.850651f, 0.525731f, 0.000000f},
    {0.716567f, 0.681718f, 0.147621f},    {0.716567f, 0.681718f, -0.147621f},   {0.525731f, 0.850651f, 0.000000f},
    {0.425325f, 0.688191f, 0.587785f},    {0.864188f, 0.442863f, 0.238856f},    {0.688191f, 0.587785f, 0.425325f},
    {0.809017f, 0.309017f, 0.500000f},    {0.681718f, 0.147621f, 0.716567f},    {0.587785f, 0.425325f, 0.688191f},
    {0.955423f, 0.295242f, 0.000000f},    {1.000000f, 0.000000f, 0.000000f},    {0.951056f, 0.162460f, 0.262866f},
    {0.850651f, -0.525731f, 0.000000f},   {0.955423f, -0.295242f, 0.000000f},   {0.864188f, -0.442863f, 0.238856f},
    {0.951056f, -0.162460f, 0.262866f},   {0.809017f, -0.309017f, 0.500000f},   {0.681718f, -0.147621f, 0.716567f},
    {0.850651f, 0.000000f, 0.525731f},    {0.864188f, 0.442863f, -0.238856f},   {0.809017f, 0.309017f, -0.500000f},
    {0.951056f, 0.162460f, -0.262866f},   {0.525731f, 0.000000f, -0.850651f},   {0.681718f, 0.147621f, -0.716567f},
    {0.681718f, -0.147621f, -0.716567f},  {0.850651f, 0.000000f, -0.525731f},   {0.809017f, -0.309017f, -0.500000f},
    {0.864188f, -0.442863f, -0.238856f},  {0.951056f, -0.162460f, -0.262866f},  {0.147621f, 0.716567f, -0.681718f},
    {0.309017f, 0.500000f, -0.809017f},   {0.425325f, 0.688191f, -0.587785f},   {0.442863f, 0.238856f, -0.864188f},
    {0.587785f, 0.425325f, -0.688191f},   {0.688191f, 0.587785f, -0.425325f},   {-0.147621f, 0.716567f, -0.681718f},
    {-0.309017f, 0.500000f, -0.809017f},  {0.000000f, 0.525731f, -0.850651f},   {-0.525731f, 0.000000f, -0.850651f},
    {-0.442863f, 0.238856f, -0.864188f},  {-0.295242f, 0.000000f, -0.955423f},  {-0.162460f, 0.262866f, -0.951056f},
    {0.000000f, 0.000000f, -1.000000f},   {0.295242f, 0.000000f, -0.955423f},   {0.162460f, 0.262866f, -0.951056f},
    {-0.442863f, -0.238856f, -0.864188f}, {-0.309017f, -0.500000f, -0.809017f}, {-0.162460f, -0.262866f, -0.951056f},
    {0.000000f, -0.850651f, -0.525731f},  {-0.147621f, -0.716567f, -0.681718f}, {0.147621f, -0.716567f, -0.681718f},
    {0.000000f, -0.525731f, -0.850651f},  {0.309017f, -0.500000f, -0.809017f},  {0.442863f, -0.238856f, -0.864188f},
    {0.162460f, -0.262866f, -0.951056f},  {0.238856f, -0.864188f, -0.442863f},  {0.500000f, -0.809017f, -0.309017f},
    {0.425325f, -0.688191f, -0.587785f},  {0.716567f, -0.681718f, -0.147621f},  {0.688191f, -0.587785f, -0.425325f},
    {0.587785f, -0.425325f, -0.688191f},  {0.000000f, -0.955423f, -0.295242f},  {0.000000f, -1.000000f, 0.000000f},
    {0.262866f, -0.951056f, -0.162460f},  {0.000000f, -0.850651f, 0.525731f},   {0.000000f, -0.955423f, 0.295242f},
    {0.238856f, -0.864188f, 0.442863f},   {0.262866f, -0.951056f, 0.162460f},   {0.500000f, -0.809017f, 0.309017f},
    {0.716567f, -0.681718f, 0.147621f},   {0.525731f, -0.850651f, 0.000000f},   {-0.238856f, -0.864188f, -0.442863f},
    {-0.500000f, -0.809017f, -0.309017f}, {-0.262866f, -0.951056f, -0.162460f}, {-0.850651f, -0.525731f, 0.000000f},
    {-0.716567f, -0.681718f, -0.147621f}, {-0.716567f, -0.681718f, 0.147621f},  {-0.525731f, -0.850651f, 0.000000f},
    {-0.500000f, -0.809017f, 0.309017f},  {-0.238856f, -0.864188f, 0.442863f},  {-0.262866f, -0.951056f, 0.162460f},
    {-0.864188f, -0.442863f, 0.238856f},  {-0.809017f, -0.309017f, 0.500000f},  {-0.688191f, -0.587785f, 0.425325f},
    {-0.681718f, -0.147621f, 0.716567f},  {-0.442863f, -0.238856f, 0.864188f},  {-0.587785f, -0.425325f, 0.688191f},
    {-0.309017f, -0.500000f, 0.809017f},  {-0.147621f, -0.716567f, 0.681718f},  {-0.425325f, -0.688191f, 0.587785f},
    {-0.162460f, -0.262866f, 0.951056f},  {0.442863f, -0.238856f, 0.864188f},   {0.162460f, -0.262866f, 0.951056f},
    {0.309017f, -0.500000f, 0.809017f},   {0.147621f, -0.716567f, 0.681718f},   {0.000000f, -0.525731f, 0.850651f},
    {0.425325f, -0.688191f, 0.587785f},   {0.587785f, -0.425325f, 0.688191f},   {0.688191f, -0.587785f, 0.425325f},
    {-0.955423f, 0.295242f, 0.000000f},   {-0.951056f, 0.162460f, 0.262866f},   {-1.000000f, 0.000000f, 0.000000f},
    {-0.850651f, 0.000000f, 0.525731f},   {-0.955423f, -0.295242f, 0.000000f},  {-0.951056f, -0.162460f, 0.262866f},
    {-0.864188f, 0.442863f, -0.238856f},  {-0.951056f, 0.162460f, -0.262866f},  {-0.809017f, 0.309017f, -0.500000f},
    {-0.864188f, -0.442863f, -0.238856f}, {-0.951056f, -0.162460f, -0.262866f}, {-0.809017f, -0.309017f, -0.500000f},
    {-0.681718f, 0.147621f, -0.716567f},  {-0.681718f, -0.147621f, -0.716567f}, {-0.850651f, 0.000000f, -0.525731f},
    {-0.688191f, 0.587785f, -0.425325f},  {-0.587785f, 0.425325f, -0.688191f},  {-0.425325f, 0.688191f, -0.587785f},
    {-0.425325f, -0.688191f, -0.587785f}, {-0.587785f, -0.425325f, -0.688191f}, {-0.688191f, -0.587785f, -0.425325f},
};
