// The 3DS reader: every triangle object of the file becomes part of one static mesh, split into surfaces by
// material. The chunk tree is walked flatly, one header at a time.
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/ByteReader.h"
#include "engine/readers/ModelFile.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReadProblems.h"
#include "engine/readers/ReaderBytes.h"
#include "engine/readers/ReaderTextures.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum Chunk3DS : uint16_t {
    CHUNK_RGB3F = 0x0010,
    CHUNK_RGB3B = 0x0011,
    CHUNK_RGBGAMMA3B = 0x0012,
    CHUNK_RGBGAMMA3F = 0x0013,
    CHUNK_MAIN = 0x4D4D,
    CHUNK_3DEDITOR = 0x3D3D,
    CHUNK_OBJECTBLOCK = 0x4000,
    CHUNK_TRIMESH = 0x4100,
    CHUNK_VERTEXLIST = 0x4110,
    CHUNK_FACELIST = 0x4120,
    CHUNK_FACEMATLIST = 0x4130,
    CHUNK_MAPLIST = 0x4140,
    CHUNK_MATBLOCK = 0xAFFF,
    CHUNK_MATNAME = 0xA000,
    CHUNK_AMBIENT = 0xA010,
    CHUNK_DIFFUSE = 0xA020,
    CHUNK_SPECULAR = 0xA030,
    CHUNK_SHININESS = 0xA040,
    CHUNK_TEXTUREMAP1 = 0xA200,
    CHUNK_TEXTUREMAP2 = 0xA33A,
    CHUNK_MAPFILENAME = 0xA300,
    CHUNK_MAPVSCALE = 0xA354,
    CHUNK_MAPUSCALE = 0xA356,
    CHUNK_MAPUOFFSET = 0xA358,
    CHUNK_MAPVOFFSET = 0xA35A,
    CHUNK_MAPROTATION = 0xA35C,
};

/// One chunk header: where the chunk starts, where its data starts and where it ends (clamped to the file; a
/// length below the header's own 6 bytes ends the chunk right after its header, so every header advances).
struct Header {
    uint16_t id = 0;
    int64_t length = 0; ///< as the file gives it
    size_t start = 0, data = 0, end = 0;
};

/// Sizes v to n values, the new ones 1 (white vertex colours). A plain fill stores one float at a time; copying
/// from a block of ones moves whole lines (a 1 KB block copies faster than larger ones, which the compiler copies with
/// a string instruction). Room grows as resize grows it, so many small steps stay linear.
void ResizeWithOnes(std::vector<float>& v, size_t n) {
    if (n <= v.size()) {
        v.resize(n);
        return;
    }
    static const std::array<float, 256> ones = [] {
        std::array<float, 256> a;
        a.fill(1.0f);
        return a;
    }();
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.size()));
    while (v.size() < n) {
        const size_t k = std::min(ones.size(), n - v.size());
        v.insert(v.end(), ones.begin(), ones.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

/// Copies the three floats at from to to, where a fourth float may be written after them.
inline void CopyPosition(float* to, const float* from) {
#if defined(__SSE2__)
    // The first two as one unaligned 8-byte value, so nothing past the third float is read.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_ps(to, _mm_movelh_ps(xy, _mm_load_ss(from + 2)));
#else
    std::memcpy(to, from, 3 * sizeof(float));
#endif
}

/// The n positions of a vertex list at from as surfaces keep them (z negated), to to.
void PositionsFromFile(float* to, const unsigned char* from, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Four vertices are three registers, z in lane 2 of the first, 1 of the second and 0 of the third; the negation
    // flips the sign bit, as one at a time.
    const __m128 z0 = _mm_castsi128_ps(_mm_set_epi32(0, INT_MIN, 0, 0));
    const __m128 z1 = _mm_castsi128_ps(_mm_set_epi32(0, 0, INT_MIN, 0));
    const __m128 z2 = _mm_castsi128_ps(_mm_set_epi32(INT_MIN, 0, 0, INT_MIN));
    for (; i + 4 <= n; i += 4, from += 48, to += 12) {
        _mm_storeu_ps(to, _mm_xor_ps(_mm_loadu_ps(reinterpret_cast<const float*>(from)), z0));
        _mm_storeu_ps(to + 4, _mm_xor_ps(_mm_loadu_ps(reinterpret_cast<const float*>(from + 16)), z1));
        _mm_storeu_ps(to + 8, _mm_xor_ps(_mm_loadu_ps(reinterpret_cast<const float*>(from + 32)), z2));
    }
#endif
    std::memcpy(to, from, 12 * (n - i));
    for (size_t k = 0; k < n - i; ++k)
        to[3 * k + 2] = -to[3 * k + 2];
}

/// The corners of the n faces of a face list at from (three corners and the edge flags each), as surfaces store them
/// (reversed), to to, which has room for one value more: the flags of the last face may be written after it.
void CornersFromFile(unsigned short* to, const unsigned char* from, size_t n) {
#if defined(__SSE2__)
    // A face's four values reversed in one register and stored whole: the flags land where the next face goes.
    for (size_t i = 0; i < n; ++i, from += 8, to += 3)
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(to),
            _mm_shufflelo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), _MM_SHUFFLE(3, 0, 1, 2)));
