#pragma once
// Small double-precision value types of the FBX object model: vectors, colours and a 4x4
// matrix in the row-vector convention (v' = v x M, translation in elements 12, 13, 14), which
// is also the element order of matrices in FBX files. Plain values, safe on any thread.
#include <cstdint>

namespace fbx
{

struct Vector2
{
    double x = 0.0, y = 0.0;
};

struct Vector3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Vector4
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct Color4
{
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

// Euler angles are in degrees and applied in X, Y, Z order (the X rotation acts first).
struct Matrix4
{
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& At(int r, int c) { return m[4 * r + c]; }
    double At(int r, int c) const { return m[4 * r + c]; }

    static Matrix4 Translation(const Vector3& t);
    static Matrix4 Scaling(const Vector3& s);
    static Matrix4 RotationEuler(const Vector3& degrees);
    // Scaling, then rotation, then translation.
    static Matrix4 FromTrs(const Vector3& t, const Vector3& rotation, const Vector3& s);

    // a x b: a acts first on a row vector.
    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);

    // The inverse; the identity when the matrix is singular.
    Matrix4 Inverse() const;
    Vector3 TransformPoint(const Vector3& p) const;

    // Splits the matrix into translation, rotation (Euler degrees), shearing, scaling and the
    // sign of the upper 3x3 determinant: Scaling x Shear x Rotation x Translation rebuilds it,
    // Shear having 1 on its diagonal and (xy, xz, yz) below it. With a negative determinant
    // the rotation is that of the negated matrix, the sign -1 and the scales negated. A row
    // that reduces to length 0 gets scale 0 and adds no rotation.
    void GetElements(Vector3& translation, Vector3& rotation, Vector3& shearing, Vector3& scaling,
                     double& sign) const;
};

// Ticks of the FBX time unit per second.
constexpr int64_t kTicksPerSecond = 46186158000LL;

} // namespace fbx
