#pragma once
// The API layer's view of an engine Matrix: grid points straight at the engine's 16 Floats, element (i, j) at
// grid[4i + j], points as row vectors, translation in grid[12..14]. Most arithmetic goes through the flat
// matrix functions.
#include <map>
#include <memory>

class Matrix;
class TVector;

/// A 4x4 engine matrix bound to the API layer; registered in matrix_map by its engine address.
class TMatrix {
    struct Key {};

public:
    /// Engine address -> its current wrapper.
    static std::map<Matrix*, std::shared_ptr<TMatrix>> matrix_map;

    /// The engine matrix's 16 Floats.
    float* grid = nullptr;
    /// The engine matrix.
    Matrix* instance = nullptr;

    /// Only CreateObject constructs wrappers.
    explicit TMatrix(Key);
    ~TMatrix();
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;

    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TMatrix> CreateObject(Matrix* inst);
    /// Drops inst's registry entry; the engine matrix is left alone. Returns 0.
    static int FreeObject(Matrix* inst);
    /// The registered wrapper of inst, or null.
    static std::shared_ptr<TMatrix> GetObject(Matrix* inst);
    /// The wrapper's engine matrix, or null for a null wrapper.
    static Matrix* GetInstance(const std::shared_ptr<TMatrix>& obj);
    /// Binds grid to the engine matrix.
    void InitFields();

    /// A new identity matrix, owned by its wrappers.
    static std::shared_ptr<TMatrix> NewMatrix();
    /// m, taken out of the registry: a working matrix that goes with its last wrapper instead of staying
    /// registered (a reader's per-object and per-node temporaries).
    static std::shared_ptr<TMatrix> Unregistered(std::shared_ptr<TMatrix> m);
    /// Writes the 3x3 part from the nine values; the translation becomes 0 and grid[15] 1.
    void SetIdentity(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz);
    /// A new vector of the lengths of rows 0, 1 and 2.
    std::shared_ptr<TVector> GetMatrixScale() const;
    void LoadIdentity();
    /// A new matrix with these 16 values.
    std::shared_ptr<TMatrix> Copy() const;
    /// Takes mat's 16 values.
    void Overwrite(const std::shared_ptr<TMatrix>& mat);
    /// Writes the inverse of this rotation-and-translation matrix into mat; returns this matrix's wrapper
    /// (the registered one), not mat.
    std::shared_ptr<TMatrix> GetInverse(const std::shared_ptr<TMatrix>& mat);
    /// A new matrix: the 3x3 part transposed and the translation turned back; exact only for a pure rotation.
    std::shared_ptr<TMatrix> Inverse() const;
    /// this = mat x this in grid order: mat acts first on a point.
    void Multiply(const std::shared_ptr<TMatrix>& mat);
    /// Moves the translation along the matrix's own axes.
    void Translate(float x, float y, float z);
    /// Scales rows 0, 1 and 2.
    void Scale(float x, float y, float z);
    /// Yaw ry, then pitch rx, then roll rz, in degrees.
    void Rotate(float rx, float ry, float rz);
    void RotatePitch(float ang);
    void RotateYaw(float ang);
    void RotateRoll(float ang);
    /// The 3x3 part from the quaternion (x, y, z, w); translation 0.
    void FromQuaternion(float x, float y, float z, float w);
    /// Transforms the point or direction in place (API axes: z negated in and out); adds the translation when
    /// bit 0 of addTranslation is set.
    void TransformVec(float& rx, float& ry, float& rz, int addTranslation) const;
    void Transpose();
    void SetTranslate(float x, float y, float z);
    /// this = this x mat in grid order: this acts first on a point.
    void Multiply2(const std::shared_ptr<TMatrix>& mat);
    /// mat's 3x3 part becomes the inverse of this 3x3 part.
    void GetInverse2(const std::shared_ptr<TMatrix>& mat) const;
    float GetPitch() const;
    float GetYaw() const;
    float GetRoll() const;
    /// The rotation that turns direction i into direction j.
    void FromToRotation(float ix, float iy, float iz, float jx, float jy, float jz);
    /// The quaternion (x, y, z, w) of the 3x3 part.
    void ToQuat(float& qx, float& qy, float& qz, float& qw) const;
    /// The length of (x, y, z).
    static float Magnitude(float x, float y, float z);
    /// (rx, ry, rz) = sin(angle/2) (ax, ay, az), rw = cos(angle/2); angle in degrees, axis not normalised.
    static void Quaternion_FromAngleAxis(float angle, float ax, float ay, float az, float& rx, float& ry, float& rz,
                                         float& rw);
    /// The engine's quaternion product (not Hamilton's: q times the identity gives (-x, -y, -z, w)).
    static void Quaternion_MultiplyQuat(float x1, float y1, float z1, float w1, float x2, float y2, float z2, float w2,
                                        float& rx, float& ry, float& rz, float& rw);
    /// m becomes a's rotation scaled by alpha, from the identity, without a's translation.
    static void InterpolateMatrix(const std::shared_ptr<TMatrix>& m, const std::shared_ptr<TMatrix>& a, float alpha);

private:
    // Set when the API layer made the engine matrix itself (NewMatrix, Copy, Inverse): the engine keeps such a
    // matrix in no list, so the wrappers bound to it own it.
    std::shared_ptr<Matrix> owned_;

    static std::shared_ptr<TMatrix> Adopt(Matrix* made);
};