#else
    for (size_t i = 0; i < n; ++i, from += 8, to += 3) {
        uint16_t abc[3];
        std::memcpy(abc, from, 6); // the edge flags are not used
        to[0] = abc[2];
        to[1] = abc[1];
        to[2] = abc[0];
    }
#endif
}

/// Whether each of the n corners is below verts: one pass, eight at a time where SSE2 is at hand, since files
/// nearly always pass and only then is each face looked at.
bool CornersBelow(const unsigned short* corner, size_t n, int verts) {
    if (n == 0) return true;
    if (verts <= 0) return false;
    if (verts > 65535) return true;
    size_t i = 0;
#if defined(__SSE2__)
    // A corner above the last vertex's number leaves something after the saturating subtraction.
    const __m128i last = _mm_set1_epi16(static_cast<short>(verts - 1));
    __m128i over = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        over = _mm_or_si128(over, _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(corner + i)), last));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    for (; i < n; ++i)
        if (corner[i] >= verts) return false;
    return true;
}

class Loader3DS {
public:
    Loader3DS(const std::string& path, const std::string& bytes) : problems_(path), in_(bytes.data(), bytes.size()) {
        white_.BrushColor(255, 255, 255);
    }

    Mesh* Load(Entity* parent) {
        Header main;
        if (!ReadHeader(main) || main.id != CHUNK_MAIN || main.length != static_cast<int64_t>(in_.Size())) {
            problems_.Report("not a 3DS file, or its main chunk's length is not the file's");
            return nullptr;
        }
        // Top-level chunks before the editor are skipped.
        bool editor = false;
        Header h;
        while (!editor && ReadHeader(h)) {
            if (h.id == CHUNK_3DEDITOR)
                editor = true;
            else
                in_.Seek(h.end);
        }
        mesh_ = Mesh::CreateMesh(parent);
        if (editor) Walk();
        CloseOpenSurface(); // every surface is smoothed as its object closes
        return mesh_;
    }

private:
    /// A material is its name on a look: the plain white of a new material, shared by every material left so,
    /// or a brush of its own once it is given a colour or a texture. A file may hold tens of thousands of plain
    /// materials, and a brush each would be made, listed among the live brushes and cleared again for nothing.
    struct Material {
        std::string name;
        Brush* look = nullptr; ///< its own, kept in looks_
    };
    /// False when no whole header is left.
    bool ReadHeader(Header& h) {
        if (in_.AtEnd()) return false;
        if (!in_.Has(6)) {
            Problem("the file ends inside a chunk header");
            in_.Seek(in_.Size());
            return false;
        }
        h.start = in_.Pos();
        h.id = in_.U16();
        const int64_t length = static_cast<int32_t>(in_.U32());
        h.length = length;
        h.data = in_.Pos();
        if (length < 6) {
            Problem("a chunk is shorter than its header");
            h.end = h.data;
        } else if (static_cast<uint64_t>(length) > in_.Size() - h.start) {
            Problem("a chunk runs past the end of the file");
            h.end = in_.Size();
        } else {
            h.end = h.start + static_cast<size_t>(length);
        }
        return true;
    }

    /// The chunk's data as a reader of its own, so nothing is read past the chunk.
    ByteReader Body(const Header& h) const { return in_.Sub(h.data, h.end); }

    /// Continues the walk after what was read of a chunk's data.
    void After(const Header& h, const ByteReader& body) { in_.Seek(h.data + body.Pos()); }

    /// A zero-terminated name inside a chunk; one that runs to the chunk's end ends there.
    std::string Name(ByteReader& body) {
        std::string s = body.CString();
        if (body.unterminated) Problem("a name runs to the end of its chunk");
        return s;
    }

