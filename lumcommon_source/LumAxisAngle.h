#pragma once
// A rotation as an axis and an angle in degrees: the form in which transforms store their
// rotation and in which rotations are passed to the matrix operations. The axis need not be
// unit length; the matrix operations use it as it stands.
#include "lumcommon_source/LumVector.h"

struct SLumAxisAngle
{
    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 1.0f;
    float m_fAngle = 0.0f;  // degrees

    LumVector3 GetAxis() const { return {m_fX, m_fY, m_fZ}; }
    void SetAxis(LumVector3 vecAxis) { m_fX = vecAxis.x; m_fY = vecAxis.y; m_fZ = vecAxis.z; }
};
