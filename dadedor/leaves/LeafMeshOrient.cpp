// The leaf-mesh orientation: size, mirroring, the landing of fallen leaves, the attach frame
// turned into a leaf frame, unification, local orientation, sensitivity, final adjustments,
// forces, the weld onto the parent's surface and the leaf colour.
#include <cmath>
#include <cstring>

#include "dadedor/details/FrondNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/leaves/LeafOrientation.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"

using namespace LeafMeshValue;

namespace {

constexpr float kPi = 3.14159265f;

// Parents whose attach frame a leaf takes as it stands: targets, leaf meshes, cards, fronds
// and branch meshes that count as leaves.
bool KeepsAttachFrame(const CNode& parent)
{
    if (parent.IsOfKind(TargetKind()) || parent.IsOfKind(LeafMeshKind()))
        return true;
    if (parent.IsOfKind(CardKind()) || parent.IsOfKind(FrondKind()))
        return true;
    return parent.HasKindFlag(NODE_KIND_MESH_SURFACE) && parent.HasKindFlag(NODE_KIND_LEAVES);
}

bool ForceEnabled(const CForceObject& force)
{
    LumProperty* p = force.FindProperty("Force:Enabled");
    return p == nullptr || p->GetRawValue().m_ucBool != 0;
}

}  // namespace

// The weld ray hint of a parent with a spine: the spine sample after the attach position and
// the length along the spine there; {-1, 0, 0} without a spine.
void FillLeafWeldHint(const CNode& parent, float fPosition, std::array<int32_t, 3>& hint)
{
    hint = {-1, 0, 0};
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    const CNodeSkin* pWeldSkin = nullptr;
    bool bThin = false, bBroken = false;
    if (!AttachOf(parent).GetSpineRecord(parent, -1, 0, pSpine, pSkin, pWeldSkin, bThin, bBroken, false) || pSpine == nullptr)
        return;
    size_t a = 0, b = 0;
    float f = 0.0f;
    if (!FindSpineSegment(*pSpine, fPosition, a, b, f))
        return;
    const float fLength = (*pSpine)[a].m_fLength + ((*pSpine)[b].m_fLength - (*pSpine)[a].m_fLength) * f;
    hint[0] = static_cast<int32_t>(b);
    std::memcpy(&hint[1], &fLength, sizeof(float));
}

// OrientLeaves' landing of a fallen leaf: the fall direction from the season wind forces and the
// spread, then the first mesh force hit, or the ground; P and the ground normal take the landing.
// False when the leaf lands nowhere (no hit, a slope over the limit, or no fall to the ground).
bool CLeafMeshNode::LandFallenLeaf(uint32_t uiHash, LumVector3& P, LumVector3& vecGroundNormal) const
{
    SRandomPosition position = 0;
    FoldSeed(position, uiHash * 44u);
    LumVector3 F{0.0f, 0.0f, -1.0f};
    for (const SForceProperty& record : GetForceProperties())
        if (record.m_pForce != nullptr && IsForceActive(record, false) &&
            record.m_pForce->GetForceType() == CForceObject::FORCE_SEASON_WIND)
            F += record.m_pForce->ComputeForce(GetForceStrength(record, 1.0f, -1.0f), m_vecPosition, LumMatrix3(),
                                               m_vecPosition, LumMatrix3(), LumVector3{}, LumVector3{});
    const float r1 = DrawRandom(position);
    const float r2 = DrawRandom(position);
    const float a = (2.0f * r1 - 1.0f) * kPi;
    const float fSpread = GetFloatValue(FALLEN_SPREAD);
    F.x += std::cos(a) * fSpread * r2;
    F.y += std::sin(a) * fSpread * r2;
    F = F.Normalized();
    SMeshForceHit hit;
    for (const SForceProperty& record : GetForceProperties())
        if (record.m_pForce != nullptr && IsForceActive(record, false) && ForceEnabled(*record.m_pForce))
            hit.Cast(*record.m_pForce, P, F);
    if (hit.bTested)
    {
        if (!hit.bHit)
            return false;
        P = hit.vecPoint;
        vecGroundNormal = hit.vecNormal;
        if (GetFloatValue(FALLEN_SLOPE_LIMIT) > hit.vecNormal.z)
            return false;
    }
    else
    {
        if (F.z > -0.5f || P.z < 0.0f)
            return false;
        P += F * (-P.z / F.z);
    }
    return true;
}

