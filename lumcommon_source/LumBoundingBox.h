#pragma once
// An axis-aligned box: minimum x, y, z, then maximum x, y, z (6 floats). The empty box has
// every minimum component +FLT_MAX and every maximum component -FLT_MAX. A plain value type.
#include <cfloat>

#include "lumcommon_source/LumVector.h"

struct LumMatrix4;

struct LumBoundingBox
{
    LumVector3 m_vecMin{FLT_MAX, FLT_MAX, FLT_MAX};
    LumVector3 m_vecMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    LumBoundingBox() = default;
    LumBoundingBox(LumVector3 vecMin, LumVector3 vecMax) : m_vecMin(vecMin), m_vecMax(vecMax) {}

    void SetEmpty() { *this = LumBoundingBox(); }
    // True when no minimum component is +FLT_MAX, no maximum component is -FLT_MAX and the
    // minimum is not above the maximum on any axis. An invalid box has nothing to draw or
    // include.
    bool IsValid() const
    {
        for (int i = 0; i < 3; ++i)
            if (m_vecMin[i] == FLT_MAX || m_vecMax[i] == -FLT_MAX || !(m_vecMin[i] <= m_vecMax[i]))
                return false;
        return true;
    }

    // Component-wise minimum and maximum with the point, or with both corners of a valid box
    // (an invalid box includes nothing and changes nothing).
    // Inline: the compute grows the model's bounds by every node's box.
    void GrowToInclude(LumVector3 p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] < m_vecMin[i])
                m_vecMin[i] = p[i];
            if (p[i] > m_vecMax[i])
                m_vecMax[i] = p[i];
        }
    }
    void GrowToInclude(const LumBoundingBox& box)
    {
        if (!box.IsValid())
            return;
        GrowToInclude(box.m_vecMin);
        GrowToInclude(box.m_vecMax);
    }

    // Corner i: bit 0 picks the maximum x, bit 1 the maximum y, bit 2 the maximum z.
    LumVector3 GetCorner(int i) const;
    LumVector3 GetExtent() const { return m_vecMax - m_vecMin; }

    // Replaces the box by the axis-aligned box around its eight corners transformed as points
    // by the matrix (projective column ignored). An invalid box becomes the empty box.
    void Transform(const LumMatrix4& matrix);

    friend bool operator==(const LumBoundingBox& a, const LumBoundingBox& b)
    {
        return a.m_vecMin == b.m_vecMin && a.m_vecMax == b.m_vecMax;
    }
    friend bool operator!=(const LumBoundingBox& a, const LumBoundingBox& b) { return !(a == b); }
};
