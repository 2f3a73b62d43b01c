#pragma once
// CBranchNode::SCurveSampler::Sample forced in line, for the loops of the skin builders that
// sample a curve per ring or per vertex: the same reads and the same value, without the call
// the compiler otherwise keeps at some of those sites.
#include <cmath>

#include "dadedor/branch/BranchNode.h"

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline float SampleInLine(const CBranchNode::SCurveSampler& sampler, float t)
{
    if (sampler.m_pBase == nullptr)
        return 0.0f;
    const float f = sampler.m_pEdit != nullptr ? sampler.m_pEdit->SampleValue(t, sampler.m_pBase)
                                               : sampler.m_pBase->SampleValue(t);
    return std::isfinite(f) ? f : 0.0f;
}
