// Fluids: the field sources, the camera-centred octree with its hand-over stores and crack patching, and
// marching cubes on its leaves.
#include "engine/geometry/Fluid.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/geometry/Surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
#include "engine/geometry/MarchingCubesTables.inc"

constexpr float kSqrt6 = 2.449489742783178f;

// Where the standard marching-cubes vertices sit: the octree corner each one takes.
constexpr int kStandardCorner[8] = {6, 7, 3, 2, 4, 5, 1, 0};

// Lattice offsets (-1, 0, +1 in units of h) taken over from the cube below and handed on to the cube above,
// per axis x, y, z. The handed-on point of a row is the taken-over point of the cube above.
constexpr int kTaken[3][4][3] = {
    {{-1, 0, 0}, {-1, 1, 0}, {-1, 0, 1}, {-1, -1, 0}},
    {{0, -1, 0}, {1, -1, 0}, {0, -1, 1}, {0, -1, -1}},
    {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {-1, 0, -1}},
};

// The seven upper points every subdivided cube samples itself.
constexpr int kSampled[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};

float Mean(float a, float b) {
    return (a + b) / 2;
}

// m + (T - m) / s, with the limit m when s is 0 (both crossings sit on the edge's own corners).
float Towards(float m, float threshold, float s) {
    return s == 0 ? m : m + (threshold - m) / s;
}
} // namespace

std::vector<Blob*> Fluid::field_blobs;
FieldArray* Fluid::field_source = nullptr;
float Fluid::field_eye[3] = {};
int Fluid::field_level = 0;

// ---------------------------------------------------------------- creation and freeing

Fluid::Fluid() : field_function(BlobFieldFunction) {
    std::fill(std::begin(level_origin), std::end(level_origin), 31);
}

void Fluid::InitBuffers() {
    const size_t size = static_cast<size_t>(kLevels) * kColumns * kColumns;
    share_y.assign(size, 0.0f);
    share_z.assign(size, 0.0f);
    share_x.assign(size, 0.0f);
    for (auto& marks : marks_)
        marks.assign(size, ShareMark{});
}

Fluid* Fluid::CreateFluid() {
    auto* f = new Fluid();
    f->class_name = "Fluid";
    f->AddParent(nullptr);
    entity_list.push_back(f);
    f->UpdateMat(true);
    f->CreateSurface();
    f->no_surfs = 1;
    f->min_x = f->min_y = f->min_z = -1e9f;
    f->max_x = f->max_y = f->max_z = 1e9f;
    f->reset_bounds = 1;
    // The surface is built only when drawn, so the fluid as a whole is never culled: its cubes are, as they
    // are built. A radius of the user's kind survives the bounds being measured from an empty surface.
    f->cull_radius = -1e9f;
    f->InitBuffers();
    return f;
}

void Fluid::FreeEntity() {
    share_y.clear();
    share_z.clear();
    share_x.clear();
    for (Blob* b : blobs)
        b->fluid = nullptr;
    blobs.clear();
    // The arrays exist only through this fluid; each one takes itself off field_arrays as it goes.
    while (!field_arrays.empty())
        field_arrays.front()->FreeEntity();
    Mesh::FreeEntity();
}

FieldArray* Fluid::FluidArray(FluidGrid data, int width, int height, int depth) {
    field_function = ArrayFieldFunction;
    field_mode = 2;
    auto* a = new FieldArray();
    a->class_name = "FieldArray";
    a->grid = std::move(data);
    a->grid_width = width;
    a->grid_height = height;
    a->grid_depth = depth;
    a->fluid = this;
    field_arrays.push_back(a);
    field_array = a;
    return a;
}

void Fluid::FluidFunction(FluidFieldFunction function) {
    field_function = function;
}

