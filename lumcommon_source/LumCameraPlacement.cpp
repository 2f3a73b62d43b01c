/*
 * Splits a finite matrix into scale, translation and rotation. Row lengths give the scale; the
 * orthonormalised rows, corrected by the determinant of the source, give the rotation. The parts
 * gather in a local record that is copied out after the last finiteness check.
 */
#include "lumcommon_source/LumCameraPlacement.h"

#include <cmath>

namespace {

bool IsFinite(LumVector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float RowLength(const LumMatrix4& m, int nRow)
{
    const double x = m.At(nRow, 0), y = m.At(nRow, 1), z = m.At(nRow, 2);
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

double Determinant3(const LumMatrix4& m)
{
    const double a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    const double d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    const double g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

bool ComputeCameraPlacement(const LumMatrix4& matrix, SLumCameraPlacement& out)
{
    for (float f : matrix.m_af)
        if (!std::isfinite(f))
            return false;

    SLumCameraPlacement placement;
    const float lx = RowLength(matrix, 0), ly = RowLength(matrix, 1), lz = RowLength(matrix, 2);
    // Row lengths 2, 3, 4 give u = 2 and factors 1, 1.5, 2; with 1, 1, 2 neither strict test
    // holds, so u is lz = 2.
    const float u = (lx < ly && lx < lz) ? lx : (lx > ly && ly < lz) ? ly : lz;
    if (u != 0.0f)
    {
        placement.m_bHasScale = true;
        placement.m_vecScale = {lx / u, ly / u, lz / u};
        placement.m_fUniform = u;
    }
    placement.m_vecTranslation = matrix.GetTranslation();

    LumMatrix4 rotation = matrix;
    rotation.Orthonormalize();
    const double det = Determinant3(matrix);
    if (det == 0.0)
    {
        for (int i = 0; i < 3; ++i)
            if (matrix.At(i, 0) == 0.0f && matrix.At(i, 1) == 0.0f && matrix.At(i, 2) == 0.0f)
                rotation.At(i, i) = 1.0f;
        rotation.Orthonormalize();
    }
    else if (det < 0.0)
    {
        // Negating three rows flips the determinant's sign, so a mirrored basis becomes a
        // rotation; row 3 is left out.
        for (int i = 0; i < 12; ++i)
            rotation.m_af[i] = -rotation.m_af[i];
    }
    rotation.ToAxisAngle(placement.m_rotation);

    // Finite elements can still give a row length beyond float range.
    if (!std::isfinite(u) || !IsFinite(placement.m_vecScale) || !IsFinite(placement.m_rotation.GetAxis()) ||
        !std::isfinite(placement.m_rotation.m_fAngle))
        return false;
    out = placement;
    return true;
}
