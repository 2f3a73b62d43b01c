// The physics bones of a branch: a chain of bones along the level-0 spine, ends drawn from the
// "Physics:Bones" distribution, and the bone a point along the branch is bound to.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "dadedor/branch/BranchBoneMasses.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/CachePrefetch.h"
#include "dadedor/node_core/NodeBones.h"

namespace {

constexpr int kBones = 52;
constexpr int kBoneStyle = 59;
constexpr int kDensity = 61;
constexpr int kRadiusScalar = 62;
constexpr int kLengthScalar = 63;
constexpr float kPi = 3.1415927f;
// More bones than spine segments cannot be made; the count is held here before the draw.
constexpr int kMaxBoneDraw = CBranchNode::kMaxSpineSegments;

// The first lines of each child (its kind, flags, child list and start), long out of the caches
// when the skeleton is built, asked for together before the walk reaches them one by one; with
// them the lines where a branch keeps its decorator switch and its bone list, at the node's own
// distances from its display object (of no use for a child of another kind: a hint never
// faults).
void PrefetchChildren(const CBranchNode& node)
{
    const uintptr_t uBase = reinterpret_cast<uintptr_t>(static_cast<const LumDisplayObject*>(&node));
    const uintptr_t uSwitchAt = reinterpret_cast<uintptr_t>(&node.m_aValues[BranchValue::DECORATOR_ENABLED]) - uBase;
    const uintptr_t uBonesAt = reinterpret_cast<uintptr_t>(&node.m_sLod0.m_vBones) - uBase;
    for (LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr)
        {
            const uintptr_t u = reinterpret_cast<uintptr_t>(pChild);
            CachePrefetch::Lines(pChild, 8 * 64);
            CachePrefetch::Line(u + uSwitchAt);
            CachePrefetch::Line(u + uBonesAt);
            CachePrefetch::Line(u + uBonesAt + sizeof(std::vector<CBone>) - 1);
        }
}

// What the children's own builds read first, asked for before the walk reaches them: each
// child's child list and, for a branch child, its bone block. Read once the children's first
// lines (PrefetchChildren) have come in: the reads of the lists' and blocks' places then wait
// for all the children together instead of one child at a time.
void PrefetchChildBones(const CBranchNode& node)
{
    const CNodeBones* pBranchBones = node.GetKind().m_pBones;
    for (LumDisplayObject* pChild : node.GetChildList())
    {
        if (pChild == nullptr || !pChild->IsNode())
            continue;
        const CNode& child = *static_cast<const CNode*>(pChild);
        const std::vector<LumDisplayObject*>& vChildren = child.GetChildList();
        CachePrefetch::Elements(vChildren.data(), vChildren.size());
        // Only the branch kind's nodes answer with the branch kind's bones.
        if (child.GetKind().m_pBones == pBranchBones)
        {
            const std::vector<CBone>& vBones = static_cast<const CBranchNode&>(child).m_sLod0.m_vBones;
            CachePrefetch::Elements(vBones.data(), vBones.size());
        }
    }
}

template <typename Fn>
void ForEachChild(CNode& node, Fn&& fn)
{
    for (LumDisplayObject* pChild : node.GetChildList())
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
}

}  // namespace

CBone* CBranchNode::FindCarrierBone(std::vector<CBone>& vBones, float fPosition)
{
    CBone* pFound = nullptr;
    for (CBone& bone : vBones)
        if (!(bone.m_fStartPosition > fPosition))
            pFound = &bone;
    return pFound;
}

