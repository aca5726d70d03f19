/*
 * Binds engine Matrix objects to TMatrix wrappers, with matrix_map holding one current wrapper per
 * engine address. CreateObject registers a wrapper and binds grid through InitFields. Adopt also
 * gives the wrappers shared ownership of a matrix the API layer made, so it is deleted with its
 * last wrapper. Most methods pass instance to the flat engine functions. SetIdentity,
 * GetMatrixScale and Inverse read and write grid directly.
 */
#include "inc/TMatrix.h"

#include "engine/api/Binding.h"
#include "engine/api/MatrixFunctions.h"
#include "engine/api/RuntimeError.h"
#include "engine/core/Maths.h"
#include "inc/MathsLog.h"
#include "inc/TVector.h"

#include <cmath>

std::map<Matrix*, std::shared_ptr<TMatrix>> TMatrix::matrix_map;

namespace {

// Checks the wrapper, then its engine matrix, through RequireObject under the operation's name, so
// a null argument and an unbound wrapper are both caught for the calling method.
Matrix* Need(const std::shared_ptr<TMatrix>& mat, const char* operation) {
    return RequireObject(RequireObject(mat.get(), operation)->instance, operation);
}

} // namespace

TMatrix::TMatrix(Key) {
    maths_log::LogNewLine("TMatrix");
}

TMatrix::~TMatrix() {
    maths_log::LogDelLine("TMatrix");
}

