// Writes seed inputs for the fuzz targets: small good files of each kind made by the test writers, into
// <folder>/b3d, <folder>/3ds, <folder>/md2, <folder>/x, <folder>/dds and <folder>/image; lifecycle runs; the
// texts the game reads: command files (<folder>/console), build-number files and input scripts; and the platform's
// decoders' PNG, WAV and Ogg Vorbis files (<folder>/decoders).
#include "support/JpegWriter.h"
#include "support/MD2Writer.h"
#include "support/ModelWriters.h"
#include "support/XWriter.h"
#include "tools/writers/OggWriter.h"
#include "tools/writers/PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

void Save(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string SkinnedB3D() {
    B3DWriter w;
    w.Header();
    B3DWriter::Tex tex;
    tex.file = "skin.png";
    w.Texs({tex});
    B3DWriter::Brus brush;
    brush.name = "skin";
    brush.texs = {0};
    w.Brushes({brush});
    w.Node("body", 0, 1, 2);
    w.Mesh(0);
    std::vector<B3DWriter::Vertex> verts(4);
    for (int i = 0; i < 4; ++i) {
        verts[i].x = float(i & 1);
        verts[i].y = float(i >> 1);
        verts[i].uv = {0.5f, 0.5f};
    }
    w.Vrts(3, 1, 2, verts);
    w.Tris(0, {0, 1, 2, 1, 3, 2});
    w.End();
    w.Anim(4);
    w.Node("bone", 1, 0, 0);
    w.Bone({{0, 0.5f}, {1, 1}});
    B3DWriter::Key k;
    k.frame = 2;
    w.Keys(7, {k});
    w.EndAll();
    return w.bytes;
}

std::string Materials3DS() {
    Writer3DS w;
    w.Start();
    w.Material("m");
    w.DiffuseBytes(10, 20, 30);
    Writer3DS::Map map;
    map.file = "wall.png";
    map.has_values = true;
    w.TextureMap(map);
    w.End();
    w.Object("o");
    w.Vertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    w.MapList({0, 0, 1, 0, 1, 1, 0, 1});
    w.Faces({0, 1, 2, 0, 2, 3});
    w.FaceMaterials("m", {1});
    w.EndAll();
    return w.bytes;
}

/// A DDS file: the 128-byte header, then data bytes of a repeating pattern.
std::string Dds(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::uint32_t pf_flags, const char* fourcc,
                std::uint32_t bits, std::uint32_t caps2, std::size_t data_bytes) {
    std::string b(128, '\0');
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b.replace(0, 4, "DDS ");
    put(4, 124);
    put(12, h);
    put(16, w);
    put(28, mips);
    put(76, 32);
    put(80, pf_flags);
    b.replace(84, 4, fourcc, 4);
    put(88, bits);
    put(92, 0xff0000);
    put(96, 0xff00);
    put(100, 0xff);
    put(104, bits == 32 ? 0xff000000u : 0);
    put(112, caps2);
    for (std::size_t i = 0; i < data_bytes; ++i)
        b.push_back(static_cast<char>(i * 37));
    return b;
}

/// A frame grid choice (width, height, first frame + 8, count) followed by a PNG of w x h pixels.
std::string FramedPng(const std::filesystem::path& scratch, int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>(i * 13);
    stbi_write_png(scratch.string().c_str(), w, h, 4, px.data(), w * 4);
    std::ifstream in(scratch, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(scratch);
    return std::string{4, 4, 9, 3} + png;
}

/// A 16-bit PCM WAV file of the samples at rate Hz, with a chunk the reader skips before its data.
std::string Wav(const std::vector<std::int16_t>& samples, int channels, int rate) {
    std::string b;
    auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<char>(v >> (8 * i)));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    b += "RIFF";
    put(4 + 24 + 12 + 8 + data, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * 2), 4);
    put(static_cast<std::uint32_t>(channels * 2), 2);
    put(16, 2);
    b += "LIST";
    put(4, 4);
    b += "INFO";
    b += "data";
    put(data, 4);
    for (std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    return b;
}

/// A short tone, -1 to 1, interleaved when there are two channels.
std::vector<float> Tone(int frames, int channels) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(0.5f * std::sin(0.05f * float(i) * float(c + 1)));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    Save(root / "b3d" / "skinned.b3d", SkinnedB3D());
    Save(root / "b3d" / "grid.b3d", MakeGridB3D(64));
    Save(root / "3ds" / "materials.3ds", Materials3DS());
    Save(root / "md2" / "triangle.md2", MD2Triangle().Bytes());
    Save(root / "x" / "frames.x", XText("Material Red { 1; 0; 0; 1;; 1; 0;0;0;; 0;0;0;; }\n" +
                                        XFrame("a", 1, 2, 3, XTriangle("MeshMaterialList { 1; 1; 0;; {Red} }\n"))));
    // DXT1 16 x 16 with its whole chain (128 + 32 + 8 + 8 + 8 bytes), a plain 32-bit cube with two levels a face,
    // and a 24-bit picture of odd width.
    Save(root / "dds" / "dxt1.dds", Dds(16, 16, 5, 0x4, "DXT1", 0, 0, 184));
    Save(root / "dds" / "cube.dds", Dds(2, 2, 2, 0x41, "\0\0\0\0", 32, 0xfe00, 6 * 20));
    Save(root / "dds" / "rgb.dds", Dds(5, 3, 0, 0x40, "\0\0\0\0", 24, 0, 45));
    std::filesystem::create_directories(root / "image");
    Save(root / "image" / "strip.bin", FramedPng(root / "image" / "scratch.png", 16, 4));
    // A progressive JPEG of 237 x 11 whose one AC scan runs past the marker that ends it: as found (a table
    // segment longer than the file follows the scan), and ended by an end-of-image marker, which decodes.
    const std::string progressive_ac(
        "\xff\xd8\xff\xc2\x00\x11\x08\x00\x0b\x00\xed\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x29\x10"
        "\x00\x01\x02\x05\x05\x00\x02\x02\x02\x03\x00\x00\x00\x00\x00\x00\x00\x06\x08\x05\xd3\xc5\xe2\xab\xe5\xb7"
        "\xfc\x37\xff\xc4\xb0\xab\xe5\xb7\xfc\x37\xff\xc4\xff\xda\x00\x08\x01\x01\x00\x01\x08\x00\xb0\xb7\xfc\x37",
        78);
    Save(root / "image" / "progressive-ac.bin", std::string{4, 4, 9, 3} + progressive_ac + "\xff\xc4");
    Save(root / "image" / "progressive-ac-ended.bin", std::string{4, 4, 9, 3} + progressive_ac + "\xff\xd9");
    // A baseline colour JPEG of 64 x 32 in flat blocks, a restart marker after each row of MCUs, whose second
    // interval lost half its data: the decoder ends that interval alone and picks up at the next marker.
    {
        jpegw::Table dc{0, 0, {}}, ac{1, 0, {{1, 0x00}}};
        for (int category = 0; category <= 11; ++category)
            dc.codes.push_back({4, static_cast<unsigned char>(category)});
        jpegw::Bytes data;
        for (int row = 0; row < 4; ++row) {
            jpegw::ScanBits bits({dc, ac});
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 3; ++c)
                    bits.Symbol(0, 0, x == 0 ? 5 : 0).Bits(16u + unsigned(c + row), x == 0 ? 5 : 0).Symbol(1, 0, 0x00);
            jpegw::Bytes interval = bits.Done();
            data.insert(data.end(), interval.begin(),
                        interval.begin() + std::ptrdiff_t(row == 1 ? 3 : interval.size()));
            if (row < 3) data.insert(data.end(), {0xFF, static_cast<unsigned char>(0xD0 + row)});
        }
        jpegw::Writer jpeg;
        jpeg.Quant().Frame(false, 64, 32, {{1, 0x11}, {2, 0x11}, {3, 0x11}}).Huffman(dc).Huffman(ac).RestartInterval(8);
        const jpegw::Bytes file = jpeg.Scan({{1, 0x00}, {2, 0x00}, {3, 0x00}}, 0, 63, 0, 0, data).End();
        Save(root / "image" / "restart-interval-lost-bytes.bin",
             std::string{4, 4, 9, 3} + std::string(file.begin(), file.end()));
    }
    // A progressive colour picture with a restart marker every 7 MCUs, made by a common encoder: whole, and with the
    // tail of an interval a third of the way in lost, so that a later refinement reaches blocks left unread.
    {
        std::ifstream in(GRELMOTH_PICTURES_DIR "/progressive-restart-7-colour-120x88.jpg", std::ios::binary);
        const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Save(root / "image" / "progressive-restarts.bin", std::string{4, 4, 9, 3} + whole);
        std::size_t marker = whole.size() / 3;
        while (marker + 1 < whole.size() && !(whole[marker] == '\xff' && (whole[marker + 1] & 0xF8) == 0xD0))
            ++marker;
        if (marker + 1 < whole.size() && marker > 12) {
            const std::string damaged = whole.substr(0, marker - 12) + whole.substr(marker);
            Save(root / "image" / "progressive-restarts-tail-lost.bin", std::string{4, 4, 9, 3} + damaged);
            // That marker lost, so that the data before the next are read as intervals to weigh its number; or
            // numbered three ahead, where its interval's data end.
            Save(root / "image" / "progressive-restarts-marker-lost.bin",
                 std::string{4, 4, 9, 3} + whole.substr(0, marker) + whole.substr(marker + 2));
            std::string renumbered = whole;
            renumbered[marker + 1] = static_cast<char>(0xD0 | ((renumbered[marker + 1] + 3) & 7));
            Save(root / "image" / "progressive-restarts-renumbered.bin", std::string{4, 4, 9, 3} + renumbered);
        }
        // Every scan's markers numbered on from the scan before, as some encoders number them.
        std::string numbered_on = whole;
        unsigned count = 0;
        for (std::size_t at = 0; at + 1 < numbered_on.size(); ++at)
            if (numbered_on[at] == '\xff' && (numbered_on[at + 1] & 0xF8) == 0xD0)
                numbered_on[at + 1] = static_cast<char>(0xD0 | (count++ & 7));
        Save(root / "image" / "progressive-restarts-numbered-on.bin", std::string{4, 4, 9, 3} + numbered_on);
    }
    // A GIF whose 16 x 16 first image lies at (100, 100) of a 1024 x 1024 screen: the rest of the screen is a fill.
    Save(root / "image" / "gif-image-on-larger-screen.bin",
         std::string{4, 4, 9, 3} +
             std::string("GIF89a\x00\x04\x00\x04\xf0\x00\x00\xff\x00\x00\x00\x00\x00\x21\xf9\x04\x00\x00\x00\x00\x00"
                         "\x2c\x64\x00\x64\x00\x10\x00\x10\x00\x00\x02\x0e\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda"
                         "\x8b\xb3\x3e\x05\x00\x3b",
                         55));
    // Lifecycle runs: three bytes a step, a few hundred steps each.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::string steps(600, '\0');
        for (char& c : steps)
            c = static_cast<char>(random());
        Save(root / "lifecycle" / ("run" + std::to_string(seed)), steps);
    }
    // Command files, split at each byte 0xFF into a.txt to d.txt: files that run each other and themselves, with
    // commands that make and move entities and set and get console variables.
    Save(root / "console" / "self", "exec a.txt\nexec a.txt\n");
    Save(root / "console" / "chain", "rem one\r\nexec b.txt\nset gfx.fov 90\nget debug\n\xff"
                                     "exec c.txt\nexec a.txt\ncreatecube\npositionentity 1 2 3\n\xff"
                                     "spawnpos 1 2 3 0 90 0\ncreatesphere\nrotateentity 0 45 0\nexec d.txt\n\xff"
                                     "cls\nclscmd\nset debug 1\nREM done\n");
    // Variables whose setting also acts: a new frame texture and viewport, the frame timer.
    Save(root / "console" / "vars", "set gfx.virtualwidth 64\nset gfx.virtualheight 48\nset gfx.hd 1\n"
                                    "set gfx.timescale 30\nget gfx.hd\n");
    // A map: the length of its command file, whether its model is also its collision model, the command file, then
    // the model.
    const std::string map_bat = "spawnpos 0 20 0 0 0 0\ncreatecube\nexec data\\bat\\maps\\m.txt\n";
    const std::string map_model = Materials3DS();
    Save(root / "map" / "plain", std::string{static_cast<char>(map_bat.size()), 0} + map_bat + map_model);
    Save(root / "map" / "collision", std::string{static_cast<char>(map_bat.size()), 1} + map_bat + map_model);
    const std::string sizes_bat = "set gfx.virtualwidth 64\nset gfx.virtualheight 48\n";
    Save(root / "map" / "sizes", std::string{static_cast<char>(sizes_bat.size()), 0} + sizes_bat + map_model);
    Save(root / "buildnumber" / "line", "Global AutoBuildNumber$ = \"1453\"\r\n");
    Save(root / "buildnumber" / "hex", "Global AutoBuildNumber:String\"$7fffffff\"\n");
    Save(root / "inputscript" / "walk", "0 click 1\n60 keydown 87 # walk\n160 keyup 87\n280 mousemove 50 0\n"
                                        "300 keydown 192\n310 char exit\n320 mousedown 2\n321 mouseup 2\n"
                                        "400 close\n");
    // The decoders' target: an even first byte then a PNG, an odd one then a WAV or Ogg Vorbis file.
    std::vector<unsigned char> rgba(8 * 6 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<unsigned char>(i * 29);
    Save(root / "decoders" / "rgba.png", std::string(1, 0) + writers::PngRGBA(8, 6, rgba));
    Save(root / "decoders" / "palette.png",
         std::string(1, 2) + writers::PngPalette(5, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2},
                                                 {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 2));
    // A 16 x 16 PNG whose text chunk, before any image data, claims 2^31 - 1 bytes of a 54-byte file.
    Save(root / "decoders" / "text-claims-2g.png",
         std::string("\x00\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00"
                     "\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00\x1f\xf3\xff\x61\x7f\xff"
                     "\xff\xff\x74\x45\x58\x74\x61\x00\x62\x61\x00\x62\x61\x00\x62\x61\x00\x62",
                     54));
    std::vector<std::int16_t> pcm;
    for (float v : Tone(64, 2))
        pcm.push_back(static_cast<std::int16_t>(v * 32767));
    Save(root / "decoders" / "stereo.wav", std::string(1, 1) + Wav(pcm, 2, 22050));
    Save(root / "decoders" / "mono.ogg", std::string(1, 3) + writers::OggVorbis(Tone(2000, 1), 11025, 1, 0.0f));
    return 0;
}
