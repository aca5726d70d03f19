// The test map: its visible and collision models, the textures its materials name, its thumbnail and its sky.
#include "tools/datagen/DataSet.h"
#include "tools/datagen/MapLayout.h"
#include "tools/datagen/Paint.h"
#include "tools/writers/ModelWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace datagen {

std::vector<MapBox> MapLayout() {
    const float h = kFloorHalf, wall = 4, t = 0.5f;
    std::vector<MapBox> boxes = {
        {-h, -h, -0.5f, h, h, 0, "floor"},
        // The outer walls.
        {-h - t, h, 0, h + t, h + t, wall, "wall"},
        {-h - t, -h - t, 0, h + t, -h, wall, "wall"},
        {h, -h, 0, h + t, h, wall, "wall"},
        {-h - t, -h, 0, -h, h, wall, "wall"},
        // The wall between the hall and the north room, with a doorway and a lintel over it.
        {-h, 8, 0, -3, 8 + t, wall, "wall"},
        {3, 8, 0, h, 8 + t, wall, "wall"},
        {-3, 8, 3, 3, 8 + t, wall, "wall", true},
        // A ledge to jump onto, a slab to crouch under, on two posts at its far corners, and a wall to shoot.
        {kLedgeX - 3, kLedgeY - 4, 0, kLedgeX + 3, kLedgeY + 4, kLedgeTop, "ledge"},
        {kSlabX - 4, kSlabY - 4, kSlabUnder, kSlabX + 4, kSlabY + 4, kSlabTop, "slab", true},
        {kSlabX - 4, kSlabY - 4, 0, kSlabX - 3.5f, kSlabY - 3.5f, kSlabUnder, "slab"},
        {kSlabX + 3.5f, kSlabY - 4, 0, kSlabX + 4, kSlabY - 3.5f, kSlabUnder, "slab"},
        {-4, -17, 0, 4, -16.5f, 3, "target", false, true},
        // Crates in the north room.
        {9, 13, 0, 11, 15, 2, "crate", false, true},
        {11.5f, 14, 0, 13, 15.5f, 1.5f, "crate", false, true},
        {-14, 12, 0, -11, 15, 3, "crate", false, true},
        {-13.5f, 12.5f, 3, -11.5f, 14.5f, 5, "crate", true, true},
    };
    return boxes;
}

