// Terrain: creation, heightmap loading, point queries, normals, copy and free, and the world-pass seams.
#include "engine/collision/Terrain.h"
#include "engine/collision/Collision.h"
#include "engine/collision/MeshCollider.h"
#include "engine/collision/OcTree.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/PrintMessage.h"
#include "engine/geometry/TextureImage.h"
#include "engine/readers/File.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::list<Terrain*> Terrain::terrain_list;
int Terrain::triangleindex = 0;
MeshInfo* Terrain::mesh_info = nullptr;
std::vector<float> Terrain::vertex_data;
float Terrain::col_x = 0, Terrain::col_y = 0, Terrain::col_z = 0;
float Terrain::col_dx = 0, Terrain::col_dy = 0, Terrain::col_dz = 0;
float Terrain::col_pad = 0;
Terrain::CullSegment Terrain::cull_seg[2];
int Terrain::cull_segs = 0;
bool Terrain::collision_cull = true;

namespace {
constexpr float kByteToUnit = 0.003921569f;

// The soup of the latest collision query, cleared, for the next one to fill.
std::unique_ptr<MeshInfo> spare_info;

// stb_image's own conversion of a colour to one grey channel.
unsigned char Grey(const unsigned char* rgba) {
    return static_cast<unsigned char>((rgba[0] * 77 + rgba[1] * 150 + rgba[2] * 29) >> 8);
}
} // namespace

Terrain::~Terrain() {
    MeshCollider::FreeColTree(c_col_tree);
    MeshCollider::FreeColTree(spare_tree);
}

// ---------------------------------------------------------------- height bounds

namespace {
// Widens lo..hi to hold v; a NaN is passed over, so one broken height does not hide the rest.
inline void Take(float v, float& lo, float& hi) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
}
} // namespace

