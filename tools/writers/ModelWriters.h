#pragma once
// Byte writers that build B3D and 3DS model files in memory, for the data generator, tests, fuzz seeds and
// benchmarks. Chunks nest: Begin writes a header with room for the size and End fills it in. Nothing here checks
// the layout, so broken files are as easy to make as good ones.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

/// Little-endian bytes with nested chunks.
class ByteWriter {
public:
    std::string bytes;

    void U8(int v) { bytes += static_cast<char>(v & 0xff); }
    void U16(int v) {
        U8(v);
        U8(v >> 8);
    }
    void I32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<int>(u >> (8 * i)));
    }
    void F32(float f) {
        int32_t bits;
        std::memcpy(&bits, &f, 4);
        I32(bits);
    }
    void Floats(std::initializer_list<float> values) {
        for (float f : values)
            F32(f);
    }
    void Ints(std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            I32(v);
    }
    /// The text and a zero byte.
    void Str(const std::string& s) {
        bytes += s;
        U8(0);
    }
    void Raw(const std::string& s) { bytes += s; }
    size_t Size() const { return bytes.size(); }
    void PatchI32(size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    }

protected:
    std::vector<size_t> open_;
};

/// B3D: a 4-character tag, a 32-bit size of the data that follows, the data.
class B3DWriter : public ByteWriter {
public:
    /// Opens a chunk; End closes the one opened last.
    void Begin(const char* tag) {
        bytes.append(tag, 4);
        open_.push_back(bytes.size());
        I32(0);
    }
    void End() {
        size_t at = open_.back();
        open_.pop_back();
        PatchI32(at, static_cast<int32_t>(bytes.size() - at - 4));
    }
    void EndAll() {
        while (!open_.empty())
            End();
    }

    /// "BB3D" and the version; left open for the chunks of the file.
    void Header(int version = 1) {
        Begin("BB3D");
        I32(version);
    }

    struct Tex {
        std::string file;
        int flags = 1, blend = 2;
        float x_pos = 0, y_pos = 0, x_scale = 1, y_scale = 1, rotation = 0;
    };
    void Texs(const std::vector<Tex>& texs) {
        Begin("TEXS");
        for (const Tex& t : texs) {
            Str(t.file);
            Ints({t.flags, t.blend});
            Floats({t.x_pos, t.y_pos, t.x_scale, t.y_scale, t.rotation});
        }
        End();
    }

    struct Brus {
        std::string name;
        float r = 1, g = 1, b = 1, a = 1, shine = 0;
        int blend = 1, fx = 0;
        std::vector<int> texs;
    };
    /// Every brush gives n texture numbers, n being the first brush's count.
    void Brushes(const std::vector<Brus>& brushes) {
        Begin("BRUS");
        int n = brushes.empty() ? 0 : static_cast<int>(brushes[0].texs.size());
        I32(n);
        for (const Brus& b : brushes) {
            Str(b.name);
            Floats({b.r, b.g, b.b, b.a, b.shine});
            Ints({b.blend, b.fx});
            for (int i = 0; i < n; ++i)
                I32(i < static_cast<int>(b.texs.size()) ? b.texs[i] : -1);
        }
        End();
    }

    /// Opens a NODE (close it with End after its MESH or BONE, KEYS, children and ANIM).
    void Node(const std::string& name, float px = 0, float py = 0, float pz = 0, float sx = 1, float sy = 1,
              float sz = 1, float qw = 1, float qx = 0, float qy = 0, float qz = 0) {
        Begin("NODE");
        Str(name);
        Floats({px, py, pz, sx, sy, sz, qw, qx, qy, qz});
    }
    /// Opens a MESH (its VRTS and TRIS follow).
    void Mesh(int brush = -1) {
        Begin("MESH");
        I32(brush);
    }

