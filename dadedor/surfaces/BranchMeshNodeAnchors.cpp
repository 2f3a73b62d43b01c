// The branch-mesh node as a parent: attach points on the mesh's oriented anchors or at random
// points of its surface that pass the child generator's masks, placements on the anchors, and
// ray and colour queries on the mesh.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/MeshAnchors.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"

using namespace BranchMeshValue;

namespace {

// Each row of pA holds three coefficients on the rows of frame, so the result is pA times frame: a
// first row of (0, 1, 0) gives frame's row 1. The orthonormalizing at the end takes out scale and
// skew that the stored anchor numbers or the frame bring in.
LumMatrix3 ExpressIn(const float* pA, const LumMatrix3& frame)
{
    LumMatrix3 out;
    for (int r = 0; r < 3; ++r)
        out.SetRow(r, frame.GetRow(0) * pA[3 * r] + frame.GetRow(1) * pA[3 * r + 1] + frame.GetRow(2) * pA[3 * r + 2]);
    out.Orthonormalize();
    return out;
}

// A table position from a parameter in 0..1, in unsigned 32-bit arithmetic (t = 1 gives 2^31,
// which a signed int cannot hold).
uint32_t ParameterBits(float t)
{
    // A NaN or infinite t counts as 0, so the cast below stays defined.
    const float c = std::isfinite(t) ? std::min(std::max(t, 0.0f), 1.0f) : 0.0f;
    return static_cast<uint32_t>(static_cast<double>(c) * 2147483648.0);
}

// Folds a 32-bit value onto table positions 1 to 9999: 0 gives 1, 9998 gives 9999 and 9999 gives 1
// again. With ParameterBits(0.5) = 1073741824 the remainder is 9208 and the position 9209.
uint32_t TablePosition(uint32_t u)
{
    const uint32_t p = u % 9999u + 1u;
    return p > 9999u ? 0u : p;
}

float TableAt(uint32_t p) { return RandomTable[p < kRandomTableSize ? p : 0u]; }

}  // namespace

// The position comes from the built LOD 0 skin, so it follows bending, while the frame comes from
// the anchor's stored axes set in the node's frame or the host spine's. Both outputs are already
// written when an empty host spine makes it answer false, so callers must go by the return value.
bool CBranchMeshNode::GetAnchorFrame(int nAnchor, LumVector3& vecPosition, LumMatrix3& matFrame)
{
    const CNodeSkin& skin = m_cLod0.m_acSkins[0];
    if (!HasValidPosition() || skin.m_uiNumVertices == 0)
        return false;
    const SMeshLod* pRow = GetLod0Row();
    if (pRow == nullptr)
        return false;
    if (nAnchor < 0 || static_cast<size_t>(nAnchor) >= pRow->m_vLeafReferences.size())
    {
        QueueMessage(kAnchorMessage);
        return false;
    }
    const SMeshLeafReference& a = pRow->m_vLeafReferences[static_cast<size_t>(nAnchor)];
    // m_nTriangle is the position of the triangle's first entry in the index array, not a triangle
    // number. The 64-bit sum keeps the + 2 from overflowing.
    if (a.m_nTriangle < 0 || static_cast<uint64_t>(a.m_nTriangle) + 2 >= skin.m_uiNumIndices)
        return false;
    const uint32_t* c = skin.m_pIndices + a.m_nTriangle;
    if (c[0] >= skin.m_uiNumVertices || c[1] >= skin.m_uiNumVertices || c[2] >= skin.m_uiNumVertices)
        return false;
    // Despite its name, m_afPosition holds the weights of the triangle's three corners, not a
    // point.
    const float* b = a.m_afPosition;
    vecPosition = skin.m_pVertices[c[0]].m_vPosition * b[0] + skin.m_pVertices[c[1]].m_vPosition * b[1] +
                  skin.m_pVertices[c[2]].m_vPosition * b[2];
    if (m_pHost == nullptr)
    {
        matFrame = ExpressIn(a.m_afFrame, m_matFrame);
        return true;
    }
    if (m_pHost->m_sLod0.m_vSpine.empty())
    {
        matFrame = ExpressIn(a.m_afFrame, m_matFrame);
        return false;
    }
    // The anchor's height is read from the row's own unbent vertices, then turned into a distance
    // along the spine. With extents 0 to 2, y = 0.5, size 4 and start offset 1, D = 0.25 * 4 + 1 =
    // 2. The row's vertices must therefore keep the same numbering as the skin's.
    const float h = pRow->m_afExtents[4] - pRow->m_afExtents[1];
    float y = 0.0f;
    for (int k = 0; k < 3; ++k)
        if (c[k] < pRow->m_vVertices.size())
            y += b[k] * pRow->m_vVertices[c[k]].m_afPosition[1];
    const float D = h > 0.0f ? (y - pRow->m_afExtents[1]) / h * m_fSize + m_fStartOffset : -1.0f;
    // The node's own frame is the fallback: it stays when the row has no height or D falls before
    // the start of the spine.
    LumMatrix3 F = m_matFrame;
    LumVector3 P;
    float d = 0.0f;
    int nVertex = 0;
    if (D >= 0.0f)
        SpineFrameAt(D, F, P, d, nVertex);
    matFrame = ExpressIn(a.m_afFrame, F);
    return true;
}