    void Walk() {
        Header h;
        while (ReadHeader(h)) {
            switch (h.id) {
            case CHUNK_3DEDITOR:
            case CHUNK_AMBIENT:
            case CHUNK_SPECULAR:
            case CHUNK_SHININESS:
                break; // entered: the sub-chunks follow
            case CHUNK_OBJECTBLOCK: {
                ByteReader body = Body(h);
                Name(body); // the object's name is not kept
                After(h, body);
                break;
            }
            case CHUNK_TRIMESH:
                CloseOpenSurface();
                open_ = mesh_->CreateSurface(nullptr);
                break;
            case CHUNK_VERTEXLIST:
                VertexList(h);
                break;
            case CHUNK_FACELIST:
                FaceList(h);
                break;
            case CHUNK_FACEMATLIST:
                FaceMaterials(h);
                break;
            case CHUNK_MAPLIST:
                MapList(h);
                break;
            case CHUNK_MATBLOCK:
                material_ = &materials_.emplace_back();
                Enter(material_->name, materials_.size() - 1);
                break;
            case CHUNK_MATNAME: {
                ByteReader body = Body(h);
                std::string name = Name(body);
                if (material_) {
                    // The material is found under its new name only.
                    // It is the newest material, so it is the first of its old name only when it is the only one.
                    const size_t index = materials_.size() - 1;
                    if (material_->name.empty()) {
                        if (first_unnamed_ == index) first_unnamed_ = kNone;
                        ahead_.clear();
                    } else if (named_listed_) {
                        ForgetName(material_->name, index);
                        ahead_.clear();
                    }
                    material_->name = name;
                    Enter(name, index);
                } else
                    Problem("a material value comes before any material");
                After(h, body);
                break;
            }
            case CHUNK_DIFFUSE:
                Diffuse(h);
                break;
            case CHUNK_TEXTUREMAP1:
            case CHUNK_TEXTUREMAP2:
                map_kind_ = h.id;
                map_template_ = std::make_unique<Texture>();
                map_ = map_template_.get();
                break;
            case CHUNK_MAPFILENAME:
                MapFile(h);
                break;
            case CHUNK_MAPVSCALE:
            case CHUNK_MAPUSCALE:
            case CHUNK_MAPUOFFSET:
            case CHUNK_MAPVOFFSET:
            case CHUNK_MAPROTATION:
                MapValue(h);
                break;
            default:
                in_.Seek(h.end);
                break;
            }
        }
    }

    /// Appends the n vertices whose positions are the floats at from (z as the file gives it) to s, with the
    /// values Surface::AddVertex gives beside the position (white), never growing s past what 16-bit triangles
    /// reach; returns how many were taken. Normals and both coordinate sets are left short (see PadVertices):
    /// each array's room is written once, where a resize would clear it before it is filled.
    static size_t AppendVertices(Surface* s, const unsigned char* from, size_t n) {
        const size_t first = static_cast<size_t>(s->no_verts);
        n = std::min(n, static_cast<size_t>(SURFACE_MAX_VERTS) - first);
        const size_t total = first + n;
        std::vector<float>& xyz = s->vert_coords;
        xyz.resize(3 * first);
        if (xyz.capacity() < 3 * total) xyz.reserve(std::max(3 * total, 2 * xyz.size()));
        // A block at a time through the stack: surfaces keep z negated.
        constexpr size_t kBlock = 256;
        float block[3 * kBlock];
        for (size_t done = 0; done < n;) {
            const size_t k = std::min(kBlock, n - done);
            PositionsFromFile(block, from + 12 * done, k);
            xyz.insert(xyz.end(), block, block + 3 * k);
            done += k;
        }
        ResizeWithOnes(s->vert_col, 4 * total);
        s->no_verts = static_cast<int>(total);
        return n;
    }

    /// Gives the open surface's vertices both coordinate sets (0 where no map list gave them), which
    /// AppendVertices leaves short. Their normals are made when the object closes.
    static void PadVertices(Surface* s) {
        const size_t verts = static_cast<size_t>(s->no_verts);
        if (s->vert_tex_coords0.size() < 2 * verts) s->vert_tex_coords0.resize(2 * verts);
        if (s->vert_tex_coords1.size() < 2 * verts) s->vert_tex_coords1.resize(2 * verts);
    }

    void VertexList(const Header& h) {
        ByteReader body = Body(h);
        const size_t count = Count(body, 12);
        if (!open_) {
            Problem("geometry comes before any object");
        } else if (AppendVertices(open_, body.Here(), count) < count) {
            Problem("an object has more vertices than a surface holds");
        }
        body.Skip(count * 12);
        After(h, body);
    }

    void FaceList(const Header& h) {
        ByteReader body = Body(h);
        size_t count = Count(body, 8);
        if (!open_) {
            Problem("geometry comes before any object");
            body.Skip(count * 8);
        } else {
            // Corners past the vertex list are kept for now, so face numbers stay right; the surface drops
            // such faces when it closes.
            std::vector<unsigned short>& tris = open_->tris;
            if (tris.capacity() < tris.size() + 3 * count)
                tris.reserve(std::max(tris.size() + 3 * count, 2 * tris.size()));
            // A block at a time through the stack, so the list's room is written once.
            constexpr size_t kBlock = 512;
            unsigned short block[3 * kBlock + 1]; // room for what CornersFromFile leaves after the last face
            const unsigned char* p = body.Here();
            for (size_t done = 0; done < count;) {
                const size_t k = std::min(kBlock, count - done);
                CornersFromFile(block, p, k);
                p += 8 * k;
                tris.insert(tris.end(), block, block + 3 * k);
                done += k;
            }
            body.Skip(count * 8);
            open_->no_tris += static_cast<int>(count);
            if (count) open_->reset_vbo |= SURF_CHANGED_COORDS | SURF_CHANGED_TEX_COORDS | SURF_CHANGED_TRIS;
        }
        After(h, body); // the face list's own sub-chunks follow
    }