    struct Vertex {
        float x = 0, y = 0, z = 0;
        float nx = 0, ny = 0, nz = 0;
        float r = 1, g = 1, b = 1, a = 1;
        std::vector<float> uv; ///< sets x set size floats
    };
    void Vrts(int flags, int sets, int set_size, const std::vector<Vertex>& verts) {
        Begin("VRTS");
        Ints({flags, sets, set_size});
        for (const Vertex& v : verts) {
            Floats({v.x, v.y, v.z});
            if (flags & 1) Floats({v.nx, v.ny, v.nz});
            if (flags & 2) Floats({v.r, v.g, v.b, v.a});
            for (int i = 0; i < sets * set_size; ++i)
                F32(i < static_cast<int>(v.uv.size()) ? v.uv[i] : 0.0f);
        }
        End();
    }
    void Tris(int brush, const std::vector<int>& corners) {
        Begin("TRIS");
        I32(brush);
        for (int c : corners)
            I32(c);
        End();
    }
    void Anim(int frames, int flags = 0, float fps = 60) {
        Begin("ANIM");
        I32(flags);
        I32(frames);
        F32(fps);
        End();
    }
    /// (vertex number, weight) pairs.
    void Bone(const std::vector<std::pair<int, float>>& weights) {
        Begin("BONE");
        for (auto [v, w] : weights) {
            I32(v);
            F32(w);
        }
        End();
    }
    struct Key {
        int frame = 0;
        float p[3] = {0, 0, 0};
        float s[3] = {1, 1, 1};
        float q[4] = {1, 0, 0, 0}; ///< w, x, y, z
    };
    void Keys(int flags, const std::vector<Key>& keys) {
        Begin("KEYS");
        I32(flags);
        for (const Key& k : keys) {
            I32(k.frame);
            if (flags & 1) Floats({k.p[0], k.p[1], k.p[2]});
            if (flags & 2) Floats({k.s[0], k.s[1], k.s[2]});
            if (flags & 4) Floats({k.q[0], k.q[1], k.q[2], k.q[3]});
        }
        End();
    }
};

/// 3DS: a 16-bit id and a 32-bit length that counts the 6 header bytes.
class Writer3DS : public ByteWriter {
public:
    void Begin(int id) {
        U16(id);
        open_.push_back(bytes.size());
        I32(0);
    }
    void End() {
        size_t at = open_.back();
        open_.pop_back();
        PatchI32(at, static_cast<int32_t>(bytes.size() - at + 2));
    }
    void EndAll() {
        while (!open_.empty())
            End();
    }
    /// A whole chunk of raw data.
    void Chunk(int id, const std::string& data) {
        Begin(id);
        Raw(data);
        End();
    }