// Picks a triangle of the surface index by area, then a point inside it, and puts that point
// through the generator's masks. The choice is repeatable, since the table positions come from t,
// s and the seed id alone. vecPosition is written before the masks are asked, so it changes on a
// rejected point too; matFrame is written only on acceptance.
bool CBranchMeshNode::SampleSurfacePoint(float t, float s, uint32_t uiSeedId, CGenerator* pGenerator,
                                         LumVector3& vecPosition, LumMatrix3& matFrame) const
{
    std::vector<int32_t> vMasks;
    if (pGenerator != nullptr)
        pGenerator->GetMaskIds(vMasks);
    if (m_vTriangles.empty())
        return false;
    const CNodeSkin& skin = m_cReference;
    // Running sums of area turn a fraction of the total into a triangle, so larger ones are hit
    // more often. Areas 1 and 3 give sums 1 and 4; u = 0.5 looks for the first sum above 2 and
    // takes the second triangle.
    std::vector<float> vSums(m_vTriangles.size());
    float T = 0.0f;
    for (size_t i = 0; i < m_vTriangles.size(); ++i)
    {
        T += m_vTriangles[i].m_fArea;
        vSums[i] = T;
    }
    const uint32_t k = 0;
    const uint32_t i1 = TablePosition(ParameterBits(t) + k);
    SRandomPosition i2 = TablePosition(ParameterBits(s) + k);
    const uint32_t i3 = TablePosition(k + uiSeedId);
    // The three table values are added and the whole part dropped, so a change of t, s or seed
    // shifts the pick: 0.7 + 0.6 + 0.4 gives 0.7.
    const float u = std::fmod(TableAt(i1) + TableAt(i2) + TableAt(i3), 1.0f);
    // The last triangle stands when no sum exceeds u * T, as with a total area of 0 or by
    // rounding.
    size_t nTriangle = m_vTriangles.size() - 1;
    for (size_t i = 0; i < vSums.size(); ++i)
        if (vSums[i] > u * T)
        {
            nTriangle = i;
            break;
        }
    const int32_t nFirst = m_vTriangles[nTriangle].m_nFirstIndex;
    if (nFirst < 0 || static_cast<uint64_t>(nFirst) + 2 >= skin.m_uiNumIndices)
        return false;
    const uint32_t* c = skin.m_pIndices + nFirst;
    if (c[0] >= skin.m_uiNumVertices || c[1] >= skin.m_uiNumVertices || c[2] >= skin.m_uiNumVertices)
        return false;
    const uint32_t p = TablePosition(ParameterBits(s));
    float w0 = TableAt(p), w1 = TableAt(p + 1 > 9999u ? 0u : p + 1);
    // Folds the pair back into the triangle so that no weight is negative: 0.8 and 0.6 become 0.2
    // and 0.4, leaving 0.4 for the third corner.
    if (w0 + w1 > 1.0f)
    {
        w0 = 1.0f - w0;
        w1 = 1.0f - w1;
    }
    const float w2 = 1.0f - w0 - w1;
    const CSkinVertex& A = skin.m_pVertices[c[0]];
    const CSkinVertex& B = skin.m_pVertices[c[1]];
    const CSkinVertex& C = skin.m_pVertices[c[2]];
    const LumVector3 P = A.m_vPosition * w0 + B.m_vPosition * w1 + C.m_vPosition * w2;
    const LumVector3 N = A.m_vNormal * w0 + B.m_vNormal * w1 + C.m_vNormal * w2;
    const float fU = A.m_afTexCoords[0] * w0 + B.m_afTexCoords[0] * w1 + C.m_afTexCoords[0] * w2;
    const float fV = A.m_afTexCoords[1] * w0 + B.m_afTexCoords[1] * w1 + C.m_afTexCoords[1] * w2;
    // The flat face normal sets the child's frame at the end; the interpolated N serves only the
    // slope test.
    const LumVector3 fn = (B.m_vPosition - A.m_vPosition).Cross(C.m_vPosition - A.m_vPosition).Normalized();
    vecPosition = P;

    CTreeModel* pModel = GetModel();
    bool bAccepted = true;
    // A point must pass every mask that is found. Ids without an asset are skipped, and the first
    // failure ends the loop.
    for (int32_t nMask : vMasks)
    {
        const SMaskAsset* pMask = pModel != nullptr ? pModel->GetAssets().GetMask(nMask) : nullptr;
        if (pMask == nullptr)
            continue;
        const float fAmount = pMask->m_fFuzziness;
        bool bPass = true;
        if (pMask->m_nType == 2)
        {
            // Height band over the base plane, with the slope band.
            const float j = -fAmount + 2.0f * fAmount * DrawRandom(i2);
            // A minimum above the maximum means no height range was recorded; both ends then count
            // as 0.
            const float fM = m_fHeightMin <= m_fHeightMax ? m_fHeightMin : 0.0f;
            const float fTop = m_fHeightMin <= m_fHeightMax ? m_fHeightMax : 0.0f;
            float lo, hi, fHeight;
            const float fDistance = m_afBasePlane[0] * P.x + m_afBasePlane[1] * P.y + m_afBasePlane[2] * P.z +
                                    m_afBasePlane[3];
            // Relative elevations are fractions of the mesh's height range: with heights 2 to 10,
            // 0.25 and 0.75 give a band from 4 to 8. The jitter scales with that whole range here,
            // but with the band's own width for absolute elevations.
            if (pMask->m_bUseRelative)
            {
                hi = fM + (fTop - fM) * std::max(pMask->m_fMinElevation, pMask->m_fMaxElevation);
                lo = fM + (fTop - fM) * std::min(pMask->m_fMinElevation, pMask->m_fMaxElevation);
                fHeight = fDistance + (fTop - fM) * j;
            }
            else
            {
                hi = std::max(pMask->m_fAbsMinElevation, pMask->m_fAbsMaxElevation);
                lo = std::min(pMask->m_fAbsMinElevation, pMask->m_fAbsMaxElevation);
                fHeight = fDistance + (hi - lo) * j;
            }
            if (!(fHeight >= lo && fHeight <= hi))
                bPass = false;
            else
            {
                // Maps the angle to the node's third axis onto 0 to 1: 0 along it, 0.5 at right
                // angles, 1 opposite. The jitter's size widens the slope band at both ends.
                const float q = (1.0f - N.Dot(m_matFrame.GetRow(2))) * 0.5f;
                bPass = q >= std::max(0.0f, pMask->m_fMinSlope - std::fabs(j)) &&
                        q <= std::min(1.0f, pMask->m_fMaxSlope + std::fabs(j));
            }
        }
        else if (pMask->m_nType == 1)
        {
            // One draw widens the texture rectangle equally on its four sides.
            const float j = fAmount * DrawRandom(i2);
            bPass = pMask->m_fMinU - j <= fU && pMask->m_fMinV - j <= fV && fU <= pMask->m_fMaxU + j &&
                    fV <= pMask->m_fMaxV + j;
        }
        else
        {
            // The jitter moves the threshold around 0.5: an amount of 0.1 with a draw of 1 asks
            // for a sample above 0.6.
            const float j = -fAmount + 2.0f * fAmount * DrawRandom(i2);
            bPass = CAssets::SampleMask(*pMask, fU, fV) > j + 0.5f;
        }
        // The inversion comes after the jittered test, so an exclusive mask has the same soft
        // edge.
        if (pMask->m_bExclusive)
            bPass = !bPass;
        if (!bPass)
        {
            bAccepted = false;
            break;
        }
    }
    if (!bAccepted)
        return false;

    // The frame starts as the node's and is tilted so that its third axis meets the face normal. A
    // triangle without area has no normal and keeps the node's frame.
    const LumVector3 z = m_matFrame.GetRow(2);
    const float fLengths = fn.Length() * z.Length();
    matFrame = m_matFrame;
    if (fLengths == 0.0f)
        return true;
    const float fCos = fn.Dot(z) / fLengths;
    // Leaves the frame alone for a tilt of 0.001 degrees or less, where the cross product is too
    // short to give a steady axis. A NaN cosine also ends here, because the comparison is negated.
    if (fCos >= 1.0f || !(std::acos(fCos) * 57.295776f > 0.001f))
        return true;
    const float fAngle = fCos <= -1.0f ? 180.0f : std::acos(fCos) * 57.295776f;
    // fn x z is the axis that turns fn onto z, hence the negated angle to bring z onto fn.
    matFrame.RotateAxisAngle(fn.Cross(z).Normalized(), -fAngle);
    matFrame.Orthonormalize();
    return true;
}