Blob* Blob::CreateBlob(Fluid* fluid, float radius, Entity* parent) {
    auto* b = new Blob();
    b->class_name = "Blob";
    b->radius = radius;
    b->fluid = fluid;
    b->cull_radius = 1.7320508f * std::fabs(radius);
    b->AddParent(parent);
    entity_list.push_back(b);
    b->UpdateMat(parent == nullptr);
    if (fluid) fluid->blobs.push_back(b);
    return b;
}

Entity* Blob::CopyEntity(Entity* new_parent) {
    auto* b = new Blob();
    b->class_name = class_name;
    b->CopyEntityPart(*this, new_parent);
    b->radius = radius;
    b->fluid = fluid;
    b->cull_radius = cull_radius;
    b->hide = 0;
    if (fluid) fluid->blobs.push_back(b);
    return b;
}

void Blob::FreeEntity() {
    if (fluid) fluid->blobs.remove(this);
    // The working copy of the last build must not name it either.
    std::erase(Fluid::field_blobs, this);
    fluid = nullptr;
    Entity::FreeEntity();
    delete this;
}

void FieldArray::FreeEntity() {
    if (fluid) {
        fluid->field_arrays.remove(this);
        if (fluid->field_array == this) fluid->field_array = nullptr;
        fluid = nullptr;
    }
    if (Fluid::field_source == this) Fluid::field_source = nullptr;
    Entity::FreeEntity();
    delete this;
}

// ---------------------------------------------------------------- fields

float Fluid::BlobFieldFunction(float x, float y, float z) {
    float sum = 0;
    for (const Blob* b : field_blobs) {
        const float dx = b->mat.grid[3][0] - x;
        const float dy = b->mat.grid[3][1] - y;
        const float dz = -b->mat.grid[3][2] - z;
        sum += b->radius / (dx * dx + dy * dy + dz * dz);
    }
    return sum;
}

float FieldArray::Sample(float x, float y, float z) const {
    if (!grid) return 0;
    // The transform takes and gives points in the API's axes (it turns z about on its own), so the grid
    // coordinates are the point's fluid-local coordinates.
    float gx = x, gy = y, gz = z;
    mat.TransformVec(gx, gy, gz, 1);
    // The field is 0 outside the grid: only cells with all eight samples answer, and a point short of sample 0
    // is in none of them (taking cell 0 there would stretch it past its end). The comparisons also turn away
    // NaN before any conversion.
    if (!(gx >= 0 && gx < static_cast<float>(grid_width) - 1)) return 0;
    if (!(gy >= 0 && gy < static_cast<float>(grid_height) - 1)) return 0;
    if (!(gz >= 0 && gz < static_cast<float>(grid_depth) - 1)) return 0;
    const int ix = static_cast<int>(gx), iy = static_cast<int>(gy), iz = static_cast<int>(gz);
    const float fx = gx - static_cast<float>(ix), fy = gy - static_cast<float>(iy), fz = gz - static_cast<float>(iz);
    const long long w = grid_width, h = grid_height;
    // The caller may have shrunk the shared samples since the grid was made.
    if (static_cast<unsigned long long>(grid->size()) < static_cast<unsigned long long>(w * h * grid_depth)) return 0;
    const float* data = grid->data();
    auto at = [&](int i, int j, int k) { return data[i + w * (j + h * k)]; };
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    const float x00 = lerp(at(ix, iy, iz), at(ix + 1, iy, iz), fx);
    const float x10 = lerp(at(ix, iy + 1, iz), at(ix + 1, iy + 1, iz), fx);
    const float x01 = lerp(at(ix, iy, iz + 1), at(ix + 1, iy, iz + 1), fx);
    const float x11 = lerp(at(ix, iy + 1, iz + 1), at(ix + 1, iy + 1, iz + 1), fx);
    return lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz);
}

float Fluid::ArrayFieldFunction(float x, float y, float z) {
    return field_source ? field_source->Sample(x, y, z) : 0;
}

