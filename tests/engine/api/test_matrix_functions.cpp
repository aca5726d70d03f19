// The flat matrix functions: their conventions (row vectors, the two multiplication orders, z negated by
// TransformVec_), inverses, rotations and the quaternion round trips.
#include "engine/api/MatrixFunctions.h"

#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "support/EngineFixture.h"

#include <cmath>

namespace {

using MatrixFunctions = EngineTest;

constexpr float kTol = 1e-5f;

// Compares all 16 elements and reports the row and column of each one that is off.
void ExpectMatrixNear(const Matrix& got, const Matrix& want, float tol = kTol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(got.grid[i][j], want.grid[i][j], tol) << "element " << i << "," << j;
}

// Fills grid row by row from the values. It reads 16 values without a length check, so callers
// pass exactly 16.
Matrix FromRows(std::initializer_list<float> values) {
    Matrix m;
    const float* v = values.begin();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.grid[i][j] = *v++;
    return m;
}

// Builds the matrix through SetTranslate_, whose offsets the tests read from row 3, grid[3][0..2].
Matrix Translation(float x, float y, float z) {
    Matrix m;
    SetTranslate_(&m, x, y, z);
    return m;
}

TEST_F(MatrixFunctions, IdentityHasNoAnglesAndMultipliesAsItself) {
    Matrix m = FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 1, 1, 1, 1});
    // Loading the identity overwrites every element, including the stray bottom row, and gives
    // pitch, yaw and roll of exactly 0.
    LoadIdentity_(&m);
    EXPECT_EQ(GetPitch_(&m), 0);
    EXPECT_EQ(GetYaw_(&m), 0);
    EXPECT_EQ(GetRoll_(&m), 0);

    const Matrix o = FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 1, 2, 3, 1});
    // A default-constructed Matrix is the identity; later tests compare against Matrix() on the
    // same basis.
    Matrix identity;
    // Each multiply order must leave o unchanged, with the identity on either side.
    for (auto multiply : {Multiply_, Multiply2_}) {
        Matrix a = o, b = identity;
        multiply(&a, &identity);
        ExpectMatrixNear(a, o);
        multiply(&b, const_cast<Matrix*>(&o));
        ExpectMatrixNear(b, o);
    }
}

TEST_F(MatrixFunctions, MultiplyAppliesTheOtherFirstAndMultiply2AppliesItLast) {
    // m translates by (1, 2, 3); other scales by 2. A point (1, 0, 0) with translation:
    // Multiply_: scaled first, then moved -> (3, 2, 3); Multiply2_: moved first, then scaled -> (4, 4, 6).
    Matrix scale;
    Scale_(&scale, 2, 2, 2);
    struct Case {
        void (*multiply)(Matrix*, Matrix*);
        float x, y, z;
    };
    // The expected z values are the negatives of those in the comment above, because TransformVec_
    // returns z negated.
    for (const Case& c : {Case{Multiply_, 3, 2, -3}, Case{Multiply2_, 4, 4, -6}}) {
        Matrix m = Translation(1, 2, 3);
        c.multiply(&m, &scale);
        float x = 1, y = 0, z = 0;
        TransformVec_(&m, x, y, z, 1);
        EXPECT_NEAR(x, c.x, kTol);
        EXPECT_NEAR(y, c.y, kTol);
        EXPECT_NEAR(z, c.z, kTol); // z comes back negated
    }
    EXPECT_EQ(scale.grid[0][0], 2); // other is left alone
}

TEST_F(MatrixFunctions, TransformVecAddsTheTranslationOnlyForOddFlagsAndDividesByTheFourthColumn) {
    Matrix m = Translation(1, 2, 3);
    struct Case {
        int flags;
        float x, y, z;
    };
    // Flags 0 and 2 leave the origin at the origin. Flags 1 and 3 add (1, 2, 3), with z returned
    // as -3.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{2, 0, 0, 0}, Case{1, 1, 2, -3}, Case{3, 1, 2, -3}}) {
        SCOPED_TRACE(c.flags);
        float x = 0, y = 0, z = 0;
        TransformVec_(&m, x, y, z, c.flags);
        EXPECT_NEAR(x, c.x, kTol);
        EXPECT_NEAR(y, c.y, kTol);
        EXPECT_NEAR(z, c.z, kTol);
    }
    // z is negated on the way in: (0, 0, 1) under a yaw of 90 lands on x = -1.
    Matrix yaw;
    RotateYaw_(&yaw, 90);
    float x = 0, y = 0, z = 1;
    TransformVec_(&yaw, x, y, z, 0);
    EXPECT_NEAR(x, -1, kTol);
    EXPECT_NEAR(z, 0, kTol);

    // Tracing (4, 6, 8) with flag 1: z enters as -8, the translation gives (5, 8, -5), dividing by
    // 2 gives (2.5, 4, -2.5), and z is negated on the way out.
    m.grid[3][3] = 2; // the fourth column now sums to 2
    x = 4, y = 6, z = 8;
    TransformVec_(&m, x, y, z, 1);
    EXPECT_NEAR(x, 2.5f, kTol);
    EXPECT_NEAR(y, 4, kTol);
    EXPECT_NEAR(z, 2.5f, kTol); // -((-8 + 3) / 2)
}

