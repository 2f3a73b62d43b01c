#pragma once
// A rotation as a quaternion (x, y, z, w); the matrix conversions hand out unit quaternions.

struct SLumQuaternion
{
    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
    float m_fW = 1.0f;
};
