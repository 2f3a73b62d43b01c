#pragma once
// How a camera takes its place from a 4x4 matrix (row-vector convention, translation in row
// 3): a scale split into per-axis factors and a uniform factor, the translation and the
// rotation of the orthonormalised rows. Plain math, any thread.
#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

struct SLumCameraPlacement
{
    // False when the row lengths give no scale (the smallest, as chosen below, is 0): the
    // camera's scale is then left as it is.
    bool m_bHasScale = false;
    LumVector3 m_vecScale{1.0f, 1.0f, 1.0f};  // row lengths divided by the uniform factor
    float m_fUniform = 1.0f;
    LumVector3 m_vecTranslation;
    SLumAxisAngle m_rotation;
};

// With lx, ly, lz the lengths of rows 0 to 2, the uniform factor u is lx when lx < ly and
// lx < lz, else ly when lx > ly and ly < lz, else lz. The rotation comes from the rows made
// orthonormal (Gram-Schmidt); with a determinant of exactly 0 every all-zero row i is
// replaced by the unit vector i first, and with a negative determinant the rows are negated.
// False, with out untouched, when an element of the matrix or a result is not finite.
bool ComputeCameraPlacement(const LumMatrix4& matrix, SLumCameraPlacement& out);
