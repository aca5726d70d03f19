/*
 * Writes PNG and DDS texture files or bytes for tests. TempPath names a file after the running
 * test and records it, so the files are removed when the program ends. Solid and Put fill RGBA
 * buffers that WritePng or PngBytes encode. DdsHeader gives a 128-byte header, and SolidDds
 * follows it with one solid colour per face for every mip level, built from SolidBlock when the
 * header's compressed flag is set.
 */
#include "support/TextureFiles.h"

#include "tools/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace texfiles {

namespace {
/// Removes the files the tests wrote when the test program ends.
struct Cleanup {
    std::vector<std::string> paths;
    ~Cleanup() {
        for (const std::string& p : paths)
            std::remove(p.c_str());
    }
};
// A function-local static is built on first use and destroyed at program exit, and its destructor
// then removes every recorded path.
Cleanup& Written() {
    static Cleanup cleanup;
    return cleanup;
}
} // namespace

std::string TempPath(const std::string& name) {
    // The counter spans the whole program, so two calls in one test never share a path; with the
    // counter at 2, name "a.png" in Suite.Case gives TempDir() + "grelmoth_Suite_Case_2_a.png".
    static int counter = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "x";
    // A '/' in a test's name would otherwise turn part of the file name into a folder.
    std::replace(test.begin(), test.end(), '/', '_');
    std::string path = ::testing::TempDir() + "grelmoth_" + test + "_" + std::to_string(++counter) + "_" + name;
    Written().paths.push_back(path);
    return path;
}

void WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    // ASSERT returns only from this function, so on a size mismatch no file is written and the
    // calling test goes on.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(w) * h * 4);
    const std::string bytes = writers::PngRGBA(w, h, rgba);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string PngBytes(int w, int h, const std::vector<unsigned char>& rgba) {
    return writers::PngRGBA(w, h, rgba);
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<unsigned char> Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

void Put(std::vector<unsigned char>& rgba, int w, int x, int y, unsigned char r, unsigned char g, unsigned char b,
         unsigned char a) {
    size_t i = (static_cast<size_t>(y) * w + x) * 4;
    rgba[i] = r;
    rgba[i + 1] = g;
    rgba[i + 2] = b;
    rgba[i + 3] = a;
}

DdsHeader DdsHeader::Dxt(const char* fourcc, std::uint32_t w, std::uint32_t h, std::uint32_t mips) {
    DdsHeader d;
    std::memcpy(d.fourcc, fourcc, 4);
    d.width = w;
    d.height = h;
    d.mip_count = mips;
    return d;
}

DdsHeader DdsHeader::Plain(std::uint32_t bits, std::uint32_t w, std::uint32_t h, bool bgr_masks,
                           std::uint32_t alpha_mask) {
    DdsHeader d;
    // Plain headers leave the 0x4 flag unset, which is the flag SolidDds tests to choose raw
    // pixels over blocks.
    d.pf_flags = 0x40 | (bits == 32 ? 0x1 : 0);
    std::memcpy(d.fourcc, "\0\0\0\0", 4);
    d.bit_count = bits;
    d.width = w;
    d.height = h;
    d.red = bgr_masks ? 0xff0000 : 0xff;
    d.green = 0xff00;
    d.blue = bgr_masks ? 0xff : 0xff0000;
    d.alpha = bits == 32 ? alpha_mask : 0;
    return d;
}

namespace {
// Writes least significant byte first.
void Put32(std::vector<unsigned char>& b, size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

std::vector<unsigned char> DdsHeader::Bytes() const {
    // Fields not written below stay zero.
    std::vector<unsigned char> b(128, 0);
    std::memcpy(b.data(), magic, 4);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1007);
    Put32(b, 12, height);
    Put32(b, 16, width);
    Put32(b, 24, depth);
    Put32(b, 28, mip_count);
    Put32(b, 76, 32);
    Put32(b, 80, pf_flags);
    std::memcpy(b.data() + 84, fourcc, 4);
    Put32(b, 88, bit_count);
    Put32(b, 92, red);
    Put32(b, 96, green);
    Put32(b, 100, blue);
    Put32(b, 104, alpha);
    Put32(b, 108, 0x1000);
    Put32(b, 112, caps2);
    return b;
}

std::vector<unsigned char> SolidBlock(const std::string& fourcc, unsigned char r, unsigned char g, unsigned char b) {
    // Packs the colour as 5-6-5 bits; pure red (255, 0, 0) gives 31 << 11 = 0xF800, stored as
    // bytes 0x00 then 0xF8.
    std::uint16_t c = static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    // Both end points the same colour and every index 0: the block is that colour throughout.
    std::vector<unsigned char> colour = {static_cast<unsigned char>(c),
                                         static_cast<unsigned char>(c >> 8),
                                         static_cast<unsigned char>(c),
                                         static_cast<unsigned char>(c >> 8),
                                         0,
                                         0,
                                         0,
                                         0};
    // A DXT1 block is the 8 colour bytes alone; the other formats put 8 alpha bytes first, 16
    // bytes in all.
    if (fourcc == "DXT1") return colour;
    std::vector<unsigned char> block;
    if (fourcc == "DXT3")
        block.assign(8, 0xff); // sixteen 4-bit alphas of 15
    else
        block = {255, 255, 0, 0, 0, 0, 0, 0}; // both alpha end points 255, every index 0
    block.insert(block.end(), colour.begin(), colour.end());
    return block;
}

std::vector<unsigned char> SolidDds(const DdsHeader& header, const std::vector<Rgb>& colours) {
    std::vector<unsigned char> out = header.Bytes();
    bool compressed = (header.pf_flags & 0x4) != 0;
    std::string fourcc(header.fourcc, 4);
    // With the 0x200 bit set there are six faces; face f takes colours[f], and the last colour
    // repeats when fewer are given.
    int faces = (header.caps2 & 0x200) ? 6 : 1;
    int levels = header.mip_count > 0 ? static_cast<int>(header.mip_count) : 1;
    // Raw pixels go out blue first only for masks that match DdsHeader::Plain with bgr_masks set,
    // on 24 bits or with an alpha mask of 0xff000000.
    bool bgr = header.red == 0xff0000 && header.green == 0xff00 && header.blue == 0xff &&
               (header.bit_count == 24 || header.alpha == 0xff000000u);
    for (int f = 0; f < faces; ++f) {
        Rgb c = colours[std::min<size_t>(f, colours.size() - 1)];
        std::uint32_t w = header.width, h = header.height;
        for (int l = 0; l < levels; ++l) {
            if (compressed) {
                std::vector<unsigned char> block = SolidBlock(fourcc, c.r, c.g, c.b);
                // Each level is counted in 4x4 blocks rounded up, with at least one; 10x6 gives 3
                // * 2 = 6 blocks.
                std::uint32_t blocks = std::max(1u, (w + 3) / 4) * std::max(1u, (h + 3) / 4);
                for (std::uint32_t i = 0; i < blocks; ++i)
                    out.insert(out.end(), block.begin(), block.end());
            } else {
                for (std::uint32_t i = 0; i < w * h; ++i) {
                    if (bgr)
                        out.insert(out.end(), {c.b, c.g, c.r});
                    else
                        out.insert(out.end(), {c.r, c.g, c.b});
                    // A 32-bit pixel gets an opaque alpha byte after its three colour bytes.
                    if (header.bit_count == 32) out.push_back(255);
                }
            }
            // Each level halves the size but never below 1, so 8x2 goes to 4x1, then 2x1, then
            // 1x1.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    return out;
}

} // namespace texfiles