float Fluid::FaceValue(float a, float b, float c, float d, float t) {
    const bool ia = a >= t, ib = b >= t, ic = c >= t, id = d >= t;
    const int in = ia + ib + ic + id;
    if (in == 0 || in == 4) return (a + b + c + d) / 4;
    if (in == 1 || in == 3) {
        // The lone corner's two edge neighbours.
        if (ia != ib && ia != ic) return Mean(b, c);
        if (ib != ia && ib != id) return Mean(a, d);
        if (ic != ia && ic != id) return Mean(a, d);
        return Mean(b, c);
    }
    if (ia == ib) {
        const float s = (t - a) / (c - a) + (t - b) / (d - b);
        return s < 1 ? Towards(Mean(a, b), t, s) : Towards(Mean(c, d), t, 2 - s);
    }
    if (ia == ic) {
        const float s = (t - a) / (b - a) + (t - c) / (d - c);
        return s < 1 ? Towards(Mean(a, c), t, s) : Towards(Mean(b, d), t, 2 - s);
    }
    // A and D against B and C: the pair inside joins across the face.
    return ia ? Mean(a, d) : Mean(b, c);
}

// ---------------------------------------------------------------- octree

void Fluid::Polygonise(float eye_x, float eye_y, float eye_z, float range, const float (*frustum)[4]) {
    field_eye[0] = eye_x;
    field_eye[1] = eye_y;
    field_eye[2] = eye_z;
    Surface* s = surf_list.empty() ? CreateSurface() : surf_list.front();
    s->no_verts = 0;
    s->no_tris = 0;
    s->vert_coords.clear();
    s->vert_norm.clear();
    s->vert_col.clear();
    s->vert_tex_coords0.clear();
    s->vert_tex_coords1.clear();
    s->tris.clear();
    s->reset_vbo = SURF_CHANGED_ALL;
    if (field_mode == 0) {
        field_blobs.assign(blobs.begin(), blobs.end());
    } else if (field_mode == 2) {
        field_source = field_array;
        if (field_source) MQ_GetInvMatrix(field_source->mat);
    }
    if (share_x.empty()) InitBuffers();
    // Marks of earlier passes no longer count; on wrap-around every mark is cleared once.
    if (++pass_ == 0) {
        for (auto& marks : marks_)
            std::fill(marks.begin(), marks.end(), ShareMark{});
        pass_ = 1;
    }
    frustum_ = frustum;
    flat_normals_ = (brush.fx & 4) != 0;
    field_level = 0;
    const float p[3] = {eye_x, eye_y, eye_z};
    const float zero[8] = {};
    // A root that is not a positive finite size would only subdivide down to the level cap.
    if (range > 0 && std::isfinite(range)) PolygoniseCube(p, range, zero);
}

bool Fluid::IsLeaf(float px, float py, float pz, float h) const {
    if (field_level >= kLevels) return true;
    const float m = std::fabs(px - field_eye[0]) + std::fabs(py - field_eye[1]) + std::fabs(pz - field_eye[2]);
    return 3 * h < 0.1f * m;
}