namespace {
// The lowest and highest of the heights of block (i, j) of 4 x 4 points, as they stand.
inline void BlockBounds(const float* height, int side, int i, int j, float& lo, float& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    const int a1 = std::min(4 * i + 3, side - 1);
    if (4 * j + 4 <= side) {
        // Whole rows of four, a column at a time: the checks of handed-out heights spend most of their time here.
        float col_lo[4] = {INFINITY, INFINITY, INFINITY, INFINITY},
              col_hi[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
        for (int a = 4 * i; a <= a1; ++a) {
            const float* row = height + size_t(a) * side + 4 * j;
            for (int b = 0; b < 4; ++b) {
                col_lo[b] = row[b] < col_lo[b] ? row[b] : col_lo[b];
                col_hi[b] = row[b] > col_hi[b] ? row[b] : col_hi[b];
            }
        }
        for (int b = 0; b < 4; ++b) {
            Take(col_lo[b], lo, hi);
            Take(col_hi[b], lo, hi);
        }
        return;
    }
    const int b1 = std::min(4 * j + 3, side - 1);
    for (int a = 4 * i; a <= a1; ++a)
        for (int b = 4 * j; b <= b1; ++b)
            Take(height[size_t(a) * side + b], lo, hi);
}
} // namespace

void HeightRange::BuildBlock(const std::vector<float>& height, int level, int i, int j) {
    float lo = INFINITY, hi = -INFINITY;
    if (level == 0) {
        BlockBounds(height.data(), side_, i, j, lo, hi);
    } else {
        const int below = cells_[level - 1];
        const std::vector<float>&blo = lo_[level - 1], &bhi = hi_[level - 1];
        for (int a = 2 * i; a <= std::min(2 * i + 1, below - 1); ++a)
            for (int b = 2 * j; b <= std::min(2 * j + 1, below - 1); ++b) {
                Take(blo[size_t(a) * below + b], lo, hi);
                Take(bhi[size_t(a) * below + b], lo, hi);
            }
    }
    const size_t k = size_t(i) * cells_[level] + j;
    lo_[level][k] = lo;
    hi_[level][k] = hi;
}

void HeightRange::Build(const std::vector<float>& height, int side) {
    side_ = side;
    lo_.clear();
    hi_.clear();
    cells_.clear();
    for (int level = 0;; ++level) {
        const int span = 4 << level;
        const int cells = (side + span - 1) / span;
        cells_.push_back(cells);
        lo_.emplace_back(size_t(cells) * cells);
        hi_.emplace_back(size_t(cells) * cells);
        if (level == 0) {
            // The blocks of 4 x 4 points a row of blocks at a time, reading each row of heights once along its
            // length: the same bounds BuildBlock gives, for a fraction of the steps.
            const int whole = side / 4; // blocks with all four columns in the grid
#ifdef __SSE2__
            // Four columns in one register: min(v, bound) keeps the bound where v is NaN, as Take does.
            std::vector<float> column_lo(4 * size_t(whole)), column_hi(4 * size_t(whole));
#endif
            for (int i = 0; i < cells; ++i) {
                float* lo = &lo_[0][size_t(i) * cells];
                float* hi = &hi_[0][size_t(i) * cells];
                std::fill(lo, lo + cells, INFINITY);
                std::fill(hi, hi + cells, -INFINITY);
                int b0 = 0;
#ifdef __SSE2__
                std::fill(column_lo.begin(), column_lo.end(), INFINITY);
                std::fill(column_hi.begin(), column_hi.end(), -INFINITY);
                for (int a = 4 * i; a <= std::min(4 * i + 3, side - 1); ++a) {
                    const float* row = &height[size_t(a) * side];
                    for (int j = 0; j < whole; ++j) {
                        const __m128 v = _mm_loadu_ps(row + 4 * j);
                        float* l = &column_lo[4 * size_t(j)];
                        float* h = &column_hi[4 * size_t(j)];
                        _mm_storeu_ps(l, _mm_min_ps(v, _mm_loadu_ps(l)));
                        _mm_storeu_ps(h, _mm_max_ps(v, _mm_loadu_ps(h)));
                    }
                }
                for (int j = 0; j < whole; ++j) {
                    const float* l = &column_lo[4 * size_t(j)];
                    const float* h = &column_hi[4 * size_t(j)];
                    lo[j] = std::min({l[0], l[1], l[2], l[3]});
                    hi[j] = std::max({h[0], h[1], h[2], h[3]});
                }
                b0 = 4 * whole;
#endif
                for (int a = 4 * i; a <= std::min(4 * i + 3, side - 1); ++a) {
                    const float* row = &height[size_t(a) * side];
                    for (int b = b0; b < side; ++b)
                        Take(row[b], lo[b >> 2], hi[b >> 2]);
                }
            }
        } else {
            for (int i = 0; i < cells; ++i)
                for (int j = 0; j < cells; ++j)
                    BuildBlock(height, level, i, j);
        }
        if (cells <= 1) break;
    }
    checked_.assign(lo_[0].size(), 0);
    built_ = true;
}

void HeightRange::Update(const std::vector<float>& height, int side, int a, int b) {
    if (!built_) return;
    if (side != side_ || height.size() < size_t(side) * side) {
        built_ = false;
        return;
    }
    for (int level = 0; level < int(cells_.size()); ++level)
        BuildBlock(height, level, a >> (level + 2), b >> (level + 2));
}

void HeightRange::NewRound() {
    // A mark left from 2^32 rounds ago would pass for this round's: at the wrap every mark goes.
    if (++round_ == 0) {
        std::fill(checked_.begin(), checked_.end(), 0u);
        round_ = 1;
    }
}

void HeightRange::Verify(const std::vector<float>& height, int side, int a0, int a1, int b0, int b1) {
    if (side < 1 || height.size() < size_t(side) * side) return;
    if (!built_ || side != side_) {
        Build(height, side);
        std::fill(checked_.begin(), checked_.end(), round_);
        return;
    }
    a0 = std::clamp(a0, 0, side - 1) >> 2;
    a1 = std::clamp(a1, 0, side - 1) >> 2;
    b0 = std::clamp(b0, 0, side - 1) >> 2;
    b1 = std::clamp(b1, 0, side - 1) >> 2;
    if (a0 > a1) std::swap(a0, a1);
    if (b0 > b1) std::swap(b0, b1);
    const int cells = cells_[0];
    for (int i = a0; i <= a1; ++i)
        for (int j = b0; j <= b1; ++j) {
            const size_t k = size_t(i) * cells + j;
            if (checked_[k] == round_) continue;
            checked_[k] = round_;
            float lo, hi;
            BlockBounds(height.data(), side_, i, j, lo, hi);
            if (lo_[0][k] == lo && hi_[0][k] == hi) continue;
            lo_[0][k] = lo;
            hi_[0][k] = hi;
            // Every wider block stays the range of the blocks under it.
            for (int level = 1; level < int(cells_.size()); ++level)
                BuildBlock(height, level, i >> level, j >> level);
        }
}

void HeightRange::Range(const std::vector<float>& height, int side, int a0, int a1, int b0, int b1, float& lo,
                        float& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    if (side < 1 || height.size() < size_t(side) * side) {
        // No grid: every point reads as height 0.
        lo = hi = 0;
        return;
    }
    a0 = std::clamp(a0, 0, side - 1);
    a1 = std::clamp(a1, 0, side - 1);
    b0 = std::clamp(b0, 0, side - 1);
    b1 = std::clamp(b1, 0, side - 1);
    if (a0 > a1) std::swap(a0, a1);
    if (b0 > b1) std::swap(b0, b1);
    // A few points are read as they stand.
    if (a1 - a0 < 4 && b1 - b0 < 4) {
        for (int a = a0; a <= a1; ++a)
            for (int b = b0; b <= b1; ++b)
                Take(height[size_t(a) * side + b], lo, hi);
        return;
    }
    if (!built_ || side != side_) Build(height, side);
    // Blocks of 2^shift points a side, at least as wide as the span: at most two of them a side cover it.
    const int span = std::max(a1 - a0, b1 - b0);
    const int shift = std::max(2, static_cast<int>(std::bit_width(static_cast<unsigned>(span))));
    const int level = std::min(shift - 2, static_cast<int>(cells_.size()) - 1), cells = cells_[level];
    for (int i = a0 >> (level + 2); i <= a1 >> (level + 2); ++i)
        for (int j = b0 >> (level + 2); j <= b1 >> (level + 2); ++j) {
            Take(lo_[level][size_t(i) * cells + j], lo, hi);
            Take(hi_[level][size_t(i) * cells + j], lo, hi);
        }
}

// ---------------------------------------------------------------- creation

void Terrain::SplitThresholds(int n, float out[21]) {
    std::fill(out, out + 21, 0.0f);
    const int last = std::min(n / 100 + 10, 20);
    for (int i = 0; i <= last; ++i) {
        const double v = (double(n) / 2048.0) / std::sqrt(std::pow(2.0, i));
        out[i] = static_cast<float>(v * v);
    }
}

void Terrain::InitTerrainPart(Entity* parent) {
    ShaderMat = Global::ambient_shader;
    MeshInfo empty;
    c_col_tree = MeshCollider::CreateColTree(empty);
    AddParent(parent);
    terrain_list.push_back(this);
}

Terrain* Terrain::CreateTerrain(int n, Entity* parent) {
    if (n < 1 || n > kMaxTerrainSize) {
        PrintMessage("CreateTerrain: grid size %d must be 1 to %d", n, kMaxTerrainSize);
        return nullptr;
    }
    auto* t = new Terrain();
    t->class_name = "Terrain";
    SplitThresholds(n, t->level2dzsize);
    t->InitTerrainPart(parent);
    t->vsize = 30;
    t->size = static_cast<float>(n);
    const size_t points = size_t(n + 1) * size_t(n + 1);
    t->height.assign(points, 0.0f);
    t->normals.assign(points * 3, 0.0f);
    return t;
}

bool Terrain::ReadHeightmap(const std::string& file, std::vector<unsigned char>& grey, int& width, int& height,
                            std::string& error, int max_width) {
    std::string name = file;
    const std::string path = File::ResourceFilePath(name);
    RgbaImage image;
    FileBuffer bytes;
    if (path.empty()) {
        error = "not found";
        return false;
    }
    if (!ReadWholeFile(path, bytes, error)) return false;
    const int widest = max_width > 0 ? max_width : INT_MAX;
    if (!DecodeHeightmap(bytes.data(), bytes.size(), widest, kBytesPerGridPoint, image, error)) return false;
    if (image.width < 1 || image.height < 1) {
        error = "no pixels";
        return false;
    }
    width = image.width;
    height = image.height;
    const size_t count = size_t(width) * size_t(height);
    grey.resize(count);
    for (size_t k = 0; k < count; ++k)
        grey[k] = Grey(&image.pixels[k * 4]);
    return true;
}

Terrain* Terrain::LoadTerrain(const std::string& file, Entity* parent) {
    std::vector<unsigned char> grey;
    int w = 0, h = 0;
    std::string error;
    if (!ReadHeightmap(file, grey, w, h, error, kMaxTerrainSize)) {
        PrintMessage("LoadTerrain: '%s' gives no heightmap (%s); a flat terrain of size 128 is made", file.c_str(),
                     error.c_str());
        Terrain* flat = CreateTerrain(128, parent);
        flat->UpdateNormals();
        return flat;
    }
    // The width is the grid size. Image rows run along x and columns along grid z, one pixel per grid point;
    // rows past the width play no part and rows the picture lacks are 0. The far edge of the grid, which no
    // pixel reaches, repeats the last row and column.
    const int n = w;
    Terrain* t = CreateTerrain(n, parent);
    const int stride = n + 1;
    for (int x = 0; x <= n; ++x) {
        const int row = std::min(x, n - 1);
        if (row >= h) break; // heights start 0
        const unsigned char* pixels = &grey[size_t(row) * size_t(w)];
        for (int z = 0; z <= n; ++z)
            t->height[size_t(x) * stride + z] = pixels[std::min(z, n - 1)] * kByteToUnit;
    }
    t->UpdateNormals(); // also renews the height bounds
    return t;
}

// ---------------------------------------------------------------- heights and points

int Terrain::Element(int x, int z) const {
    const int n = static_cast<int>(size);
    x = std::clamp(x, 0, n);
    z = std::clamp(z, 0, n);
    return x * (n + 1) + z;
}

float Terrain::H(float x, float z) const {
    if (height.empty()) return 0;
    return height[Element(static_cast<int>(x), static_cast<int>(z))];
}

void Terrain::ModifyTerrain(int x, int z, float h) {
    const int n = static_cast<int>(size);
    if (x < 0 || z < 0 || x > n || z > n || height.empty()) {
        PrintMessage("ModifyTerrain: grid point (%d, %d) lies outside the grid of size %d, ignored", x, z, n);
        return;
    }
    height[Element(x, z)] = h;
    height_range.Update(height, n + 1, x, z);
}

void Terrain::HeightBounds(int a0, int a1, int b0, int b1, float& lo, float& hi, bool fresh) {
    if (fresh && heights_out) height_range.Verify(height, static_cast<int>(size) + 1, a0, a1, b0, b1);
    height_range.Range(height, static_cast<int>(size) + 1, a0, a1, b0, b1, lo, hi);
}

namespace {
// The lowest and highest of count heights, passing over NaN: min(v, m) gives m where v is NaN.
void LowHigh(const float* h, size_t count, float& lo, float& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    size_t i = 0;
#ifdef __SSE2__
    __m128 l0 = _mm_set1_ps(INFINITY), l1 = l0, u0 = _mm_set1_ps(-INFINITY), u1 = u0;
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_loadu_ps(h + i), b = _mm_loadu_ps(h + i + 4);
        l0 = _mm_min_ps(a, l0);
        l1 = _mm_min_ps(b, l1);
        u0 = _mm_max_ps(a, u0);
        u1 = _mm_max_ps(b, u1);
    }
    float l[8], u[8];
    _mm_storeu_ps(l, l0);
    _mm_storeu_ps(l + 4, l1);
    _mm_storeu_ps(u, u0);
    _mm_storeu_ps(u + 4, u1);
    // A lane of nothing but NaN keeps its starting infinities, which widen neither end.
    for (int k = 0; k < 8; ++k) {
        lo = std::min(lo, l[k]);
        hi = std::max(hi, u[k]);
    }
#endif
    for (; i < count; ++i)
        Take(h[i], lo, hi);
}
} // namespace