// An index of 0 or more asks for that anchor; a negative one samples the surface, with fPosition
// and fAngle as its two parameters in 0 to 1. The attach frame equals the child's frame and is
// written only on success.
bool CBranchMeshNode::FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                                      LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter,
                                      float& fRadius, const SChildPlacement*, uint32_t uiSeedId,
                                      CGenerator* pGenerator, bool)
{
    if (!HasValidPosition())
        return false;
    const bool bFound = nAnchorIndex >= 0
                            ? GetAnchorFrame(nAnchorIndex, vecPosition, matFrame)
                            : SampleSurfacePoint(fPosition, fAngle, uiSeedId, pGenerator, vecPosition, matFrame);
    if (bFound)
        matAttachFrame = matFrame;
    // A mesh has no spine parameter or radius to report, so these fixed values go out on failure
    // too, once the node has a valid position.
    fParameter = 0.0f;
    fRadius = -1.0f;
    return bFound;
}

void CBranchMeshNode::PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator,
                                         uint32_t uiSeedKey, float fFirst, float fLast, int nAnchorChoice)
{
    if (pGenerator == nullptr || !HasValidPosition() || m_cLod0.m_acSkins[0].m_uiNumVertices == 0)
        return;
    // The mesh's framed anchors (its leaf references), by their material id.
    if (const SMeshLod* pRow = GetLod0Row())
        PlaceOnLevelAnchors(*this, *pRow, true, vPlacements, *pGenerator, uiSeedKey, fFirst, fLast, nAnchorChoice);
}

