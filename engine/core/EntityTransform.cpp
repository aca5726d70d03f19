// Entity transforms: local values, world matrices, re-parenting and the point/vector/normal transforms.
// Positions are stored in API space; every matrix is in GL space, whose z is the API's negated.
#include "engine/core/Entity.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "engine/core/PrintMessage.h"

#include <cmath>

namespace {
// m x (x, y, z, w_in) in GL space, divided by the matrix's w. Translation only when point is true.
void Apply(const Matrix& m, double& x, double& y, double& z, bool point) {
    // Row-vector convention: row 3 holds the translation, and output axis j sums the inputs
    // against column j. Example: with point true, an identity 3x3 and row 3 of (5,0,0), (1,2,3)
    // becomes (6,2,3) before the w division.
    double r[3];
    for (int j = 0; j < 3; ++j) {
        r[j] = m.grid[0][j] * x + m.grid[1][j] * y + m.grid[2][j] * z;
        if (point) r[j] += m.grid[3][j];
    }
    // W() is read from m for vectors too, so a w other than 1 rescales directions as well.
    const double w = m.W();
    x = r[0] / w;
    y = r[1] / w;
    z = r[2] / w;
}

Matrix RotationOnly(const Matrix& m) {
    Matrix r = m;
    // Clears only the translation; any scale or shear in the 3x3 part stays.
    r.SetTranslate(0, 0, 0);
    return r;
}

// Splits m's 3x3 part into a pure rotation times an axis scale when it has no shear. Gram-Schmidt keeps the x
// axis; a mirrored transform keeps its mirror in the z scale. False, with nothing changed, when the split would
// not give m back.
bool SplitRotationAndScale(const Matrix& m, Matrix& rotmat, float& sx, float& sy, float& sz) {
    // Each grid row i is treated as axis i of m, and len holds their lengths, which are the scale
    // candidates.
    double col[3][3];
    double len[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            col[i][j] = m.grid[i][j];
        len[i] = std::sqrt(col[i][0] * col[i][0] + col[i][1] * col[i][1] + col[i][2] * col[i][2]);
    }
    // A zero-length axis, as from a zero scale, cannot be split.
    if (len[0] <= 1e-12 || len[1] <= 1e-12 || len[2] <= 1e-12) return false;
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double u[3][3];
    for (int j = 0; j < 3; ++j)
        u[0][j] = col[0][j] / len[0];
    const double d01 = dot(u[0], col[1]);
    // Removes from axis 1 its part along axis 0, so u[1] is orthogonal to u[0].
    for (int j = 0; j < 3; ++j)
        u[1][j] = col[1][j] - d01 * u[0][j];
    const double l1 = std::sqrt(dot(u[1], u[1]));
    if (l1 <= 1e-12) return false;
    for (int j = 0; j < 3; ++j)
        u[1][j] /= l1;
    // u[2] is the cross product of u[0] and u[1], so the basis is right-handed whatever m's
    // handedness.
    u[2][0] = u[0][1] * u[1][2] - u[0][2] * u[1][1];
    u[2][1] = u[0][2] * u[1][0] - u[0][0] * u[1][2];
    u[2][2] = u[0][0] * u[1][1] - u[0][1] * u[1][0];
    constexpr double kShear = 1e-5;
    // A component of an axis along an earlier one larger than 1e-5 of that axis's length counts as
    // shear and refuses the split.
    if (std::fabs(d01) > kShear * len[1] || std::fabs(dot(u[0], col[2])) > kShear * len[2] ||
        std::fabs(dot(u[1], col[2])) > kShear * len[2])
        return false;
    // Axis 2 pointing against the right-handed u[2] means m mirrors. Example: rows (2,0,0),
    // (0,3,0), (0,0,-4) give an identity rotation with sx 2, sy 3 and sz -4.
    const double handed = dot(u[2], col[2]);
    rotmat.LoadIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotmat.grid[i][j] = static_cast<float>(u[i][j]);
    sx = static_cast<float>(len[0]);
    sy = static_cast<float>(len[1]);
    sz = static_cast<float>(handed < 0 ? -len[2] : len[2]);
    return true;
}

// Whether the 3x3 part of m has orthonormal rows, so that its transpose is its inverse.
bool IsPureRotation(const Matrix& m) {
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            // Row dot products are summed in double; diagonal ones must be within 1e-4 of 1 and
            // off-diagonal ones within 1e-4 of 0.
            const double d = double(m.grid[i][0]) * m.grid[j][0] + double(m.grid[i][1]) * m.grid[j][1] +
                             double(m.grid[i][2]) * m.grid[j][2];
            if (std::fabs(d - (i == j ? 1 : 0)) > 1e-4) return false;
        }
    return true;
}

