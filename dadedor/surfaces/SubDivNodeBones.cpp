// The physics bones of a SubDiv node: a chain along the cage spine, ends drawn from the
// "Physics:Bones" distribution, hung on the parent's bone; children hang on the bone they grow from.
#include <algorithm>
#include <cmath>

#include "dadedor/surfaces/SubDivNode.h"

using namespace SubDivValue;

namespace {

constexpr float kPi = 3.14159265358979f;

template <typename Fn>
void ForEachChild(CNode& node, Fn&& fn)
{
    for (LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
}

}  // namespace

// A relative count scales with the unscaled spine length and rounds to the nearest whole number. A
// spine of 100 with a size scalar of 2 and nBones of 5 gives L = 50 and c = 10.5, so 10 bones. An
// absolute count is only clamped, and anything below 1 means no bones.
int CSubDivNode::BoneCount(bool bRelative, float fSpineLength, float fSizeScalar, int nBones)
{
    if (bRelative)
    {
        const double L = fSizeScalar != 0.0f ? static_cast<double>(fSpineLength) / fSizeScalar : 0.0;
        const double c = L * static_cast<double>(nBones) * 0.04 + 0.5;
        // The negated test also catches a NaN, which would otherwise reach the cast to int.
        if (!(c > 0.0))
            return 0;
        return c >= kMaxBones ? kMaxBones : static_cast<int>(c);
    }
    return nBones < 1 ? 0 : std::min(nBones, kMaxBones);
}

void CSubDivNode::BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind)
{
    m_vBones.clear();
    if (!IsEditable(false))
    {
        // A node that is not editable adds no bone of its own, so its children hang directly on
        // the bone it was given.
        ForEachChild(*this, [&](CNode& child) { child.BuildBones(pParentBone, dModelScale, bGrassWind); });
        return;
    }
    const int nCount = BoneCount(GetEnumValue(BONE_STYLE) == 1, m_fSpineLength, GetSizeScalar(),
                                 GetIntValue(PHYSICS_BONES));
    const std::vector<SSpineVertex>& spine = m_vCageSpine;
    if (nCount == 0 || m_vCageFaces.empty() || spine.empty())
    {
        PassBonesOn(pParentBone, dModelScale, bGrassWind);
        return;
    }

    const float fRadiusScalar = GetFloatValue(RADIUS_SCALAR);
    const float fLengthScalar = GetFloatValue(LENGTH_SCALAR);
    const float fDensity = GetFloatValue(DENSITY);
    // The bones move back along the third row of ring 1's frame by the sink, the same offset
    // FindAttachPoint applies. A spine with a single ring falls back to ring 0.
    const LumVector3 shift = spine[std::min<size_t>(1, spine.size() - 1)].m_matFrame.GetRow(2) * -GetScaledSink();

    std::vector<float> vPositions;
    m_aValues[PHYSICS_BONES].GetDistribution(static_cast<unsigned int>(nCount), vPositions,
                                             const_cast<LumBezierSpline*>(ProfileCurve(PHYSICS_BONES)), m_vEdits);
    // The children keep pointers into the list: it never grows past this.
    m_vBones.reserve(vPositions.size());
    size_t g = 0;
    CBone* pHang = pParentBone;
    // Each bone runs from ring g to the first ring at or past the drawn position, and g then moves
    // to that ring, so the bones join end to end.
    for (float h : vPositions)
    {
        h *= fLengthScalar;
        size_t i = spine.size() - 1;
        for (size_t k = g; k < spine.size(); ++k)
            if (!(spine[k].m_fParameter < h))
            {
                i = k;
                break;
            }
        // The position falls on the ring where the last bone ended, so no bone is made and the
        // chain can be shorter than nCount. With rings at 0, 0.5 and 1 and positions 0.3, 0.4 and
        // 1, the second position is skipped and two bones remain.
        if (i <= g)
            continue;
        CBone bone;
        bone.m_nId = CBone::TakeNextId();
        bone.m_nParentId = pHang != nullptr ? pHang->m_nId : 0;
        const LumVector3 a = spine[g].m_vecPosition + shift;
        const LumVector3 b = spine[i].m_vecPosition + shift;
        bone.m_afStart[0] = a.x;
        bone.m_afStart[1] = a.y;
        bone.m_afStart[2] = a.z;
        bone.m_afEnd[0] = b.x;
        bone.m_afEnd[1] = b.y;
        bone.m_afEnd[2] = b.z;
        float fRadius = std::max(spine[g].m_fRadius, spine[i].m_fRadius);
        // Rings without a radius still get a bone of some thickness, 5% of the cage length before
        // the scalars.
        if (fRadius == 0.0f)
            fRadius = 0.05f * m_fCageSpineLength;
        bone.m_fRadius = fRadius * SampleCurve(RADIUS_SCALAR, spine[g].m_fParameter) * fRadiusScalar;
        float fMass = 0.0f;
        // The mass is a sum of cylinders, one per ring span, with the span's mean radius and the
        // density sampled at its lower ring.
        for (size_t j = g + 1; j <= i; ++j)
        {
            const float t = spine[j - 1].m_fParameter;
            const float r =
                0.5f * (spine[j - 1].m_fRadius + spine[j].m_fRadius) * SampleCurve(RADIUS_SCALAR, t) * fRadiusScalar;
            fMass += SampleCurve(DENSITY, t) * fDensity * kPi * r * r *
                     (spine[j].m_vecPosition - spine[j - 1].m_vecPosition).Length();
        }
        bone.m_fMass = fMass > 0.0001f ? fMass : 0.0001f;
        bone.m_fStartPosition = spine[g].m_fParameter;
        m_vBones.push_back(bone);
        CBone* pNew = &m_vBones.back();
        if (pHang != nullptr)
            pHang->m_vChildren.push_back(pNew);
        pHang = pNew;
        g = i;
    }

    // Bones are in rising order along the spine, so the last one that starts at or before t wins.
    // A child below the first bone's start stays on the parent's bone.
    ForEachChild(*this, [&](CNode& child) {
        const float t = child.GetClampedStartPercent();
        CBone* pBone = pParentBone;
        for (CBone& bone : m_vBones)
            if (!(bone.m_fStartPosition > t))
                pBone = &bone;
        child.BuildBones(pBone, dModelScale, bGrassWind);
    });
}

void CSubDivNode::AppendBones(std::vector<CBone>& vOut) const
{
    if (!IsEditable(false))
        return;
    vOut.insert(vOut.end(), m_vBones.begin(), m_vBones.end());
}