void Terrain::GridHeightBounds(float& lo, float& hi) {
    const int side = static_cast<int>(size) + 1;
    if (heights_out && side >= 1 && height.size() >= size_t(side) * size_t(side)) {
        LowHigh(height.data(), size_t(side) * size_t(side), lo, hi);
        return;
    }
    height_range.Range(height, side, 0, side - 1, 0, side - 1, lo, hi);
}

void Terrain::HeightsAsTheyStand(int a0, int a1, int b0, int b1, float& lo, float& hi) const {
    lo = INFINITY;
    hi = -INFINITY;
    const int n = static_cast<int>(size);
    if (n < 1 || height.size() < size_t(n + 1) * size_t(n + 1)) {
        // No grid: every point reads as height 0.
        lo = hi = 0;
        return;
    }
    a0 = std::clamp(a0, 0, n);
    a1 = std::clamp(a1, 0, n);
    b0 = std::clamp(b0, 0, n);
    b1 = std::clamp(b1, 0, n);
    for (int a = std::min(a0, a1); a <= std::max(a0, a1); ++a) {
        const float* row = &height[size_t(a) * size_t(n + 1)];
        for (int b = std::min(b0, b1); b <= std::max(b0, b1); ++b)
            Take(row[b], lo, hi);
    }
}

