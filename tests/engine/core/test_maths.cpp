/*
 * Exercises the matrix and quaternion maths: degree trigonometry, rotation and local-space
 * transforms, inverses, quaternion conversion and slerp, FromToRotation, InterpolateMatrix and
 * screen projection. Matrices are compared entry by entry, and rotations are checked in GL axes,
 * where API z is negated.
 */
#include "engine/core/Maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each of the 16 entries is compared on its own, so a failure names its index.
void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.data()[i], b.data()[i], tol) << "entry " << i;
}

TEST(Maths, DegreeTrigonometryAndNaNBeyondOne) {
    EXPECT_NEAR(CosDeg(60), 0.5, 1e-12);
    EXPECT_NEAR(SinDeg(30), 0.5, 1e-12);
    EXPECT_NEAR(TanDeg(45), 1.0, 1e-12);
    EXPECT_NEAR(ACosDeg(0.5), 60, 1e-9);
    EXPECT_NEAR(ASinDeg(0.5), 30, 1e-9);
    EXPECT_NEAR(ATanDeg(1), 45, 1e-9);
    EXPECT_NEAR(ATan2Deg(0, -1), 180, 1e-9);
    // A value just over 1 lies outside acos's domain, and the result is NaN rather than a clamped
    // 0.
    EXPECT_TRUE(std::isnan(ACosDeg(1.0000001)));
    // The square root of 4 + 9 + 36 = 49 is 7.
    EXPECT_FLOAT_EQ(VectorLength(2, 3, 6), 7);
}

TEST(Maths, YawMapsAxesAsTheSceneExpects) {
    Matrix m;
    m.Rotate(0, 90, 0);
    float x = 1, y = 0, z = 0;
    // TransformVec works in API space: GL (0, 0, -1) reads back as API z = +1.
    m.TransformVec(x, y, z, 0);
    // Row 0, the local x axis, becomes GL (0, 0, -1) after the yaw.
    EXPECT_NEAR(m.grid[0][0], 0, 1e-6);
    EXPECT_NEAR(m.grid[0][2], -1, 1e-6);
    EXPECT_NEAR(m.grid[2][0], 1, 1e-6);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(z, 1, 1e-6);
}

TEST(Maths, RigidInverseUndoesTheTransform) {
    Matrix m;
    m.Translate(3, -2, 7);
    m.Rotate(20, -35, 50);
    Matrix inv;
    // Multiplying m by its inverse should give the identity.
    m.GetInverse(inv);
    Matrix p = m;
    p.Multiply(inv);
    ExpectMatrixNear(p, Matrix());

    Matrix inv3;
    Matrix s = m;
    s.Scale(2, 3, 4);
    // GetInverse2 is tried on a scaled matrix. Translation is zeroed on both sides, so only the
    // 3x3 part is compared.
    s.GetInverse2(inv3);
    Matrix back = s;
    back.SetTranslate(0, 0, 0);
    inv3.SetTranslate(0, 0, 0);
    back.Multiply(inv3);
    ExpectMatrixNear(back, Matrix());
}

TEST(Maths, TranslateAndScaleApplyInLocalSpace) {
    Matrix m;
    m.RotateYaw(90);
    m.Translate(1, 0, 0);
    // Local x is GL -z after a yaw of 90.
    EXPECT_NEAR(m.grid[3][0], 0, 1e-6);
    EXPECT_NEAR(m.grid[3][2], -1, 1e-6);
    m.Scale(2, 3, 4);
    // Scale multiplies the rows: row 0 is (0, 0, -2) after a scale of 2, and grid[3][3] stays 1.
    EXPECT_NEAR(m.grid[0][2], -2, 1e-6);
    EXPECT_NEAR(m.grid[1][1], 3, 1e-6);
    EXPECT_FLOAT_EQ(m.grid[3][3], 1);
}

TEST(Maths, QuaternionRoundTrips) {
    // The angle sets include a pitch of 89 and a yaw of 180.
    const float angles[][3] = {{10, 20, 30}, {-45, 170, 5}, {89, 0, -90}, {0, 180, 0}};
    for (const auto& a : angles) {
        Matrix m;
        m.Rotate(a[0], a[1], a[2]);
        float x, y, z, w;
        m.ToQuat(x, y, z, w);
        Matrix back;
        back.FromQuaternion(x, y, z, w);
        ExpectMatrixNear(m, back, 1e-5f);
    }
    Matrix r;
    r.Rotate(10, 20, 30);
    EXPECT_NEAR(r.GetPitch(), 10, 1e-4);
    EXPECT_NEAR(r.GetYaw(), 20, 1e-4);
    EXPECT_NEAR(r.GetRoll(), 30, 1e-4);
}