TEST_F(MatrixFunctions, TransposeTwiceRestoresAndMovesTheTranslationIntoColumnThree) {
    const Matrix start = FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1});
    Matrix m = start;
    // The translation row (10, 11, 12) becomes column 3, and a second transpose restores every
    // element exactly.
    Transpose_(&m);
    EXPECT_EQ(m.grid[0][3], 10);
    EXPECT_EQ(m.grid[2][3], 12);
    EXPECT_EQ(m.grid[3][0], 0);
    EXPECT_EQ(m.grid[1][0], 2);
    Transpose_(&m);
    ExpectMatrixNear(m, start, 0);
}

TEST_F(MatrixFunctions, RotationStepsAndTheirAnglesInvertEachOther) {
    struct Case {
        float pitch, yaw, roll;
    };
    // The cases include a pitch of -80, yaws of 170 and -100, and a roll of 179. Pitch, yaw and
    // roll must each be recovered within 1e-3.
    for (const Case& c : {Case{30, 45, 60}, Case{-80, 170, -120}, Case{10, -100, 0}, Case{0, 0, 179}}) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.yaw << " " << c.roll);
        Matrix m;
        Rotate_(&m, c.pitch, c.yaw, c.roll);
        EXPECT_NEAR(GetPitch_(&m), c.pitch, 1e-3);
        EXPECT_NEAR(GetYaw_(&m), c.yaw, 1e-3);
        EXPECT_NEAR(GetRoll_(&m), c.roll, 1e-3);

        // Yaw, then pitch, then roll applied as separate steps must equal Rotate_.
        Matrix steps;
        RotateYaw_(&steps, c.yaw);
        RotatePitch_(&steps, c.pitch);
        RotateRoll_(&steps, c.roll);
        ExpectMatrixNear(m, steps);
    }
}

TEST_F(MatrixFunctions, TranslateMovesAlongTheMatrixOwnAxes) {
    Matrix m = Translation(1, 1, 1);
    RotateYaw_(&m, 90); // x axis now points along -z
    // Translate_ moves along the rotated x axis, so 2 units along -z take z from 1 to -1 while x
    // and y stay 1.
    Translate_(&m, 2, 0, 0);
    EXPECT_NEAR(m.grid[3][0], 1, kTol);
    EXPECT_NEAR(m.grid[3][1], 1, kTol);
    EXPECT_NEAR(m.grid[3][2], -1, kTol);
    EXPECT_EQ(m.grid[3][3], 1);
}

TEST_F(MatrixFunctions, QuaternionAboutAnAxisIsTheMatchingRotationStep) {
    const float theta = 40;
    // A turn of theta about an axis is the quaternion with sin(theta / 2) on that axis and w =
    // cos(theta / 2); for 40 degrees these are sin 20 and cos 20.
    const float s = static_cast<float>(SinDeg(theta / 2)), c = static_cast<float>(CosDeg(theta / 2));
    struct Case {
        float x, y, z;
        void (*step)(Matrix*, float);
    };
    for (const Case& k : {Case{s, 0, 0, RotatePitch_}, Case{0, s, 0, RotateYaw_}, Case{0, 0, s, RotateRoll_}}) {
        // The starting translation must be replaced, since the rotation step built from a fresh
        // matrix is compared without it.
        Matrix q = Translation(5, 5, 5);
        FromQuaternion_(&q, k.x, k.y, k.z, c);
        Matrix step;
        k.step(&step, theta);
        ExpectMatrixNear(q, step);
    }
}