float Terrain::TerrainHeight(int x, int z) const {
    return height.empty() ? 0.0f : height[Element(x, z)];
}

float Terrain::TerrainX(float x, float y, float z) const {
    TFormPoint(x, y, z, nullptr, this);
    return tformed_x;
}

float Terrain::TerrainZ(float x, float y, float z) const {
    TFormPoint(x, y, z, nullptr, this);
    return tformed_z;
}

float Terrain::TerrainY(float x, float y, float z) const {
    TFormPoint(x, y, z, nullptr, this);
    return GroundY(tformed_x, -tformed_z);
}

float Terrain::SurfaceHeight(float gx, float gz) const {
    const int n = static_cast<int>(size);
    if (n < 1 || height.empty()) return 0;
    // Into the grid; a NaN coordinate reads as 0.
    gx = gx > 0 ? std::min(gx, float(n)) : 0.0f;
    gz = gz > 0 ? std::min(gz, float(n)) : 0.0f;
    return CellHeight(height.data(), n, gx, gz);
}

void Terrain::UpdateNormals() {
    // Heights written straight into the grid reach the collision recursion from here on as well.
    height_range.Invalidate();
    const int n = static_cast<int>(size);
    if (n < 1 || height.empty()) return;
    const float ny = 2 * vsize / n;
    const size_t stride = size_t(n) + 1;
    const float* h = height.data();
    float* out = normals.data();
    // Border points take their missing neighbours from the nearest point of the grid.
    auto border = [&](int x, int z) {
        float* nr = &out[size_t(Element(x, z)) * 3];
        nr[0] = h[Element(x - 1, z)] - h[Element(x + 1, z)];
        nr[1] = ny;
        nr[2] = h[Element(x, z - 1)] - h[Element(x, z + 1)];
    };
    for (int z = 0; z <= n; ++z) {
        border(0, z);
        border(n, z);
    }
    // Inner points have all four neighbours: one pass along each row, without clamping.
    for (int x = 1; x < n; ++x) {
        border(x, 0);
        const float* row = h + size_t(x) * stride;
        const float* above = row - stride;
        const float* below = row + stride;
        float* nr = out + size_t(x) * stride * 3;
        for (size_t z = 1; z < size_t(n); ++z) {
            nr[z * 3] = above[z] - below[z];
            nr[z * 3 + 1] = ny;
            nr[z * 3 + 2] = row[z - 1] - row[z + 1];
        }
        border(x, n);
    }
}

