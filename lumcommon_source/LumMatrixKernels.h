#pragma once
// Computations shared by LumMatrix3 and LumMatrix4, on row-major element arrays with a given
// row stride. Internal to the two matrix types.
#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumQuaternion.h"

namespace LumMatrixKernels {

// The rows of the rotation about (x, y, z) by fAngle degrees, general formula, axis as given.
void RotationRows(float fX, float fY, float fZ, float fAngle, float afRows[3][3]);

// The unit quaternion of the upper 3x3 block of m (row stride nStride).
SLumQuaternion QuaternionFromRows(const float* m, int nStride);

// Axis and angle (in (-180, 180]) of a unit quaternion.
SLumAxisAngle AxisAngleFromQuaternion(const SLumQuaternion& q);

// Gram-Schmidt on the first three elements of rows 0, 1, 2 of m.
void Orthonormalize(float* m, int nStride);
// The same one float at a time (Orthonormalize gives its bits).
void OrthonormalizePlain(float* m, int nStride);

// Inverts the n x n matrix m (row stride n) in place through LuDecompose; false and m
// unchanged when singular or when the inverse is not finite.
bool InvertSquare(float* m, int n);

}  // namespace LumMatrixKernels
