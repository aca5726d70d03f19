/*
 * Checks the API layer's matrix and quaternion wrappers against the engine types they bind.
 * TMatrix's grid and TQuaternion's x, y, z, w point into the engine object, so a write on either
 * side shows on the other. Most wrapper methods are compared with the same call on a plain engine
 * Matrix, which exposes swapped or dropped arguments without hard-coded results. Other tests pin
 * down multiplication order, inverses, TransformVec's flag and z sign, the quaternion helpers,
 * Slerp's branches, the errors for null arguments and the registry that maps an engine address to
 * its current wrapper.
 */
#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "inc/TMatrix.h"
#include "inc/TQuaternion.h"
#include "inc/TVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Tolerance for results that pass through trigonometry or inversion; wrapper-against-engine
// comparisons use exact equality instead.
constexpr float kTol = 1e-4f;

// Compares all 16 floats in storage order and tags a failure with its index.
void ExpectGrid(const TMatrix& m, const float (&expected)[16], float tol = kTol) {
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(m.grid[k], expected[k], tol) << "grid[" << k << "]";
}

// Ones at indices 0, 5, 10 and 15, the diagonal, which reads the same in row or column order.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The translation sits in grid entries 12, 13 and 14, the engine's fourth row, as the write to
// grid[13] in the first test shows.
void ExpectTranslation(const TMatrix& m, float x, float y, float z) {
    EXPECT_NEAR(m.grid[12], x, kTol);
    EXPECT_NEAR(m.grid[13], y, kTol);
    EXPECT_NEAR(m.grid[14], z, kTol);
}

// Holder for the outputs of the static quaternion helpers, which return x, y, z, w through
// references.
struct Quat {
    float x, y, z, w;
};

