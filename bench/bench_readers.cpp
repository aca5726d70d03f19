// Loading B3D and 3DS models of about 100,000 triangles, made by the test writers. Each run reports the model
// bytes read per second (MB/s) and triangles per second, from a file (through the file layer) and from bytes
// already in memory (the parse and build alone). The 3DS figure includes the smoothing of normals the format
// needs (it carries none); BM_Smooth3DS shows that share alone.
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReaderBytes.h"
#include "tests/support/ModelWriters.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>

namespace {

constexpr int kTriangles = 100000;

// On virtual machines a fresh page costs more than reading the bytes that fill it. The heap keeps its pages
// between loads here, so the figures are the readers' own and comparable from run to run.
const bool kWarmHeap = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

int CountTriangles(const Entity* e) {
    int n = 0;
    if (const Mesh* m = dynamic_cast<const Mesh*>(e))
        for (const Surface* s : m->surf_list)
            n += s->no_tris;
    for (const Entity* c : e->child_list)
        n += CountTriangles(c);
    return n;
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

void Report(benchmark::State& state, size_t bytes, int triangles) {
    state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
    state.counters["triangles"] = triangles;
    state.counters["tris_per_s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

template <Mesh* (*Reader)(const std::string&, Entity*)>
void LoadFile(benchmark::State& state, const std::string& bytes, const char* name) {
    const std::string path = WriteTemp(name, bytes);
    int triangles = 0;
    for (auto _ : state) {
        Mesh* m = Reader(path, nullptr);
        if (!m) {
            state.SkipWithError("the model did not load");
            break;
        }
        triangles = CountTriangles(m);
        m->FreeEntity();
    }
    std::remove(path.c_str());
    Report(state, bytes.size(), triangles);
}

template <Mesh* (*Reader)(const std::string&, const std::string&, Entity*)>
void LoadBytes(benchmark::State& state, const std::string& bytes) {
    int triangles = 0;
    for (auto _ : state) {
        Mesh* m = Reader(bytes, "bench", nullptr);
        if (!m) {
            state.SkipWithError("the model did not load");
            break;
        }
        triangles = CountTriangles(m);
        m->FreeEntity();
    }
    Report(state, bytes.size(), triangles);
}

const std::string& B3D() {
    static const std::string bytes = MakeGridB3D(kTriangles);
    return bytes;
}

const std::string& ThreeDS() {
    static const std::string bytes = MakeGrid3DS(kTriangles);
    return bytes;
}

void BM_LoadB3DFile(benchmark::State& state) {
    LoadFile<LoadB3DFile>(state, B3D(), "bench_readers.b3d");
}
void BM_Load3DSFile(benchmark::State& state) {
    LoadFile<Load3DSFile>(state, ThreeDS(), "bench_readers.3ds");
}
void BM_LoadB3DBytes(benchmark::State& state) {
    LoadBytes<LoadB3DBytes>(state, B3D());
}
void BM_Load3DSBytes(benchmark::State& state) {
    LoadBytes<Load3DSBytes>(state, ThreeDS());
}

// The normal smoothing of a loaded 3DS model on its own.
void BM_Smooth3DS(benchmark::State& state) {
    Mesh* m = Load3DSBytes(ThreeDS(), "bench", nullptr);
    for (auto _ : state)
        m->UpdateNormals();
    Report(state, ThreeDS().size(), CountTriangles(m));
    m->FreeEntity();
}

BENCHMARK(BM_LoadB3DFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load3DSFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadB3DBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load3DSBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth3DS)->Unit(benchmark::kMillisecond);

} // namespace

// MD2: 400 frames of 256, 512 and 1,024 vertices (1x, 2x, 4x), a strip of triangles whose middle column of
// vertices is drawn with two texture coordinates, so the seam copies are part of the work. The goal is 500 MB/s
// of file bytes for the 400-frame file, growing linearly with the vertex count.
#include "tests/support/MD2Writer.h"

namespace {

std::string MakeMD2(int verts, int frames) {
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

void BM_LoadMD2Bytes(benchmark::State& state) {
    static std::string files[3];
    const int scale = int(state.range(0));
    std::string& bytes = files[scale == 1 ? 0 : scale == 2 ? 1 : 2];
    if (bytes.empty()) bytes = MakeMD2(256 * scale, 400);
    LoadBytes<LoadMD2Bytes>(state, bytes);
}

void BM_LoadMD2File(benchmark::State& state) {
    static const std::string bytes = MakeMD2(512, 400);
    LoadFile<LoadMD2File>(state, bytes, "bench_readers.md2");
}

// B3D with n vertices followed by n empty TRIS chunks of alternating brushes (n = 2,000, 4,000, 8,000): each
// empty surface holds nothing, so the time grows with n, not with n squared.
std::string MakeEmptySurfacesB3D(int n) {
    B3DWriter w;
    w.Header();
    B3DWriter::Brus a, b;
    a.name = "a";
    b.name = "b";
    w.Brushes({a, b});
    w.Node("empty");
    w.Mesh(-1);
    w.Vrts(1, 0, 0, std::vector<B3DWriter::Vertex>(size_t(n)));
    for (int i = 0; i < n; ++i)
        w.Tris(i % 2, {});
    w.EndAll();
    return w.bytes;
}

void BM_LoadB3DEmptySurfaces(benchmark::State& state) {
    const std::string bytes = MakeEmptySurfacesB3D(int(state.range(0)));
    LoadBytes<LoadB3DBytes>(state, bytes);
}

BENCHMARK(BM_LoadMD2Bytes)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadB3DEmptySurfaces)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMD2File)->Unit(benchmark::kMicrosecond);

} // namespace
