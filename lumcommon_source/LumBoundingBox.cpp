#include "lumcommon_source/LumBoundingBox.h"

#include <cmath>

#include "lumcommon_source/LumMatrix4.h"

bool LumBoundingBox::IsValid() const
{
    for (int i = 0; i < 3; ++i)
        if (m_vecMin[i] == FLT_MAX || m_vecMax[i] == -FLT_MAX || !(m_vecMin[i] <= m_vecMax[i]))
            return false;
    return true;
}

void LumBoundingBox::GrowToInclude(LumVector3 p)
{
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < m_vecMin[i])
            m_vecMin[i] = p[i];
        if (p[i] > m_vecMax[i])
            m_vecMax[i] = p[i];
    }
}

void LumBoundingBox::GrowToInclude(const LumBoundingBox& box)
{
    if (!box.IsValid())
        return;
    GrowToInclude(box.m_vecMin);
    GrowToInclude(box.m_vecMax);
}

LumVector3 LumBoundingBox::GetCorner(int i) const
{
    return {(i & 1) ? m_vecMax.x : m_vecMin.x, (i & 2) ? m_vecMax.y : m_vecMin.y, (i & 4) ? m_vecMax.z : m_vecMin.z};
}

void LumBoundingBox::Transform(const LumMatrix4& matrix)
{
    // Corners of an invalid box are +-FLT_MAX; transformed they would give an unbounded box.
    if (!IsValid())
    {
        SetEmpty();
        return;
    }
    const LumBoundingBox source = *this;
    SetEmpty();
    for (int i = 0; i < 8; ++i)
        GrowToInclude(matrix.TransformPoint(source.GetCorner(i)));
}
