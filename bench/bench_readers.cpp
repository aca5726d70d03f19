// Loading B3D, 3DS and DirectX text models of about 100,000 triangles, made by the test writers. Each run reports
// the model bytes read per second (MB/s) and triangles per second, from a file (through the file layer) and from
// bytes already in memory (the parse and build alone). The 3DS figure includes the smoothing of normals the format
// needs (it carries none); BM_Smooth3DS shows that share alone. Runs marked /1, /2 and /4 load models of 1x, 2x
// and 4x the size, so growth out of proportion shows. BM_MissingTextureName is the cost of looking up a texture
// name that is found nowhere, beside folders of 1x, 2x and 4x as many files. Scaled runs warm up first: a first
// load of a large model pays for fresh pages that later loads do not.
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/readers/File.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReaderBytes.h"
#include "tests/support/ModelWriters.h"
#include "tests/support/XWriter.h"

#include "WarmHeap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kTriangles = 100000;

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

/// make(n), made once.
const std::string& Made(std::string (*make)(int), int n) {
    static std::map<std::pair<std::string (*)(int), int>, std::string> made;
    auto [it, fresh] = made.try_emplace({make, n});
    if (fresh) it->second = make(n);
    return it->second;
}

const std::string& ThreeDS(int scale = 1) {
    return Made(MakeGrid3DS, kTriangles * scale);
}
const std::string& X(int scale = 1) {
    return Made(MakeGridX, kTriangles * scale);
}

void BM_LoadB3DFile(benchmark::State& state) {
    LoadFile<LoadB3DFile>(state, B3D(), "bench_readers.b3d");
}
void BM_Load3DSFile(benchmark::State& state) {
    LoadFile<Load3DSFile>(state, ThreeDS(int(state.range(0))), "bench_readers.3ds");
}
void BM_LoadXFile(benchmark::State& state) {
    LoadFile<LoadXFile>(state, X(int(state.range(0))), "bench_readers.x");
}
void BM_LoadB3DBytes(benchmark::State& state) {
    LoadBytes<LoadB3DBytes>(state, B3D());
}
void BM_Load3DSBytes(benchmark::State& state) {
    LoadBytes<Load3DSBytes>(state, ThreeDS(int(state.range(0))));
}
void BM_LoadXBytes(benchmark::State& state) {
    LoadBytes<LoadXBytes>(state, X(int(state.range(0))));
}

// The normal smoothing of a loaded 3DS model on its own.
void BM_Smooth3DS(benchmark::State& state) {
    const std::string& bytes = ThreeDS(int(state.range(0)));
    Mesh* m = Load3DSBytes(bytes, "bench", nullptr);
    for (auto _ : state)
        m->UpdateNormals();
    Report(state, bytes.size(), CountTriangles(m));
    m->FreeEntity();
}

// A 3DS file of n materials, each named by a face list of its own.
std::string ManyMaterials3DS(int n) {
    Writer3DS w;
    w.Start();
    for (int i = 0; i < n; ++i) {
        w.Material("m" + std::to_string(i));
        w.End();
    }
    w.Object("o");
    w.Vertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.Faces({0, 1, 2});
    for (int i = 0; i < n; ++i)
        w.FaceMaterials("m" + std::to_string(n - 1 - i), {0});
    w.EndAll();
    return w.bytes;
}
void BM_Load3DSManyMaterials(benchmark::State& state) {
    LoadBytes<Load3DSBytes>(state, Made(ManyMaterials3DS, int(state.range(0))));
}

// A text model of n small meshes without normals, each in a frame of its own.
std::string ManyMeshesX(int n) {
    std::string body;
    for (int i = 0; i < n; ++i)
        body += XFrame("f" + std::to_string(i), float(i), 0, 0, XTriangle());
    return XText(body);
}
void BM_LoadXManyMeshes(benchmark::State& state) {
    LoadBytes<LoadXBytes>(state, Made(ManyMeshesX, int(state.range(0))));
}

// A texture name found neither as written nor next to the model, beside folders of 1,000 files per scale step,
// during a model load (/1) and outside any (/0, where every folder on the way is checked against the disk).
// The lookup's one-line message goes to /dev/null here.
void BM_MissingTextureName(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("bench_lookup_" + std::to_string(getpid()));
    fs::create_directories(root / "models");
    for (int i = 0; i < 1000 * state.range(0); ++i) {
        std::ofstream(root / ("Texture" + std::to_string(i) + ".png")) << "x";
        std::ofstream(root / "models" / ("Skin" + std::to_string(i) + ".PNG")) << "x";
    }
    const fs::path old_cwd = fs::current_path();
    fs::current_path(root);
    std::string model = "models/house.b3d";
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    if (File* f = File::OpenFile(model)) f->CloseFile();
    // Time stamps from the last two seconds are not trusted, so the folders are let age first.
    sleep(2);
    {
        std::unique_ptr<FolderTrust> load(state.range(1) ? new FolderTrust : nullptr);
        for (auto _ : state) {
            std::string name = "maps\\missing.png";
            benchmark::DoNotOptimize(File::ResourceFilePath(name));
        }
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(null);
    fs::current_path(old_cwd);
    fs::remove_all(root);
}

BENCHMARK(BM_LoadB3DFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load3DSFile)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXFile)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadB3DBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load3DSBytes)->Arg(1)->Arg(2)->Arg(4)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth3DS)->Arg(1)->Arg(2)->Arg(4)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXBytes)->Arg(1)->Arg(2)->Arg(4)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load3DSManyMaterials)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->MinWarmUpTime(0.5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXManyMeshes)->Arg(2000)->Arg(4000)->Arg(8000)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissingTextureName)->ArgsProduct({{1, 2, 4}, {1, 0}})->Unit(benchmark::kMicrosecond);

} // namespace

