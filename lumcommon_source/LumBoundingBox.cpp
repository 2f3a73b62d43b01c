#include "lumcommon_source/LumBoundingBox.h"

#include <cmath>

#include "lumcommon_source/LumMatrix4.h"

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