// Whether the 3x3 part of m has no inverse (an axis flattened by a zero scale).
bool IsSingular(const Matrix& m) {
    const auto& g = m.grid;
    const double det = double(g[0][0]) * (double(g[1][1]) * g[2][2] - double(g[1][2]) * g[2][1]) -
                       double(g[0][1]) * (double(g[1][0]) * g[2][2] - double(g[1][2]) * g[2][0]) +
                       double(g[0][2]) * (double(g[1][0]) * g[2][1] - double(g[1][1]) * g[2][0]);
    // The determinant is compared with the product of the row lengths, so the test does not depend
    // on overall scale. A zero row gives det 0 and size 0, which counts as singular.
    double size = 1;
    for (int i = 0; i < 3; ++i)
        size *= std::sqrt(double(g[i][0]) * g[i][0] + double(g[i][1]) * g[i][1] + double(g[i][2]) * g[i][2]);
    return !(std::fabs(det) > 1e-9 * size);
}
} // namespace

// ---------------------------------------------------------------- matrix plumbing

void Entity::MQ_GetMatrix(Matrix& out) const {
    // World matrix = parent world x translation x rotation x scale, with the translation's z
    // negated into GL space; without a parent, m keeps its constructed value as the start.
    Matrix m;
    if (parent) m.Overwrite(parent->mat);
    m.Translate(px, py, -pz);
    m.Multiply(rotmat);
    m.Scale(sx, sy, sz);
    out.Overwrite(m);
}

void Entity::MQ_Update() {
    MQ_GetMatrix(mat);
    // Rebuilds the whole subtree, since each child's matrix is built from its parent's mat.
    for (Entity* child : child_list)
        child->MQ_Update();
}

void Entity::UpdateChildren() {
    // Leaves this entity's own mat as it is; only the children and their subtrees are rebuilt.
    for (Entity* child : child_list)
        child->MQ_Update();
}

void Entity::UpdateMat(bool) {
    // Every setter below ends here, so any local change rebuilds the subtree's world matrices.
    MQ_Update();
}

void Entity::MQ_GetInvMatrix(Matrix& out) const {
    Matrix parent_inv;
    // Built in the reverse order of MQ_GetMatrix from local values rather than mat: inverse scale,
    // inverse rotation, inverse translation, then the parent's inverse, recursing to the top.
    if (parent) parent->MQ_GetInvMatrix(parent_inv);
    Matrix linv;
    // A zero scale on any axis makes all three inverse scales 1.
    if (sx == 0 || sy == 0 || sz == 0)
        linv.Scale(1, 1, 1);
    else
        linv.Scale(1 / sx, 1 / sy, 1 / sz);
    Matrix rt = rotmat;
    // The transpose is used where it is the inverse, and also where rotmat has no inverse at all.
    if (IsPureRotation(rotmat) || IsSingular(rotmat)) {
        rt.Transpose();
    } else {
        // Re-parenting across non-uniform scales can leave a shear in rotmat, whose transpose is no inverse.
        rt.GetInverse2(rt);
        // Only the 3x3 part of the general inverse is kept; the translation and projective entries
        // are reset.
        for (int i = 0; i < 3; ++i)
            rt.grid[i][3] = rt.grid[3][i] = 0;
        rt.grid[3][3] = 1;
    }
    linv.Multiply(rt);
    // Negating the GL position (px, py, -pz) gives (-px, -py, pz).
    linv.Translate(-px, -py, pz);
    linv.Multiply(parent_inv);
    out.Overwrite(linv);
}

void Entity::MQ_GetScaleXYZ(float& x, float& y, float& z) const {
    Matrix m;
    MQ_GetMatrix(m);
    // Each axis's scale is its row length in the world matrix after dividing by w, so it includes
    // every ancestor's scale and any shear.
    const double k = 1.0 / m.W();
    float* out[3] = {&x, &y, &z};
    for (int i = 0; i < 3; ++i) {
        const double a = k * m.grid[i][0], b = k * m.grid[i][1], c = k * m.grid[i][2];
        *out[i] = static_cast<float>(std::sqrt(a * a + b * b + c * c));
    }
}