TEST_F(MatrixFunctions, ToQuatRoundTripsWithFromQuaternion) {
    float x = 1, y = 1, z = 1, w = 0;
    Matrix identity;
    // The identity gives the unit quaternion (0, 0, 0, 1), overwriting the starting values.
    ToQuat_(&identity, x, y, z, w);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(w, 1);

    struct Quat {
        float x, y, z, w;
    };
    // Every branch of ToQuat_: a large trace, then x, y or z the largest diagonal element (half turns).
    const Quat quats[] = {
        {0.1f, 0.2f, 0.3f, 0.927362f}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.6f, 0.0f, 0.8f, 0.0f},
        {-0.5f, 0.5f, 0.5f, -0.5f}};
    for (const Quat& q : quats) {
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        // Each quaternion is normalized before building the matrix.
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        Matrix m;
        FromQuaternion_(&m, q.x / n, q.y / n, q.z / n, q.w / n);
        ToQuat_(&m, x, y, z, w);
        // The same rotation: the quaternion itself, or its negation.
        const float sign = (x * q.x + y * q.y + z * q.z + w * q.w) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * x, q.x / n, 1e-5);
        EXPECT_NEAR(sign * y, q.y / n, 1e-5);
        EXPECT_NEAR(sign * z, q.z / n, 1e-5);
        EXPECT_NEAR(sign * w, q.w / n, 1e-5);
        // When w is clearly non-zero, ToQuat_ returns a non-negative w: it matches q when w is
        // positive and gives -q when w is negative.
        if (q.w / n > 0.005f) {
            EXPECT_GT(sign, 0);
        }
        if (q.w / n < -0.005f) {
            EXPECT_LT(sign, 0);
        }

        Matrix back;
        // Rebuilding from the recovered quaternion must reproduce m, which also covers the half
        // turns where w is 0 and the sign is free.
        FromQuaternion_(&back, x, y, z, w);
        ExpectMatrixNear(back, m);
    }

    // And from a rotation matrix through the quaternion back to it.
    Matrix r;
    // A general rotation must survive the trip from matrix to quaternion and back.
    Rotate_(&r, 20, -130, 75);
    ToQuat_(&r, x, y, z, w);
    Matrix again;
    FromQuaternion_(&again, x, y, z, w);
    ExpectMatrixNear(again, r);
}

TEST_F(MatrixFunctions, GetInverseUndoesARigidMatrixAndReturnsItsArgument) {
    Matrix m;
    Rotate_(&m, 25, 70, -40);
    SetTranslate_(&m, 3, -2, 9);
    const Matrix original = m;
    Matrix out;
    // GetInverse_ returns its first argument, leaves it unchanged to the bit and writes the
    // inverse into out.
    EXPECT_EQ(GetInverse_(&m, &out), &m);
    ExpectMatrixNear(m, original, 0);

    Matrix product = m;
    // The inverse gives the identity in either multiplication order.
    Multiply2_(&product, &out);
    ExpectMatrixNear(product, Matrix());
    Matrix other_way = out;
    Multiply2_(&other_way, &m);
    ExpectMatrixNear(other_way, Matrix());
}

TEST_F(MatrixFunctions, GetInverse2InvertsAGeneralThreeByThreeAndDividesASingularOneByZero) {
    Matrix m = FromRows({2, 1, 0, 0, 0, 3, 1, 0, 1, 0, 4, 0, 7, 8, 9, 1});
    Matrix out = FromRows({0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 1, 2, 3, 4});
    // Only the upper-left 3 by 3 block of out is written, and m times out over that block is
    // checked against the identity in double precision.
    GetInverse2_(&m, &out);
    // Row 3 and column 3 of out are untouched.
    EXPECT_EQ(out.grid[0][3], 5);
    EXPECT_EQ(out.grid[3][1], 2);
    EXPECT_EQ(out.grid[3][3], 4);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += double(m.grid[i][k]) * out.grid[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
        }
    // An invertible matrix logs no singular message.
    EXPECT_FALSE(Logged("singular"));

    // Row 1 is twice row 0, so the determinant is 0.
    Matrix singular = FromRows({1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 1, 0, 0, 0, 0, 1});
    GetInverse2_(&singular, &out);
    // Nothing stops the division: non-zero cofactors become infinities, zero ones not-a-number.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FALSE(std::isfinite(out.grid[i][j])) << i << "," << j << ": " << out.grid[i][j];
    // Element 0,0 has the non-zero cofactor 4 - 6 = -2 over zero, giving infinity. Element 0,2 has
    // the cofactor 12 - 12 = 0 over zero, giving not-a-number.
    EXPECT_TRUE(std::isinf(out.grid[0][0])) << "cofactor 4 - 6 over 0";
    EXPECT_TRUE(std::isnan(out.grid[0][2])) << "cofactor 2 * 6 - 3 * 4 over 0";
    EXPECT_EQ(out.grid[0][3], 5);
    EXPECT_EQ(out.grid[3][1], 2);
    // The singular case is logged with the function's name rather than raised.
    EXPECT_TRUE(Logged("GetInverse2_: singular matrix"));
}

