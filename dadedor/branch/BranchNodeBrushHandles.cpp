// The points and sizes of the brush-size handles the property manipulator shows along a branch.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/BranchNode.h"

void CBranchNode::GetBrushHandleSamples(float a, float b, float c, float r, float f,
                                        std::vector<SBrushSample>& vOut) const
{
    vOut.clear();
    if (IsHidden() || IsDeleted() || a == b || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return;
    const float g0 = a + c * (b - a);
    float fStep = m_fLod0Length > 0.0f ? 2.1f * (m_fStartRadius * 0.5f / m_fLod0Length) : 2.1f * 0.1f;
    // A zero start radius would give a step of 0 and an endless walk.
    if (!(fStep > 0.0f) || !std::isfinite(fStep))
        fStep = 2.1f * 0.1f;
    fStep = std::max(fStep, kMinBrushStep);
    const float fExponent = 50.0f - 50.0f * std::pow(f, 0.0291473f);
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        const float fDirection = nPass == 0 ? 1.0f : -1.0f;
        for (int k = 0;; ++k)
        {
            const float g = g0 + fDirection * static_cast<float>(k) * fStep;
            if (!(g >= 0.0f && g <= 1.0f))
                break;
            SBrushSample sample;
            LumMatrix3 frame;
            LumVector3 second;
            if (!GetFrameAtLength(g, sample.m_vecPosition, frame, second))
                continue;
            const float o = std::fabs(c - (g - a) / (b - a));
            const float w = o < r ? std::pow(1.0f - o / r, fExponent) : 0.0f;
            sample.m_fFraction = g;
            sample.m_fSize = w * m_fStartRadius * 0.5f;
            vOut.push_back(sample);
        }
    }
}
