// Decoding JPEG pictures through the texture path (the measure, then the decoder), made by the JPEG writer of the
// tests. Each run reports whether the picture was decoded (decoded 1) or refused (0) and the file's bytes. The
// hostile runs are small files that declare large pictures and many scans: each must cost no more than a real
// picture of its size (an 8192 x 8192 progressive colour picture decodes in about 1.5 s, 4096 x 4096 in about
// 0.3 s). BM_RealPicture decodes the real progressive pictures of tests/data/pictures, which a tighter measure
// must neither refuse nor slow, and BM_BaselineColour a smooth baseline colour picture, whose blocks the decoder's
// mends must not slow either.
#include "engine/geometry/TextureImage.h"
#include "tests/support/JpegWriter.h"

#include <benchmark/benchmark.h>

#include "tests/support/StbImageWrite.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using jpegw::Bytes;
using jpegw::Table;

void Decode(benchmark::State& state, const Bytes& file) {
    bool decoded = false;
    for (auto _ : state) {
        RgbaImage out;
        std::string why;
        decoded = DecodeImage(file.data(), file.size(), out, why);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.counters["decoded"] = decoded;
    state.counters["file_bytes"] = double(file.size());
}

/// AC table 0 whose all-zero code is a coefficient (run 0, size 1), as in the common luminance table: data of zero
/// bytes decode as 63 coefficients a block.
Table ZeroIsACoefficient() {
    return {1, 0, {{1, 0x01}, {2, 0x00}, {3, 0xF0}}};
}

/// A grey picture whose first scan is zero_bytes of zeros and whose other scans have no data at all. Sequential:
/// every scan covers the whole component. Progressive: a DC scan, then full-band AC scans, the first one new and
/// the rest refinements.
Bytes DenseScans(unsigned side, int scans, std::size_t zero_bytes, bool progressive) {
    jpegw::Writer jpeg;
    jpeg.Quant().Frame(progressive, side, side, {{1, 0x11}});
    jpeg.Huffman(jpegw::FlatDcTable()).Huffman(ZeroIsACoefficient());
    for (int s = 0; s < scans; ++s) {
        const Bytes data(s == 0 ? zero_bytes : 0, 0);
        if (!progressive)
            jpeg.Scan({{1, 0x00}}, 0, 63, 0, 0, data);
        else if (s == 0)
            jpeg.Scan({{1, 0x00}}, 0, 0, 0, 0, data);
        else
            jpeg.Scan({{1, 0x00}}, 1, 63, s == 1 ? 0 : 1, 0, data);
    }
    return jpeg.End();
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_FlatGrey64Scans(benchmark::State& state) {
    Decode(state, jpegw::FlatProgressive(unsigned(state.range(0)), unsigned(state.range(0))));
}
BENCHMARK(BM_FlatGrey64Scans)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

/// Arguments: side, scans, kilobytes of zeros in the first scan, progressive.
void BM_DenseScans(benchmark::State& state) {
    Decode(state, DenseScans(unsigned(state.range(0)), int(state.range(1)), std::size_t(state.range(2)) * 1024,
                             state.range(3) != 0));
}
BENCHMARK(BM_DenseScans)
    ->Args({2048, 16, 8, 0})
    ->Args({4096, 64, 128, 0})
    ->Args({8192, 16, 128, 0})
    ->Args({8192, 64, 512, 0})
    ->Args({2048, 16, 8, 1})
    ->Args({4096, 64, 128, 1})
    ->Args({8192, 16, 128, 1})
    ->Args({8192, 64, 512, 1})
    ->Unit(benchmark::kMillisecond);

/// Two million scan headers with no data after a 2048 x 2048 grey frame (20 MB): refused, in the time and memory a
/// walk of the file takes. Run it alone to read the process's peak memory.
void BM_ManyEmptyScans(benchmark::State& state) {
    Bytes file = jpegw::FlatProgressive(2048, 2048, 0);
    const Bytes scan = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 1, 0};
    Bytes scans;
    scans.reserve(scan.size() * 2000000);
    for (int i = 0; i < 2000000; ++i)
        scans.insert(scans.end(), scan.begin(), scan.end());
    file.insert(file.end() - 2, scans.begin(), scans.end());
    Bytes().swap(scans);
    Decode(state, file);
}
BENCHMARK(BM_ManyEmptyScans)->Unit(benchmark::kMillisecond);

/// Arguments: side, refinement scans.
void BM_PaidRefinements(benchmark::State& state) {
    Decode(state, jpegw::RefinedProgressive(unsigned(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_PaidRefinements)
    ->Args({4096, 62})
    ->Args({8192, 2})
    ->Args({8192, 15})
    ->Args({8192, 62})
    ->Unit(benchmark::kMillisecond);

/// A side x side smooth colour picture as a common encoder writes it at quality 90 (baseline, 4:2:0).
void BM_BaselineColour(benchmark::State& state) {
    const int side = int(state.range(0));
    std::vector<unsigned char> rgb(std::size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &rgb[(std::size_t(y) * side + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / side);
            p[1] = static_cast<unsigned char>(y * 255 / side);
            p[2] = static_cast<unsigned char>((x + y) * 127 / side);
        }
    Bytes file;
    stbi_write_jpg_to_func(
        [](void* out, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(out);
            bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &file, side, side, 3, rgb.data(), 90);
    Decode(state, file);
}
BENCHMARK(BM_BaselineColour)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_File(benchmark::State& state, const Bytes& file) {
    Decode(state, file);
}

/// The real pictures, and the hostile JPEG files of the tests (after their four frame-grid bytes).
const bool kFiles = [] {
    const std::filesystem::path data = GRELMOTH_TEST_DATA_DIR;
    for (const auto& entry : std::filesystem::directory_iterator(data / "pictures"))
        if (entry.path().extension() == ".jpg")
            benchmark::RegisterBenchmark(("BM_RealPicture/" + entry.path().filename().string()).c_str(), BM_File,
                                         ReadFile(entry.path()))
                ->Unit(benchmark::kMillisecond);
    for (const auto& entry : std::filesystem::directory_iterator(data / "hostile" / "pictures")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("jpeg-", 0) != 0 || name.find(".texture.bin") == std::string::npos) continue;
        const Bytes file = ReadFile(entry.path());
        benchmark::RegisterBenchmark(("BM_HostileFile/" + name).c_str(), BM_File, Bytes(file.begin() + 4, file.end()))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
