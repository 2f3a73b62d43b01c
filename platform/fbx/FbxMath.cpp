/*
 * Builds, multiplies, inverts and takes apart 4x4 row-vector matrices. The builders start from the
 * identity that a new Matrix4 holds and set just the elements they need; FromTrs chains them
 * through operator*, whose left factor acts first. GetElements goes the other way and reads its
 * angles from the element layout that RotationEuler writes, so a change of angle order or sign in
 * one has to be matched in the other.
 */
#include "platform/fbx/FbxMath.h"

#include <cmath>
#include <utility>

namespace fbx
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
}  // namespace

Matrix4 Matrix4::Translation(const Vector3& t)
{
    Matrix4 out;
    out.m[12] = t.x;
    out.m[13] = t.y;
    out.m[14] = t.z;
    return out;
}

Matrix4 Matrix4::Scaling(const Vector3& s)
{
    Matrix4 out;
    out.m[0] = s.x;
    out.m[5] = s.y;
    out.m[10] = s.z;
    return out;
}

// The product of the three axis turns, written out in full. With X at 90 degrees row 1 becomes (0,
// 0, 1), so +Y turns to +Z.
Matrix4 Matrix4::RotationEuler(const Vector3& degrees)
{
    const double ca = std::cos(degrees.x * kDegToRad), sa = std::sin(degrees.x * kDegToRad);
    const double cb = std::cos(degrees.y * kDegToRad), sb = std::sin(degrees.y * kDegToRad);
    const double cc = std::cos(degrees.z * kDegToRad), sc = std::sin(degrees.z * kDegToRad);
    // Rx x Ry x Rz for row vectors.
    Matrix4 out;
    out.At(0, 0) = cb * cc;
    out.At(0, 1) = cb * sc;
    out.At(0, 2) = -sb;
    out.At(1, 0) = sa * sb * cc - ca * sc;
    out.At(1, 1) = sa * sb * sc + ca * cc;
    out.At(1, 2) = sa * cb;
    out.At(2, 0) = ca * sb * cc + sa * sc;
    out.At(2, 1) = ca * sb * sc - sa * cc;
    out.At(2, 2) = ca * cb;
    return out;
}

// Scale 2 with translation (5, 0, 0) takes the point (1, 0, 0) to (7, 0, 0); translating first
// would give (12, 0, 0).
Matrix4 Matrix4::FromTrs(const Vector3& t, const Vector3& rotation, const Vector3& s)
{
    return Scaling(s) * RotationEuler(rotation) * Translation(t);
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.At(r, k) * b.At(k, c);
            out.At(r, c) = sum;
        }
    return out;
}

// The left half of a starts as this matrix and the right half as the identity; the row steps that
// reduce the left half to the identity turn the right half into the inverse.
Matrix4 Matrix4::Inverse() const
{
    // Gauss-Jordan elimination with partial pivoting.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = At(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0.0)
            return Matrix4();
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= inv;
        for (int r = 0; r < 4; ++r)
        {
            if (r == col || a[r][col] == 0.0)
                continue;
            // Copied first, because the loop overwrites a[r][col] while later columns still need
            // the factor.
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.At(r, c) = a[r][c + 4];
    return out;
}

Vector3 Matrix4::TransformPoint(const Vector3& p) const
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

void Matrix4::GetElements(Vector3& translation, Vector3& rotation, Vector3& shearing, Vector3& scaling,
                          double& sign) const
{
    translation = {m[12], m[13], m[14]};
    double rows[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = At(r, c);
    const double det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                       rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                       rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    sign = det < 0.0 ? -1.0 : 1.0;
    // Negating all nine values flips the determinant's sign, so the frame found below is a pure
    // rotation. A diagonal of (-2, 3, 4) ends as scales (-2, -3, -4) and a half turn about X.
    if (sign < 0.0)
        for (auto& row : rows)
            for (double& v : row)
                v = -v;

    // Gram-Schmidt on the rows: scales, shears and an orthonormal frame.
    double s[3] = {0.0, 0.0, 0.0};
    double shear[3] = {0.0, 0.0, 0.0};  // xy, xz, yz
    auto normalise = [](double* row, double& length) {
        length = std::sqrt(Dot(row, row));
        if (length > 0.0)
            for (int c = 0; c < 3; ++c)
                row[c] /= length;
    };
    normalise(rows[0], s[0]);
    shear[0] = Dot(rows[0], rows[1]);
    for (int c = 0; c < 3; ++c)
        rows[1][c] -= shear[0] * rows[0][c];
    normalise(rows[1], s[1]);
    shear[1] = Dot(rows[0], rows[2]);
    shear[2] = Dot(rows[1], rows[2]);
    for (int c = 0; c < 3; ++c)
        rows[2][c] -= shear[1] * rows[0][c] + shear[2] * rows[1][c];
    normalise(rows[2], s[2]);
    // Scaling acts outside the shear, so the row's own scale is divided out. Rows (1, 0, 0) and
    // (2, 4, 0) give dot product 2 and length 4, hence xy = 0.5.
    if (s[1] > 0.0)
        shear[0] /= s[1];
    if (s[2] > 0.0)
    {
        shear[1] /= s[2];
        shear[2] /= s[2];
    }
    shearing = {shear[0], shear[1], shear[2]};
    scaling = {s[0] * sign, s[1] * sign, s[2] * sign};

    // rows = Rx x Ry x Rz: row 0 = (cb cc, cb sc, -sb), row 1 ends in sa cb, row 2 in ca cb.
    const double sb = -rows[0][2];
    double a = 0.0, b = 0.0, c = 0.0;
    // The margin keeps asin within its range when rounding pushes sb past 1, and atan2 away from a
    // vanishing cb.
    if (std::fabs(sb) < 1.0 - 1e-12)
    {
        b = std::asin(sb);
        a = std::atan2(rows[1][2], rows[2][2]);
        c = std::atan2(rows[0][1], rows[0][0]);
    }
    else
    {
        // Gimbal lock: the Z turn folds into the X turn.
        b = sb > 0.0 ? kPi / 2.0 : -kPi / 2.0;
        // With c left at 0, column 1 holds ca in row 1 and -sa in row 2. Angles (30, 90, 10) come
        // back as (20, 90, 0), the same rotation.
        a = std::atan2(-rows[2][1], rows[1][1]);
    }
    rotation = {a / kDegToRad, b / kDegToRad, c / kDegToRad};
}

} // namespace fbx