std::shared_ptr<TMatrix> TMatrix::CreateObject(Matrix* inst) {
    if (!inst) return nullptr;
    auto obj = std::make_shared<TMatrix>(Key{});
    // operator[] leaves a null slot for a new address; a non-null slot holds the earlier wrapper,
    // which this one replaces in the registry.
    auto& slot = matrix_map[inst];
    // A rewrap of a matrix the API layer made keeps it owned, whichever wrapper goes first.
    if (slot) obj->owned_ = slot->owned_;
    slot = obj;
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TMatrix::FreeObject(Matrix* inst) {
    // Erasing an address that is not registered does nothing; wrappers already handed out keep
    // working, and adopted ones keep their ownership.
    matrix_map.erase(inst);
    return 0;
}

std::shared_ptr<TMatrix> TMatrix::GetObject(Matrix* inst) {
    auto it = matrix_map.find(inst);
    return it == matrix_map.end() ? nullptr : it->second;
}

Matrix* TMatrix::GetInstance(const std::shared_ptr<TMatrix>& obj) {
    return obj ? obj->instance : nullptr;
}

void TMatrix::InitFields() {
    // grid points into the engine's own storage, so writes through grid change the engine matrix
    // with no further call.
    grid = MatrixFloat_(instance, MATRIX_grid);
}

std::shared_ptr<TMatrix> TMatrix::Adopt(Matrix* made) {
    // The owner exists before CreateObject runs, so made is deleted if wrapping throws.
    std::shared_ptr<Matrix> owner(made);
    auto obj = CreateObject(made);
    // Set after CreateObject, this replaces any ownership copied from an earlier wrapper of the
    // same address.
    obj->owned_ = std::move(owner);
    return obj;
}

std::shared_ptr<TMatrix> TMatrix::NewMatrix() {
    return Adopt(NewMatrix_());
}

std::shared_ptr<TMatrix> TMatrix::Unregistered(std::shared_ptr<TMatrix> m) {
    // Only the registry entry goes; the returned pointer keeps the wrapper alive, and an adopted
    // matrix is deleted when its last wrapper goes.
    if (m) FreeObject(m->instance);
    return m;
}

void TMatrix::SetIdentity(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz) {
    // Rows 0 to 2 take the nine values with a 0 in the fourth column, and row 3 is (0, 0, 0, 1).
    const float values[16] = {xx, xy, xz, 0, yx, yy, yz, 0, zx, zy, zz, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k)
        grid[k] = values[k];
}

std::shared_ptr<TVector> TMatrix::GetMatrixScale() const {
    // Each scale component is a row's length: an identity scaled by 2 on every axis gives (2, 2,
    // 2).
    return TVector::Create(TVector::Magnitude(grid[0], grid[1], grid[2]), TVector::Magnitude(grid[4], grid[5], grid[6]),
                           TVector::Magnitude(grid[8], grid[9], grid[10]));
}

void TMatrix::LoadIdentity() {
    LoadIdentity_(instance);
}

std::shared_ptr<TMatrix> TMatrix::Copy() const {
    return Adopt(MatrixCopy_(instance));
}

void TMatrix::Overwrite(const std::shared_ptr<TMatrix>& mat) {
    Overwrite_(instance, Need(mat, "TMatrix.Overwrite"));
}

std::shared_ptr<TMatrix> TMatrix::GetInverse(const std::shared_ptr<TMatrix>& mat) {
    // The engine's result is looked up, not wrapped, so an address with no registered wrapper
    // gives null.
    return GetObject(GetInverse_(instance, Need(mat, "TMatrix.GetInverse")));
}

std::shared_ptr<TMatrix> TMatrix::Inverse() const {
    auto mat = NewMatrix();
    float* m = mat->grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = grid[4 * j + i];
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
    const float tx = grid[12], ty = grid[13], tz = grid[14];
    // Each new translation component is minus the dot product of a rotation row with the old
    // translation: an identity rotation with translation (1, 2, 3) gives (-1, -2, -3).
    m[12] = -(grid[0] * tx + grid[1] * ty + grid[2] * tz);
    m[13] = -(grid[4] * tx + grid[5] * ty + grid[6] * tz);
    m[14] = -(grid[8] * tx + grid[9] * ty + grid[10] * tz);
    return mat;
}

void TMatrix::Multiply(const std::shared_ptr<TMatrix>& mat) {
    Multiply_(instance, Need(mat, "TMatrix.Multiply"));
}

void TMatrix::Translate(float x, float y, float z) {
    Translate_(instance, x, y, z);
}

void TMatrix::Scale(float x, float y, float z) {
    Scale_(instance, x, y, z);
}

void TMatrix::Rotate(float rx, float ry, float rz) {
    Rotate_(instance, rx, ry, rz);
}

void TMatrix::RotatePitch(float ang) {
    RotatePitch_(instance, ang);
}

void TMatrix::RotateYaw(float ang) {
    RotateYaw_(instance, ang);
}

void TMatrix::RotateRoll(float ang) {
    RotateRoll_(instance, ang);
}

void TMatrix::FromQuaternion(float x, float y, float z, float w) {
    FromQuaternion_(instance, x, y, z, w);
}

void TMatrix::TransformVec(float& rx, float& ry, float& rz, int addTranslation) const {
    TransformVec_(instance, rx, ry, rz, addTranslation);
}

void TMatrix::Transpose() {
    Transpose_(instance);
}

void TMatrix::SetTranslate(float x, float y, float z) {
    SetTranslate_(instance, x, y, z);
}

void TMatrix::Multiply2(const std::shared_ptr<TMatrix>& mat) {
    Multiply2_(instance, Need(mat, "TMatrix.Multiply2"));
}

void TMatrix::GetInverse2(const std::shared_ptr<TMatrix>& mat) const {
    GetInverse2_(instance, Need(mat, "TMatrix.GetInverse2"));
}

float TMatrix::GetPitch() const {
    return GetPitch_(instance);
}

float TMatrix::GetYaw() const {
    return GetYaw_(instance);
}

float TMatrix::GetRoll() const {
    return GetRoll_(instance);
}

void TMatrix::FromToRotation(float ix, float iy, float iz, float jx, float jy, float jz) {
    FromToRotation_(instance, ix, iy, iz, jx, jy, jz);
}

void TMatrix::ToQuat(float& qx, float& qy, float& qz, float& qw) const {
    ToQuat_(instance, qx, qy, qz, qw);
}

float TMatrix::Magnitude(float x, float y, float z) {
    // For example, (3, 4, 0) gives 5.
    return std::sqrt(x * x + y * y + z * z);
}

void TMatrix::Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& rx, float& ry, float& rz,
                                       float& rw) {
    Quaternion_FromAngleAxis_(angle, ax, ay, az, rx, ry, rz, rw);
}

void TMatrix::Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                                      float& rx, float& ry, float& rz, float& rw) {
    Quaternion_MultiplyQuat_(x1, y1, z1, w1, x2, y2, z2, w2, rx, ry, rz, rw);
}

void TMatrix::InterpolateMatrix(const std::shared_ptr<TMatrix>& m, const std::shared_ptr<TMatrix>& a, float alpha) {
    // Both wrappers are checked before the engine touches either matrix.
    InterpolateMatrix_(Need(m, "TMatrix.InterpolateMatrix"), Need(a, "TMatrix.InterpolateMatrix"), alpha);
}
