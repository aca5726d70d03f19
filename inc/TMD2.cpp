// The object layer's MD2 reader. The stream's remaining bytes are read once and every count, offset and index
// in them is checked before anything is made, so a file it rejects leaves nothing behind.
#include "inc/TMD2.h"

#include "engine/api/Functions.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ByteReader.h"
#include "engine/readers/MD2Normals.h"
#include "engine/readers/MD2Seams.h"
#include "inc/SurfaceArrays.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/TSurface.h"
#include "inc/functions/LoaderCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t kMagic = 0x32504449; // "IDP2"
constexpr size_t kFrameHeader = 40;    // scale, translation, 16 name bytes
constexpr size_t kMaxVerts = 65536;    // triangle corners are 16-bit

struct Header {
    int32_t skinwidth, skinheight, framesize, num_skins, num_vertices, num_st, num_tris, num_glcmds, num_frames;
    int32_t offset_skins, offset_st, offset_tris, offset_frames, offset_glcmds, offset_end;
};

/// Whether count records of size bytes each lie wholly in the data from offset at.
bool Fits(const ByteReader& in, int32_t at, int32_t count, size_t size) {
    if (at < 0 || count < 0 || static_cast<size_t>(at) > in.Size()) return false;
    return static_cast<size_t>(count) <= (in.Size() - static_cast<size_t>(at)) / size;
}

void Fail(const std::string& url, const char* what) {
    if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid MD2 file: " + url + " (" + what + ")");
}

/// The frame name: 16 bytes trimmed of characters up to 32 at both ends.
std::string FrameName(const unsigned char* p) {
    size_t a = 0, b = 16;
    while (a < b && p[a] <= 32)
        ++a;
    while (b > a && p[b - 1] <= 32)
        --b;
    return std::string(reinterpret_cast<const char*>(p + a), b - a);
}

/// The stored vertices: file vertex i stays vertex i (with the first texture coordinates that name it); each
/// further (vertex, u, v) on a seam gets a copy, so a seam keeps both sides' coordinates. Coordinates are told
/// apart by value: one (u, v) repeated under several numbers draws the same and shares a vertex.
struct Corners {
    std::vector<int> source;
    std::vector<float> uv;
    std::vector<int> tris; // corners in file order
    bool dropped = false;
};

Corners SplitSeams(ByteReader& in, const Header& h, const std::vector<float>& st) {
    const size_t n = static_cast<size_t>(h.num_vertices);
    const std::vector<int> same = MD2SameCoordinates(st);
    Corners out;
    out.source.resize(n);
    for (size_t i = 0; i < n; ++i)
        out.source[i] = static_cast<int>(i);
    out.uv.assign(2 * n, 0.0f);
    out.tris.reserve(3 * static_cast<size_t>(h.num_tris));
    std::vector<int> first(n, -1);
    std::unordered_map<uint32_t, int> copies;
    in.Seek(static_cast<size_t>(h.offset_tris));
    for (int32_t t = 0; t < h.num_tris; ++t) {
        int v[3], tc[3];
        for (int& c : v)
            c = in.U16();
        for (int& c : tc)
            c = in.U16();
        if (std::max({v[0], v[1], v[2]}) >= h.num_vertices) {
            out.dropped = true;
            continue;
        }
        int stored[3];
        bool room = true;
        for (int k = 0; k < 3; ++k) {
            stored[k] = v[k];
            // A corner whose coordinate does not exist takes the vertex as it is.
            if (tc[k] >= h.num_st) {
                out.dropped = true;
                continue;
            }
            tc[k] = same[static_cast<size_t>(tc[k])];
            if (first[v[k]] < 0 || first[v[k]] == tc[k]) {
                if (first[v[k]] < 0) {
                    first[v[k]] = tc[k];
                    out.uv[2 * v[k]] = st[2 * tc[k]];
                    out.uv[2 * v[k] + 1] = st[2 * tc[k] + 1];
                }
                continue;
            }
            const uint32_t key = static_cast<uint32_t>(v[k]) << 16 | static_cast<uint32_t>(tc[k]);
            auto found = copies.find(key);
            if (found != copies.end()) {
                stored[k] = found->second;
                continue;
            }
            if (out.source.size() >= kMaxVerts) {
                room = false;
                continue;
            }
            stored[k] = static_cast<int>(out.source.size());
            copies.emplace(key, stored[k]);
            out.source.push_back(v[k]);
            out.uv.insert(out.uv.end(), {st[2 * tc[k]], st[2 * tc[k] + 1]});
        }
        if (!room) {
            out.dropped = true;
            continue;
        }
        out.tris.insert(out.tris.end(), {stored[0], stored[1], stored[2]});
    }
    return out;
}

} // namespace

std::shared_ptr<TMesh> TMD2::LoadMD2(const std::string& url, const std::shared_ptr<TEntity>& parent_ent) {
    platform::StreamPtr file = platform::LittleEndianStream(platform::ReadFile(url));
    if (!file) {
#if !GRELMOTH_EARLIER_REVISION
        // The earlier revision said nothing here.
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid MD2 stream: " + url);
#endif
        return nullptr;
    }
    std::shared_ptr<TMesh> mesh = LoadMD2FromStream(file, url, parent_ent);
    platform::CloseStream(file);
    return mesh;
}

