// The DirectX text builder: every mesh block of every built frame becomes a surface of one mesh, its frame's
// matrix baked into the positions, then split into one surface per material.
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/ReaderX.h"
#include "engine/readers/StringHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

// C-style number reading (leading blanks skipped, stops at the first byte that does not fit, 0 when none),
// clamped so that no value overflows.
int ToInt(const std::string& s) {
    const long v = std::strtol(s.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}
float ToFloat(const std::string& s) {
    const double v = std::strtod(s.c_str(), nullptr);
    if (!(v == v)) return 0;
    return static_cast<float>(std::clamp(v, -3.4e38, 3.4e38));
}

std::string Without(std::string s, char c) {
    s.erase(std::remove(s.begin(), s.end(), c), s.end());
    return s;
}

/// Text up to the first occurrence of mark (all of it when there is none).
std::string Before(const std::string& s, const std::string& mark) {
    return s.substr(0, s.find(mark));
}
/// Text after the first occurrence of mark (none when there is none).
std::string After(const std::string& s, const std::string& mark) {
    const size_t at = s.find(mark);
    return at == std::string::npos ? std::string() : s.substr(at + mark.size());
}

float Field(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? ToFloat(fields[i]) : 0;
}

/// A count read from a list, cut to the entries the list really holds.
int Bounded(int count, size_t available) {
    if (count < 0) return 0;
    return static_cast<int>(std::min(static_cast<size_t>(count), available));
}

void BuildMeshBlock(XBlock* k, const float* m, Mesh* mesh, const std::vector<Brush*>& global,
                    const std::vector<std::string>& global_names) {
    // A surface costs far more than a byte of text.
    constexpr size_t kSurfaceWork = 4096;
    size_t cost = k->content.size() + kSurfaceWork;
    for (const char* type : {"meshnormals", "meshtexturecoords", "meshmateriallist"})
        for (XBlock* b : FindXBlocks(k, type))
            cost += b->content.size();
    if (!XSpendWork(cost)) return;
    Surface* s = mesh->CreateSurface();
    std::string d = Without(StringTrim(k->content), ' ');
    const int nv = ToInt(Before(d, ";"));
    d = After(d, ";");
    const std::vector<std::string> vfields = SplitString(Without(Before(d, ";;"), ','), ';');
    const int verts = Bounded(nv, vfields.size() / 3);
    if (verts != nv) PrintMessage("LoadXFile: a mesh lists fewer vertices than its count; the rest are left out");
    for (int v = 0; v < verts; ++v) {
        const float x = Field(vfields, 3 * v), y = Field(vfields, 3 * v + 1), z = Field(vfields, 3 * v + 2);
        if (s->AddVertex(x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                         x * m[2] + y * m[6] + z * m[10] + m[14]) < 0)
            break;
    }
    d = After(d, ";;");
    const int nf = ToInt(Before(d, ";"));
    d = After(d, ";");
    const std::vector<std::string> ffields = SplitString(StringReplace(Before(d, ";;"), ";,", ";"), ';');
    const int faces = Bounded(nf, ffields.size() / 2);
    bool bad_index = false;
    for (int f = 0; f < faces; ++f) {
        const std::vector<std::string> idx = SplitString(ffields[2 * f + 1], ',');
        if (idx.size() != 3 && idx.size() != 4) continue;
        int i[4] = {};
        bool ok = true;
        for (size_t j = 0; j < idx.size(); ++j) {
            i[j] = ToInt(idx[j]) & 0xffff;
            ok = ok && i[j] < s->no_verts;
        }
        if (!ok) {
            bad_index = true;
            continue;
        }
        s->AddTriangle(i[0], i[1], i[2]);
        if (idx.size() == 4) s->AddTriangle(i[2], i[3], i[0]);
    }
    if (bad_index) PrintMessage("LoadXFile: a face names a vertex past the mesh's vertices; it is left out");

    const std::vector<XBlock*> normals = FindXBlocks(k, "meshnormals");
    if (normals.empty()) {
        // Every surface so far is smoothed again, so many meshes without normals cost the square of their number.
        size_t smoothing = 0;
        for (const Surface* done : mesh->surf_list)
            smoothing += static_cast<size_t>(done->no_verts) + 1;
        if (XSpendWork(smoothing)) mesh->UpdateNormals();
    } else {
        const std::string& c = normals[0]->content;
        const std::vector<std::string> nfields = SplitString(Without(Before(After(c, ";"), ";;"), ','), ';');
        const int n = std::min(Bounded(ToInt(Before(c, ";")), nfields.size() / 3), s->no_verts);
        for (int i = 0; i < n; ++i)
            s->VertexNormal(i, Field(nfields, 3 * i), Field(nfields, 3 * i + 1), Field(nfields, 3 * i + 2));
    }
    const std::vector<XBlock*> uvs = FindXBlocks(k, "meshtexturecoords");
    if (!uvs.empty()) {
        const std::string& c = uvs[0]->content;
        const std::vector<std::string> tfields = SplitString(Without(Before(After(c, ";"), ";;"), ','), ';');
        const int n = std::min(Bounded(ToInt(Before(c, ";")), tfields.size() / 2), s->no_verts);
        for (int i = 0; i < n; ++i)
            s->VertexTexCoords(i, Field(tfields, 2 * i), Field(tfields, 2 * i + 1), 0, 0);
    }

    const std::vector<XBlock*> lists = FindXBlocks(k, "meshmateriallist");
    if (lists.empty()) return;
    std::string c = lists[0]->content;
    const int nm = std::max(0, ToInt(Before(c, ";")));
    c = After(c, ";");
    const int ni = ToInt(Before(c, ";"));
    c = After(c, ";");
    const std::vector<std::string> mfields = SplitString(c, ',');
    const int entries = std::min(Bounded(ni, mfields.size()), s->no_tris);
    std::vector<int> face_material(static_cast<size_t>(entries));
    for (int t = 0; t < entries; ++t)
        face_material[t] = ToInt(mfields[t]);
    const size_t refs_at = c.find(";;");
    const std::string refs = refs_at == std::string::npos ? std::string() : c.substr(std::min(refs_at + 3, c.size()));
    std::vector<std::string> local_names;
    const std::vector<Brush*> local = ReadXMaterials(FindXBlocks(k, "material"), local_names);
    const std::vector<std::string> ref_names = SplitString(Without(refs, '{'), '}');

    // Every material gets a surface, used or not; a count past any real model's is cut so a hostile file
    // cannot ask for millions of empty surfaces.
    constexpr int kMaxMaterials = 4096;
    if (nm > kMaxMaterials) PrintMessage("LoadXFile: a material list of %d materials is cut to %d", nm, kMaxMaterials);
    const int materials = std::min(nm, kMaxMaterials);
    std::vector<int> moved;
    for (int mat = 0; mat < materials && XSpendWork(kSurfaceWork); ++mat) {
        Surface* t = mesh->CreateSurface();
        for (int tri = 0; tri < entries; ++tri) {
            if (face_material[tri] != mat) continue;
            int corner[3];
            for (int j = 0; j < 3; ++j) {
                const int v = s->TriangleVertex(tri, j);
                corner[j] = t->AddVertex(s->VertexX(v), s->VertexY(v), s->VertexZ(v), s->VertexU(v, 0),
                                         s->VertexV(v, 0), s->VertexW(v, 0));
                t->VertexNormal(corner[j], s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v));
            }
            if (corner[0] >= 0 && corner[1] >= 0 && corner[2] >= 0) t->AddTriangle(corner[0], corner[1], corner[2]);
            moved.push_back(tri);
        }
        if (!local.empty()) {
            if (static_cast<size_t>(mat) < local.size()) t->PaintSurface(local[mat]);
        } else if (static_cast<size_t>(mat) < ref_names.size()) {
            for (size_t g = 0; g < global.size(); ++g)
                if (global_names[g] == ref_names[mat]) t->PaintSurface(global[g]);
        }
    }
    for (Brush* b : local)
        b->FreeBrush();
    std::sort(moved.begin(), moved.end());
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        s->RemoveTri(*it);
    if (s->no_tris == 0) Surface::FreeSurface(s);
}

} // namespace

