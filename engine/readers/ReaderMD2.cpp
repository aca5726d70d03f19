// The MD2 reader: one mesh whose single surface stores every frame's vertices one block after another, for
// vertex animation. Skins, frame names and the GL command list are not read.
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ByteReader.h"
#include "engine/readers/File.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReadProblems.h"
#include "engine/readers/ReaderBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMD2Magic = 844121161; // "IDP2"
constexpr int32_t kMD2Version = 8;
constexpr int kNormalCount = 162;
constexpr size_t kFrameHeaderBytes = 40; // scale, translate, 16 name bytes

// The unit normals that frame vertices pick by number.
constexpr float kNormals[kNormalCount][3] = {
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
    if (!Fits(in, h.tex_coords_at, h.tex_coords, 4) || !Fits(in, h.tris_at, h.tris, 12) ||
        !Fits(in, h.frames_at, h.frames, kFrameHeaderBytes + 4 * n)) {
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

    Mesh* mesh = Mesh::CreateMesh(parent);
    Surface* store = mesh->CreateSurface();
    Surface* pose = Surface::NewSurface();
    mesh->anim_surf_list.push_back(pose);
    pose->no_verts = h.verts;
    pose->vert_coords.assign(3 * n, 0.0f);

    store->no_verts = h.verts;
    store->vert_tex_coords0.assign(2 * n, 0.0f);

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
        store->AddTriangle(corner[2], corner[1], corner[0]);
        for (int k = 0; k < 3; ++k) {
            if (tex[k] < 0 || tex[k] >= h.tex_coords) {
                problems.Report("a triangle names a texture coordinate that does not exist; it is passed over");
                continue;
            }
            store->VertexTexCoords(corner[k], uv[2 * tex[k]], uv[2 * tex[k] + 1], 0, 0);
        }
    }

    const size_t total = n * static_cast<size_t>(h.frames);
    store->vert_coords.reserve(3 * total);
    store->vert_norm.reserve(3 * total);
    store->vert_col.reserve(4 * total);
    store->vert_tex_coords1.reserve(2 * total);
    pose->vert_weight4.reserve(static_cast<size_t>(h.frames));
    in.Seek(static_cast<size_t>(h.frames_at));
    for (int32_t k = 0; k < h.frames; ++k) {
        float scale[3] = {}, move[3] = {};
        in.Floats(scale, 3);
        in.Floats(move, 3);
        in.Skip(16);
        for (size_t i = 0; i < n; ++i) {
            const float x = static_cast<float>(in.U8()) * scale[0] + move[0];
            const float y = static_cast<float>(in.U8()) * scale[1] + move[1];
            const float z = static_cast<float>(in.U8()) * scale[2] + move[2];
            store->vert_coords.insert(store->vert_coords.end(), {x, y, -z});
            const int normal = in.U8();
            if (normal < kNormalCount) {
                const float* v = kNormals[normal];
                store->vert_norm.insert(store->vert_norm.end(), {v[2], v[1], -v[0]});
            } else {
                problems.Report("a normal number past the table; the normal is left zero");
                store->vert_norm.insert(store->vert_norm.end(), {0.0f, 0.0f, 0.0f});
            }
            store->vert_col.insert(store->vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
            store->vert_tex_coords1.insert(store->vert_tex_coords1.end(), {0.0f, 0.0f});
        }
        pose->vert_weight4.push_back(static_cast<float>(k));
    }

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
    File* file = File::ReadFile(found);
    if (!file) return nullptr;
    const int size = file->FileSize();
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int got = bytes.empty() ? 0 : file->ReadBytes(bytes.data(), 1, size);
    file->CloseFile();
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return LoadMD2Bytes(bytes, found, parent);
}