// ---------------------------------------------------------------- copy and free

void Terrain::CopyTerrainPart(const Terrain& source, Entity* parent) {
    CopyEntityPart(source, parent);
    brush.CopyFrom(source.brush);
    size = source.size;
    vsize = source.vsize;
    std::copy(source.level2dzsize, source.level2dzsize + 21, level2dzsize);
    ShaderMat = source.ShaderMat;
    MeshInfo empty;
    c_col_tree = MeshCollider::CreateColTree(empty);
    terrain_list.push_back(this);
}

Entity* Terrain::CopyEntity(Entity* parent) {
    auto* t = new Terrain();
    t->CopyTerrainPart(*this, parent);
    t->height = height;
    t->normals = normals;
    return t;
}

void Terrain::FreeTerrainPart() {
    terrain_list.remove(this);
    MeshCollider::FreeColTree(c_col_tree);
    c_col_tree = nullptr;
    Entity::FreeEntity();
}

void Terrain::FreeEntity() {
    height.clear();
    normals.clear();
    FreeTerrainPart();
    delete this;
}

// ---------------------------------------------------------------- seams

bool Terrain::RenderTerrain(Entity* entity, Camera* camera) {
    auto* t = dynamic_cast<Terrain*>(entity);
    if (!t) return false;
    if (t->Hidden() || t->brush.alpha == 0) return true;
    t->eyepoint = camera;
    t->UpdateTerrain();
    return true;
}

MeshCollider* Terrain::TerrainColTree(Entity* entity, CollisionInfo& info) {
    auto* t = dynamic_cast<Terrain*>(entity);
    if (!t) return nullptr;
    t->TreeCheck(info);
    return t->c_col_tree;
}

void Terrain::ForgetShader(Shader* material) {
    for (Terrain* t : terrain_list)
        if (t->ShaderMat == material) t->ShaderMat = nullptr;
}

