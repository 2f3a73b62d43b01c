/*
 * Turns the anchors stored in a mesh level into child placements, and later reads the point, frame
 * and colour of one vertex anchor back from the built skin. A placement records its anchor's
 * index; the queries resolve such an index to three skin corners first, then blend those corners
 * with the anchor's weights. VertexAnchorFrame chains AnchorPoint and AnchorFrame, so the
 * direction and the face normal come from the same corners.
 */
#include "dadedor/leaves/MeshAnchors.h"

#include <algorithm>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumRandomTable.h"

void PlaceOnLevelAnchors(CNode& node, const SMeshLod& lod, bool bFramed, std::vector<SChildPlacement>& vPlacements,
                         CGenerator& generator, uint32_t uiSeedKey, float fFirst, float fLast, int nRestriction,
                         bool bSides)
{
    // Separate streams for size, sink and pruning, so draws from one do not shift the others. With
    // g = 10 and key 3 the seeds are 13, 7 and 16; unsigned arithmetic lets g - key wrap.
    const uint32_t g = generator.GetGenerationSeedValue();
    SRandomPosition A = 0, B = 0, C = 0;
    FoldSeed(A, g + uiSeedKey);
    FoldSeed(B, g - uiSeedKey);
    FoldSeed(C, g + 2u * uiSeedKey);
    const size_t nCount = bFramed ? lod.m_vLeafReferences.size() : lod.m_vAnchors.size();
    for (size_t i = 0; i < nCount; ++i)
    {
        const int32_t nId = bFramed ? lod.m_vLeafReferences[i].m_nMaterial : lod.m_vAnchors[i].m_nCount;
        // Filtered anchors leave before the pruning draw, so a changed restriction or range
        // changes which draw a later anchor receives.
        if (nRestriction != 0 && nRestriction != nId)
            continue;
        const float p = bFramed ? lod.m_vLeafReferences[i].m_fDistance : lod.m_vAnchors[i].m_afValues[6];
        // Written as a negated test so that a NaN parameter is skipped too.
        if (!(p >= fFirst && p <= fLast))
            continue;
        SChildPlacement record;
        record.m_fAbsolutePercent = p;
        // In the range 0.2 to 0.6 a parameter of 0.3 becomes 0.25. An empty range keeps p and
        // avoids the division by zero.
        record.m_fRelativePercent =
            fLast != fFirst ? std::min(std::max((p - fFirst) / (fLast - fFirst), 0.0f), 1.0f) : p;
        const float t = record.m_fRelativePercent;
        record.m_fSizeScalar =
            generator.EvaluateVariedCurve(&node, generator.m_pSizeScalarProperty, &A, t, 0.0f, 22.0f);
        record.m_fSink = generator.EvaluateVariedCurve(&node, generator.m_pSinkProperty, &B, t, 0.0f, 25.0f);
        record.m_fAnglePercent = 0.0f;
        record.m_pGenerator = &generator;
        record.m_nAnchorSource = static_cast<int32_t>(i);
        record.m_nAnchorIndex = static_cast<int32_t>(i);
        if (bSides && !bFramed)
            record.m_nSide = lod.m_vAnchors[i].m_ucFlag;
        // Drawn even without a pruning curve, one draw per kept anchor. With a curve value of 0.7
        // a draw of 0.8 marks the child removed, yet its placement is still appended.
        const float u = DrawRandom(C);
        const float fPruning = generator.m_pPruningProperty != nullptr
                                   ? generator.EvaluateCurveChain(&node, generator.m_pPruningProperty, t)
                                   : 1.0f;
        if (u > fPruning)
            record.m_uFlags |= SChildPlacement::FLAG_REMOVED;
        vPlacements.push_back(record);
    }
}

bool ParentAttachPoint(const CNode& node, float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                       LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                       const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator, bool bFlag)
{
    CNode* pParent = node.GetParentNode();
    // Without a parent the call is skipped and the output arguments keep their values.
    return pParent != nullptr && AttachOf(*pParent).FindAttachPoint(*pParent, fPosition, fAngle, nAnchorIndex, vecPosition, matFrame,
                                                          matAttachFrame, fParameter, fRadius, pPlacement, uiSeedId,
                                                          pGenerator, bFlag);
}

