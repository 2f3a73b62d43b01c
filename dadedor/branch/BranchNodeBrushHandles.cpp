// The points and sizes of the brush-size handles the property manipulator shows along a branch,
// and the branch's share of the manipulator's handle list.
#include <algorithm>
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/PropertyHandle.h"

// Walks outwards from the brush centre in two passes, first towards the branch's end and then
// towards its start, and gives each point a size that falls off with distance from the centre.
// AddBrushHandles turns the samples into handles. vOut is emptied first, so an early return leaves
// no samples; a == b is refused because the falloff divides by b - a.
void CBranchNode::GetBrushHandleSamples(float a, float b, float c, float r, float f,
                                        std::vector<SBrushSample>& vOut) const
{
    vOut.clear();
    if (IsHidden() || IsDeleted() || a == b || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return;
    // The centre c is a fraction of the range a to b: a = 0.2, b = 0.6, c = 0.5 gives g0 = 0.4.
    const float g0 = a + c * (b - a);
    float fStep = m_fLod0Length > 0.0f ? 2.1f * (m_fStartRadius * 0.5f / m_fLod0Length) : 2.1f * 0.1f;
    // A zero start radius would give a step of 0 and an endless walk.
    if (!(fStep > 0.0f) || !std::isfinite(fStep))
        fStep = 2.1f * 0.1f;
    // The lower bound limits how many samples a thin, long branch can produce.
    fStep = std::max(fStep, kMinBrushStep);
    // f = 0 gives exponent 50, a sharp peak; 0.5 gives about 1, a linear falloff; 1 gives 0, full
    // size everywhere within r.
    const float fExponent = 50.0f - 50.0f * std::pow(f, 0.0291473f);
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        const float fDirection = nPass == 0 ? 1.0f : -1.0f;
        const size_t uiPassStart = vOut.size();
        for (int k = 0;; ++k)
        {
            const float g = g0 + fDirection * static_cast<float>(k) * fStep;
            // Written as a negation so that a NaN also ends the walk.
            if (!(g >= 0.0f && g <= 1.0f))
                break;
            SBrushSample sample;
            LumMatrix3 frame;
            LumVector3 second;
            if (!GetFrameAtLength(g, sample.m_vecPosition, frame, second))
                continue;
            const float o = std::fabs(c - (g - a) / (b - a));
            // o is never negative, so a zero or negative r takes the 0 branch and is never divided
            // by.
            const float w = o < r ? std::pow(1.0f - o / r, fExponent) : 0.0f;
            sample.m_fFraction = g;
            sample.m_fSize = w * m_fStartRadius * 0.5f;
            // Tested by count, not k == 0, since the first points may have been skipped for want
            // of a frame.
            sample.m_bFirstOfPass = vOut.size() == uiPassStart;
            vOut.push_back(sample);
        }
    }
}

void CBranchNode::AddBrushHandles(std::vector<SPropertyHandle>& vHandles, float a, float b, float c, float r, float f,
                                  const void* pOwner)
{
    if (m_pGenerator != nullptr && m_pGenerator->IsHidden())
        return;
    std::vector<SBrushSample> vSamples;
    GetBrushHandleSamples(a, b, c, r, f, vSamples);
    for (size_t i = 0; i < vSamples.size(); ++i)
    {
        SPropertyHandle handle;
        handle.m_nOwnerType = SPropertyHandle::OWNER_NODE_BRUSH;
        handle.m_pOwner = pOwner;
        handle.m_vecPosition = vSamples[i].m_vecPosition;
        handle.m_fSize = vSamples[i].m_fSize;
        handle.m_sLabel = "Edit brush size";
        handle.m_nKind = SPropertyHandle::KIND_BRUSH_SIZE;
        handle.m_afDragScale[0] = 250.0f;
        handle.m_bFirstOfRun = vSamples[i].m_bFirstOfPass;
        vHandles.push_back(handle);
    }
}

void CBranchNode::AppendHandles(std::vector<SPropertyHandle>& vHandles)
{
    if (m_sLod0.m_vSpine.empty())
    {
        m_nFirstHandleIndex = -1;
        return;
    }
    // Grows the list by default handles behind those already there: 5 handles, 3 force properties
    // and a hand-drawn branch make 10.
    vHandles.resize(vHandles.size() + GetForceProperties().size() + (m_pHandDrawn ? 2u : 8u));
    FillManipulators(vHandles);
}