namespace {

// The value of a sampler that is the same at every parameter (no curve, or a flat curve without
// an edit), as its Sample gives it; false for any other.
bool FlatSample(const CBranchNode::SCurveSampler& curve, float& fValue)
{
    if (curve.m_pBase == nullptr || curve.m_pEdit != nullptr)
        return false;
    // The first sample brings the curve's class up to date.
    const float f = curve.Sample(0.0f);
    const int nClass = curve.m_pBase->GetShapeClass();
    if (nClass != LumBezierSpline::ShapeConstantOne && nClass != LumBezierSpline::ShapeConstantZero)
        return false;
    fValue = f;
    return true;
}

// The last vertex of (pFirst, pLast] whose parameter is not above d, or pFirst when there is none,
// searched from pLast down (parameters need not rise). The first bone's position is 0, above which
// most spines lie whole: four vertices a step while four remain.
const SSpineVertex* LastVertexNotAbove(const SSpineVertex* pFirst, const SSpineVertex* pLast, float d)
{
    while (pLast - pFirst >= 4 && pLast[0].m_fParameter > d && pLast[-1].m_fParameter > d &&
           pLast[-2].m_fParameter > d && pLast[-3].m_fParameter > d)
        pLast -= 4;
    while (pLast > pFirst && pLast->m_fParameter > d)
        --pLast;
    return pLast;
}

// PrepareBones outcomes. The first three hold that the node was editable when prepared (nothing
// before the skeleton build changes that), so BuildBones does not ask again.
constexpr uint8_t kBonesNone = 1;         // no bones: the children hang on the parent's bone
constexpr uint8_t kBonesChain = 2;        // record 0 holds the shaped chain
constexpr uint8_t kBonesNotEditable = 3;  // not editable: the build clears the bones

}  // namespace