std::vector<Brush*> ReadXMaterials(const std::vector<XBlock*>& materials, std::vector<std::string>& names) {
    std::vector<Brush*> brushes;
    for (XBlock* b : materials) {
        if (!XSpendWork(b->content.size() + 1)) break;
        names.push_back(b->name);
        const std::vector<std::string> fields = SplitString(Before(b->content, ";;"), ';');
        float colour[4] = {};
        for (size_t i = 0; i < 4 && i < fields.size(); ++i) {
            std::istringstream in(fields[i]);
            float v = 0;
            if (in >> v) colour[i] = v;
        }
        Brush* brush = Brush::CreateBrush(colour[0] * 255, colour[1] * 255, colour[2] * 255);
        brush->BrushAlpha(colour[3]);
        const size_t quote = b->content.find('"');
        if (quote != std::string::npos) {
            const size_t end = b->content.find('"', quote + 1);
            const std::string file =
                b->content.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
            if (Texture* tex = Texture::LoadTexture(file, 0)) brush->BrushTexture(tex, 0, 0);
        }
        brushes.push_back(brush);
    }
    return brushes;
}

void BuildXMesh(XBlock* root, Mesh* mesh) {
    std::vector<std::string> global_names;
    const std::vector<Brush*> global = ReadXMaterials(FindXBlocks(root, "material"), global_names);
    std::vector<XBlock*> frames = FindXBlocks(root, "frame");
    if (frames.empty()) frames.push_back(root);
    for (XBlock* frame : frames) {
        for (char& c : frame->name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (frame->name == "world") continue;
        if (!XSpendWork(1)) break;
        const std::vector<XBlock*> matrices = FindXBlocks(frame, "frametransformmatrix");
        const std::vector<XBlock*> meshes = FindXBlocks(frame, "mesh");
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (size_t k = 0; k < meshes.size(); ++k) {
            if (k < matrices.size() && XSpendWork(matrices[k]->content.size())) {
                const std::vector<std::string> fields = SplitString(matrices[k]->content, ',');
                for (size_t i = 0; i < 16; ++i)
                    m[i] = i < fields.size() ? ToFloat(fields[i]) : (i % 5 == 0 ? 1.0f : 0.0f);
            }
            BuildMeshBlock(meshes[k], m, mesh, global, global_names);
        }
    }
    for (Brush* b : global)
        b->FreeBrush();
}