void Entity::MQ_Turn(float angle, float ax, float ay, float az, bool global) {
    float x, y, z, w;
    Quaternion::FromAngleAxis(angle, ax, ay, az, x, y, z, w);
    Matrix q;
    q.FromQuaternion(x, y, z, w);
    // The turn is composed with rotmat on one side for global and on the other for local. Only
    // rotmat changes here, and the caller rebuilds the matrices.
    if (global)
        rotmat.Multiply2(q);
    else
        rotmat.Multiply(q);
}

void Entity::SetMatrix(const float m[16]) {
    // Only mat and the position are set. rotmat and the scale stay, so the next UpdateMat rebuilds
    // mat from them and drops the given rotation and scale.
    for (int i = 0; i < 16; ++i)
        mat.data()[i] = m[i];
    if (!parent) {
        // Elements 12 to 14 hold the translation, with z negated from GL to API space.
        px = m[12];
        py = m[13];
        pz = -m[14];
    } else {
        // The matrix is a world matrix: its position is carried into the parent's space.
        TFormPoint(m[12], m[13], -m[14], nullptr, parent);
        px = tformed_x;
        py = tformed_y;
        pz = tformed_z;
    }
}

// ---------------------------------------------------------------- setters

void Entity::PositionEntity(float x, float y, float z, bool global) {
    // A global position is turned into the parent's local space; without a parent, local and world
    // are the same.
    if (global && parent) {
        TFormPoint(x, y, z, nullptr, parent);
        x = tformed_x;
        y = tformed_y;
        z = tformed_z;
    }
    px = x;
    py = y;
    pz = z;
    UpdateMat();
}

void Entity::MoveEntity(float x, float y, float z) {
    // The step is turned by rotmat only, not by the scale, so it follows the entity's facing in
    // parent units. Example: with no rotation, (0,0,1) gives gz -1, which stays -1, so pz grows by
    // 1.
    double gx = x, gy = y, gz = -double(z);
    Apply(rotmat, gx, gy, gz, false);
    px = static_cast<float>(px + gx);
    py = static_cast<float>(py + gy);
    pz = static_cast<float>(pz - gz);
    UpdateMat();
}

void Entity::TranslateEntity(float x, float y, float z, bool) {
    px += x;
    py += y;
    pz += z;
    UpdateMat();
}

void Entity::TurnEntity(float pitch, float yaw, float roll, bool global) {
    // Pitch, yaw and roll are applied as three separate turns in that order, and zero angles are
    // skipped.
    if (pitch != 0) MQ_Turn(pitch, 1, 0, 0, global);
    if (yaw != 0) MQ_Turn(yaw, 0, 1, 0, global);
    if (roll != 0) MQ_Turn(roll, 0, 0, 1, global);
    UpdateMat();
}