std::shared_ptr<TMesh> TMD2::LoadMD2FromStream(const platform::StreamPtr& file, const std::string& url,
                                               const std::shared_ptr<TEntity>& parent_ent) {
    if (!file) return nullptr;
    const int64_t start = file->Pos();
    const std::vector<uint8_t> bytes = platform::ReadRemaining(*file);
    // Whatever happens, the stream is left where the header ends, as a reader that stopped there would leave it.
    file->Seek(start + std::min<int64_t>(68, static_cast<int64_t>(bytes.size())));
    ByteReader in(bytes.data(), bytes.size());

    if (in.I32() != kMagic) {
#if GRELMOTH_EARLIER_REVISION
        if (TGlobal::Log_MD2) platform::DebugLog(" Not an md2 file");
#else
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid MD2 file: " + url);
#endif
        return nullptr;
    }
    const int32_t version = in.I32();
    if (version != 8) {
#if GRELMOTH_EARLIER_REVISION
        if (TGlobal::Log_MD2) platform::DebugLog(" Wrong md2 version");
#else
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid MD2 version: " + std::to_string(version));
#endif
    }
    Header h;
    int32_t* fields[] = {&h.skinwidth, &h.skinheight,  &h.framesize,     &h.num_skins,     &h.num_vertices,
                         &h.num_st,    &h.num_tris,    &h.num_glcmds,    &h.num_frames,    &h.offset_skins,
                         &h.offset_st, &h.offset_tris, &h.offset_frames, &h.offset_glcmds, &h.offset_end};
    for (int32_t* f : fields)
        *f = in.I32();
    if (in.overrun) {
        Fail(url, "the header is cut short");
        return nullptr;
    }
    if (TGlobal::Log_MD2) {
        const std::pair<const char*, int32_t> lines[] = {
            {" skinwidth: ", h.skinwidth}, {" skinheight: ", h.skinheight},     {" framesize: ", h.framesize},
            {" num_skins: ", h.num_skins}, {" num_vertices: ", h.num_vertices}, {" num_st: ", h.num_st},
            {" num_tris: ", h.num_tris},   {" num_frames: ", h.num_frames},     {" offset_skins: ", h.offset_skins},
            {" offset_st: ", h.offset_st}, {" offset_tris: ", h.offset_tris},   {" offset_frames: ", h.offset_frames}};
        for (const auto& [text, value] : lines)
            platform::DebugLog(text + std::to_string(value));
    }
    // Everything the counts promise must be in the data before anything is made.
    if (h.num_vertices < 0 || static_cast<size_t>(h.num_vertices) > kMaxVerts) {
        Fail(url, "the vertex count is negative or more than a surface holds");
        return nullptr;
    }
    const size_t n = static_cast<size_t>(h.num_vertices);
    const size_t frame_bytes = kFrameHeader + 4 * n;
    if (!Fits(in, h.offset_st, h.num_st, 4) || !Fits(in, h.offset_tris, h.num_tris, 12) ||
        !Fits(in, h.offset_frames, h.num_frames, frame_bytes)) {
        Fail(url, "a count or offset reaches past the end of the data");
        return nullptr;
    }
    if (h.num_frames == 0 && n > 0) {
        Fail(url, "vertices but no frames");
        return nullptr;
    }

    // A skin size of 0 would make every coordinate infinite or undefined: such coordinates stay 0.
    const float su = h.skinwidth != 0 ? 1.0f / static_cast<float>(h.skinwidth) : 0.0f;
    const float sv = h.skinheight != 0 ? 1.0f / static_cast<float>(h.skinheight) : 0.0f;
    std::vector<float> st(2 * static_cast<size_t>(h.num_st));
    in.Seek(static_cast<size_t>(h.offset_st));
    for (size_t i = 0; i < st.size(); i += 2) {
        st[i] = static_cast<float>(in.U16()) * su;
        st[i + 1] = static_cast<float>(in.U16()) * sv;
    }
    Corners corners = SplitSeams(in, h, st);
    if (corners.dropped && TGlobal::Log_Mesh)
        platform::DebugLog(" MD2 triangles or coordinates naming nothing were dropped: " + url);
    const size_t m = corners.source.size();
    const size_t frames = static_cast<size_t>(h.num_frames);

    std::shared_ptr<TMesh> mesh = TMesh::NewMesh();
    mesh->SetString(mesh->class_name, "Mesh");
    mesh->AddParent(parent_ent);
    mesh->EntityListAdd(TEntity::entity_list, nullptr);

    std::shared_ptr<TSurface> surf = mesh->CreateSurface();
    *surf->no_verts = static_cast<int>(m);
    surf->vert_tex_coords0 = surface_arrays::ResizeFloats(*surf, SURFACE_vert_tex_coords0, static_cast<int>(2 * m));
    std::copy(corners.uv.begin(), corners.uv.end(), surf->vert_tex_coords0);
    surf->vert_tex_coords1 = surface_arrays::ResizeFloats(*surf, SURFACE_vert_tex_coords1, static_cast<int>(2 * m));
    surf->vert_col = surface_arrays::ResizeFloats(*surf, SURFACE_vert_col, static_cast<int>(4 * m));
    std::shared_ptr<TSurface> anim = mesh->NewSurface();
    mesh->MeshListAdd(mesh->anim_surf_list, anim);
    *anim->no_verts = static_cast<int>(m);
    anim->vert_coords = surface_arrays::ResizeFloats(*anim, SURFACE_vert_coords, static_cast<int>(3 * m));

    // Added reversed; the surface stores its corners reversed again.
    // Corners were checked against the vertex list when read: the engine takes them straight.
    Surface* engine = TSurface::GetInstance(surf);
    for (size_t t = 0; t < corners.tris.size(); t += 3)
        AddTriangle_(engine, static_cast<unsigned short>(corners.tris[t + 2]),
                     static_cast<unsigned short>(corners.tris[t + 1]), static_cast<unsigned short>(corners.tris[t]));

        // The axis mapping as the rows of its 3x3 part and its translation; before the display opens, the
        // default mapping of this revision.
#if GRELMOTH_EARLIER_REVISION
    float g[16] = {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
#else
    float g[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
#endif
    if (TGlobal::Matrix_MD2 && TGlobal::Matrix_MD2->grid) std::memcpy(g, TGlobal::Matrix_MD2->grid, sizeof g);

    // Positions and normals in stored (GL) axes: the file's (x, y, -z) through the mapping. Normals take the
    // same mapping without the translation, so they stay with the faces they belong to.
    // The frame store is the bulk of the model: asked for in large pages, it faults in a few pages at a time.
    platform::ReserveInLargePages(engine->vert_coords, 3 * m * frames);
    platform::ReserveInLargePages(engine->vert_norm, 3 * m * frames);
    float* co = surface_arrays::ResizeFloats(*surf, SURFACE_vert_coords, static_cast<int>(3 * m * frames));
    float* no = surface_arrays::ResizeFloats(*surf, SURFACE_vert_norm, static_cast<int>(3 * m * frames));
    float* frame_no = surface_arrays::ResizeFloats(*anim, SURFACE_vert_weight4, static_cast<int>(frames));
    auto map = [&g](float x, float y, float z, float* out, bool move) {
        const float gz = -z;
        out[0] = x * g[0] + y * g[4] + gz * g[8] + (move ? g[12] : 0.0f);
        out[1] = x * g[1] + y * g[5] + gz * g[9] + (move ? g[13] : 0.0f);
        out[2] = x * g[2] + y * g[6] + gz * g[10] + (move ? g[14] : 0.0f);
    };
    for (size_t f = 0; f < frames; ++f) {
        const unsigned char* p = bytes.data() + static_cast<size_t>(h.offset_frames) + f * frame_bytes;
        float head[6];
        std::memcpy(head, p, sizeof head);
        const std::string name = FrameName(p + 24);
        if (f == 0) mesh->SetString(mesh->name, name);
        if (TGlobal::Log_MD2) {
            platform::DebugLog(" frames[" + std::to_string(f) + "].name: " + name);
            platform::DebugLog(" scale: " + std::to_string(head[0]) + ", " + std::to_string(head[1]) + ", " +
                               std::to_string(head[2]));
            platform::DebugLog(" trans: " + std::to_string(head[3]) + ", " + std::to_string(head[4]) + ", " +
                               std::to_string(head[5]));
        }
        float* fc = co + 3 * m * f;
        float* fn = no + 3 * m * f;
        const unsigned char* v = p + kFrameHeader;
        for (size_t i = 0; i < n; ++i, v += 4) {
            map(v[0] * head[0] + head[3], v[1] * head[1] + head[4], v[2] * head[2] + head[5], fc + 3 * i, true);
            // A normal number past the table leaves the normal zero.
            if (v[3] < kMD2NormalCount) {
                const float* t = kMD2Normals[v[3]];
                map(t[0], t[1], t[2], fn + 3 * i, false);
            } else {
                std::fill(fn + 3 * i, fn + 3 * i + 3, 0.0f);
            }
        }
        for (size_t j = n; j < m; ++j) {
            const size_t from = static_cast<size_t>(corners.source[j]);
            std::memcpy(fc + 3 * j, fc + 3 * from, 3 * sizeof(float));
            std::memcpy(fn + 3 * j, fn + 3 * from, 3 * sizeof(float));
        }
        frame_no[f] = static_cast<float>(f);
    }
    surf->InitFields();
    anim->InitFields();
    *surf->reset_vbo = SURF_CHANGED_ALL;

    if (frames > 1) *mesh->anim = 2;
    mesh->anim_seqs_first[0] = 0;
    mesh->anim_seqs_last[0] = std::max(h.num_frames - 1, 0);
    *mesh->no_surfs = -1;
    return mesh;
}

std::shared_ptr<TMesh> LoadMD2(const std::string& url, const std::shared_ptr<TEntity>& parent) {
    return TMD2::LoadMD2(url, parent);
}