bool CLeafMeshNode::OrientLeaves(LumMatrix3& matLeaf, float fSeasonTime, LumVector3& vecGroundNormal)
{
    using LeafFrame::Angle;
    using LeafFrame::Cosine;
    const SMeshLeafModelSettings settings = GetModelSettings();
    CNode* pParent = GetParentNode();
    const bool bFallen = (m_ucLeafFlags & LEAF_FALLEN) != 0;
    const uint32_t uiHash = GetSeedHash();

    // 1. Position and size.
    LumVector3 P = m_vecPosition;
    float fSize = GetFloatValue(SIZE) * GetSizeScalar();
    fSize *= 1.0f + SampleGeneratorCurve(SIZE_INCREASE, settings.m_fResolution);
    if (pParent != nullptr)
        fSize += GetFloatValue(PERCENT_OF_PARENT) * pParent->GetLength();
    if (!std::isfinite(fSize))
        fSize = 0.0f;
    m_fSize = fSize;

    // 2. Mirroring: a node edit forces it (1 yes, 2 no), else a draw when "Leaves:Flip" is on.
    bool bMirrored = false;
    const SNodeEdit* pFlipEdit = m_aValues[FLIP].FindEdit(m_vEdits);
    if (pFlipEdit != nullptr && pFlipEdit->GetInt() == 1)
        bMirrored = true;
    else if (pFlipEdit != nullptr && pFlipEdit->GetInt() == 2)
        bMirrored = false;
    else if (m_aValues[FLIP].GetRawValue() != 0)
    {
        SRandomPosition flip = 0;
        FoldSeed(flip, uiHash * 11u);
        bMirrored = DrawRandom(flip) < 0.5f;
    }
    if (bMirrored)
        m_ucLeafFlags |= LEAF_MIRRORED;
    else
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_MIRRORED);
    vecGroundNormal = LeafFrame::WorldUp();

    // 3. Fallen leaves land on a mesh force or on the ground.
    if (bFallen && !LandFallenLeaf(uiHash, P, vecGroundNormal))
        return false;

    // 4. The leaf frame from the attach frame; the radial direction around the parent.
    LumMatrix3 M = m_matFrame;
    LumMatrix3 radial = m_matFrame;
    radial.RotateZ(-360.0f * GetEditedAngle());
    const LumVector3 O = radial.GetRow(0);
    M.RotateY(90.0f);

    // 5. The side.
    bool bSide = false;
    if (m_nPlacementTag == 0)
        bSide = false;
    else if (m_nPlacementTag == 1)
        bSide = true;
    else
        bSide = M.GetRow(1).Dot(O) < 0.0f;
    if (bSide)
        m_ucLeafFlags |= LEAF_OTHER_SIDE;
    else
        m_ucLeafFlags &= static_cast<uint8_t>(~LEAF_OTHER_SIDE);
    if (bSide && m_nAnchorIndex == -1)
        M.RotateY(180.0f);
    if (pParent != nullptr && KeepsAttachFrame(*pParent))
        M = m_matFrame;

    // 6. Unification, then the local orientation.
    bool bLocalSide = bSide;
    LumVector3 anchor;
    if (GetAnchorByKind(GetEnumValue(LOCAL_UNIFICATION), anchor))
    {
        const LumVector3 V = (m_vecPosition - anchor).Normalized();
        if (V != LumVector3{})
        {
            const LumVector3 n = M.GetRow(2);
            if (Angle(n, V) > 90.0f || Cosine(n, V) <= -1.0f)
            {
                M.RotateY(180.0f);
                bLocalSide = !bLocalSide;
            }
        }
    }
    const float fAlign = IsAttachMode() ? 1.0f : GetFloatValue(LOCAL_ALIGN);
    LeafFrame::ApplyLocalOrientation(M, GetFloatValue(LOCAL_SKY_INFLUENCE), GetFloatValue(LOCAL_FOLD), fAlign,
                                     GetFloatValue(LOCAL_FACE), bLocalSide, O);

    // 7. Sensitivity.
    if (!bFallen)
    {
        LumVector3 sensitivityAnchor;
        const float fParentAmount = GetFloatValue(SENSITIVITY_PARENT_AMOUNT);
        if (fParentAmount != 0.0f && !GetAnchorByKind(GetEnumValue(SENSITIVITY_PARENT_ANCHOR), sensitivityAnchor))
            sensitivityAnchor = LumVector3{};
        LeafFrame::ApplySensitivity(M, GetFloatValue(SENSITIVITY_SKY), fParentAmount, m_vecPosition, fSize,
                                    sensitivityAnchor, false);
    }

    // 8. The adjustment values.
    float fUp = 0.0f, fRight = 0.0f, fOut = 0.0f, fDroop = 0.0f;
    if (bFallen)
    {
        SRandomPosition position = 0;
        FoldSeed(position, uiHash * 444u);
        const float fJumble = GetFloatValue(FALLEN_JUMBLE);
        fUp = (2.0f * DrawRandom(position) - 1.0f) * fJumble;
        fOut = (2.0f * DrawRandom(position) - 1.0f) * fJumble;
        fRight = (2.0f * DrawRandom(position) - 1.0f) * fJumble;
        M.RotateY(-90.0f);
        const LumVector3 n = M.GetRow(2);
        const float a = Angle(n, vecGroundNormal);
        if (a > 0.001f)
            LeafFrame::TurnAboutWorldAxis(M, LeafFrame::TurnAxis(n, vecGroundNormal, M.GetRow(0)), a);
    }
    else
    {
        fUp = GetFloatValue(FINAL_UP);
        fRight = GetFloatValue(FINAL_RIGHT);
        fOut = GetFloatValue(FINAL_OUT);
        const float fSeasonDroop = GetFloatValue(SEASON_DROOP);
        fDroop = fSeasonDroop != 0.0f ? fSeasonDroop * SampleCurve(SEASON_DROOP, fSeasonTime) : 0.0f;
    }
    // 9. Final adjustments.
    LeafFrame::ApplyFinalAdjustments(M, fUp, fRight, fOut, fDroop, bLocalSide, false);

    // 10. Forces.
    if (!GetForceProperties().empty())
    {
        const LumVector3 R2 = M.GetRow(2);
        LumVector3 sum;
        for (const SForceProperty& record : GetForceProperties())
        {
            if (record.m_pForce == nullptr || !IsForceActive(record, false))
                continue;
            const int nType = record.m_pForce->GetForceType();
            if (nType == CForceObject::FORCE_MESH || nType == CForceObject::FORCE_SEASON_LIGHT ||
                nType == CForceObject::FORCE_SEASON_WIND)
                continue;
            sum += record.m_pForce->ComputeForce(GetForceStrength(record, 1.0f, -1.0f), m_vecPosition, M,
                                                 m_vecPosition, m_matFrame, R2, m_matFrame.GetRow(2));
        }
        const LumVector3 W = (R2 + sum).Normalized();
        const float a = Angle(R2, W);
        if (a > 0.0000001f && std::isfinite(a))
        {
            LeafFrame::TurnAboutWorldAxis(M, LeafFrame::TurnAxis(R2, W, M.GetRow(0)), a);
            M.Orthonormalize();
        }
    }

    // 11. Weld and colour.
    SLumRay ray;
    ray.m_vecOrigin = P + M.GetRow(1) * fSize;
    ray.m_vecDirection = -M.GetRow(1);
    WeldAndTakeParentColor((m_ucLeafFlags & LEAF_WELD) != 0 && !bFallen, ray, true, fSize, settings, P, m_vecColor);

    // 12. The offset along the leaf.
    P -= M.GetRow(1) * GetScaledSink();

    // 13. The growth record.
    if (m_pGrowth)
    {
        SLeafMeshGrowthState& g = *m_pGrowth;
        g.m_matFinalFrame = M;
        g.m_fFinalSize = fSize;
        g.m_matAttachFrame = m_matFrame;
        LumMatrix3 inverseAttach = m_matFrame;
        if (!inverseAttach.Invert())
            inverseAttach = LumMatrix3();
        g.m_matRelativeFrame = M * inverseAttach;
        const LumVector3 offset = P - m_vecPosition;
        g.m_fOffsetDistance = offset.Length();
        g.m_vecOffsetDirection = offset.Normalized();
        LumMatrix3 inverse = M;
        if (!inverse.Invert())
            inverse = LumMatrix3();
        g.m_matInverseFinalFrame = inverse;
    }

    // 14.
    m_vecLeafPosition = P;
    matLeaf = M;
    m_matFinal = M;
    return true;
}