void Fluid::PolygoniseCube(const float p[3], float h, const float c[8]) {
    if (frustum_) {
        for (int i = 0; i < 6; ++i) {
            const float* pl = frustum_[i];
            if (pl[0] * p[0] + pl[1] * p[1] - pl[2] * p[2] + pl[3] <= -kSqrt6 * h) return;
        }
    }
    if (IsLeaf(p[0], p[1], p[2], h)) {
        MarchCube(p[0] - h, p[1] - h, p[2] - h, p[0] + h, p[1] + h, p[2] + h, c);
        return;
    }

    // The 27 lattice values, v[i][j][k] at offset (i - 1, j - 1, k - 1) x h.
    float v[3][3][3];
    for (int n = 0; n < 8; ++n)
        v[(n & 1) * 2][((n >> 1) & 1) * 2][((n >> 2) & 1) * 2] = c[n];
    auto point = [&](const int o[3], int axis) { return p[axis] + static_cast<float>(o[axis]) * h; };
    for (const auto& o : kSampled)
        v[o[0] + 1][o[1] + 1][o[2] + 1] = field_function(point(o, 0), point(o, 1), point(o, 2));

    std::vector<float>* stores[3] = {&share_x, &share_y, &share_z};
    const size_t level_base = static_cast<size_t>(field_level) * kColumns * kColumns;
    // The store entry of a lattice point for hand-over along axis, or -1 when it falls outside the columns.
    auto entry = [&](const int o[3], int axis) -> long long {
        const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
        const long long ca = std::llround((point(o, a) - field_eye[a]) / h) + level_origin[field_level];
        const long long cb = std::llround((point(o, b) - field_eye[b]) / h) + level_origin[field_level];
        if (ca < 0 || ca >= kColumns || cb < 0 || cb >= kColumns) return -1;
        return static_cast<long long>(level_base) + ca * kColumns + cb;
    };
    auto plane = [&](const int o[3], int axis) { return std::llround((point(o, axis) - field_eye[axis]) / h); };

    for (int axis = 0; axis < 3; ++axis) {
        for (const auto& o : kTaken[axis]) {
            float& value = v[o[0] + 1][o[1] + 1][o[2] + 1];
            const long long e = entry(o, axis);
            // Only a value handed on in this pass by the cube right below counts; a cube below that was dropped
            // or never reached leaves the point to be sampled.
            if (e >= 0 && marks_[axis][e].pass == pass_ && marks_[axis][e].plane == plane(o, axis))
                value = (*stores[axis])[e];
            else
                value = field_function(point(o, 0), point(o, 1), point(o, 2));
        }
    }

    // Crack patching: where a same-size neighbour is a leaf, the shared points follow its corners.
    auto neighbour_leaf = [&](int da, int db, int dc) {
        return IsLeaf(p[0] + 2 * h * static_cast<float>(da), p[1] + 2 * h * static_cast<float>(db),
                      p[2] + 2 * h * static_cast<float>(dc), h);
    };
    auto at = [&v](int axis, int fixed, int u, int w) -> float& {
        // u and w run over the two other axes in x, y, z order.
        if (axis == 0) return v[fixed][u][w];
        if (axis == 1) return v[u][fixed][w];
        return v[u][w][fixed];
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = -1; side <= 1; side += 2) {
            const int d[3] = {axis == 0 ? side : 0, axis == 1 ? side : 0, axis == 2 ? side : 0};
            if (!neighbour_leaf(d[0], d[1], d[2])) continue;
            const int f = side + 1;
            const float a = at(axis, f, 0, 0), b = at(axis, f, 2, 0), cc = at(axis, f, 0, 2), dd = at(axis, f, 2, 2);
            at(axis, f, 1, 1) = FaceValue(a, b, cc, dd, threshold);
            at(axis, f, 1, 0) = Mean(a, b);
            at(axis, f, 1, 2) = Mean(cc, dd);
            at(axis, f, 0, 1) = Mean(a, cc);
            at(axis, f, 2, 1) = Mean(b, dd);
        }
    }
    for (int along = 0; along < 3; ++along) {
        // The edge runs along `along`; the other two axes give its side.
        const int a = along == 0 ? 1 : 0, b = along == 2 ? 1 : 2;
        for (int sa = -1; sa <= 1; sa += 2) {
            for (int sb = -1; sb <= 1; sb += 2) {
                int d[3] = {0, 0, 0};
                d[a] = sa;
                d[b] = sb;
                if (!neighbour_leaf(d[0], d[1], d[2])) continue;
                int lo[3], mid[3], hi[3];
                for (int k = 0; k < 3; ++k)
                    lo[k] = mid[k] = hi[k] = d[k] + 1;
                lo[along] = 0, mid[along] = 1, hi[along] = 2;
                v[mid[0]][mid[1]][mid[2]] = Mean(v[lo[0]][lo[1]][lo[2]], v[hi[0]][hi[1]][hi[2]]);
            }
        }
    }

    // Hand the upper faces on, after patching.
    for (int axis = 0; axis < 3; ++axis) {
        for (const auto& t : kTaken[axis]) {
            int o[3] = {t[0], t[1], t[2]};
            o[axis] = 1;
            const long long e = entry(o, axis);
            if (e < 0) continue;
            (*stores[axis])[e] = v[o[0] + 1][o[1] + 1][o[2] + 1];
            marks_[axis][e] = ShareMark{pass_, plane(o, axis)};
        }
    }

    ++field_level;
    const float half = h / 2;
    for (int n = 0; n < 8; ++n) {
        const int bx = n & 1, by = (n >> 1) & 1, bz = (n >> 2) & 1;
        const float child_p[3] = {p[0] + (bx ? half : -half), p[1] + (by ? half : -half), p[2] + (bz ? half : -half)};
        float child_c[8];
        for (int k = 0; k < 8; ++k)
            child_c[k] = v[bx + (k & 1)][by + ((k >> 1) & 1)][bz + ((k >> 2) & 1)];
        PolygoniseCube(child_p, half, child_c);
    }
    --field_level;
}

