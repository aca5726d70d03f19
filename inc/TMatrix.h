#pragma once
// The matrix wrapper: its registry and the operations the engine globals use. The full matrix API builds on it.
#include "inc/TObject.h"
#include "inc/TPtrMap.h"

#include <memory>

class Matrix;

/// Wrapper of an engine 4x4 matrix; grid points at its 16 Floats (element 4 * row + column).
class TMatrix : public TObject {
public:
    float* grid = nullptr;
    Matrix* instance = nullptr;

    static TPtrMap<TMatrix> matrix_map;

    TMatrix();
    ~TMatrix() override;

    static std::shared_ptr<TMatrix> CreateObject(Matrix* inst);
    static int FreeObject(Matrix* inst);
    static std::shared_ptr<TMatrix> GetObject(Matrix* inst);
    static Matrix* GetInstance(const TMatrix* obj);
    void InitFields();
    /// A new wrapper over a new engine identity matrix, which the wrapper owns.
    static std::shared_ptr<TMatrix> NewMatrix();
    /// Rows 0 to 2 become the three axes given, with 0 in column 3; row 3 becomes (0, 0, 0, 1).
    void SetIdentity(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz);
    void LoadIdentity();

private:
    /// The engine matrix NewMatrix made; matrices of engine objects are the engine's.
    std::unique_ptr<Matrix> owned_;
};