    void FaceMaterials(const Header& h) {
        ByteReader body = Body(h);
        const std::string name = Name(body);
        const size_t index = FindMaterial(h, name);
        const Material* material = index == kNone ? nullptr : &materials_[index];
        // The walk goes on after the chunk whatever is read of it.
        in_.Seek(h.end);
        if (!material || !open_) {
            if (!open_) Problem("geometry comes before any object");
            return;
        }
        const size_t count = Count(body, 2);
        PadVertices(open_);
        const Surface& from = *open_;
        Surface* surf = nullptr;
        size_t added = 0;
        // Closes the surface being filled: gives its vertices the values Surface::AddVertex gives beside position
        // and set 0 (white, set 1 at 0; normals come when the object closes), and paints it.
        auto finish = [&] {
            surf->no_verts = static_cast<int>(added);
            ResizeWithOnes(surf->vert_col, 4 * added);
            surf->vert_tex_coords1.resize(2 * added);
            surf->no_tris = static_cast<int>(added / 3);
            Paint(surf, *material);
        };
        const unsigned char* listed = body.Here(); // count was cut to what the chunk holds
        const unsigned short* from_tris = from.tris.data();
        const int faces = from.no_tris, verts = from.no_verts;
        // The faces that are copied, in list order: those that exist and whose corners are all in the vertex list
        // (any other face is dropped when the open surface closes).
        const size_t first_used = used_faces_.size();
        for (size_t i = 0; i < count; ++i) {
            uint16_t number;
            std::memcpy(&number, listed + 2 * i, 2);
            const int f = number;
            if (f >= faces) {
                Problem("a material names a face that does not exist");
                continue;
            }
            // Stored corners are reversed: corner k of the face is stored at 2 - k.
            const unsigned short* stored = from_tris + 3 * static_cast<size_t>(f);
            if (stored[0] < verts && stored[1] < verts && stored[2] < verts) used_faces_.push_back(f);
        }
        const int* used = used_faces_.data() + first_used;
        const size_t copied = used_faces_.size() - first_used;
        // A full surface goes on in a further one painted alike, so no face stays unpainted.
        constexpr size_t kFacesPerSurface = SURFACE_MAX_VERTS / 3;
        auto start = [&](size_t faces_left) {
            surf = mesh_->CreateSurface(nullptr);
            const size_t room = 3 * std::min(faces_left, kFacesPerSurface);
            // Every array is sized here, so that a surface's storage lies together however many surfaces follow.
            surf->vert_coords.reserve(3 * room);
            surf->vert_norm.reserve(3 * room);
            surf->vert_tex_coords0.reserve(2 * room);
            surf->vert_tex_coords1.reserve(2 * room);
            surf->vert_col.reserve(4 * room);
            surf->tris.reserve(room);
            copies_.push_back(Copied{surf, sources_.size()});
            added = 0;
        };
        start(copied);
        // Positions, set 0, triangles and sources are put together a block of faces at a time on the stack and
        // appended, so the surface's room is written once. The loop reads and writes through plain pointers: its
        // copies may alias any member as far as the compiler knows, which would reload every one of them for each
        // face.
        constexpr size_t kBlock = 128;
        // Room for the fourth float that a store of a whole register leaves after the last position.
        float xyz[9 * kBlock + 1], uv[6 * kBlock];
        unsigned short tri[3 * kBlock], source[3 * kBlock];
        const float* from_xyz = from.vert_coords.data();
        const float* from_uv = from.vert_tex_coords0.data();
        for (size_t done = 0; done < copied;) {
            if (added == 3 * kFacesPerSurface) {
                finish();
                start(copied - done);
            }
            const size_t n = std::min({kBlock, copied - done, kFacesPerSurface - added / 3});
            for (size_t i = 0; i < n; ++i) {
                // Each face gets three vertices of its own: position and set 0, as the open surface holds them.
                const unsigned short* stored = from_tris + 3 * static_cast<size_t>(used[done + i]);
                const size_t v0 = stored[2], v1 = stored[1], v2 = stored[0];
                float* to_xyz = xyz + 9 * i;
                float* to_uv = uv + 6 * i;
                CopyPosition(to_xyz, from_xyz + 3 * v0);
                CopyPosition(to_xyz + 3, from_xyz + 3 * v1);
                CopyPosition(to_xyz + 6, from_xyz + 3 * v2);
                std::memcpy(to_uv, from_uv + 2 * v0, 2 * sizeof(float));
                std::memcpy(to_uv + 2, from_uv + 2 * v1, 2 * sizeof(float));
                std::memcpy(to_uv + 4, from_uv + 2 * v2, 2 * sizeof(float));
                unsigned short* to_source = source + 3 * i;
                to_source[0] = static_cast<unsigned short>(v0);
                to_source[1] = static_cast<unsigned short>(v1);
                to_source[2] = static_cast<unsigned short>(v2);
                const size_t at = added + 3 * i;
                unsigned short* to_tri = tri + 3 * i;
                to_tri[0] = static_cast<unsigned short>(at + 2);
                to_tri[1] = static_cast<unsigned short>(at + 1);
                to_tri[2] = static_cast<unsigned short>(at);
            }
            surf->vert_coords.insert(surf->vert_coords.end(), xyz, xyz + 9 * n);
            surf->vert_tex_coords0.insert(surf->vert_tex_coords0.end(), uv, uv + 6 * n);
            surf->tris.insert(surf->tris.end(), tri, tri + 3 * n);
            sources_.insert(sources_.end(), source, source + 3 * n);
            added += 3 * n;
            done += n;
        }
        finish();
    }