void Fluid::MarchCube(float x0, float y0, float z0, float x1, float y1, float z1, const float c[8]) {
    const float pos[8][3] = {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0},
                             {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}};
    float val[8];
    int index = 0;
    for (int n = 0; n < 8; ++n) {
        val[n] = c[kStandardCorner[n]];
        if (val[n] < threshold) index |= 1 << n;
    }
    const int edges = kMarchEdgeTable[index];
    if (edges == 0) return;
    float cross[12][3];
    for (int e = 0; e < 12; ++e) {
        if (!(edges & (1 << e))) continue;
        int a = kMarchEdgeEnds[e][0], b = kMarchEdgeEnds[e][1];
        // Interpolated from the lower end, so that cubes sharing the edge find the same point.
        if (std::lexicographical_compare(pos[b], pos[b] + 3, pos[a], pos[a] + 3)) std::swap(a, b);
        const float t = (threshold - val[a]) / (val[b] - val[a]);
        for (int k = 0; k < 3; ++k)
            cross[e][k] = pos[a][k] + t * (pos[b][k] - pos[a][k]);
    }
    Surface* s = surf_list.front();
    for (int i = 0; i < 16 && kMarchTriTable[index][i] >= 0; i += 3) {
        const float* q[3] = {cross[kMarchTriTable[index][i]], cross[kMarchTriTable[index][i + 1]],
                             cross[kMarchTriTable[index][i + 2]]};
        for (const float* pt : q)
            s->vert_coords.insert(s->vert_coords.end(), {pt[0], pt[1], -pt[2]});
        if (flat_normals_) {
            const float* g = &s->vert_coords[s->vert_coords.size() - 9];
            const float e1[3] = {g[3] - g[0], g[4] - g[1], g[5] - g[2]};
            const float e2[3] = {g[6] - g[3], g[7] - g[4], g[8] - g[5]};
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
            for (int k = 0; k < 3; ++k)
                s->vert_norm.insert(s->vert_norm.end(), {n[0], n[1], n[2]});
        } else {
            const FluidFieldFunction f = field_function;
            for (const float* pt : q) {
                const float x = pt[0], y = pt[1], z = pt[2];
                s->vert_norm.insert(s->vert_norm.end(),
                                    {f(x - 1, y, z) - f(x + 1, y, z), f(x, y - 1, z) - f(x, y + 1, z),
                                     f(x, y, z + 1) - f(x, y, z - 1)});
            }
        }
        for (int k = 0; k < 3; ++k) {
            s->vert_col.insert(s->vert_col.end(), {1.0f, 1.0f, 1.0f, 1.0f});
            s->vert_tex_coords0.insert(s->vert_tex_coords0.end(), {0.0f, 0.0f});
            s->vert_tex_coords1.insert(s->vert_tex_coords1.end(), {0.0f, 0.0f});
        }
        s->no_verts += 3;
    }
}