// 1e-5 admits the five-place constants used below, such as 0.70711 for sin 45°, which is about
// 3e-6 off the exact value.
void ExpectQuat(const Quat& q, float x, float y, float z, float w, float tol = 1e-5f) {
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

// A new matrix is the identity with zero Euler angles, and grid is the engine matrix's data()
// pointer, so no copy sits between the two.
TEST(TMatrixType, GridIsTheEngineMatrixBothWays) {
    auto m = TMatrix::NewMatrix();
    ASSERT_TRUE(m && m->instance);
    EXPECT_EQ(m->grid, m->instance->data());
    ExpectGrid(*m, kIdentity);
    EXPECT_EQ(m->GetPitch(), 0.0f);
    EXPECT_EQ(m->GetYaw(), 0.0f);
    EXPECT_EQ(m->GetRoll(), 0.0f);

    m->grid[13] = 7;                          // written through the API...
    EXPECT_EQ(m->instance->grid[3][1], 7.0f); // ...seen by the engine
    m->instance->SetTranslate(4, 5, 6);       // and the other way
    ExpectTranslation(*m, 4, 5, 6);

    // SetIdentity takes the nine entries of the 3x3 part; with the unit diagonal it gives the full
    // identity.
    m->SetIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    ExpectGrid(*m, kIdentity); // the translation is cleared too
}

// The two products take their operands in opposite orders: with a yaw of 90 and a translation of
// (1, 0, 0) only one of them turns the translation.
TEST(TMatrixType, MultiplyAndMultiply2DifferInOrder) {
    auto t = TMatrix::NewMatrix();
    t->SetTranslate(1, 0, 0);

    auto m = TMatrix::NewMatrix();
    m->RotateYaw(90);
    m->Multiply(t); // t acts first, then the yaw turns its translation
    ExpectTranslation(*m, 0, 0, -1);

    auto m2 = TMatrix::NewMatrix();
    m2->RotateYaw(90);
    // Here the yaw does not act on t's translation, which stays (1, 0, 0).
    m2->Multiply2(t);
    ExpectTranslation(*m2, 1, 0, 0);
}

TEST(TMatrixType, InversesAndScale) {
    auto m = TMatrix::NewMatrix();
    m->SetTranslate(1, 2, 3);
    // Inverse returns a new wrapper; for a pure translation that is the negated translation.
    auto inv = m->Inverse();
    ASSERT_NE(inv, m);
    ExpectTranslation(*inv, -1, -2, -3);
    ExpectTranslation(*m, 1, 2, 3); // Self unchanged

    // A rotation with a translation: the product with its inverse is the identity.
    auto r = TMatrix::NewMatrix();
    r->Rotate(20, 35, -50);
    r->SetTranslate(4, -2, 9);
    // Copy gives a separate matrix, so multiplying product leaves r unchanged for the GetInverse
    // check below.
    auto product = r->Copy();
    // With both rotation and translation in r, matching the identity checks more than a sign flip
    // would.
    product->Multiply(r->Inverse());
    ExpectGrid(*product, kIdentity);

    auto out = TMatrix::NewMatrix();
    EXPECT_EQ(r->GetInverse(out), r); // the result is Self, the inverse is in out
    auto expected = r->Inverse();
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(out->grid[k], expected->grid[k], kTol) << k;

    auto s = TMatrix::NewMatrix();
    s->Scale(2, 3, 4);
    // The result's x, y, z are the scale factors along each axis.
    auto scale = s->GetMatrixScale();
    EXPECT_FLOAT_EQ(scale->x, 2);
    EXPECT_FLOAT_EQ(scale->y, 3);
    EXPECT_FLOAT_EQ(scale->z, 4);
    // Euclidean length: sqrt(4 + 9 + 36) = 7.
    EXPECT_FLOAT_EQ(TMatrix::Magnitude(2, 3, 6), 7);
}

TEST(TMatrixType, MethodsReachTheEngineWithTheirArgumentsInOrder) {
    // Each row changes a wrapped matrix and a plain engine matrix the same way; a swapped or dropped
    // argument shows as a different grid.
    const struct {
        const char* name;
        // Applies the operation through the wrapper; engine applies the same call, with the same
        // literals, to a plain Matrix.
        std::function<void(TMatrix&)> api;
        std::function<void(Matrix&)> engine;
    } rows[] = {
        {"Translate", [](TMatrix& m) { m.Translate(1, 2, 3); }, [](Matrix& m) { m.Translate(1, 2, 3); }},
        {"Scale", [](TMatrix& m) { m.Scale(2, 3, 4); }, [](Matrix& m) { m.Scale(2, 3, 4); }},
        {"Rotate", [](TMatrix& m) { m.Rotate(10, 20, 30); }, [](Matrix& m) { m.Rotate(10, 20, 30); }},
        {"RotatePitch", [](TMatrix& m) { m.RotatePitch(25); }, [](Matrix& m) { m.RotatePitch(25); }},
        {"RotateYaw", [](TMatrix& m) { m.RotateYaw(25); }, [](Matrix& m) { m.RotateYaw(25); }},
        {"RotateRoll", [](TMatrix& m) { m.RotateRoll(25); }, [](Matrix& m) { m.RotateRoll(25); }},
        {"Transpose", [](TMatrix& m) { m.Transpose(); }, [](Matrix& m) { m.Transpose(); }},
        {"SetTranslate", [](TMatrix& m) { m.SetTranslate(7, 8, 9); }, [](Matrix& m) { m.SetTranslate(7, 8, 9); }},
        {"LoadIdentity", [](TMatrix& m) { m.LoadIdentity(); }, [](Matrix& m) { m.LoadIdentity(); }},
        {"FromQuaternion", [](TMatrix& m) { m.FromQuaternion(0.1f, 0.5f, 0.2f, 0.8f); },
         [](Matrix& m) { m.FromQuaternion(0.1f, 0.5f, 0.2f, 0.8f); }},
        {"FromToRotation", [](TMatrix& m) { m.FromToRotation(1, 0, 0, 0, 0.6f, 0.8f); },
         [](Matrix& m) { m.FromToRotation(1, 0, 0, 0, 0.6f, 0.8f); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto m = TMatrix::NewMatrix();
        // A rotation and a translation come first, so no operation starts from the identity, where
        // Transpose or a swapped argument could leave the grid the same.
        m->Rotate(5, 40, -15);
        m->SetTranslate(1, -2, 3);
        Matrix plain;
        // Overwrite copies the wrapped engine matrix into plain, so both sides start from the same
        // 16 floats.
        plain.Overwrite(*m->instance);
        row.api(*m);
        row.engine(plain);
        // Exact equality: both paths run the same engine code on the same floats.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(m->grid[k], plain.data()[k]) << k;
    }

    auto m = TMatrix::NewMatrix();
    m->Rotate(30, 60, 10);
    auto inv = TMatrix::NewMatrix();
    // GetInverse2 writes into the wrapper it is given, just as the engine call writes into plain.
    m->GetInverse2(inv);
    Matrix plain;
    m->instance->GetInverse2(plain);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(inv->grid[k], plain.data()[k]) << k;
    // A flattened matrix has no inverse: the division by its zero determinant shows in the result.
    auto flat = TMatrix::NewMatrix();
    // A zero scale on x makes the 3x3 determinant zero.
    flat->Scale(0, 1, 1);
    flat->GetInverse2(inv);
    EXPECT_TRUE(std::isinf(inv->grid[0])) << inv->grid[0];
    EXPECT_TRUE(std::isnan(inv->grid[5])) << inv->grid[5];
    EXPECT_FLOAT_EQ(inv->grid[15], 1);
    // The getters read back the angles Rotate(30, 60, 10) gave m, in pitch, yaw, roll order,
    // within 1e-3 degrees.
    EXPECT_NEAR(m->GetPitch(), 30, 1e-3);
    EXPECT_NEAR(m->GetYaw(), 60, 1e-3);
    EXPECT_NEAR(m->GetRoll(), 10, 1e-3);
}

// The last argument is a flag word: 1, with bit 0 set, adds the translation; 2, with bit 0 clear,
// applies only the 3x3 part.
TEST(TMatrixType, TransformVecNegatesZAndAddsTranslationOnBit0) {
    auto m = TMatrix::NewMatrix();
    m->SetTranslate(1, 2, 3);
    float x = 0, y = 0, z = 0;
    // The origin picks up the translation (1, 2, 3) with its z sign flipped, ending at (1, 2, -3).
    m->TransformVec(x, y, z, 1);
    EXPECT_NEAR(x, 1, kTol);
    EXPECT_NEAR(y, 2, kTol);
    EXPECT_NEAR(z, -3, kTol);

    x = 5, y = 6, z = 7;
    // With the identity rotation and no translation, (5, 6, 7) comes back unchanged, z sign
    // included.
    m->TransformVec(x, y, z, 2); // bit 0 clear: a direction
    EXPECT_NEAR(x, 5, kTol);
    EXPECT_NEAR(y, 6, kTol);
    EXPECT_NEAR(z, 7, kTol);
}

TEST(TMatrixType, QuaternionHelpers) {
    Quat q{};
    // Angles are in degrees and the result is (axis·sin(a/2), cos(a/2)): 90° about y gives sin 45°
    // = cos 45° ≈ 0.70711.
    TMatrix::Quaternion_FromAngleAxis(90, 0, 1, 0, q.x, q.y, q.z, q.w);
    ExpectQuat(q, 0, 0.70711f, 0, 0.70711f);
    // Axis length 2 at 60°: y = 2·sin 30° = 1 and w = cos 30° ≈ 0.86603, so the result is not unit
    // length.
    TMatrix::Quaternion_FromAngleAxis(60, 0, 2, 0, q.x, q.y, q.z, q.w); // the axis is not normalised
    ExpectQuat(q, 0, 1, 0, 0.86603f);

    Quat r{};
    // The identity on the left returns the other operand unchanged.
    TMatrix::Quaternion_MultiplyQuat(0, 0, 0, 1, 0.1f, 0.2f, 0.3f, 0.9f, r.x, r.y, r.z, r.w);
    ExpectQuat(r, 0.1f, 0.2f, 0.3f, 0.9f);
    // With the identity on the right instead, the vector part comes back negated: the operands'
    // order matters even against the identity.
    TMatrix::Quaternion_MultiplyQuat(0.1f, 0.2f, 0.3f, 0.9f, 0, 0, 0, 1, r.x, r.y, r.z, r.w);
    ExpectQuat(r, -0.1f, -0.2f, -0.3f, 0.9f);

    // ToQuat reads back what FromQuaternion wrote.
    auto m = TMatrix::NewMatrix();
    m->SetTranslate(3, 3, 3);
    // FromQuaternion replaces the whole matrix, so the earlier translation of (3, 3, 3) is
    // cleared.
    m->FromQuaternion(0, 0.70711f, 0, 0.70711f);
    ExpectTranslation(*m, 0, 0, 0);
    m->ToQuat(r.x, r.y, r.z, r.w);
    ExpectQuat(r, 0, 0.70711f, 0, 0.70711f);
}

TEST(TMatrixType, InterpolateMatrixScalesTheRotationFromIdentity) {
    auto a = TMatrix::NewMatrix();
    a->RotateYaw(60);
    a->SetTranslate(5, 6, 7);
    auto m = TMatrix::NewMatrix();
    m->SetTranslate(1, 1, 1);

    // At t = 0 the result is the identity: m's own translation is discarded and a's is not taken.
    TMatrix::InterpolateMatrix(m, a, 0);
    ExpectGrid(*m, kIdentity);

    // At t = 1 the rotation equals a's yaw of 60, but the translation stays zero, so only the
    // rotation is interpolated.
    TMatrix::InterpolateMatrix(m, a, 1);
    auto yaw60 = TMatrix::NewMatrix();
    yaw60->RotateYaw(60);
    float expected[16];
    for (int k = 0; k < 16; ++k)
        expected[k] = yaw60->grid[k];
    ExpectGrid(*m, expected);
    ExpectTranslation(*a, 5, 6, 7); // a unchanged

    // Halfway gives half the yaw, 30.
    TMatrix::InterpolateMatrix(m, a, 0.5f);
    EXPECT_NEAR(m->GetYaw(), 30, 1e-3);

    // A half turn (w exactly 0) is copied whole, translation included.
    auto half = TMatrix::NewMatrix();
    // The diagonal -1, 1, -1 is a half turn about y, whose quaternion has w = 0.
    half->SetIdentity(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    half->SetTranslate(2, 3, 4);
    // Unlike the cases above, the half turn's translation (2, 3, 4) comes over too, whatever t is.
    TMatrix::InterpolateMatrix(m, half, 0.25f);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m->grid[k], half->grid[k]) << k;
}

TEST(TMatrixType, NullMatrixArgumentsRaiseWithTheOperationName) {
    auto m = TMatrix::NewMatrix();
    // An empty shared_ptr is passed as the matrix argument in each row.
    const std::shared_ptr<TMatrix> none;
    const struct {
        const char* name;
        std::function<void()> call;
    } rows[] = {
        {"TMatrix.Overwrite", [&] { m->Overwrite(none); }},
        {"TMatrix.GetInverse", [&] { m->GetInverse(none); }},
        {"TMatrix.Multiply", [&] { m->Multiply(none); }},
        {"TMatrix.Multiply2", [&] { m->Multiply2(none); }},
        {"TMatrix.GetInverse2", [&] { m->GetInverse2(none); }},
        {"TMatrix.InterpolateMatrix", [&] { TMatrix::InterpolateMatrix(none, m, 1); }},
        {"TMatrix.InterpolateMatrix", [&] { TMatrix::InterpolateMatrix(m, none, 1); }},
        {"TQuaternion.QuatToMat", [&] { TQuaternion::QuatToMat(1, 0, 0, 0, none); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            // The message is the operation name, a colon and "null object"; InterpolateMatrix
            // gives the same name whichever argument is null.
            EXPECT_EQ(std::string(e.what()), std::string(row.name) + ": null object");
        }
    }
    ExpectGrid(*m, kIdentity); // nothing reached the engine
}

TEST(TMatrixType, RegistryKeepsOneCurrentWrapperPerAddress) {
    // A null pointer gives null from every lookup rather than a wrapper.
    EXPECT_EQ(TMatrix::CreateObject(nullptr), nullptr);
    EXPECT_EQ(TMatrix::GetObject(nullptr), nullptr);
    EXPECT_EQ(TMatrix::GetInstance(nullptr), nullptr);

    Matrix engine_owned;
    auto first = TMatrix::CreateObject(&engine_owned);
    EXPECT_EQ(TMatrix::GetInstance(first), &engine_owned);
    EXPECT_EQ(TMatrix::GetObject(&engine_owned), first);
    // Wrapping an address again makes a new wrapper and makes it the one GetObject returns.
    auto second = TMatrix::CreateObject(&engine_owned);
    EXPECT_NE(second, first);
    EXPECT_EQ(TMatrix::GetObject(&engine_owned), second);
    // FreeObject only drops the registry entry, returning 0; the engine matrix here lives on the
    // stack.
    EXPECT_EQ(TMatrix::FreeObject(&engine_owned), 0);
    EXPECT_EQ(TMatrix::GetObject(&engine_owned), nullptr);
    EXPECT_EQ(TMatrix::FreeObject(&engine_owned), 0); // a second free changes nothing
    EXPECT_EQ(first->grid, engine_owned.data());      // dropped wrappers keep their binding

    // A matrix the API layer made outlives its first wrapper while a rewrap still holds it.
    auto made = TMatrix::NewMatrix();
    Matrix* inst = made->instance;
    auto rewrap = TMatrix::CreateObject(inst);
    made.reset(); // the registry replaced it, so this drops its last reference
    // With its registry entry gone, rewrap holds the last reference, and the engine matrix stays
    // usable through it.
    TMatrix::FreeObject(inst);
    rewrap->SetTranslate(1, 2, 3);
    ExpectTranslation(*rewrap, 1, 2, 3);
}

TEST(TQuaternionType, FieldsAreTheEngineQuaternion) {
    auto q = TQuaternion::NewQuaternion();
    ASSERT_TRUE(q && q->instance);
    EXPECT_EQ(TQuaternion::GetObject(q->instance), q);
    // A new quaternion starts with all four fields zero, w included, not as the identity.
    EXPECT_EQ(*q->x + *q->y + *q->z, 0.0f);
    EXPECT_EQ(*q->w, 0.0f);
    *q->y = 0.5f;
    *q->w = 0.25f;
    // x, y, z, w point into the engine quaternion, so the writes above land in its fields.
    EXPECT_EQ(q->instance->y, 0.5f);
    EXPECT_EQ(q->instance->w, 0.25f);
    q->instance->x = 3;
    EXPECT_EQ(*q->x, 3.0f);
    EXPECT_EQ(TQuaternion::CreateObject(nullptr), nullptr);
    // After FreeObject, GetObject gives null for that address.
    EXPECT_EQ(TQuaternion::FreeObject(q->instance), 0);
    EXPECT_EQ(TQuaternion::GetObject(q->instance), nullptr);
}

TEST(TQuaternionType, QuatToMatAndQuatToEulerTakeWFirst) {
    auto mat = TMatrix::NewMatrix();
    mat->Rotate(10, 20, 30);
    mat->SetTranslate(1, 2, 3);
    // Entry 15 is set to 5 to show that QuatToMat writes it.
    mat->grid[15] = 5;
    // Arguments run w, x, y, z: (1, 0, 0, 0) is the identity rotation, so the 3x3 part becomes the
    // identity, entry 15 goes back to 1 and 12 to 14 keep the translation.
    TQuaternion::QuatToMat(1, 0, 0, 0, mat);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ExpectGrid(*mat, expected); // the translation stays as it was

    // The opposite rotation of FromQuaternion for the same quaternion.
    const float s = 0.70711f;
    // (s, 0, s, 0) in w-first order is the quaternion FromQuaternion receives as (0, s, 0, s); the
    // two 3x3 parts come out as transposes of each other.
    TQuaternion::QuatToMat(s, 0, s, 0, mat);
    auto from = TMatrix::NewMatrix();
    from->FromQuaternion(0, s, 0, s);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(mat->grid[4 * i + j], from->grid[4 * j + i], kTol);

    float pitch = 9, yaw = 9, roll = 9;
    // The identity gives zero angles, overwriting the 9s the outputs started with.
    TQuaternion::QuatToEuler(1, 0, 0, 0, pitch, yaw, roll);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(roll, 0.0f);
}

TEST(TQuaternionType, SlerpBetweenQuarterTurnAndIdentity) {
    const float s = 0.70711f;
    struct Row {
        Quat a, b;
        float t;
        Quat expected;
    };
    // Halfway between the identity and a quarter turn about y is an eighth turn: sin 22.5° ≈
    // 0.38268 and cos 22.5° ≈ 0.92388.
    const Row rows[] = {
        {{0, 0, 0, 1}, {0, s, 0, s}, 0, {0, 0, 0, 1}},
        {{0, 0, 0, 1}, {0, s, 0, s}, 1, {0, s, 0, s}},
        {{0, 0, 0, 1}, {0, s, 0, s}, 0.5f, {0, 0.38268f, 0, 0.92388f}},
        {{0, 0, 0, 1}, {0, 0, 0, -1}, 0.3f, {0, 0, 0, 1}},                        // B negated first
        {{0, 0, 0, 1}, {0, 0, 0, 1.0005f}, 0.5f, {0, 0, 0, 1}},                   // nearly equal: C = A
        {{0, 0, 0, 1}, {0, 0.01f, 0, 0.99995f}, 0.5f, {0, 0.005f, 0, 0.999975f}}, // linear branch
    };
    for (const Row& r : rows) {
        // The rows differ mostly in B's w and in t, so the trace shows those.
        SCOPED_TRACE(testing::Message() << "B w " << r.b.w << " t " << r.t);
        Quat c{};
        // Arguments are A's x, y, z, w, then B's, then the four outputs, with t last.
        TQuaternion::Slerp(r.a.x, r.a.y, r.a.z, r.a.w, r.b.x, r.b.y, r.b.z, r.b.w, c.x, c.y, c.z, c.w, r.t);
        ExpectQuat(c, r.expected.x, r.expected.y, r.expected.z, r.expected.w);
    }
}

} // namespace