TEST(Maths, QuatToMatKeepsTranslationAndSnapsSmallTerms) {
    Matrix m;
    m.SetTranslate(4, 5, 6);
    m.grid[0][0] = 9;
    // Here w comes first, so (1, 0, 0, 0) is the identity. The 3x3 part is overwritten, and the 9
    // becomes 1, while the translation 4, 5, 6 is kept.
    Quaternion::QuatToMat(1, 0, 0, 0, m);
    ExpectMatrixNear(m, [] {
        Matrix e;
        e.SetTranslate(4, 5, 6);
        return e;
    }());

    float pitch, yaw, roll;
    // An x of 0.00003 is snapped away, so all three angles come out exactly 0.
    Quaternion::QuatToEuler(1, 0.00003f, 0, 0, pitch, yaw, roll);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(yaw, 0);
    EXPECT_EQ(roll, 0);
    // A yaw of 90 about y: quaternion (0, sin 45, 0, cos 45).
    const float h = std::sqrt(0.5f);
    // With w first this is w = h and y = h. Only the size of the yaw is checked, not its sign.
    Quaternion::QuatToEuler(h, 0, h, 0, pitch, yaw, roll);
    EXPECT_NEAR(std::fabs(yaw), 90, 1e-3);
}

TEST(Maths, SlerpEdgeCases) {
    float x, y, z, w;
    // The inputs differ by 0.0005 in x. Even at t = 1 the first quaternion's x comes back exactly.
    Quaternion::Slerp(0.1f, 0.2f, 0.3f, 0.9f, 0.1005f, 0.2f, 0.3f, 0.9f, x, y, z, w, 1.0f);
    EXPECT_EQ(x, 0.1f);
    // q and -q: the short way gives q for every t.
    Quaternion::Slerp(0, 0.6f, 0, 0.8f, 0, -0.6f, 0, -0.8f, x, y, z, w, 0.7f);
    EXPECT_NEAR(y, 0.6f, 1e-6);
    EXPECT_NEAR(w, 0.8f, 1e-6);
    // Halfway between identity and a 90 degree yaw is a 45 degree yaw.
    const float s45 = static_cast<float>(SinDeg(45)), c45 = static_cast<float>(CosDeg(45));
    // Identity to a 90 degree yaw at t = 0.5 gives y = sin 22.5 and w = cos 22.5.
    Quaternion::Slerp(0, 0, 0, 1, 0, s45, 0, c45, x, y, z, w, 0.5f);
    EXPECT_NEAR(y, SinDeg(22.5), 1e-5);
    EXPECT_NEAR(w, CosDeg(22.5), 1e-5);
}

TEST(Maths, MultiplyQuatUsesItsOwnTerms) {
    float x, y, z, w;
    Quaternion::MultiplyQuat(0, 0, 0, 1, 0.1f, 0.2f, 0.3f, 0.9f, x, y, z, w);
    EXPECT_FLOAT_EQ(x, 0.1f);
    EXPECT_FLOAT_EQ(w, 0.9f);
    // With q first and the identity second, the vector part comes out negated, so the argument
    // order matters.
    Quaternion::MultiplyQuat(0.1f, 0.2f, 0.3f, 0.9f, 0, 0, 0, 1, x, y, z, w);
    EXPECT_FLOAT_EQ(x, -0.1f);
    EXPECT_FLOAT_EQ(y, -0.2f);
    EXPECT_FLOAT_EQ(z, -0.3f);
    EXPECT_FLOAT_EQ(w, 0.9f);
    float ax, ay, az, aw;
    // The angle comes first, then an axis of length 2, which is kept as given, so y = 2 sin 45.
    Quaternion::FromAngleAxis(90, 0, 2, 0, ax, ay, az, aw); // axis left unnormalised
    EXPECT_NEAR(ay, 2 * SinDeg(45), 1e-6);
}