// MD2: 400 frames of 256, 512 and 1,024 vertices (1x, 2x, 4x), a strip of triangles whose middle column of
// vertices is drawn with two texture coordinates, so the seam copies are part of the work. The goal is 500 MB/s
// of file bytes for the 400-frame file, growing linearly with the vertex count. bench_md2_start_heap runs the
// same loads under the heap settings a program starts with.
#include "tests/support/MD2Writer.h"

namespace {

void BM_LoadMD2Bytes(benchmark::State& state) {
    static std::string files[3];
    const int scale = int(state.range(0));
    std::string& bytes = files[scale == 1 ? 0 : scale == 2 ? 1 : 2];
    if (bytes.empty()) bytes = MakeStripMD2(256 * scale, 400);
    LoadBytes<LoadMD2Bytes>(state, bytes);
}

void BM_LoadMD2File(benchmark::State& state) {
    static const std::string bytes = MakeStripMD2(512, 400);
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

// DDS: DXT5 textures of 1, 2 and 4 Mtexel (1024 x 1024, 2048 x 1024, 2048 x 2048) with their whole mip chains,
// loaded as the texture loader loads them (/0) and turned upside down (/1). BM_ReadDDSPlain is one plain read of
// the same file into memory (open, fstat, read, close): the load's floor.
#include "engine/geometry/DDS.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string MakeDDS(int scale) {
    const uint32_t w = scale == 1 ? 1024 : 2048, h = scale == 4 ? 2048 : 1024;
    uint32_t levels = 1;
    for (uint32_t s = std::max(w, h); s > 1; s /= 2)
        ++levels;
    std::string bytes(128, '\0');
    auto put = [&bytes](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = char(v >> (8 * i));
    };
    bytes.replace(0, 4, "DDS ");
    put(4, 124);
    put(8, 0x000A1007); // caps, height, width, pixel format, mip count, linear size
    put(12, h);
    put(16, w);
    put(20, w * h); // DXT5: one byte a texel
    put(28, levels);
    put(76, 32);
    put(80, 0x4); // four-character code
    bytes.replace(84, 4, "DXT5");
    put(108, 0x401008); // complex, texture, mip map
    uint32_t lw = w, lh = h, seed = 1;
    for (uint32_t l = 0; l < levels; ++l, lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2)) {
        const size_t n = size_t((lw + 3) / 4) * size_t((lh + 3) / 4) * 16;
        for (size_t i = 0; i < n; ++i, seed = seed * 1664525u + 1013904223u)
            bytes.push_back(char(seed >> 24));
    }
    return bytes;
}

/// The file for scale, written once and removed at exit.
const std::string& DDSPath(int scale) {
    static struct Files {
        std::map<int, std::string> paths;
        ~Files() {
            for (const auto& [scale, path] : paths)
                std::remove(path.c_str());
        }
    } files;
    auto [it, fresh] = files.paths.try_emplace(scale);
    if (fresh) it->second = WriteTemp("bench_readers_" + std::to_string(scale) + ".dds", MakeDDS(scale));
    return it->second;
}

void BM_LoadDDS(benchmark::State& state) {
    const std::string& path = DDSPath(int(state.range(0)));
    const bool flip = state.range(1) != 0;
    const size_t size = size_t(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::unique_ptr<DDSSurface> dds = LoadDDS(path, flip);
        if (!dds) {
            state.SkipWithError("the texture did not load");
            break;
        }
        benchmark::DoNotOptimize(dds->pixels);
    }
    state.SetBytesProcessed(int64_t(size) * int64_t(state.iterations()));
}

void BM_ReadDDSPlain(benchmark::State& state) {
    const std::string& path = DDSPath(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (fd < 0 || fstat(fd, &info) != 0) {
            state.SkipWithError("the file did not open");
            break;
        }
        size = size_t(info.st_size);
        std::unique_ptr<char[]> bytes(new char[size]);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = read(fd, bytes.get() + got, size - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        close(fd);
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetBytesProcessed(int64_t(size) * int64_t(state.iterations()));
}

BENCHMARK(BM_ReadDDSPlain)->Arg(1)->Arg(2)->Arg(4)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDDS)->ArgsProduct({{1, 2, 4}, {0, 1}})->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

} // namespace

// B3D grids of 25,000, 50,000 and 100,000 triangles (1x, 2x, 4x), from bytes in memory.
namespace {

void BM_LoadB3DBytesScaled(benchmark::State& state) {
    LoadBytes<LoadB3DBytes>(state, Made(MakeGridB3D, 25000 * int(state.range(0))));
}

BENCHMARK(BM_LoadB3DBytesScaled)->Arg(1)->Arg(2)->Arg(4)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

} // namespace