TEST_F(MatrixFunctions, FromToRotationTurnsTheFirstDirectionIntoTheSecond) {
    Matrix m = Translation(4, 4, 4);
    // Equal directions give the identity, which also clears the starting translation.
    FromToRotation_(&m, 0, 1, 0, 0, 1, 0);
    ExpectMatrixNear(m, Matrix());

    // Opposite directions along z give a half turn about x, with diagonal (1, -1, -1).
    FromToRotation_(&m, 0, 0, 1, 0, 0, -1);
    EXPECT_NEAR(m.grid[0][0], 1, kTol);
    EXPECT_NEAR(m.grid[1][1], -1, kTol);
    EXPECT_NEAR(m.grid[2][2], -1, kTol);

    struct Case {
        float f[3], t[3];
    };
    const float r = 1 / std::sqrt(3.0f);
    // The cases include a diagonal unit vector, an exactly opposite pair in the xy plane, and a
    // pair of perpendicular directions.
    for (const Case& c : {Case{{1, 0, 0}, {0, 1, 0}}, Case{{r, r, r}, {0, 0, 1}},
                          Case{{0.6f, 0.8f, 0}, {-0.6f, -0.8f, 0}}, Case{{0, 0.6f, 0.8f}, {0.8f, 0, -0.6f}}}) {
        FromToRotation_(&m, c.f[0], c.f[1], c.f[2], c.t[0], c.t[1], c.t[2]);
        // The row vector f times m gives t.
        for (int j = 0; j < 3; ++j) {
            const float image = c.f[0] * m.grid[0][j] + c.f[1] * m.grid[1][j] + c.f[2] * m.grid[2][j];
            EXPECT_NEAR(image, c.t[j], 1e-5) << j;
        }
        // Row 3 stays (0, 0, 0, 1) in the elements checked, so no translation is introduced.
        EXPECT_EQ(m.grid[3][0], 0);
        EXPECT_EQ(m.grid[3][3], 1);
    }
}

TEST_F(MatrixFunctions, CopyOverwriteAndNullMatrices) {
    Matrix m = Translation(1, 2, 3);
    // MatrixCopy_ returns a new Matrix that the caller deletes.
    Matrix* copy = MatrixCopy_(&m);
    ExpectMatrixNear(*copy, m, 0);
    Matrix other;
    Overwrite_(&other, copy);
    ExpectMatrixNear(other, m, 0);
    delete copy;

    float x = 0, y = 0, z = 0;
    // A null matrix in any of these calls raises RuntimeError.
    EXPECT_THROW(TransformVec_(nullptr, x, y, z, 1), RuntimeError);
    EXPECT_THROW(Multiply_(&m, nullptr), RuntimeError);
    EXPECT_THROW(GetInverse2_(nullptr, &m), RuntimeError);
}

TEST_F(MatrixFunctions, QuaternionFunctionsAreTheEngineOperations) {
    float x, y, z, w;
    // 90 degrees about y gives y = w = sqrt(0.5), which are sin 45 and cos 45.
    Quaternion_FromAngleAxis_(90, 0, 1, 0, x, y, z, w);
    EXPECT_NEAR(y, std::sqrt(0.5f), kTol);
    EXPECT_NEAR(w, std::sqrt(0.5f), kTol);
    float px, py, pz, pw;
    // Each flat quaternion call must match the corresponding Quaternion function exactly.
    Quaternion::FromAngleAxis(90, 0, 1, 0, px, py, pz, pw);
    EXPECT_EQ(x, px);

    float pitch, yaw, roll;
    QuatToEuler_(w, x, y, z, pitch, yaw, roll);
    float epitch, eyaw, eroll;
    Quaternion::QuatToEuler(w, x, y, z, epitch, eyaw, eroll);
    EXPECT_EQ(yaw, eyaw);

    Matrix m, e;
    QuatToMat_(w, x, y, z, &m);
    Quaternion::QuatToMat(w, x, y, z, e);
    ExpectMatrixNear(m, e, 0);

    float cx, cy, cz, cw;
    // Halfway from the identity to the 90-degree yaw quaternion is a 45-degree turn, so y is sin
    // 22.5.
    Slerp_(0, 0, 0, 1, x, y, z, w, cx, cy, cz, cw, 0.5f);
    Quaternion_MultiplyQuat_(0, 0, 0, 1, x, y, z, w, px, py, pz, pw);
    float ex, ey, ez, ew;
    Quaternion::MultiplyQuat(0, 0, 0, 1, x, y, z, w, ex, ey, ez, ew);
    EXPECT_EQ(py, ey);
    EXPECT_NEAR(cy, std::sin(22.5 * DEG_TO_RAD), 1e-5);

    Matrix half, source;
    RotateYaw_(&source, 80);
    // half starts as the identity, and halfway toward a yaw of 80 gives a yaw of 40.
    InterpolateMatrix_(&half, &source, 0.5f);
    EXPECT_NEAR(GetYaw_(&half), 40, 1e-3);
}

} // namespace