namespace {

/// Texture repeat, in file units, of each tiled material.
float TileSize(const std::string& material) {
    if (material == "floor" || material == "wall") return 4;
    return 2;
}

/// One object's geometry: every face has four vertices of its own, so each keeps its own uv.
struct Geometry {
    std::vector<float> xyz, uv;
    std::vector<int> abc;
};

using Vec = std::array<float, 3>;

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// A quad facing along normal, wound counter-clockwise as seen from that side.
void AddQuad(Geometry& g, std::array<Vec, 4> c, const Vec& normal, const MapBox& box) {
    const Vec e1 = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const Vec e2 = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const Vec n = Cross(e1, e2);
    if (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] < 0) std::swap(c[1], c[3]);
    const int first = static_cast<int>(g.xyz.size() / 3);
    // Planar uv over the two axes across the face. v rises with z, as 3DS files hold it (the reader turns v over
    // into the engine's top-down rows), so pictures stand upright.
    const int across = normal[0] != 0 ? 1 : 0;
    const int up = normal[2] != 0 ? 1 : 2;
    const float lo[3] = {box.x0, box.y0, box.z0}, hi[3] = {box.x1, box.y1, box.z1};
    for (const Vec& p : c) {
        g.xyz.insert(g.xyz.end(), p.begin(), p.end());
        float u, v;
        if (box.fit_uv) {
            u = (p[across] - lo[across]) / (hi[across] - lo[across]);
            v = (p[up] - lo[up]) / (hi[up] - lo[up]);
        } else {
            const float tile = TileSize(box.material);
            u = p[across] / tile;
            v = p[up] / tile;
        }
        g.uv.insert(g.uv.end(), {u, v});
    }
    g.abc.insert(g.abc.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

void AddBox(Geometry& g, const MapBox& b, bool floor_only) {
    const float x0 = b.x0, y0 = b.y0, z0 = b.z0, x1 = b.x1, y1 = b.y1, z1 = b.z1;
    AddQuad(g, {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1}, b);
    if (floor_only) return;
    if (b.bottom) AddQuad(g, {{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 0, -1}, b);
    AddQuad(g, {{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {1, 0, 0}, b);
    AddQuad(g, {{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}}, {-1, 0, 0}, b);
    AddQuad(g, {{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 1, 0}, b);
    AddQuad(g, {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0}, b);
}

/// The floor as a grid of tiles, so vertex lighting has points to work with.
void AddFloor(Geometry& g, const MapBox& b) {
    const int cells = 8;
    const float step = (b.x1 - b.x0) / cells;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            MapBox tile = b;
            tile.x0 = b.x0 + i * step;
            tile.x1 = tile.x0 + step;
            tile.y0 = b.y0 + j * step;
            tile.y1 = tile.y0 + step;
            AddBox(g, tile, true);
        }
}

/// Material names in a fixed order, with each one's diffuse colour (shown when its texture is missing).
const std::vector<std::pair<std::string, std::array<int, 3>>>& Materials() {
    static const std::vector<std::pair<std::string, std::array<int, 3>>> m = {
        {"floor", {{150, 150, 140}}}, {"wall", {{170, 110, 90}}},  {"ledge", {{220, 190, 60}}},
        {"slab", {{120, 140, 160}}},  {"target", {{230, 60, 50}}}, {"crate", {{160, 110, 60}}}};
    return m;
}

std::map<std::string, Geometry> BuildGeometry() {
    std::map<std::string, Geometry> by_material;
    const std::vector<MapBox> boxes = MapLayout();
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i == 0)
            AddFloor(by_material[boxes[i].material], boxes[i]);
        else
            AddBox(by_material[boxes[i].material], boxes[i], false);
    }
    return by_material;
}

void WriteObject(Writer3DS& w, const std::string& name, const Geometry& g, const std::string& material) {
    w.Object(name);
    w.Vertices(g.xyz);
    // The map list comes before the faces: the reader copies uvs into a material's surface as it reads the
    // face's material list.
    if (!material.empty()) w.MapList(g.uv);
    w.Faces(g.abc);
    if (!material.empty()) {
        std::vector<int> faces(g.abc.size() / 3);
        for (size_t f = 0; f < faces.size(); ++f)
            faces[f] = static_cast<int>(f);
        w.FaceMaterials(material, faces);
    }
    w.End(); // face list
    w.End(); // tri-mesh
    w.End(); // object
}

/// The visible map: a material per texture and an object per material.
std::string VisibleMap() {
    const std::map<std::string, Geometry> geometry = BuildGeometry();
    Writer3DS w;
    w.Start();
    for (const auto& [name, rgb] : Materials()) {
        w.Material(name);
        w.DiffuseBytes(rgb[0], rgb[1], rgb[2]);
        Writer3DS::Map map;
        map.file = name + ".png";
        w.TextureMap(map);
        w.End();
    }
    for (const auto& [name, rgb] : Materials())
        WriteObject(w, name, geometry.at(name), name);
    w.EndAll();
    return w.bytes;
}

/// The collision model: the same blocks as one untextured object.
std::string CollisionMap() {
    Geometry all;
    for (const auto& [name, g] : BuildGeometry()) {
        const int base = static_cast<int>(all.xyz.size() / 3);
        all.xyz.insert(all.xyz.end(), g.xyz.begin(), g.xyz.end());
        for (int i : g.abc)
            all.abc.push_back(base + i);
    }
    Writer3DS w;
    w.Start();
    WriteObject(w, "collision", all, "");
    w.EndAll();
    return w.bytes;
}

// ------------------------------------------------------------------ textures

/// Smooth value noise in [0, 1] that repeats every period cells.
float ValueNoise(float x, float y, int period, std::uint32_t seed) {
    auto lattice = [&](int i, int j) {
        i = ((i % period) + period) % period;
        j = ((j % period) + period) % period;
        std::uint32_t hsh =
            seed ^ (static_cast<std::uint32_t>(i) * 73856093u) ^ (static_cast<std::uint32_t>(j) * 19349663u);
        hsh ^= hsh >> 13;
        hsh *= 0x5bd1e995u;
        hsh ^= hsh >> 15;
        return static_cast<float>(hsh & 0xffff) / 65535.0f;
    };
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = lattice(i, j), b = lattice(i + 1, j), c = lattice(i, j + 1), d = lattice(i + 1, j + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

/// Tileable grain over a 64-texel picture.
float Grain(int x, int y, std::uint32_t seed) {
    return 0.6f * ValueNoise(x / 8.0f, y / 8.0f, 8, seed) + 0.4f * ValueNoise(x / 2.0f, y / 2.0f, 32, seed + 1);
}

/// The darkest value any channel of a map texture may fall to; pure black is the 3DS reader's mask colour.
constexpr int kNoBlack = 12;

std::string FloorTexture() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool grout = x % 32 == 0 || y % 32 == 0;
            const bool dark = ((x / 32) + (y / 32)) % 2 == 1;
            const float g = Grain(x, y, 3);
            const Colour tile = dark ? Colour{0.42f, 0.42f, 0.40f} : Colour{0.62f, 0.60f, 0.55f};
            c.At(x, y) = grout ? Colour{0.25f, 0.24f, 0.22f} : Scaled(tile, 0.85f + 0.3f * g);
        }
    return c.PngRGB(kNoBlack);
}

std::string WallTexture() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int row = y / 8;
            const int shifted = x + (row % 2) * 8;
            const bool mortar = y % 8 == 0 || shifted % 16 == 0;
            const float g = Grain(x, y, 7);
            const float brick =
                0.8f + 0.2f * ValueNoise(static_cast<float>(shifted / 16), static_cast<float>(row), 64, 9);
            c.At(x, y) =
                mortar ? Colour{0.55f, 0.52f, 0.48f} : Scaled(Colour{0.62f, 0.30f, 0.22f}, brick * (0.85f + 0.3f * g));
        }
    return c.PngRGB(kNoBlack);
}

std::string LedgeTexture() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool stripe = ((x + y) / 8) % 2 == 0;
            const float g = Grain(x, y, 13);
            c.At(x, y) = Scaled(stripe ? Colour{0.9f, 0.75f, 0.1f} : Colour{0.15f, 0.14f, 0.12f}, 0.85f + 0.3f * g);
        }
    return c.PngRGB(kNoBlack);
}