    /// Opens the main chunk and the editor chunk.
    void Start() {
        Begin(0x4D4D);
        Begin(0x0002);
        I32(3);
        End();
        Begin(0x3D3D);
    }
    /// Opens an object block and its tri-mesh.
    void Object(const std::string& name) {
        Begin(0x4000);
        Str(name);
        Begin(0x4100);
    }
    void Vertices(const std::vector<float>& xyz) {
        Begin(0x4110);
        U16(static_cast<int>(xyz.size() / 3));
        for (float f : xyz)
            F32(f);
        End();
    }
    /// Opens the face list (its face-material lists follow; End closes it).
    void Faces(const std::vector<int>& abc) {
        Begin(0x4120);
        U16(static_cast<int>(abc.size() / 3));
        for (size_t i = 0; i < abc.size(); i += 3) {
            U16(abc[i]);
            U16(abc[i + 1]);
            U16(abc[i + 2]);
            U16(7);
        }
    }
    void FaceMaterials(const std::string& material, const std::vector<int>& faces) {
        Begin(0x4130);
        Str(material);
        U16(static_cast<int>(faces.size()));
        for (int f : faces)
            U16(f);
        End();
    }
    void MapList(const std::vector<float>& uv) {
        Begin(0x4140);
        U16(static_cast<int>(uv.size() / 2));
        for (float f : uv)
            F32(f);
        End();
    }
    /// Opens a material block with its name.
    void Material(const std::string& name) {
        Begin(0xAFFF);
        Begin(0xA000);
        Str(name);
        End();
    }
    void DiffuseBytes(int r, int g, int b, int colour_id = 0x0011) {
        Begin(0xA020);
        Begin(colour_id);
        U8(r);
        U8(g);
        U8(b);
        End();
        End();
    }
    void DiffuseFloats(float r, float g, float b, int colour_id = 0x0010) {
        Begin(0xA020);
        Begin(colour_id);
        Floats({r, g, b});
        End();
        End();
    }
    struct Map {
        std::string file;
        int kind = 0xA200;
        bool has_values = false;
        float v_scale = 1, u_scale = 1, u_offset = 0, v_offset = 0, rotation = 0;
    };
    void TextureMap(const Map& m) {
        Begin(m.kind);
        Begin(0x0030);
        U16(100);
        End();
        Begin(0xA300);
        Str(m.file);
        End();
        if (m.has_values) {
            const int ids[5] = {0xA354, 0xA356, 0xA358, 0xA35A, 0xA35C};
            const float values[5] = {m.v_scale, m.u_scale, m.u_offset, m.v_offset, m.rotation};
            for (int i = 0; i < 5; ++i) {
                Begin(ids[i]);
                F32(values[i]);
                End();
            }
        }
        End();
    }
};

/// A B3D file of one mesh: a grid of about `triangles` triangles with normals, colours and one uv set, cut
/// into two TRIS chunks of different brushes.
inline std::string MakeGridB3D(int triangles) {
    int side = 1;
    while (2 * side * side < triangles)
        ++side;
    B3DWriter w;
    w.Header();
    B3DWriter::Brus a, b;
    a.name = "a";
    b.name = "b";
    w.Brushes({a, b});
    w.Node("grid");
    w.Mesh(-1);
    w.Begin("VRTS");
    w.Ints({3, 1, 2});
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            w.Floats({float(x), 0.0f, float(y), 0, 1, 0, 1, 1, 1, 1});
            w.Floats({float(x) / side, float(y) / side});
        }
    w.End();
    for (int half = 0; half < 2; ++half) {
        w.Begin("TRIS");
        w.I32(half);
        int y0 = half ? side / 2 : 0, y1 = half ? side : side / 2;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < side; ++x) {
                int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                w.Ints({a, c, b, b, c, d});
            }
        w.End();
    }
    w.EndAll();
    return w.bytes;
}

/// A 3DS file of several objects (at most 32767 faces each) holding about `triangles` triangles, half of each
/// object's faces assigned to a material.
inline std::string MakeGrid3DS(int triangles) {
    Writer3DS w;
    w.Start();
    w.Material("stone");
    w.DiffuseBytes(200, 100, 50);
    w.End();
    const int per_object = 2 * 120 * 120; // 28800 faces, 14641 vertices
    for (int done = 0, n = 0; done < triangles; done += per_object, ++n) {
        int side = 120;
        w.Object("part" + std::to_string(n));
        std::vector<float> xyz;
        std::vector<float> uv;
        for (int y = 0; y <= side; ++y)
            for (int x = 0; x <= side; ++x) {
                xyz.insert(xyz.end(), {float(x), float(y), float(n)});
                uv.insert(uv.end(), {float(x) / side, float(y) / side});
            }
        w.Vertices(xyz);
        w.MapList(uv); // before the faces, as files have it, so material surfaces copy the uvs
        std::vector<int> abc;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
                abc.insert(abc.end(), {a, b, c, b, d, c});
            }
        w.Faces(abc);
        std::vector<int> half;
        for (int f = 0; f < per_object; f += 2)
            half.push_back(f);
        w.FaceMaterials("stone", half);
        w.End(); // face list
        w.End(); // tri-mesh
        w.End(); // object
    }
    w.EndAll();
    return w.bytes;
}