const SMeshAnchor* FindVertexAnchor(const CNodeSkin& skin, const SMeshLod& lod, int nAnchorIndex, bool bSwap,
                                    uint32_t auiCorners[3])
{
    if (nAnchorIndex < 0 || static_cast<size_t>(nAnchorIndex) >= lod.m_vAnchors.size())
        return nullptr;
    const SMeshAnchor& a = lod.m_vAnchors[static_cast<size_t>(nAnchorIndex)];
    return AnchorTriangleCorners(skin, a.m_nId, bSwap, auiCorners) ? &a : nullptr;
}

LumVector3 AnchorPoint(const CNodeSkin& skin, const uint32_t auiCorners[3], const SMeshAnchor& a,
                       LumVector3& vecDirection)
{
    // Values 0 to 2 weight the corners for the point, values 3 to 5 for the second point.
    const LumVector3 point = BlendAnchorCorners(skin, auiCorners, a.m_afValues);
    vecDirection = (BlendAnchorCorners(skin, auiCorners, a.m_afValues + 3) - point).Normalized();
    return point;
}

LumMatrix3 AnchorFrame(const LumVector3& d, const LumVector3& n, float fAngle)
{
    LumMatrix3 frame;
    // With d = z and n = x the rows become y, z and x: the third row returns to the normal when d
    // lies in the face.
    const LumVector3 r0 = d.Cross(n).Normalized();
    frame.SetRow(0, r0);
    frame.SetRow(1, d);
    frame.SetRow(2, r0.Cross(d).Normalized());
    frame.Orthonormalize();
    frame.RotateY(-90.0f);
    frame.RotateZ(fAngle * 90.0f);
    return frame;
}

LumMatrix3 VertexAnchorFrame(const CNodeSkin& skin, const uint32_t auiCorners[3], const SMeshAnchor& a, bool bMirrored,
                             float fAngle, LumVector3& vecPoint)
{
    LumVector3 d;
    const LumVector3 point = AnchorPoint(skin, auiCorners, a, d);
    const LumVector3 c0 = skin.m_pVertices[auiCorners[0]].m_vPosition;
    const LumVector3 c1 = skin.m_pVertices[auiCorners[1]].m_vPosition;
    const LumVector3 c2 = skin.m_pVertices[auiCorners[2]].m_vPosition;
    // Corners (0,0,0), (1,0,0), (0,1,0) give the normal +z; the mirrored edges start at corner 1
    // and give -z.
    const LumVector3 e1 = bMirrored ? (c2 - c1).Normalized() : (c2 - c0).Normalized();
    const LumVector3 e2 = bMirrored ? (c0 - c1).Normalized() : (c1 - c0).Normalized();
    const LumVector3 n = e2.Cross(e1).Normalized();
    vecPoint = point;
    return AnchorFrame(d, n, fAngle);
}

bool VertexAnchorColor(const CNodeSkin& skin, const SMeshLod& lod, int nAnchorIndex, bool bSwap, float afColor[3])
{
    // Cleared before the lookup, so a failed one leaves black.
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    uint32_t c[3];
    const SMeshAnchor* pAnchor = FindVertexAnchor(skin, lod, nAnchorIndex, bSwap, c);
    if (pAnchor == nullptr)
        return false;
    const SMeshAnchor& a = *pAnchor;
    for (int ch = 0; ch < 3; ++ch)
    {
        float f = 0.0f;
        // Channel ch sits at bit 8 * ch. Bytes 255, 0, 0 with weights 0.5, 0.25, 0.25 sum to
        // 127.5, which becomes 0.5.
        for (int k = 0; k < 3; ++k)
            f += static_cast<float>((skin.m_pVertices[c[k]].m_uiColor >> (8 * ch)) & 0xFFu) * a.m_afValues[k];
        afColor[ch] = f / 255.0f;
    }
    return true;
}