    void MapList(const Header& h) {
        ByteReader body = Body(h);
        size_t count = Count(body, 8);
        if (!open_) {
            Problem("geometry comes before any object");
            body.Skip(count * 8);
        } else {
            const size_t listed = count;
            if (count > static_cast<size_t>(open_->no_verts)) {
                Problem("there are more texture coordinates than vertices");
                count = static_cast<size_t>(open_->no_verts);
            }
            // Pairs of vertices that have their sets are written over; the others are appended (see PadVertices).
            std::vector<float>& set0 = open_->vert_tex_coords0;
            std::vector<float>& set1 = open_->vert_tex_coords1;
            const size_t held = set0.size() / 2, over = std::min(count, held);
            float* uv0 = set0.data();
            float* uv1 = set1.data();
            body.Floats(uv0, 2 * over);
            for (size_t i = 0; i < over; ++i) {
                // Files count v upwards; the engine's v runs down the image. Both sets get the pair.
                uv0[2 * i + 1] = -uv0[2 * i + 1];
                uv1[2 * i] = uv0[2 * i];
                uv1[2 * i + 1] = uv0[2 * i + 1];
            }
            if (count > over) {
                set0.reserve(2 * static_cast<size_t>(open_->no_verts));
                set1.reserve(2 * static_cast<size_t>(open_->no_verts));
                constexpr size_t kBlock = 512;
                float block[2 * kBlock];
                for (size_t done = over; done < count;) {
                    const size_t k = std::min(kBlock, count - done);
                    body.Floats(block, 2 * k);
                    for (size_t i = 0; i < k; ++i)
                        block[2 * i + 1] = -block[2 * i + 1];
                    set0.insert(set0.end(), block, block + 2 * k);
                    set1.insert(set1.end(), block, block + 2 * k);
                    done += k;
                }
            }
            body.Skip((listed - count) * 8);
            if (count) open_->reset_vbo |= SURF_CHANGED_TEX_COORDS;
        }
        After(h, body);
    }

    void Diffuse(const Header& h) {
        ByteReader body = Body(h);
        if (!body.Has(6)) {
            Problem("a colour chunk is cut short");
            in_.Seek(h.end);
            return;
        }
        const size_t sub_start = body.Pos();
        const uint16_t id = body.U16();
        const int64_t length = static_cast<int32_t>(body.U32());
        const size_t sub_end = length < 6 ? body.Pos() : std::min<size_t>(body.Size(), sub_start + length);
        ByteReader colour = body.Sub(body.Pos(), sub_end);
        if (id == CHUNK_RGB3B || id == CHUNK_RGBGAMMA3B) {
            for (int& c : diffuse_)
                c = colour.U8();
            body.Skip(colour.Pos());
        } else if (id == CHUNK_RGB3F || id == CHUNK_RGBGAMMA3F) {
            // A component from 0 to 1 becomes 0 to 255, keeping values between the ends.
            for (int& c : diffuse_) {
                float f = colour.F32();
                c = std::isnan(f) ? 0 : static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
            }
            body.Skip(colour.Pos());
        } else {
            body.Seek(sub_end);
        }
        After(h, body);
    }

    void MapFile(const Header& h) {
        ByteReader body = Body(h);
        std::string file = Name(body);
        After(h, body);
        if (!material_) {
            Problem("a material value comes before any material");
            return;
        }
        // Black texels are transparent (flag 4).
        if (Texture* tex = ReaderLoadTexture(file, 4, nullptr)) {
            map_ = tex;
            Look(*material_).BrushTexture(tex, 0, map_kind_ == CHUNK_TEXTUREMAP1 ? 0 : 1);
        }
        Brush& look = Look(*material_);
        if (look.no_texs == 0) look.BrushColor(diffuse_[0], diffuse_[1], diffuse_[2]);
    }

