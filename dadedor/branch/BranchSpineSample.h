#pragma once
// SBranchSpineSample: one sample of a branch's master spine, as the placement pass grows it
// (CBranchNode::GrowSpine) and the spine build resamples it (CBranchNode::BuildSpine). Only
// the frame and the position vary along a master spine; a spine vertex made from a sample
// takes every other field at its default (AsSpineVertex). A plain value, 12 words.
#include <vector>

#include "dadedor/branch/BranchPointBox.h"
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
// turn, bit for bit (CPointBox).
inline LumBoundingBox SpineSampleBox(const SpineSampleList& vSamples)
{
    CPointBox box{LumBoundingBox{}};
    for (const SBranchSpineSample& v : vSamples)
        box.Include(v.m_vecPosition);
    return box.Box();
}
