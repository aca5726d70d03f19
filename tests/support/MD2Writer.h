#pragma once
// Builds MD2 model files in memory for tests and fuzz seeds. The header's counts and offsets are filled in from
// what was added; tests overwrite header fields afterwards to make broken files.
#include "support/ModelWriters.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MD2Writer {
public:
    struct Frame {
        std::array<float, 3> scale{1, 1, 1}, move{0, 0, 0};
        /// x, y, z and normal number, one byte each, per vertex.
        std::vector<std::array<uint8_t, 4>> verts;
    };

    int32_t magic = 844121161, version = 8, skin_width = 256, skin_height = 256, verts = 0;
    std::vector<std::array<int16_t, 2>> tex_coords;
    std::vector<std::array<int16_t, 6>> tris;
    std::vector<Frame> frames;

    /// Header field offsets, for tests that break them.
    enum Field {
        VERTS = 24,
        TEX_COUNT = 28,
        TRI_COUNT = 32,
        FRAME_COUNT = 40,
        TEX_AT = 48,
        TRI_AT = 52,
        FRAMES_AT = 56
    };

    std::string Bytes() const {
        ByteWriter w;
        const int32_t header = 68;
        const int32_t tex_at = header;
        const int32_t tri_at = tex_at + 4 * static_cast<int32_t>(tex_coords.size());
        const int32_t frames_at = tri_at + 12 * static_cast<int32_t>(tris.size());
        const int32_t frame_size = 40 + 4 * verts;
        const int32_t end = frames_at + frame_size * static_cast<int32_t>(frames.size());
        w.Ints({magic, version, skin_width, skin_height, frame_size, 0, verts, static_cast<int32_t>(tex_coords.size()),
                static_cast<int32_t>(tris.size()), 0, static_cast<int32_t>(frames.size()), header, tex_at, tri_at,
                frames_at, end, end});
        for (const auto& st : tex_coords)
            for (int16_t v : st)
                w.U16(v);
        for (const auto& t : tris)
            for (int16_t v : t)
                w.U16(v);
        for (const Frame& f : frames) {
            w.Floats({f.scale[0], f.scale[1], f.scale[2], f.move[0], f.move[1], f.move[2]});
            w.Raw(std::string(16, '\0'));
            for (const auto& v : f.verts)
                for (uint8_t b : v)
                    w.U8(b);
        }
        return w.bytes;
    }

    /// The bytes with one header int replaced.
    std::string With(Field field, int32_t value) const {
        ByteWriter w;
        w.bytes = Bytes();
        w.PatchI32(field, value);
        return w.bytes;
    }
};

/// A triangle of three vertices with two frames: frame 1 is frame 0 moved up by 1.
inline MD2Writer MD2Triangle() {
    MD2Writer w;
    w.verts = 3;
    w.tex_coords = {{0, 0}, {64, 0}, {0, 128}};
    w.tris = {{0, 1, 2, 0, 1, 2}};
    MD2Writer::Frame f;
    f.verts = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 161}};
    w.frames.push_back(f);
    f.move = {0, 1, 0};
    w.frames.push_back(f);
    return w;
}

/// A strip of verts vertices (two columns) in frames frames whose middle column is drawn with two texture
/// coordinates in every other row, so loading it makes seam copies; every frame moves every vertex.
inline std::string MakeStripMD2(int verts, int frames) {
    MD2Writer w;
    w.verts = verts;
    const int rows = verts / 2;
    for (int i = 0; i < verts; ++i)
        w.tex_coords.push_back({int16_t(i % 2 * 128), int16_t(i / 2 % 256)});
    w.tex_coords.push_back({64, 0}); // the seam's second coordinate
    const int16_t seam = int16_t(verts);
    for (int r = 0; r + 1 < rows; ++r) {
        const int16_t a = int16_t(2 * r), b = int16_t(a + 1), c = int16_t(a + 2), d = int16_t(a + 3);
        w.tris.push_back({a, b, c, a, b, c});
        // Every other row names its left vertices with the seam coordinate.
        if (r % 2)
            w.tris.push_back({b, d, c, seam, d, seam});
        else
            w.tris.push_back({b, d, c, b, d, c});
    }
    MD2Writer::Frame f;
    f.verts.resize(size_t(verts));
    for (int k = 0; k < frames; ++k) {
        f.scale = {0.1f, 0.1f, 0.1f};
        f.move = {float(k), 0, 0};
        for (int i = 0; i < verts; ++i)
            f.verts[size_t(i)] = {uint8_t(i * 7 + k), uint8_t(i / 2), uint8_t(k), uint8_t((i + k) % 162)};
        w.frames.push_back(f);
    }
    return w.Bytes();
}