    void MapValue(const Header& h) {
        ByteReader body = Body(h);
        float value = body.F32();
        After(h, body);
        if (!map_) {
            Problem("a texture map value comes before any texture map");
            return;
        }
        // Stored raw, as the file gives them.
        switch (h.id) {
        case CHUNK_MAPVSCALE:
            map_->v_scale = value;
            break;
        case CHUNK_MAPUSCALE:
            map_->u_scale = value;
            break;
        case CHUNK_MAPUOFFSET:
            map_->u_pos = value;
            break;
        case CHUNK_MAPVOFFSET:
            map_->v_pos = value;
            break;
        default:
            map_->angle = value;
            break;
        }
    }

    /// Reads a 16-bit count of items of item_size bytes and cuts it to what the chunk holds.
    size_t Count(ByteReader& body, size_t item_size) {
        size_t count = body.U16();
        if (count > body.Remaining() / item_size) {
            Problem("a count runs past its chunk");
            count = body.Remaining() / item_size;
        }
        return count;
    }

    /// Takes out of the open surface the faces copied into material surfaces (each once) and any face whose
    /// corners are not all vertices of the list; drops the surface when nothing is left of it. Then smooths the
    /// object's surfaces.
    void CloseOpenSurface() {
        if (!open_) return;
        Surface* surf = open_;
        open_ = nullptr;
        // The material surfaces hold copies of the open surface's vertices, so where its positions weld plainly
        // one numbering of them welds every surface of the object, and the copies need no welding of their own.
        PadVertices(surf);
        const int positions = Surface::NumberPlainPositions(surf->vert_coords, surf->no_verts, numbers_);
        std::vector<char> remove(static_cast<size_t>(surf->no_tris), 0);
        bool any = false;
        for (int f : used_faces_) {
            remove[static_cast<size_t>(f)] = 1;
            any = true;
        }
        used_faces_.clear();
        const unsigned short* corner = surf->tris.data();
        const int faces = surf->no_tris, verts = surf->no_verts;
        for (int t = CornersBelow(corner, 3 * static_cast<size_t>(faces), verts) ? faces : 0; t < faces;
             ++t, corner += 3) {
            if (std::max({corner[0], corner[1], corner[2]}) < verts) continue;
            for (int k = 0; k < 3; ++k) {
                if (corner[k] >= verts) {
                    if (!remove[t]) Problem("a face uses a vertex that does not exist");
                    remove[t] = 1;
                    any = true;
                }
            }
        }
        if (any) {
            surf->RemoveMarkedTris(remove);
            if (surf->no_tris == 0) {
                std::erase(mesh_->surf_list, surf);
                --mesh_->no_surfs;
                delete surf;
                surf = nullptr;
            }
        }
        if (surf) {
            if (positions < 0) {
                surf->vert_norm.resize(3 * static_cast<size_t>(surf->no_verts));
                surf->UpdateNormals();
            } else {
                surf->UpdateNewNormals(numbers_, positions);
            }
        }
        SmoothCopies(positions);
    }

    /// Smooths the material surfaces of the object just closed. Each gets numbers of its own, counted from 0 in
    /// order of first use, so that the work stays in proportion to its size however many positions the object has.
    void SmoothCopies(int positions) {
        if (positions >= 0) {
            used_at_.assign(static_cast<size_t>(positions), -1);
            local_of_.resize(static_cast<size_t>(positions));
        }
        for (size_t c = 0; c < copies_.size(); ++c) {
            Surface* copy = copies_[c].surf;
            if (positions < 0) {
                copy->vert_norm.resize(3 * static_cast<size_t>(copy->no_verts));
                copy->UpdateNormals();
                continue;
            }
            const size_t verts = static_cast<size_t>(copy->no_verts);
            const unsigned short* source = sources_.data() + copies_[c].first;
            local_.resize(verts);
            if (verts >= static_cast<size_t>(positions)) {
                // A copy as large as the object takes the object's numbers as they are: its work is in proportion
                // to its size all the same, and the sums come out alike whatever the numbering.
                for (size_t v = 0; v < verts; ++v)
                    local_[v] = numbers_[source[v]];
                copy->UpdateNewNormals(local_, positions);
                continue;
            }
            int count = 0;
            for (size_t v = 0; v < verts; ++v) {
                const size_t n = static_cast<size_t>(numbers_[source[v]]);
                if (used_at_[n] != static_cast<int>(c)) {
                    used_at_[n] = static_cast<int>(c);
                    local_of_[n] = count++;
                }
                local_[v] = local_of_[n];
            }
            copy->UpdateNewNormals(local_, count);
        }
        copies_.clear();
        sources_.clear();
    }

