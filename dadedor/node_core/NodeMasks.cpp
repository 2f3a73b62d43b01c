// Mask tests of child placement: a point on this node is tested against a mask asset of the
// child's generator by elevation band and slope, by the texture coordinates of the node's skin
// under the point, or by the mask image sampled there.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"

namespace {

// Low 32 bits of the 64-bit truncation of f x 2^31; 0 for values outside the 64-bit range.
uint32_t JitterKey(float fSum)
{
    const double d = static_cast<double>(fSum) * 2147483648.0;
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return 0u;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

// The table entry after the position the key folds to.
float JitterDraw(uint32_t uiKey)
{
    SRandomPosition position = 0;
    FoldSeed(position, uiKey);
    return DrawRandom(position);
}

bool PassesHeightBand(const CNode& node, const LumVector3& P, const LumMatrix3& F, const SMaskAsset& mask)
{
    const float r = JitterDraw(JitterKey(P.y + P.x + P.z));
    const float j = mask.m_fFuzziness * (2.0f * r - 1.0f);
    float fUpper = 0.0f, fLower = 0.0f, z = P.z;
    if (mask.m_bUseRelative)
    {
        const LumBoundingBox& box = node.GetBoundingBox();
        const bool bValid = box.IsValid();
        const float zmin = bValid ? box.m_vecMin.z : 0.0f;
        const float h = bValid ? box.m_vecMax.z - box.m_vecMin.z : 0.0f;
        fUpper = zmin + h * std::max(mask.m_fMinElevation, mask.m_fMaxElevation);
        fLower = zmin + h * std::min(mask.m_fMinElevation, mask.m_fMaxElevation);
        if (bValid)
            z = P.z + h * j;
    }
    else
    {
        fUpper = std::max(mask.m_fAbsMinElevation, mask.m_fAbsMaxElevation);
        fLower = std::min(mask.m_fAbsMinElevation, mask.m_fAbsMaxElevation);
        z = P.z + (fUpper - fLower) * j;
    }
    if (!(fLower <= z && z <= fUpper))
        return false;
    const LumVector3 v = F.GetRow(2);
    const float fLength = v.Length();
    const float c = fLength > 0.0f ? std::fabs(v.z / fLength) : std::fabs(v.z);
    return std::max(mask.m_fMinSlope - std::fabs(j), 0.0f) <= c && c <= std::min(mask.m_fMaxSlope + std::fabs(j), 1.0f);
}

// The base texture coordinates of the node's skin under the point, looked for from outside
// against the frame's Y row (toward the node); false when the ray misses.
bool SkinCoordinatesUnder(const CNode& node, const LumVector3& P, const LumMatrix3& F, float& u, float& v)
{
    LumMatrix3 M = F;
    M.RotateAxisAngle(-1.0f, 0.0f, 0.0f, 90.0f);
    SLumRay ray;
    ray.m_vecDirection = M.GetRow(2) * -1.0f;
    ray.m_vecOrigin = P - ray.m_vecDirection * (10.0f * node.GetLength());
    CSkinVertex hitVertex;
    SSkinHitRecord hit;
    if (!AttachOf(node).CastRayOnSkin(node, ray, hitVertex, hit, 0.0f, nullptr))
        return false;
    u = hitVertex.m_afTexCoords[0];
    v = hitVertex.m_afTexCoords[1];
    return true;
}

}  // namespace

bool CNode::PassesMaskUvRegion(const LumVector3& vecPoint, const LumMatrix3& matFrame, const SMaskAsset& mask) const
{
    float u = 0.0f, v = 0.0f;
    if (!SkinCoordinatesUnder(*this, vecPoint, matFrame, u, v))
        return false;
    const float J = mask.m_fFuzziness * JitterDraw(JitterKey(vecPoint.x + vecPoint.y + vecPoint.z));
    return !(u < mask.m_fMinU - J || v < mask.m_fMinV - J || u > mask.m_fMaxU + J || v > mask.m_fMaxV + J);
}

bool CNode::PassesMaskTexture(const LumVector3& vecPoint, const LumMatrix3& matFrame, const SMaskAsset& mask) const
{
    float u = 0.0f, v = 0.0f;
    if (!SkinCoordinatesUnder(*this, vecPoint, matFrame, u, v))
        return false;
    const float r = JitterDraw(JitterKey(vecPoint.x + vecPoint.y + vecPoint.z));
    return !(CAssets::SampleMask(mask, u, v) < 0.5f + mask.m_fFuzziness * (2.0f * r - 1.0f));
}

bool CNode::PassesMask(const LumVector3& vecPoint, const LumMatrix3& matFrame, const SMaskAsset& mask) const
{
    bool bPass = false;
    switch (mask.m_nType)
    {
    case 0:
        bPass = PassesHeightBand(*this, vecPoint, matFrame, mask);
        break;
    case 1:
        bPass = PassesMaskUvRegion(vecPoint, matFrame, mask);
        break;
    case 2:
        bPass = PassesMaskTexture(vecPoint, matFrame, mask);
        break;
    default:
        bPass = false;
        break;
    }
    return mask.m_bExclusive ? !bPass : bPass;
}

bool CNode::PassesGeneratorMasks(const LumVector3& vecPoint, const LumMatrix3& matFrame,
                                 const CGenerator* pGenerator) const
{
    if (pGenerator == nullptr || !pGenerator->HasMaskRows())
        return true;
    std::vector<int32_t> vIds;
    pGenerator->GetMaskIds(vIds);
    // Without masks every point passes, with a model or without one.
    if (vIds.empty())
        return true;
    CTreeModel* pModel = GetModel();
    if (pModel == nullptr)
        return true;
    for (int32_t nId : vIds)
    {
        const SMaskAsset* pMask = pModel->GetAssets().GetMask(nId);
        if (pMask != nullptr && !PassesMask(vecPoint, matFrame, *pMask))
            return false;
    }
    return true;
}