TEST(Maths, FromToRotationTurnsFromOntoTo) {
    // The cases include a vector onto itself and z onto -z, the opposite case.
    const float cases[][6] = {{1, 0, 0, 0, 1, 0}, {0, 0, 1, 0.6f, 0, 0.8f}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, -1}};
    for (const auto& c : cases) {
        Matrix m;
        m.FromToRotation(c[0], c[1], c[2], c[3], c[4], c[5]);
        for (int j = 0; j < 3; ++j) {
            // The row vector from, times column j of the 3x3 part, should give component j of to.
            const float r = m.grid[0][j] * c[0] + m.grid[1][j] * c[1] + m.grid[2][j] * c[2];
            EXPECT_NEAR(r, c[3 + j], 1e-5) << "row " << j;
        }
    }
}

TEST(Maths, InterpolateMatrix) {
    Matrix n;
    n.RotateYaw(60);
    n.SetTranslate(5, 5, 5);
    Matrix out;
    // For n the output holds only the rotation: translation entries stay 0 at t = 0, 0.5 and 1.
    Matrix::InterpolateMatrix(out, n, 0);
    ExpectMatrixNear(out, Matrix());
    Matrix::InterpolateMatrix(out, n, 1);
    Matrix rot;
    rot.RotateYaw(60);
    ExpectMatrixNear(out, rot, 1e-5f);
    Matrix::InterpolateMatrix(out, n, 0.5f);
    Matrix half;
    half.RotateYaw(30);
    ExpectMatrixNear(out, half, 1e-5f);
    // A half turn has w = 0 and comes back whole, translation included.
    Matrix turn;
    turn.RotateYaw(180);
    // The entries are set exactly, since RotateYaw(180) leaves rounding in them.
    turn.grid[0][0] = -1; // exact values so the quaternion's w is exactly 0
    turn.grid[2][2] = -1;
    turn.grid[0][2] = turn.grid[2][0] = 0;
    turn.SetTranslate(1, 2, 3);
    Matrix::InterpolateMatrix(out, turn, 0.3f);
    // With w exactly 0, turn comes back whole for t = 0.3, translation included, at zero
    // tolerance.
    ExpectMatrixNear(out, turn, 0);
}

TEST(Maths, ProjectionRoundTripAndFailure) {
    // A simple perspective: near 1, far 100, 90 degree field of view, square viewport.
    float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99, -1, 0, 0, -200.0f / 99, 0};
    Matrix view;
    // The centre of a 200 by 100 viewport is (100, 50).
    const int viewport[4] = {0, 0, 200, 100};
    float wx = -1, wy = -1, wz = -1;
    ASSERT_EQ(ProjectPoint(0, 0, -10, view.data(), proj, viewport, &wx, &wy, &wz), 1);
    EXPECT_NEAR(wx, 100, 1e-4);
    EXPECT_NEAR(wy, 50, 1e-4);
    // The point's clip x is 5 and clip w is 10, so NDC x is 0.5. Window x is 100 + 0.5 * 100 = 150
    // and window y is 50 + 0.5 * 50 = 75.
    ASSERT_EQ(ProjectPoint(5, 5, -10, view.data(), proj, viewport, &wx, &wy, &wz), 1);
    EXPECT_NEAR(wx, 150, 1e-3);
    EXPECT_NEAR(wy, 75, 1e-3);
    float x, y, z;
    ASSERT_EQ(UnProjectPoint(wx, wy, wz, view.data(), proj, viewport, &x, &y, &z), 1);
    EXPECT_NEAR(x, 5, 1e-2);
    EXPECT_NEAR(y, 5, 1e-2);
    EXPECT_NEAR(z, -10, 1e-2);

    // On the camera plane clip w is 0: failure, outputs untouched.
    wx = wy = wz = 42;
    // With z = 0 the clip w, -z, is 0, so the call fails and leaves the outputs alone.
    EXPECT_EQ(ProjectPoint(3, 3, 0, view.data(), proj, viewport, &wx, &wy, &wz), 0);
    EXPECT_EQ(wx, 42);
    float zero[16] = {};
    // An all-zero projection cannot be inverted, so the call returns 0.
    EXPECT_EQ(UnProjectPoint(1, 1, 0.5f, view.data(), zero, viewport, &x, &y, &z), 0);
}

} // namespace