std::string SlabTexture() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float g = Grain(x, y, 17);
            const bool seam = x % 32 == 0 || y % 32 == 0;
            c.At(x, y) = seam ? Colour{0.25f, 0.3f, 0.35f} : Scaled(Colour{0.5f, 0.56f, 0.62f}, 0.9f + 0.2f * g);
        }
    for (int cy = 4; cy < 64; cy += 32)
        for (int cx = 4; cx < 64; cx += 24)
            c.Disc(cx + 0.5f, cy + 0.5f, 1.5f, {0.8f, 0.85f, 0.9f});
    return c.PngRGB(kNoBlack);
}

std::string TargetTexture() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
            const bool red = static_cast<int>(d / 5) % 2 == 0;
            c.At(x, y) = red ? Colour{0.85f, 0.15f, 0.12f} : Colour{0.95f, 0.93f, 0.88f};
        }
    return c.PngRGB(kNoBlack);
}

std::string CrateTexture() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float grain = ValueNoise(x / 16.0f, y / 1.5f, 4, 21);
            const bool gap = y % 16 == 0;
            c.At(x, y) = gap ? Colour{0.3f, 0.18f, 0.08f} : Scaled(Colour{0.65f, 0.45f, 0.25f}, 0.8f + 0.3f * grain);
        }
    const Colour frame{0.45f, 0.3f, 0.15f};
    c.Rect(0, 0, 64, 6, frame);
    c.Rect(0, 58, 64, 64, frame);
    c.Rect(0, 0, 6, 64, frame);
    c.Rect(58, 0, 64, 64, frame);
    c.Line(6, 6, 58, 58, 6, frame);
    return c.PngRGB(kNoBlack);
}

/// The sky: a blue gradient with soft clouds that wrap round the edges.
std::string SkyTexture() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Colour sky = Mix({0.2f, 0.35f, 0.75f}, {0.65f, 0.8f, 0.95f}, y / 255.0f);
            float cloud = 0.55f * ValueNoise(x / 32.0f, y / 32.0f, 8, 31) +
                          0.3f * ValueNoise(x / 16.0f, y / 16.0f, 16, 37) +
                          0.15f * ValueNoise(x / 8.0f, y / 8.0f, 32, 41);
            cloud = std::clamp((cloud - 0.5f) * 2.5f, 0.0f, 1.0f);
            c.At(x, y) = Mix(sky, {0.97f, 0.97f, 1.0f}, cloud);
        }
    return c.PngRGB(kNoBlack);
}

/// The loading picture: the map's plan from above, lit by height, in the game's 640 x 360.
std::string Thumbnail() {
    Canvas c(640, 360, {0.08f, 0.09f, 0.12f});
    const std::map<std::string, Colour> colour = {{"floor", {0.5f, 0.5f, 0.47f}},   {"wall", {0.62f, 0.32f, 0.25f}},
                                                  {"ledge", {0.9f, 0.75f, 0.15f}},  {"slab", {0.5f, 0.58f, 0.66f}},
                                                  {"target", {0.85f, 0.2f, 0.15f}}, {"crate", {0.65f, 0.45f, 0.25f}}};
    // 41 file units across the picture's height; north (+y) is up.
    const float scale = 340.0f / (2 * kFloorHalf + 1), cx = 320, cy = 180;
    std::vector<MapBox> boxes = MapLayout();
    std::stable_sort(boxes.begin(), boxes.end(), [](const MapBox& a, const MapBox& b) { return a.z1 < b.z1; });
    for (const MapBox& b : boxes) {
        const Colour lit = Scaled(colour.at(b.material), 0.7f + 0.08f * b.z1);
        c.Rect(static_cast<int>(cx + b.x0 * scale), static_cast<int>(cy - b.y1 * scale),
               static_cast<int>(cx + b.x1 * scale), static_cast<int>(cy - b.y0 * scale), lit);
    }
    // The spawn point.
    c.Disc(cx, cy, 5, {0.3f, 0.9f, 0.4f});
    return c.PngRGB(kNoBlack);
}

} // namespace

void WriteMaps(Output& out) {
    out.Write("data/maps/test.3ds", VisibleMap());
    out.Write("data/maps/c_test.3ds", CollisionMap());
    out.Write("data/maps/floor.png", FloorTexture());
    out.Write("data/maps/wall.png", WallTexture());
    out.Write("data/maps/ledge.png", LedgeTexture());
    out.Write("data/maps/slab.png", SlabTexture());
    out.Write("data/maps/target.png", TargetTexture());
    out.Write("data/maps/crate.png", CrateTexture());
    out.Write("data/maps/thumb/test.png", Thumbnail());
    out.Write("data/maps/skies/test.png", SkyTexture());
}

} // namespace datagen