void Entity::RotateEntity(float pitch, float yaw, float roll, bool global) {
    Matrix r;
    r.Rotate(pitch, yaw, roll);
    // For global, the parent's inverse, with the ancestors' accumulated scale multiplied back in,
    // is put before r, so the parent's rotation is cancelled and the world rotation comes out as
    // r. The translation and projective parts are then cleared.
    if (global && parent) {
        Matrix v;
        parent->MQ_GetInvMatrix(v);
        float gx = 1, gy = 1, gz = 1;
        for (const Entity* a = parent; a; a = a->parent) {
            gx *= a->sx;
            gy *= a->sy;
            gz *= a->sz;
        }
        Matrix d;
        d.Scale(gx, gy, gz);
        v.Multiply(d);
        v.Multiply(r);
        r = v;
        r.SetTranslate(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            r.grid[i][3] = 0;
        r.grid[3][3] = 1;
    }
    rotmat = r;
    UpdateMat();
}

void Entity::ScaleEntity(float x, float y, float z, bool global) {
    if (global && parent) {
        // A global scale is divided by the product of that axis's ancestor scales, and a zero
        // product leaves that axis undivided. Example: parent sx 2 and x 4 give sx 2.
        float gx = 1, gy = 1, gz = 1;
        for (const Entity* a = parent; a; a = a->parent) {
            gx *= a->sx;
            gy *= a->sy;
            gz *= a->sz;
        }
        if (gx != 0) x /= gx;
        if (gy != 0) y /= gy;
        if (gz != 0) z /= gz;
    }
    sx = x;
    sy = y;
    sz = z;
    UpdateMat();
}

void Entity::PointEntity(Entity* target, float roll) {
    const double dx = double(target->EntityX(true)) - EntityX(true);
    const double dy = double(target->EntityY(true)) - EntityY(true);
    const double dz = double(target->EntityZ(true)) - EntityZ(true);
    // Pitch comes from the rise over the horizontal distance and yaw from the horizontal
    // direction, in degrees. The result is a world rotation, so RotateEntity is called with
    // global.
    const double pitch = ATan2Deg(dy, std::sqrt(dx * dx + dz * dz));
    const double yaw = ATan2Deg(-dx, dz);
    RotateEntity(static_cast<float>(pitch), static_cast<float>(yaw), roll, true);
}

void Entity::AlignToVector(float x, float y, float z, int axis, float rate) {
    // axis 1, 2 or 3 names the entity's x, y or z; any other value, or a near-zero target vector,
    // does nothing.
    if (axis < 1 || axis > 3) return;
    const float len = VectorLength(x, y, z);
    if (len < 0.000001f) return;
    const float tx = x / len, ty = y / len, tz = z / len;
    // The chosen local axis in world space, normalised; a zero length, as from a zero scale, stops
    // here.
    TFormVector(axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f, this, nullptr);
    const float alen = VectorLength(tformed_x, tformed_y, tformed_z);
    if (alen == 0) return;
    const float ax = tformed_x / alen, ay = tformed_y / alen, az = tformed_z / alen;
    Matrix f;
    // Both vectors have z negated into GL space, where rotmat lives.
    f.FromToRotation(ax, ay, -az, tx, ty, -tz);
    // A rate below 1 takes only part of the rotation; 1 or more applies all of it.
    if (rate < 1) {
        Matrix part;
        Matrix::InterpolateMatrix(part, f, rate);
        f = part;
    }
    rotmat.Multiply2(f);
    UpdateMat();
}

void Entity::EntityParent(Entity* new_parent, bool global) {
    // Parenting to itself or a descendant would make a loop in the tree, so it is refused and
    // nothing changes.
    if (new_parent && IsSelfOrDescendant(new_parent)) {
        PrintMessage("EntityParent: an entity cannot be parented to itself or to one of its descendants");
        return;
    }
    Matrix world;
    float wx = 0, wy = 0, wz = 0;
    float ox = 1, oy = 1, oz = 1;
    // World position, matrix and axis scales are taken under the old parent, before the tree
    // changes.
    if (global) {
        TFormPoint(0, 0, 0, this, nullptr);
        wx = tformed_x;
        wy = tformed_y;
        wz = tformed_z;
        MQ_GetMatrix(world);
        MQ_GetScaleXYZ(ox, oy, oz);
    }

    DetachFromParent();
    parent = nullptr;
    // A null parent puts the entity in the root pivot's child list, as AddParent does.
    Entity* holder = new_parent ? new_parent : static_cast<Entity*>(Global::root_ent);
    holder->child_list.push_back(this);
    parent = new_parent;

    if (global) {
        // The world matrix without translation, scale included, is the relative transform when
        // there is no parent; under a parent it is composed with the rotation-and-scale part of
        // the new parent's inverse.
        Matrix local = RotationOnly(world);
        if (new_parent) {
            TFormPoint(wx, wy, wz, nullptr, new_parent);
            px = tformed_x;
            py = tformed_y;
            pz = tformed_z;
            Matrix b;
            new_parent->MQ_GetInvMatrix(b);
            b = RotationOnly(b);
            b.Multiply(local);
            local = b;
        } else {
            px = wx;
            py = wy;
            pz = wz;
        }
        // Where the relative transform is a rotation times an axis scale, rotmat keeps the pure rotation and
        // sx, sy, sz the scale, so later turns and inverses see the parts they expect. A non-uniform scale on
        // either side can leave a shear that no such split holds: then rotmat takes the whole relative
        // transform and the scale members are brought back by the ratio of old to new world scale.
        if (!SplitRotationAndScale(local, rotmat, sx, sy, sz)) {
            rotmat = local;
            float nx, ny, nz;
            MQ_GetScaleXYZ(nx, ny, nz);
            // Example: a world scale of 2 before, sx 1, and 4 measured after rotmat took local
            // make sx 0.5. An axis that measures 0 keeps its value.
            if (nx != 0) sx = sx * ox / nx;
            if (ny != 0) sy = sy * oy / ny;
            if (nz != 0) sz = sz * oz / nz;
        }
    }
    // Without global only the parent changes; the local values stay, and the world matrix follows
    // the new parent.
    UpdateMat();
}

// ---------------------------------------------------------------- getters

float Entity::EntityX(bool global) const {
    return global ? mat.grid[3][0] : px;
}
float Entity::EntityY(bool global) const {
    return global ? mat.grid[3][1] : py;
}
float Entity::EntityZ(bool global) const {
    // World z is read from mat with its sign flipped back to API space.
    return global ? -mat.grid[3][2] : pz;
}

namespace {
Matrix GlobalRotation(const Entity* e, bool global) {
    // The ancestors' rotation parts are composed in turn from the entity upward with translations
    // dropped; any scale held inside a rotmat is kept.
    Matrix r = RotationOnly(e->rotmat);
    if (global)
        for (const Entity* a = e->parent; a; a = a->parent)
            r.Multiply2(RotationOnly(a->rotmat));
    return r;
}
} // namespace

float Entity::EntityPitch(bool global) const {
    return GlobalRotation(this, global).GetPitch();
}
float Entity::EntityYaw(bool global) const {
    return GlobalRotation(this, global).GetYaw();
}
float Entity::EntityRoll(bool global) const {
    return GlobalRotation(this, global).GetRoll();
}

float Entity::EntityScaleX(bool global) const {
    // Global scale is the product of this axis's local scales up the chain rather than a
    // measurement from the matrix, so a rotated parent still contributes its own same-named axis.
    float s = sx;
    if (global)
        for (const Entity* a = parent; a; a = a->parent)
            s *= a->sx;
    return s;
}

float Entity::EntityScaleY(bool global) const {
    float s = sy;
    if (global)
        for (const Entity* a = parent; a; a = a->parent)
            s *= a->sy;
    return s;
}

float Entity::EntityScaleZ(bool global) const {
    float s = sz;
    if (global)
        for (const Entity* a = parent; a; a = a->parent)
            s *= a->sz;
    return s;
}

float Entity::EntityDistanceSquared(const Entity* other) const {
    // Both z values are in GL space; the sign flip cancels in the squared difference.
    const double dx = double(other->mat.grid[3][0]) - mat.grid[3][0];
    const double dy = double(other->mat.grid[3][1]) - mat.grid[3][1];
    const double dz = double(other->mat.grid[3][2]) - mat.grid[3][2];
    return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

float Entity::EntityDistance(const Entity* other) const {
    return std::sqrt(EntityDistanceSquared(other));
}

float Entity::DeltaYaw(const Entity* other) const {
    const double dx = double(other->EntityX(true)) - EntityX(true);
    const double dz = double(other->EntityZ(true)) - EntityZ(true);
    // The bearing to other from dx over dz, plus this entity's world yaw, negated.
    return static_cast<float>(-(ATan2Deg(dx, dz) + EntityYaw(true)));
}

float Entity::DeltaPitch(const Entity* other) const {
    const double dx = double(other->EntityX(true)) - EntityX(true);
    const double dy = double(other->EntityY(true)) - EntityY(true);
    const double dz = double(other->EntityZ(true)) - EntityZ(true);
    // The elevation to other from -dy over the horizontal distance, plus this entity's world
    // pitch, negated.
    return static_cast<float>(-(ATan2Deg(-dy, std::sqrt(dx * dx + dz * dz)) + EntityPitch(true)));
}

// ---------------------------------------------------------------- point, vector and normal transforms

namespace {
void TForm(float x, float y, float z, const Entity* src, const Entity* dest, bool point) {
    // Input is in API space. z is negated into GL, the point goes through src's world matrix (null
    // means it is already world), then dest's inverse (null means it stays world), and z is
    // negated back. Example: TFormPoint(0, 0, 0, e, nullptr) gives e's world position.
    double gx = x, gy = y, gz = -double(z);
    if (src) Apply(src->mat, gx, gy, gz, point);
    if (dest) {
        Matrix inv;
        dest->MQ_GetInvMatrix(inv);
        Apply(inv, gx, gy, gz, point);
    }
    Entity::tformed_x = static_cast<float>(gx);
    Entity::tformed_y = static_cast<float>(gy);
    Entity::tformed_z = static_cast<float>(-gz);
}
} // namespace

void Entity::TFormPoint(float x, float y, float z, const Entity* src, const Entity* dest) {
    TForm(x, y, z, src, dest, true);
}

void Entity::TFormVector(float x, float y, float z, const Entity* src, const Entity* dest) {
    TForm(x, y, z, src, dest, false);
}

void Entity::TFormNormal(float x, float y, float z, const Entity* src, const Entity* dest) {
    TForm(x, y, z, src, dest, false);
    // The direction comes from the plain vector transform and is then scaled to length 1.
    const float len = VectorLength(tformed_x, tformed_y, tformed_z);
    tformed_x /= len;
    tformed_y /= len;
    tformed_z /= len;
}