    /// Lists every material's name, the first time a face list needs one.
    void ListNames() {
        if (!named_listed_) {
            // The names are listed when a face list first needs one: every material is usually read by then, so the
            // table is sized once and filled in one go.
            named_listed_ = true;
            size_t slots = 16;
            while (slots < 2 * materials_.size())
                slots *= 2;
            first_named_.assign(slots, NameSlot{});
            for (size_t i = 0; i < materials_.size(); ++i)
                if (!materials_[i].name.empty()) NoteName(materials_[i].name, i);
        }
    }

    /// The number of the first material named name, or kNone, for a name that is not empty, once the names are
    /// listed, given the name's hash.
    size_t MaterialNamed(std::string_view name, size_t hash) const {
        const NameSlot slot = first_named_[SlotOf(name, hash)];
        return slot.index == NameSlot::kFree ? kNone : slot.index;
    }

    /// The slot of the name table that lists name (whose hash is given), or the free slot its probe ends at.
    size_t SlotOf(std::string_view name, size_t hash) const {
        const size_t mask = first_named_.size() - 1;
        size_t at = BucketOf(hash);
        for (; first_named_[at].index != NameSlot::kFree; at = (at + 1) & mask)
            if (first_named_[at].check == CheckOf(hash) && materials_[first_named_[at].index].name == name) break;
        return at;
    }

    static size_t NameHash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    /// Where the probe for a name of this hash starts, and the part of the hash its slot keeps.
    size_t BucketOf(size_t hash) const { return hash & (first_named_.size() - 1); }
    static uint32_t CheckOf(size_t hash) { return static_cast<uint32_t>(hash >> 32); }

    /// Lists material index under its name, unless a lower one has that name already. A material's entry names it
    /// by its number: the newest material is the only one whose name changes, and its entry goes first.
    void NoteName(std::string_view name, size_t index) {
        if (index >= NameSlot::kFree) return; // past what a file held in memory can list
        if (2 * (first_named_count_ + 1) > first_named_.size()) {
            std::vector<NameSlot> old(2 * first_named_.size(), NameSlot{});
            old.swap(first_named_);
            const size_t mask = first_named_.size() - 1;
            for (const NameSlot& slot : old) {
                if (slot.index == NameSlot::kFree) continue;
                size_t at = BucketOf(NameHash(materials_[slot.index].name));
                while (first_named_[at].index != NameSlot::kFree)
                    at = (at + 1) & mask;
                first_named_[at] = slot;
            }
        }
        const size_t hash = NameHash(name);
        NameSlot& slot = first_named_[SlotOf(name, hash)];
        if (slot.index != NameSlot::kFree) return;
        slot = NameSlot{CheckOf(hash), static_cast<uint32_t>(index)};
        ++first_named_count_;
    }

    /// Takes out the entry of name when it is material index's. Only the newest material is renamed, and its entry
    /// is the last one placed (the listing goes in material order, and a growth of the table comes before the new
    /// entry), so no entry after it in its run was placed through its slot, and the slot is simply freed.
    void ForgetName(std::string_view name, size_t index) {
        NameSlot& slot = first_named_[SlotOf(name, NameHash(name))];
        if (slot.index != NameSlot::kFree && slot.index == index) {
            slot = NameSlot{};
            --first_named_count_;
        }
    }

