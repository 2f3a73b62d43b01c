// The physics bones of a spine node: a chain of bones along each part of record 0, their ends
// drawn from the "Physics:Bones" distribution, masses from the branch volume and the frond
// area, and the children hung on the bone at their placement position (each child once).
#include <algorithm>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/spine/SpineNode.h"

using namespace SpineValue;

namespace {

constexpr float kPi = 3.1415927f;

template <typename Fn>
void ForEachChild(CNode& node, Fn&& fn)
{
    for (LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
}

bool HasTriangles(const std::unique_ptr<CNodeSkin>& p) { return p && p->m_uiNumIndices > 0; }

// The last bone of the list that starts at or below the position, or null.
CBone* BoneAt(std::vector<CBone>& vBones, float fPosition)
{
    CBone* pFound = nullptr;
    for (CBone& bone : vBones)
        if (!(bone.m_fStartPosition > fPosition))
            pFound = &bone;
    return pFound;
}

}  // namespace

int CSpineNode::BoneCount() const
{
    float n = 0.0f;
    if (GetEnumValue(BONE_STYLE) == 1)
    {
        const float S = GetSizeScalar();
        const float fRatio = S != 0.0f ? m_fLength / S : 0.0f;
        n = std::trunc(std::max(
            GetNumberValue(PHYSICS_BONES) * fRatio * 0.04f * SampleCurve(LOD_BONES, 0.0f) + 0.5f, 0.0f));
    }
    else
    {
        n = static_cast<float>(std::max(GetIntValue(PHYSICS_BONES), 0));
    }
    // A bone needs a spine segment of its own: more than the segment bound cannot be made.
    if (!(n >= 0.0f))
        return 0;
    return static_cast<int>(std::min(n, static_cast<float>(kMaxSpineSegments)));
}

void CSpineNode::BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind)
{
    const auto clearBones = [&]() {
        for (SSpineLod& record : m_vLods)
            for (auto& pPart : record.m_apParts)
                if (pPart)
                    pPart->m_vBones.clear();
    };
    const auto passOn = [&](CBone* pBone) {
        ForEachChild(*this, [&](CNode& child) { child.BuildBones(pBone, dModelScale, bGrassWind); });
    };
    // 1. Bones of an earlier build would point at bones that no longer exist.
    if (m_vLods.empty() || !m_vLods[0].m_apParts[0] || !IsEditable(false))
    {
        clearBones();
        passOn(pParentBone);
        return;
    }
    SSpineLod& record = m_vLods[0];
    SSpinePart& main = *record.m_apParts[0];
    // 2. - 3.
    const int N = BoneCount();
    const bool bBranch = HasTriangles(main.m_pBranchSkin) && (record.m_ucFlags & SSpineLod::NO_BRANCH) == 0;
    const bool bFrond = GetBoolValue(USE_FROND_GEOMETRY) &&
                        (HasTriangles(main.m_pFrondSkin) || HasTriangles(main.m_pFrondMeshSkin)) &&
                        (record.m_ucFlags & SSpineLod::NO_FROND) == 0;
    if (N == 0 || (!bBranch && !bFrond))
    {
        clearBones();
        passOn(pParentBone);
        return;
    }
    // 4.
    std::vector<float> vDistribution;
    LumBezierSpline* pCurve = m_pGenerator != nullptr ? m_pGenerator->GetPropertyCurve(PHYSICS_BONES) : nullptr;
    m_aValues[PHYSICS_BONES].GetDistribution(static_cast<unsigned int>(N), vDistribution, pCurve, m_vEdits);
    const float fLengthScalar = GetFloatValue(PHYSICS_LENGTH_SCALAR);
    for (float& d : vDistribution)
        d *= fLengthScalar;
    const float fRadiusScale = GetFloatValue(PHYSICS_RADIUS_SCALAR);
    const float fDensity = GetFloatValue(PHYSICS_DENSITY);
    const float fBranchDensity = bBranch ? fDensity : 0.0f;
    const float fFrondDensity = bFrond ? fDensity : 0.0f;
    // 5. The skeleton starts where the spine enters its parent.
    LumVector3 offset;
    if (main.m_vSpine.size() > 1)
        offset = main.m_vSpine[1].m_matFrame.GetRow(2) * -GetScaledSink();
    const bool bForked = IsBifurcated();
    const float fSpot = m_fBifurcationSpot;

    // The part a child hangs on.
    const auto partOf = [&](const CNode& child) {
        if (!bForked || !(child.GetClampedStartPercent() > fSpot))
            return 0;
        return (child.GetSeedId() % 2u) == 0u ? 1 : 2;
    };
    // 6.
    for (int p = 0; p < PartCount(); ++p)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        SSpinePart& part = *pPart;
        part.m_vBones.clear();
        CBone* pIncoming = pParentBone;
        if (p > 0 && !main.m_vBones.empty())
            pIncoming = &main.m_vBones.back();
        const std::vector<SSpineVertex>& V = part.m_vSpine;
        const bool bMakeBones = !(p > 0 && N == 1) && V.size() >= 2;
        if (bMakeBones)
        {
            // Children point into the list: it never grows past this.
            part.m_vBones.reserve(vDistribution.size());
            CBone* pBone = pIncoming;
            size_t s = 0;
            for (float& fValue : vDistribution)
            {
                float R = fValue;
                if (bForked)
                    R = p == 0 ? fSpot * R : (1.0f - fSpot) * R + fSpot;
                size_t e = s;
                for (size_t j = s; j < V.size(); ++j)
                    if (!(V[j].m_fParameter > R))
                        e = j;
                while (e + 1 < V.size() && (V[e].m_ucFlags & 0x01) != 0)
                    ++e;
                if (e == s)
                    continue;
                float fMass = 0.0f;
                for (size_t k = s + 1; k <= e; ++k)
                {
                    const float q = V[k - 1].m_fParameter;
                    const float d = SampleCurve(PHYSICS_DENSITY, q);
                    const float r = (V[k - 1].m_fRadius + V[k].m_fRadius) * 0.5f * SampleCurve(PHYSICS_RADIUS_SCALAR, q) *
                                    fRadiusScale;
                    fMass += d * fFrondDensity * record.m_fFrondHalfWidth * part.m_fFrondLength *
                                 (V[k].m_fParameter - q) +
                             d * fBranchDensity * kPi * r * r * (V[k - 1].m_vecPosition - V[k].m_vecPosition).Length();
                }
                float fRadius = bBranch ? std::max(V[s].m_fRadius, V[e].m_fRadius) : 0.0f;
                if (bFrond)
                    fRadius = std::max(fRadius, record.m_fFrondHalfWidth);
                if (fRadius == 0.0f)
                    fRadius = 0.05f * part.m_fTotalLength;
                CBone bone;
                bone.m_nId = CBone::TakeNextId();
                bone.m_nParentId = pBone != nullptr ? pBone->m_nId : 0;
                bone.SetEnds(V[s].m_vecPosition + offset, V[e].m_vecPosition + offset);
                bone.m_fMass = fMass > 0.0001f ? fMass : 0.0001f;
                bone.m_fRadius = fRadius * SampleCurve(PHYSICS_RADIUS_SCALAR, V[s].m_fParameter) * fRadiusScale;
                bone.m_fStartPosition = V[s].m_fParameter;
                bone.m_bBreakable = false;
                part.m_vBones.push_back(bone);
                CBone* pNew = &part.m_vBones.back();
                if (pBone != nullptr)
                    pBone->m_vChildren.push_back(pNew);
                pBone = pNew;
                s = e;
                if (p == 0)
                    fValue = 0.0f;
            }
        }
        // Each child once, on the part that takes it; an arm without bones of its own hangs
        // its children on the main part's last bone.
        ForEachChild(*this, [&](CNode& child) {
            if (partOf(child) != p)
                return;
            CBone* pBone = BoneAt(part.m_vBones, child.GetClampedStartPercent());
            child.BuildBones(pBone != nullptr ? pBone : pIncoming, dModelScale, bGrassWind);
        });
    }
}
