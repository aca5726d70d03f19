/*
 * Tests the TVector type, whose instances are reached through shared pointers made by
 * TVector::Create. Arithmetic, copying and comparison are checked to return new vectors and leave
 * both operands as they were, while SetLength and Normalize change the vector in place. Compare
 * orders vectors by x, then y, then z, treating components within a small tolerance as equal. The
 * static helpers VectorYaw and VectorPitch turn a direction into angles in degrees.
 */
#include "engine/api/RuntimeError.h"
#include "inc/TVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A null pointer fails the test and leaves the helper before any component is read.
void ExpectVector(const std::shared_ptr<TVector>& v, float x, float y, float z) {
    ASSERT_TRUE(v);
    EXPECT_FLOAT_EQ(v->x, x);
    EXPECT_FLOAT_EQ(v->y, y);
    EXPECT_FLOAT_EQ(v->z, z);
}

TEST(TVectorType, ArithmeticGivesNewVectorsAndLeavesOperandsAlone) {
    auto a = TVector::Create(1, 2, 3);
    auto b = TVector::Create(4, 5, 6);
    // (1,2,3)×(4,5,6) = (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3); the dot product below is
    // 4+10+18 = 32.
    ExpectVector(a->Cross(b), -3, 6, -3);
    ExpectVector(a->Add(b), 5, 7, 9);
    ExpectVector(a->Subtract(b), -3, -3, -3);
    ExpectVector(a->Multiply(2), 2, 4, 6);
    ExpectVector(b->Divide(2), 2, 2.5f, 3);
    EXPECT_FLOAT_EQ(a->Dot(b), 32);
    auto c = a->Copy();
    // Copy returns a separate object, so the pointers differ while the components match.
    EXPECT_NE(c, a);
    ExpectVector(c, 1, 2, 3);
    ExpectVector(a, 1, 2, 3);
    ExpectVector(b, 4, 5, 6);

    auto inf = a->Divide(0); // no guard: Float arithmetic decides
    EXPECT_TRUE(std::isinf(inf->x) && inf->x > 0);
}

TEST(TVectorType, LengthsAndInPlaceScaling) {
    auto v = TVector::Create(3, 4, 0);
    // A 3-4-5 triangle: the squared length is 9+16 = 25.
    EXPECT_FLOAT_EQ(v->Length(), 5);
    EXPECT_FLOAT_EQ(v->SquaredLength(), 25);
    EXPECT_FLOAT_EQ(TVector::Magnitude(3, 4, 0), 5);

    auto s = TVector::Create(2, 0, 0);
    EXPECT_EQ(s->SetLength(5), 0.0f); // 0, not the length
    ExpectVector(s, 5, 0, 0);

    auto n = TVector::Create(0, 3, 4);
    // Normalize, like SetLength, returns 0; (0,3,4) has length 5, giving (0, 0.6, 0.8).
    EXPECT_EQ(n->Normalize(), 0);
    ExpectVector(n, 0, 0.6f, 0.8f);

    auto zero = TVector::Create(0, 0, 0);
    zero->Normalize();
    // A zero vector has no direction: dividing by its zero length leaves NaN in every component,
    // and nothing is thrown.
    EXPECT_TRUE(std::isnan(zero->x) && std::isnan(zero->y) && std::isnan(zero->z));
}

TEST(TVectorType, CompareIsLexicographicWithinTolerance) {
    struct Row {
        float x, y, z;
        int expected; // Compare of (1, 2, 3) with the row's vector
    };
    // Compare returns -1 when the row's vector is larger. Here x decides before y, and y before z:
    // (2,−50,−50) is larger and (1,1.9,9) is smaller.
    const Row rows[] = {
        {1.00005f, 2, 3, 0}, {1.001f, 2, 3, -1}, {0.999f, 2, 3, 1}, {1, 2, 3.5f, -1},
        {1, 1.9f, 9, 1},     {1, 2, 3, 0},       {2, -50, -50, -1},
    };
    auto v = TVector::Create(1, 2, 3);
    for (const Row& r : rows) {
        auto q = TVector::Create(r.x, r.y, r.z);
        SCOPED_TRACE(testing::Message() << "with (" << r.x << ", " << r.y << ", " << r.z << ")");
        EXPECT_EQ(v->Compare(q), r.expected);
        // Swapping the operands negates the result.
        EXPECT_EQ(q->Compare(v), -r.expected);
    }

    // Equality within the tolerance does not chain: a == b and b == c, yet a < c.
    auto a = TVector::Create(0, 0, 0), b = TVector::Create(0.00008f, 0, 0), c = TVector::Create(0.00016f, 0, 0);
    EXPECT_EQ(a->Compare(b), 0);
    EXPECT_EQ(b->Compare(c), 0);
    // The tolerance lies between 0.00008 and 0.00016, so a and c differ while each is equal to b.
    EXPECT_EQ(a->Compare(c), -1);

    // A null operand throws RuntimeError rather than being dereferenced.
    EXPECT_THROW(v->Compare(nullptr), RuntimeError);
    EXPECT_THROW(v->Add(nullptr), RuntimeError);
    EXPECT_THROW(v->Cross(nullptr), RuntimeError);
}

TEST(TVectorType, YawAndPitchOfDirections) {
    struct Row {
        float vx, vy, vz, yaw, pitch;
    };
    const Row rows[] = {
        {0, 0, 1, 0, 0},   {1, 0, 0, -90, 0}, {-1, 0, 0, 90, 0}, {0, 0, -1, -180, 0}, {0, 1, 0, 0, -90},
        {0, -1, 0, 0, 90}, {0, 0, 0, 0, -90}, {1, 0, 1, -45, 0}, {0, 1, 1, 0, -45},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "(" << r.vx << ", " << r.vy << ", " << r.vz << ")");
        EXPECT_NEAR(TVector::VectorYaw(r.vx, r.vy, r.vz), r.yaw, 1e-4);
        EXPECT_NEAR(TVector::VectorPitch(r.vx, r.vy, r.vz), r.pitch, 1e-4);
    }
    // Straight back is -180, not 180: the negated 0 keeps its sign.
    EXPECT_EQ(TVector::VectorYaw(0, 0, -1), -180.0f);
    // Level directions snap to exactly 0.
    EXPECT_EQ(TVector::VectorPitch(1, 0, 0), 0.0f);
    // This direction has no y component at all, so its pitch is exactly 0, not a tiny rounding
    // remainder.
    EXPECT_EQ(TVector::VectorPitch(0.3f, 0, -0.7f), 0.0f);
}

} // namespace
