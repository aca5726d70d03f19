#include "inc/TMatrix.h"

#include "engine/api/Binding.h"
#include "engine/api/MatrixFunctions.h"
#include "engine/core/Maths.h"

TPtrMap<TMatrix> TMatrix::matrix_map;

TMatrix::TMatrix() {
    LogNew("TMatrix");
}

TMatrix::~TMatrix() {
    LogDel("TMatrix");
}

std::shared_ptr<TMatrix> TMatrix::CreateObject(Matrix* inst) {
    if (!inst) return nullptr;
    std::shared_ptr<TMatrix> obj(new TMatrix());
    matrix_map.Insert(inst, obj);
    obj->instance = inst;
    obj->InitFields();
    return obj;
}

int TMatrix::FreeObject(Matrix* inst) {
    matrix_map.Remove(inst);
    return 0;
}

std::shared_ptr<TMatrix> TMatrix::GetObject(Matrix* inst) {
    return matrix_map.ValueForKey(inst);
}

Matrix* TMatrix::GetInstance(const TMatrix* obj) {
    return obj ? obj->instance : nullptr;
}

void TMatrix::InitFields() {
    grid = MatrixFloat_(instance, MATRIX_grid);
}

std::shared_ptr<TMatrix> TMatrix::NewMatrix() {
    std::unique_ptr<Matrix> matrix(NewMatrix_());
    std::shared_ptr<TMatrix> obj = CreateObject(matrix.get());
    obj->owned_ = std::move(matrix);
    return obj;
}

void TMatrix::SetIdentity(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz) {
    const float values[16] = {xx, xy, xz, 0, yx, yy, yz, 0, zx, zy, zz, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k)
        grid[k] = values[k];
}

void TMatrix::LoadIdentity() {
    LoadIdentity_(instance);
}
