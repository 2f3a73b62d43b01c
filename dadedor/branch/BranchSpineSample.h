#pragma once
// SBranchSpineSample: one sample of a branch's master spine, as the placement pass grows it
// (CBranchNode::GrowSpine) and the spine build resamples it (CBranchNode::BuildSpine). Only
// the frame and the position vary along a master spine; a spine vertex made from a sample
// takes every other field at its default (AsSpineVertex). A plain value, 12 words.
#include <cstddef>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "dadedor/node_core/SpineVertex.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

struct SBranchSpineSample
{
    LumMatrix3 m_matFrame;      // rows X, Y and Z (Z the spine direction); identity by default
    LumVector3 m_vecPosition;

    // The default spine vertex with this sample's frame and position.
    SSpineVertex AsSpineVertex() const
    {
        SSpineVertex v;
        v.m_matFrame = m_matFrame;
        v.m_vecPosition = m_vecPosition;
        return v;
    }
};

static_assert(sizeof(SBranchSpineSample) == 12 * 4, "SBranchSpineSample must be 12 words");

using SpineSampleList = std::vector<SBranchSpineSample>;

// The box around the samples' positions: LumBoundingBox::GrowToInclude of each position in
// turn, bit for bit. The SSE2 path keeps the three axes in lanes 1 to 3: _mm_min_ps(p, m) is
// (p < m ? p : m) and _mm_max_ps(p, m) is (p > m ? p : m) in every lane, the tests
// GrowToInclude makes, so NaN and signed zeros come out as they do there.
inline LumBoundingBox SpineSampleBox(const SpineSampleList& vSamples)
{
    LumBoundingBox box;
#if defined(__SSE2__)
    static_assert(offsetof(SBranchSpineSample, m_vecPosition) == 9 * sizeof(float),
                  "the position follows the frame's last word");
    __m128 lo = _mm_setr_ps(0.0f, box.m_vecMin.x, box.m_vecMin.y, box.m_vecMin.z);
    __m128 hi = _mm_setr_ps(0.0f, box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z);
    for (const SBranchSpineSample& v : vSamples)
    {
        // Words 8 to 11 of the sample: the frame's last word (lane 0, unused), then x, y, z.
        const __m128 p = _mm_loadu_ps(&v.m_matFrame.m_af[8]);
        lo = _mm_min_ps(p, lo);
        hi = _mm_max_ps(p, hi);
    }
    float afLo[4], afHi[4];
    _mm_storeu_ps(afLo, lo);
    _mm_storeu_ps(afHi, hi);
    box.m_vecMin = LumVector3{afLo[1], afLo[2], afLo[3]};
    box.m_vecMax = LumVector3{afHi[1], afHi[2], afHi[3]};
#else
    for (const SBranchSpineSample& v : vSamples)
        box.GrowToInclude(v.m_vecPosition);
#endif
    return box;
}
