#pragma once
// A 4x4 float matrix in the row-vector convention: element (row r, column c) at index 4r + c,
// points multiplied from the left (p' = p x M), translation in elements 12, 13 and 14. This is
// the memory order glLoadMatrixf and glMultMatrixf take. A plain value type: no allocation,
// copied freely, safe on any thread for distinct objects.
//
// Every operation that applies a matrix X replaces M by X x M: X acts first, in the object's
// own space, as glRotatef and glMultMatrixf act on the current matrix. Angles are in degrees.
#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumQuaternion.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumVector.h"

struct LumMatrix4
{
    float m_af[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // identity by default

    static LumMatrix4 Identity() { return {}; }
    static LumMatrix4 FromArray(const float afValues[16]);
    void SetIdentity() { *this = LumMatrix4(); }

    float* Data() { return m_af; }
    const float* Data() const { return m_af; }
    float& operator[](int i) { return m_af[i]; }
    float operator[](int i) const { return m_af[i]; }
    float& At(int r, int c) { return m_af[4 * r + c]; }
    float At(int r, int c) const { return m_af[4 * r + c]; }
    LumVector3 GetTranslation() const { return {m_af[12], m_af[13], m_af[14]}; }

    // Writes other x this into out; out must be neither operand (asserted).
    void Multiply(LumMatrix4& out, const LumMatrix4& other) const;

    // M <- T x M with T the translation by vecOffset.
    void Translate(LumVector3 vecOffset);
    // M <- R x M with R the rotation about the axis by the angle. The axis is used as it
    // stands (not normalised); an axis of exactly (1,0,0), (0,1,0) or (0,0,1) takes an exact
    // shortcut. A zero axis names no rotation and leaves M unchanged.
    void RotateAxisAngle(LumVector3 vecAxis, float fAngle);
    void RotateAxisAngleRecord(const SLumAxisAngle& rotation);
    // M <- P x M with the projection of gluPerspective. Degenerate arguments (aspect 0,
    // near equal to far, a field of view whose tangent is 0) leave M unchanged, as in GLU.
    void Perspective(float fFovY, float fAspect, float fNear, float fFar);
    // M <- T x V x M: the viewing matrix of gluLookAt when up is perpendicular to the viewing
    // direction. A zero forward or up vector is used unnormalised.
    void LookAt(LumVector3 vecViewer, LumVector3 vecTarget, LumVector3 vecUp);
    // Gram-Schmidt on the first three elements of rows 0, 1 and 2; a row that reduces to
    // length 0 becomes (0, 0, 0).
    void Orthonormalize();

    // The rotation part as a unit quaternion (trace method with largest-diagonal fallbacks).
    void ToQuaternion(SLumQuaternion& out) const;
    // The rotation part as an axis and an angle in (-180, 180]; the identity gives axis
    // (0, 0, 0) and angle 0.
    void ToAxisAngle(SLumAxisAngle& out) const;

    // Replaces the matrix by its inverse and answers true. For a singular matrix (or one
    // whose inverse is not finite) answers false and leaves the matrix unchanged.
    bool Invert();

    // The plane a x + b y + c z + d = 0 is read from elements 0 to 3. Answers true and the hit
    // point when the ray meets the plane in front of its origin. fDistance (in multiples of
    // the ray direction) is written whenever the ray is not parallel to the plane, also when
    // the plane lies behind the origin.
    bool IntersectPlaneRay(const SLumRay& ray, LumVector3& vecPoint, float& fDistance) const;

    // p x M for a point (w = 1, projective column ignored) and for a direction (w = 0).
    LumVector3 TransformPoint(LumVector3 p) const;
    LumVector3 TransformDirection(LumVector3 v) const;

    // a x b: a acts first.
    friend LumMatrix4 operator*(const LumMatrix4& a, const LumMatrix4& b)
    {
        LumMatrix4 out;
        b.Multiply(out, a);
        return out;
    }
    friend bool operator==(const LumMatrix4& a, const LumMatrix4& b);
    friend bool operator!=(const LumMatrix4& a, const LumMatrix4& b) { return !(a == b); }
};
