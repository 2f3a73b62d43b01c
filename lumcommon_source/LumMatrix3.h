#pragma once
// A 3x3 float matrix in the row-vector convention of LumMatrix4: element (r, c) at index
// 3r + c, vectors multiplied from the left (v' = v x M). Node frames use its rows as the local
// X, Y and Z axes. Operations that apply a rotation R replace M by R x M. Angles in degrees.
// A plain value type: no allocation, safe on any thread for distinct objects.
#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumQuaternion.h"
#include "lumcommon_source/LumVector.h"

struct LumMatrix3
{
    float m_af[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // identity by default

    static LumMatrix3 Identity() { return {}; }
    static LumMatrix3 FromArray(const float afValues[9]);
    void SetIdentity() { *this = LumMatrix3(); }

    float* Data() { return m_af; }
    const float* Data() const { return m_af; }
    float& operator[](int i) { return m_af[i]; }
    float operator[](int i) const { return m_af[i]; }
    float& At(int r, int c) { return m_af[3 * r + c]; }
    float At(int r, int c) const { return m_af[3 * r + c]; }
    LumVector3 GetRow(int r) const { return {m_af[3 * r], m_af[3 * r + 1], m_af[3 * r + 2]}; }
    void SetRow(int r, LumVector3 v) { m_af[3 * r] = v.x; m_af[3 * r + 1] = v.y; m_af[3 * r + 2] = v.z; }

    // Writes other x this into out; out must be neither operand (asserted).
    void Multiply(LumMatrix3& out, const LumMatrix3& other) const;

    // M <- R x M with R the rotation about the axis (used as it stands, never normalised, no
    // shortcuts) by the angle. A zero axis names no rotation and leaves M unchanged.
    void RotateAxisAngle(float fX, float fY, float fZ, float fAngle);
    void RotateAxisAngle(LumVector3 vecAxis, float fAngle) { RotateAxisAngle(vecAxis.x, vecAxis.y, vecAxis.z, fAngle); }
    void RotateAxisAngleRecord(const SLumAxisAngle& rotation);
    // M <- R x M with the rotation about one coordinate axis.
    void RotateX(float fAngle);
    void RotateY(float fAngle);
    void RotateZ(float fAngle);

    // Gram-Schmidt on rows 0, 1, 2; a row that reduces to length 0 becomes (0, 0, 0).
    void Orthonormalize();
    // Replaces the matrix by its inverse and answers true; false and unchanged when singular.
    bool Invert();

    // The rotation as a unit quaternion and as an axis-angle record (angle in (-180, 180];
    // the identity gives axis (0, 0, 0) and angle 0).
    void ToQuaternion(SLumQuaternion& out) const;
    void ToAxisAngle(SLumAxisAngle& out) const;

    // v x M.
    LumVector3 Transform(LumVector3 v) const;

    // a x b: a acts first.
    friend LumMatrix3 operator*(const LumMatrix3& a, const LumMatrix3& b)
    {
        LumMatrix3 out;
        b.Multiply(out, a);
        return out;
    }
    friend bool operator==(const LumMatrix3& a, const LumMatrix3& b);
    friend bool operator!=(const LumMatrix3& a, const LumMatrix3& b) { return !(a == b); }
};
