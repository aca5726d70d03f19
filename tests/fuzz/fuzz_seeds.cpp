// Writes seed inputs for the model reader fuzz targets: small good files of each kind made by the test writers,
// into <folder>/b3d and <folder>/3ds.
#include "support/ModelWriters.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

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
    return 0;
}