    /// The number of the first material named name (the name of face material list h), or kNone. The lists that follow
    /// it straight away are looked up with it, their names read without a word about any damage (the walk says that
    /// when it reaches them): lookups that do not wait on each other overlap their cache misses, where one at a time
    /// each waits for its own.
    size_t FindMaterial(const Header& h, const std::string& name) {
        if (ahead_next_ < ahead_.size() && ahead_[ahead_next_].start == h.start) return ahead_[ahead_next_++].index;
        ahead_.clear();
        ahead_next_ = 0;
        const unsigned char* file = in_.Here() - in_.Pos();
        const size_t size = in_.Size();
        // The names, this list's first, are found first and their slots fetched, then the materials those slots name
        // (whose names the lookups compare), then they are looked up.
        struct Next {
            size_t start;
            std::string_view name;
            size_t hash = 0;
        };
        Next next[kLookAhead];
        size_t found = 0;
        const auto note = [&](size_t start, std::string_view named) {
            next[found] = Next{start, named};
            if (!named.empty()) {
                ListNames();
                next[found].hash = NameHash(named);
                __builtin_prefetch(&first_named_[BucketOf(next[found].hash)]);
            }
            ++found;
        };
        note(h.start, name);
        for (size_t at = h.end; found < kLookAhead && size - at >= 6;) {
            uint16_t id;
            int32_t length;
            std::memcpy(&id, file + at, 2);
            std::memcpy(&length, file + at + 2, 4);
            if (id != CHUNK_FACEMATLIST) break;
            // As ReadHeader ends the chunk.
            const size_t data = at + 6;
            size_t end = size;
            if (length < 6)
                end = data;
            else if (static_cast<uint64_t>(length) <= size - at)
                end = at + static_cast<size_t>(length);
            const void* zero = end > data ? std::memchr(file + data, 0, end - data) : nullptr;
            const size_t name_end = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - file) : end;
            note(at, std::string_view(reinterpret_cast<const char*>(file + data), name_end - data));
            at = end;
        }
        for (size_t k = 0; k < found; ++k) {
            if (next[k].name.empty()) continue;
            const NameSlot slot = first_named_[BucketOf(next[k].hash)];
            if (slot.index != NameSlot::kFree && slot.check == CheckOf(next[k].hash))
                __builtin_prefetch(&materials_[slot.index]);
        }
        const auto lookup = [&](const Next& n) {
            return n.name.empty() ? first_unnamed_ : MaterialNamed(n.name, n.hash);
        };
        for (size_t k = 1; k < found; ++k)
            ahead_.push_back(LookedUp{next[k].start, lookup(next[k])});
        return lookup(next[0]);
    }

    /// The material's own brush, made from the plain look the first time it is needed.
    Brush& Look(Material& m) {
        if (!m.look) m.look = &looks_.emplace_back(white_);
        return *m.look;
    }

    /// Paints s as the material's brush would: every value of its look, and its name.
    void Paint(Surface* s, const Material& m) const {
        s->PaintSurface(m.look ? m.look : &white_);
        s->brush->name = m.name;
    }

    /// Notes material index under its name, unless a lower one has that name already.
    void Enter(const std::string& name, size_t index) {
        ahead_.clear();
        if (!name.empty()) {
            if (named_listed_) NoteName(name, index);
        } else if (first_unnamed_ == kNone) {
            first_unnamed_ = index;
        }
    }

    void Problem(const char* what) { problems_.Report(what); }

    ReadProblems problems_;
    ByteReader in_;
    Mesh* mesh_ = nullptr;
    Surface* open_ = nullptr;
    std::vector<int> used_faces_;
    /// A material surface of the open surface's object: its vertices are copies of the open surface's vertices
    /// sources_[first] onwards, one for each of its vertices.
    struct Copied {
        Surface* surf;
        size_t first;
    };
    std::vector<Copied> copies_;
    std::vector<unsigned short> sources_;
    /// The smoothing's position numbers: of the open surface's vertices, and of one copy's; which copy last used
    /// each position of the open surface and what it numbered it.
    std::vector<int> numbers_, local_, used_at_, local_of_;
    /// The file's materials, alive for the load only: surfaces take copies. Kept together rather than one
    /// allocation each, as are the names, since a file may hold tens of thousands.
    std::deque<Material> materials_;
    std::deque<Brush> looks_;
    /// The look of a new material: white.
    Brush white_;
    /// The first (lowest) material number of each name, so a face list finds its material without a scan.
    /// Every material starts without a name, so those are kept apart: most are named at once, and the map then
    /// sees one entry a material instead of an entry made and dropped again.
    /// The table is open, at most half full, and probed slot by slot from a name's hash: a slot holds the upper
    /// half of the hash and the material's number, and the name is checked against the material's own.
    struct NameSlot {
        static constexpr uint32_t kFree = UINT32_MAX;
        uint32_t check = 0;
        uint32_t index = kFree;
    };
    std::vector<NameSlot> first_named_;
    size_t first_named_count_ = 0;
    bool named_listed_ = false; ///< whether first_named_ lists the names yet
    static constexpr size_t kNone = static_cast<size_t>(-1);
    /// Face material lists looked up ahead: where each starts and the material it names. Any change to the names
    /// clears them.
    struct LookedUp {
        size_t start, index;
    };
    static constexpr size_t kLookAhead = 16;
    std::vector<LookedUp> ahead_;
    size_t ahead_next_ = 0;
    size_t first_unnamed_ = kNone;
    Material* material_ = nullptr;
    int map_kind_ = 0;
    Texture* map_ = nullptr;
    std::unique_ptr<Texture> map_template_;
    int diffuse_[3] = {0, 0, 0};
};

} // namespace

Mesh* Load3DSBytes(const std::string& bytes, const std::string& path, Entity* parent) {
    return Loader3DS(path, bytes).Load(parent);
}

Mesh* Load3DSFile(const std::string& path, Entity* parent) {
    std::string file_path = path;
    ModelFile file;
    if (!file.Read(file_path)) return nullptr;
    return Load3DSBytes(file.Bytes(), file_path, parent);
}