uint64_t CBranchNode::BonesKey() const
{
    const SBranchLodRecord& record = m_sLod0;
    const SpineVertexList& spine = record.m_vSpine;
    // The bone values, the skin flags, the size, the lengths, the versions of the curves the
    // shaping reads and the spine's count, then per spine sample the position, parameter and
    // radius, go straight into four lanes of an xor and a multiply each (for a given word a
    // bijection of its lane, so a changed word always changes its lane). A multiply carries a
    // changed bit only upwards, so the lane of 64-bit words is turned before each multiply:
    // else a change in the top bits of one word could be cancelled by the same change in the
    // next word of its lane. The other lanes take 32-bit words, which have no high half. Each
    // lane ends on a multiply: lanes that ended on a bare xor would meet in the fold below as
    // their words' bits turned, and two words of one sample changed together could cancel.
    constexpr uint64_t kLane = 0xFF51AFD7ED558CCDull;
    const auto bits = [](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    const auto mix = [](uint64_t x, uint64_t w) {
        x ^= w;
        return (x << 29 | x >> 35) * kLane;
    };
    const auto word = [](uint64_t x, uint32_t w) { return (x ^ w) * kLane; };
    uint64_t a = 0x27D4EB2F165667C5ull, b = 0x165667B19E3779F9ull, c = 0x85EBCA77C2B2AE63ull,
             d = 0xC2B2AE3D27D4EB4Full;
    b = word(b, m_aValues[kBones].GetRawValue());
    c = word(c, m_aValues[kBoneStyle].GetRawValue());
    d = word(d, m_aValues[kDensity].GetRawValue());
    b = word(b, m_aValues[kRadiusScalar].GetRawValue());
    c = word(c, m_aValues[kLengthScalar].GetRawValue());
    d = word(d, record.m_ucFlags);
    b = word(b, record.m_cSkin.m_uiNumIndices);
    c = word(c, bits(GetSizeScalar()));
    d = word(d, bits(m_fSpineLength));
    b = word(b, bits(record.m_fLength));
    // ProfileCurve's answer, the generator's curve found in line.
    const auto version = [this](int n) {
        const LumBezierSpline* pCurve = GeneratorProfileCurve(m_pGenerator, n);
        return (pCurve != nullptr ? pCurve : ProfileCurve(n))->GetShapeVersion();
    };
    a = mix(a, version(kBones));
    a = mix(a, version(kDensity));
    a = mix(a, version(kRadiusScalar));
    a = mix(a, static_cast<uint64_t>(spine.size()));
    // Two samples a step: the loop's own count and branch are a fifth of a sample's work.
#pragma GCC unroll 2
    for (const SSpineVertex& v : spine)
    {
        uint64_t uXY = 0;
        std::memcpy(&uXY, &v.m_vecPosition.x, sizeof uXY);
        a = mix(a, uXY);
        b = word(b, bits(v.m_vecPosition.z));
        c = word(c, bits(v.m_fRadius));
        d = word(d, bits(v.m_fParameter));
    }
    // The lanes folded by rotations, then one multiply and shift: each step is a bijection of a
    // lane when the others are fixed, so a changed lane always changes the key.
    uint64_t h = a ^ (b << 21 | b >> 43) ^ (c << 42 | c >> 22) ^ (d << 11 | d >> 53);
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ h >> 32;
}

void CBranchNode::PrepareBones()
{
    m_ucBonesPrepared = 0;
    m_nPreparedBoneIds = 0;
    // The decorator copies its parent's bones once they are linked.
    if (GetBoolValue(BranchValue::DECORATOR_ENABLED))
    {
        m_ucBonesShaped = 0;
        return;
    }
    if (!IsEditable(false))
    {
        m_ucBonesPrepared = kBonesNotEditable;
        m_ucBonesShaped = 0;
        return;
    }
    // Without bones (the build clears them) the children hang on the parent's bone.
    m_ucBonesPrepared = kBonesNone;
    SBranchLodRecord& record = m_sLod0;
    // The bones of the last shaping, when it read what the node holds now. Not those of a
    // subdivision skin, which read its cage's attachment (changed outside the node's own
    // steps), nor of a node with edits (curves of its own).
    const bool bKeepable = !IsSubdSkin() && m_vEdits.empty();
    const uint64_t uKey = bKeepable ? BonesKey() : 0;
    if (bKeepable && m_ucBonesShaped != 0 && uKey == m_uBonesKey)
    {
        m_ucBonesPrepared = m_ucBonesShaped;
        m_nPreparedBoneIds = m_ucBonesShaped == kBonesChain ? static_cast<int32_t>(record.m_vBones.size()) : 0;
        return;
    }
    m_ucBonesShaped = 0;

    int nCount = 0;
    if (GetEnumValue(kBoneStyle) == 1)
    {
        const float fScalar = GetSizeScalar();
        const float L = fScalar != 0.0f ? m_fSpineLength / fScalar : 0.0f;
        const float c = GetFloatValue(kBones) * L + 0.5f;
        nCount = c > 0.0f && std::isfinite(c) ? static_cast<int>(std::min(c, static_cast<float>(kMaxBoneDraw))) : 0;
    }
    else
    {
        nCount = std::min(std::max(GetIntValue(kBones), 0), kMaxBoneDraw);
    }
    // A skin that failed to build; a record skinless by "Skin:Visibility" keeps its bones.
    const bool bNoSkin = (record.m_ucFlags & SBranchLodRecord::FLAG_NO_SKIN) == 0 && record.m_cSkin.m_uiNumIndices == 0;
    const auto shaped = [&](uint8_t ucOutcome) {
        m_ucBonesPrepared = ucOutcome;
        m_ucBonesShaped = bKeepable ? ucOutcome : 0;
        m_uBonesKey = uKey;
    };
    if (nCount == 0 || bNoSkin || (IsSubdSkin() && HasFailedCageAttach()))
    {
        record.m_vBones.clear();
        shaped(kBonesNone);
        return;
    }

    // Read in place (no other distribution is asked for below); each is scaled where it is read.
    const std::vector<float>& vPositions = m_aValues[kBones].Distribution(
        static_cast<unsigned int>(nCount), const_cast<LumBezierSpline*>(ProfileCurve(kBones)), m_vEdits);
    const float fLengthScalar = GetFloatValue(kLengthScalar);
    std::vector<CBone>& vBones = record.m_vBones;
    const SpineVertexList& spine = record.m_vSpine;
    if (spine.size() < 2)
    {
        vBones.clear();
        shaped(kBonesNone);
        return;
    }
    // Reserved in full: the bones' child lists point into this vector. The last shaping's bones
    // are made anew in place, each keeping its child list's room (emptied) for the links the
    // skeleton build adds again; the ones past the new count go at the end.
    vBones.reserve(vPositions.size());
    size_t nBones = 0;

    const float fDensity = GetFloatValue(kDensity);
    const float fRadiusScalar = GetFloatValue(kRadiusScalar);
    const SCurveSampler densityCurve = CurveSampler(kDensity);
    const SCurveSampler radiusCurve = CurveSampler(kRadiusScalar);
    // Flat curves are read once.
    float fFlatDensity = 0.0f, fFlatRadius = 0.0f;
    const bool bFlatDensity = FlatSample(densityCurve, fFlatDensity);
    const bool bFlatRadius = FlatSample(radiusCurve, fFlatRadius);
    const auto density = [&](float t) { return bFlatDensity ? fFlatDensity : densityCurve.Sample(t); };
    const auto radius = [&](float t) { return bFlatRadius ? fFlatRadius : radiusCurve.Sample(t); };
    // With flat curves every segment's mass first, four at a time.
    static thread_local std::vector<float> t_vMasses;
    const bool bFlat = bFlatDensity && bFlatRadius;
    if (bFlat)
    {
        t_vMasses.resize(spine.size());
        BoneSegmentMasses(spine.data(), spine.size(), fFlatDensity * fDensity * kPi, fFlatRadius, fRadiusScalar,
                          t_vMasses.data());
    }
    const float* const afMasses = t_vMasses.data();
    size_t s = 0;
    for (const float fPosition : vPositions)
    {
        const size_t e = static_cast<size_t>(LastVertexNotAbove(&spine[s], &spine.back(), fPosition * fLengthScalar) -
                                             spine.data());
        if (e == s)
            continue;
        // A default bone; one made in place of an old one keeps its child list's room.
        CBone bone;
        if (nBones < vBones.size())
        {
            bone.m_vChildren = std::move(vBones[nBones].m_vChildren);
            bone.m_vChildren.clear();
        }
        bone.SetEnds(spine[s].m_vecPosition, spine[e].m_vecPosition);
        float fMass = 0.0f;
        if (bFlat)
        {
            // The same products with the flat values, summed in the same order.
            for (size_t j = s + 1; j <= e; ++j)
                fMass += afMasses[j];
        }
        else
            for (size_t j = s + 1; j <= e; ++j)
            {
                const float t = spine[j - 1].m_fParameter;
                const float r = 0.5f * (spine[j - 1].m_fRadius + spine[j].m_fRadius) * radius(t) * fRadiusScalar;
                fMass += density(t) * fDensity * kPi * r * r *
                         (spine[j].m_vecPosition - spine[j - 1].m_vecPosition).Length();
            }
        bone.m_fMass = fMass > 0.0001f ? fMass : 0.0001f;
        float fRadius = std::max(spine[s].m_fRadius, spine[e].m_fRadius);
        if (fRadius == 0.0f)
            fRadius = record.m_fLength * 0.05f;
        bone.m_fRadius = fRadius * radius(spine[s].m_fParameter) * fRadiusScalar;
        bone.m_fStartPosition = spine[s].m_fParameter;
        if (nBones < vBones.size())
            vBones[nBones] = std::move(bone);
        else
            vBones.push_back(std::move(bone));
        ++nBones;
        s = e;
    }
    vBones.resize(nBones);
    shaped(kBonesChain);
    m_nPreparedBoneIds = static_cast<int32_t>(vBones.size());
}

void CBranchNode::BuildBones(CBone* pParentBone, double dModelScale, bool bGrassWind)
{
    if (CBone::DefersSubtree(*this, pParentBone))
        return;
    PrefetchChildren(*this);
    CachePrefetch::Elements(m_sLod0.m_vBones.data(), m_sLod0.m_vBones.size());
    auto passOn = [&](CBone* pBone) {
        ForEachChild(*this, [&](CNode& child) { child.BuildBones(pBone, dModelScale, bGrassWind); });
    };
    const uint8_t ucPrepared = m_ucBonesPrepared;
    const bool bEditable = ucPrepared == kBonesNone || ucPrepared == kBonesChain ||
                           (ucPrepared != kBonesNotEditable && IsEditable(false));
    if (!bEditable)
    {
        // Bones of an earlier pass would point at bones that no longer exist.
        m_sLod0.m_vBones.clear();
        m_ucBonesShaped = 0;
        m_ucBonesPrepared = 0;
        passOn(pParentBone);
        return;
    }
    SBranchLodRecord& record = m_sLod0;
    if (GetBoolValue(BranchValue::DECORATOR_ENABLED))
    {
        // The decorator binds its skin to copies of its parent's bones; its children hang on
        // the parent's own bones, so the skeleton keeps one bone per id.
        record.m_vBones.clear();
        m_ucBonesShaped = 0;
        auto* pParent = dynamic_cast<CBranchNode*>(GetParentNode());
        std::vector<CBone>* pParentBones = pParent != nullptr ? &pParent->m_sLod0.m_vBones : nullptr;
        if (pParentBones != nullptr)
        {
            record.m_vBones = *pParentBones;
            for (CBone& bone : record.m_vBones)
                bone.m_vChildren.clear();
        }
        ForEachChild(*this, [&](CNode& child) {
            CBone* pBone = pParentBones != nullptr ? FindCarrierBone(*pParentBones, child.GetClampedStartPercent()) : nullptr;
            child.BuildBones(pBone != nullptr ? pBone : pParentBone, dModelScale, bGrassWind);
        });
        return;
    }

    if (m_ucBonesPrepared == 0)
        PrepareBones();
    const bool bChain = m_ucBonesPrepared == kBonesChain;
    m_ucBonesPrepared = 0;
    if (!bChain)
    {
        passOn(pParentBone);
        return;
    }
    // Ids and links in walk order: the ids do not depend on which thread shaped the bones.
    // Bones kept from an earlier skeleton drop its links first.
    CBone* B = pParentBone;
    for (CBone& bone : record.m_vBones)
    {
        bone.m_vChildren.clear();
        bone.m_nId = CBone::TakeNextId();
        bone.m_nParentId = B != nullptr ? B->m_nId : 0;
        if (B != nullptr)
            B->m_vChildren.push_back(&bone);
        B = &bone;
    }

    PrefetchChildBones(*this);
    ForEachChild(*this, [&](CNode& child) {
        CBone* pBone = FindCarrierBone(record.m_vBones, child.GetClampedStartPercent());
        child.BuildBones(pBone != nullptr ? pBone : pParentBone, dModelScale, bGrassWind);
    });
}

int CBranchNode::GetBoneIdAt(float fPosition, uint32_t uiSeedId) const
{
    if (!GetBoolValue(BranchValue::DECORATOR_ENABLED) && fPosition > 0.0f && !m_sLod0.m_vBones.empty())
    {
        const CBone* pFound = nullptr;
        for (const CBone& bone : m_sLod0.m_vBones)
            if (!(bone.m_fStartPosition > fPosition))
                pFound = &bone;
        if (pFound != nullptr && pFound->m_nId != 0)
            return pFound->m_nId;
    }
    return ParentBoneId(*this);
}

void CBranchNode::CollectBones(int nLevel, std::vector<const CBone*>& vOut) const
{
    if (IsHidden())
        return;
    const SBranchLodRecord* pRecord = GetLodRecord(nLevel);
    if (pRecord == nullptr)
        return;
    for (const CBone& bone : pRecord->m_vBones)
        vOut.push_back(&bone);
}