void Terrain::ForgetEntity(Entity* entity) {
    for (Terrain* t : terrain_list)
        if (t->eyepoint == entity) t->eyepoint = nullptr;
    OcTree::ForgetMesh(entity);
}

void Terrain::ClearTerrains() {
    OcTree::FreeBlocks();
    terrain_list.clear();
    spare_info.reset();
}

// ---------------------------------------------------------------- shared pass helpers

float Terrain::GlobalMaxScale() const {
    const float x = EntityScaleX(true), y = EntityScaleY(true), z = EntityScaleZ(true);
    float s;
    if (x >= y && z <= x)
        s = x;
    else if (x <= y && z <= y)
        s = y;
    else
        s = z;
    return std::fabs(s);
}

float Terrain::GlobalMinScale() const {
    return std::min({std::fabs(EntityScaleX(true)), std::fabs(EntityScaleY(true)), std::fabs(EntityScaleZ(true))});
}

bool Terrain::LocalLine(const CollisionInfo& info, float o[3], float d[3], float& pad) const {
    // A move's line lives in a space squashed along y; the terrain is placed in the real world.
    const float ys = info.y_scale != 0 ? info.y_scale_inv : 1;
    const Vector wo(info.coll_line.o.x, info.coll_line.o.y * ys, info.coll_line.o.z);
    const Vector wd(info.coll_line.d.x, info.coll_line.d.y * ys, info.coll_line.d.z);
    // The swept shape reaches this far from its centre line, in the units of the line's space.
    const float reach = std::max({info.radius, info.radii.x, info.radii.y, 0.0f});
    if (info.line_local) {
        o[0] = wo.x;
        o[1] = wo.y;
        o[2] = wo.z;
        d[0] = wd.x;
        d[1] = wd.y;
        d[2] = wd.z;
        pad = reach;
    } else {
        // Both ends go through the one inverse, step for step as TFormPoint takes a world point in.
        Matrix inv;
        MQ_GetInvMatrix(inv);
        auto local = [&inv](float x, float y, float z, float out[3]) {
            const double p[3] = {x, y, -double(z)};
            double r[3];
            for (int j = 0; j < 3; ++j)
                r[j] = inv.grid[0][j] * p[0] + inv.grid[1][j] * p[1] + inv.grid[2][j] * p[2] + inv.grid[3][j];
            const double w = inv.W();
            out[0] = static_cast<float>(r[0] / w);
            out[1] = static_cast<float>(r[1] / w);
            out[2] = static_cast<float>(-(r[2] / w));
        };
        float e[3];
        local(wo.x, wo.y, wo.z, o);
        local(wo.x + wd.x, wo.y + wd.y, wo.z + wd.z, e);
        // What TFormPoint would leave behind for its readers.
        tformed_x = e[0];
        tformed_y = e[1];
        tformed_z = e[2];
        d[0] = e[0] - o[0];
        d[1] = e[1] - o[1];
        d[2] = e[2] - o[2];
        const float smallest = GlobalMinScale();
        pad = smallest > 0 ? reach / smallest : 0;
    }
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return dd > 0 && std::isfinite(dd) && std::isfinite(pad);
}

void Terrain::StartMeshInfo() {
    // TakeMeshInfo builds the next tree into the old one's storage, and the soup reuses the last one's.
    spare_tree = c_col_tree;
    c_col_tree = nullptr;
    MeshInfo::Free(mesh_info);
    if (spare_info) {
        mesh_info = spare_info.release();
        mesh_info->triangles.clear();
        mesh_info->vertices.clear();
    } else {
        mesh_info = MeshInfo::Create();
    }
    triangleindex = 0;
}

void Terrain::TakeMeshInfo() {
    // Storage far larger than this soup (left by a long move across the grid) is let go rather than kept.
    const size_t need = mesh_info->vertices.size(), roomy = 4 * need + 4096;
    MeshCollider* reuse = spare_tree;
    spare_tree = nullptr;
    if (reuse && reuse->vertices.capacity() > roomy) {
        MeshCollider::FreeColTree(reuse);
        reuse = nullptr;
    }
    c_col_tree = MeshCollider::CreateColTree(*mesh_info, reuse);
    if (mesh_info->vertices.capacity() <= roomy) {
        spare_info.reset(mesh_info);
    } else {
        MeshInfo::Free(mesh_info);
    }
    mesh_info = nullptr;
}