// A bent mesh matches no single matrix, so the ray meets the reference skin directly. For a rigid
// one the ray is taken into mesh space and the hit vertex brought back.
bool CBranchMeshNode::QueryMeshSurface(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit,
                                       bool bTwoSided) const
{
    float fDistance = FLT_MAX;
    if ((m_ucMeshFlags & FLAG_BENT) != 0)
        return m_cReference.IntersectOctree(ray, hitVertex, hit, fDistance, bTwoSided);
    const SMeshAsset* pMesh = FindMesh(m_nMeshId);
    // A singular mesh-to-world matrix (size 0) answers no query: its frame would be stale.
    if (pMesh == nullptr || !m_bMatricesValid)
        return false;
    SLumRay local;
    local.m_vecOrigin = m_matWorldToMesh.TransformPoint(ray.m_vecOrigin);
    // The matrix carries the mesh's scale, so the direction needs its unit length restored.
    local.m_vecDirection = m_matWorldToMesh.TransformDirection(ray.m_vecDirection).Normalized();
    if (!pMesh->TestOctreeHit(local, hitVertex, hit, fDistance, bTwoSided))
        return false;
    hitVertex.m_vPosition = m_matMeshToWorld.TransformPoint(hitVertex.m_vPosition);
    // The direction vectors use the rotation matrix, which leaves out the move that the position
    // needs.
    hitVertex.m_vNormal = m_matMeshToWorldRotation.Transform(hitVertex.m_vNormal);
    hitVertex.m_vBinormal = m_matMeshToWorldRotation.Transform(hitVertex.m_vBinormal);
    hitVertex.m_vTangent = m_matMeshToWorldRotation.Transform(hitVertex.m_vTangent);
    return true;
}

// Counts front faces only, and the search length and hint play no part in the result.
bool CBranchMeshNode::CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float,
                                    const std::array<int32_t, 3>*) const
{
    return QueryMeshSurface(ray, hitVertex, hit, false);
}

bool CBranchMeshNode::IntersectSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit) const
{
    return QueryMeshSurface(ray, hitVertex, hit, true);
}

// Blends the corner colours with the same weights that place the anchor, channel 0 from the lowest
// byte. A corner at 255 with weight 0.5, the others at 0, gives 0.5. Without a usable anchor the
// colour is black.
void CBranchMeshNode::GetAnchorColor(float afColor[3], float, int nAnchorIndex, bool, const LumVector3&) const
{
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
    const CNodeSkin& skin = m_cLod0.m_acSkins[0];
    if (!HasValidPosition() || skin.m_uiNumVertices == 0 || nAnchorIndex < 0)
        return;
    const SMeshLod* pRow = GetLod0Row();
    if (pRow == nullptr || static_cast<size_t>(nAnchorIndex) >= pRow->m_vLeafReferences.size())
        return;
    const SMeshLeafReference& a = pRow->m_vLeafReferences[static_cast<size_t>(nAnchorIndex)];
    if (a.m_nTriangle < 0 || static_cast<uint64_t>(a.m_nTriangle) + 2 >= skin.m_uiNumIndices)
        return;
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t v = skin.m_pIndices[a.m_nTriangle + k];
        if (v >= skin.m_uiNumVertices)
            return;
        for (int ch = 0; ch < 3; ++ch)
            afColor[ch] += a.m_afPosition[k] * static_cast<float>((skin.m_pVertices[v].m_uiColor >> (8 * ch)) & 0xFFu) / 255.0f;
    }
}
