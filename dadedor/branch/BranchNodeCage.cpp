// The subdivision cage of a SubD branch: the input handed to the model's cage node (cage
// vertices, faces, relax weights and the faces that close the gap to the parent) and the hole
// a SubD parent cuts into its own cage for a SubD child.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/GeometricTests.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeSubdivision.h"

namespace {

// Index of a value whose number and curve both set the relax weights in BuildSubdivisionInput;
// SmoothAttachRing reads the number again as the fraction by which a first-ring corner moves
// towards its smoothed midpoint.
constexpr int kRelaxScale = 103;
// Fraction by which the attachment ring's texture coordinates are drawn to their mean: 0 leaves
// them, 1 gives the whole ring one coordinate.
constexpr int kTexturePull = 47;

// Packing drops the fraction towards zero before scaling, so 12.7 becomes 0.012.
float PackWind(float f, bool bPack) { return bPack ? std::trunc(f) / 1000.0f : f; }

// A zero-length vector comes back unchanged instead of being divided by zero; the dot products
// taken with it are then 0, which the tests in CutCageHole rely on for collapsed faces and
// coinciding points.
LumVector3 Unit(const LumVector3& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : v;
}

// The unit normal of a cage face from its two triangles (corners 0, 1, 2 and 0, 2, 3).
LumVector3 FaceNormal(const SCageFaceRecord& face)
{
    const LumVector3 c0 = face.CornerPosition(0), c1 = face.CornerPosition(1);
    const LumVector3 c2 = face.CornerPosition(2), c3 = face.CornerPosition(3);
    return Unit(Unit((c1 - c0).Cross(c2 - c0)) + Unit((c2 - c0).Cross(c3 - c0)));
}

// Holds only for a D of unit length. With H at the origin and D = (0, 1, 0), the point (3, 4, 0)
// lands on (3, 0, 0).
LumVector3 ProjectOnPlane(const LumVector3& p, const LumVector3& H, const LumVector3& D)
{
    return p - D * (p - H).Dot(D);
}

// Fills a corner from a cage vertex with its offset at zero. The PARAMETER slot is not written
// here, so the caller sets it after the call; SmoothAttachRing writes the offsets once the faces
// exist.
void SetCornerFromVertex(std::array<float, CageCorner::COUNT>& corner, const SCageVertexRecord& v, bool bPackWind)
{
    corner[CageCorner::POSITION + 0] = v.m_vecPosition.x;
    corner[CageCorner::POSITION + 1] = v.m_vecPosition.y;
    corner[CageCorner::POSITION + 2] = v.m_vecPosition.z;
    for (int i = 0; i < 3; ++i)
    {
        corner[CageCorner::VECTOR + i] = v.m_afVector[i];
        corner[CageCorner::OFFSET + i] = 0.0f;
    }
    corner[CageCorner::RELAX] = v.m_fRelaxWeight;
    corner[CageCorner::TEXCOORD + 0] = v.m_afTexCoords[0];
    corner[CageCorner::TEXCOORD + 1] = v.m_afTexCoords[1];
    for (int i = 0; i < 4; ++i)
        corner[CageCorner::WIND + i] = PackWind(v.m_afWind[i], bPackWind);
}

}  // namespace

// Resets the counts, lists, start point and attach flags. The wind block and the ring texture
// period are not touched; BuildSubdivisionInput writes the period on each full run and the wind
// whenever there is a spine.
void SBranchCage::Clear()
{
    m_cLimitSkin.ResetCounts();
    m_vFaces.clear();
    m_vQuads.clear();
    m_vVertices.clear();
    m_vAttachRing.clear();
    m_vCutFaces.clear();
    m_vecStartPoint = LumVector3{};
    m_bFailedAttach = false;
    m_bAttachShown = false;
}

bool CBranchNode::HasFailedCageAttach() const { return m_pCage && m_pCage->m_bFailedAttach; }

// The lookup starts at the parent, not at this node. A null result makes BuildSubdivisionInput
// empty the input and CutCage return 4.
CNode* CBranchNode::GetCageNode() const
{
    const CNode* pParent = GetParentNode();
    return CageNodeOf(pParent);
}

// True once BuildSubdivisionInput has left faces to cut: children of such a branch change the same
// free flags through CutCage, so each cut depends on the ones before it.
bool CBranchNode::ComputesSequentially() const
{
    // The cage first: the level walk asks every node, and most have none (the skin type is a
    // lookup in the node's values and edits).
    return m_pCage && !m_pCage->m_vFaces.empty() && IsSubdSkin();
}

void CBranchNode::CopyRingToCageRecords(const std::vector<SCageVertexRecord>& vRing,
                                        std::vector<SCageRingRecord>& vOut)
{
    vOut.clear();
    vOut.reserve(vRing.size());
    for (const SCageVertexRecord& v : vRing)
    {
        SCageRingRecord r;
        r.m_vecPosition = v.m_vecPosition;
        r.m_fU = v.m_afTexCoords[0];
        r.m_fV = v.m_afTexCoords[1];
        vOut.push_back(r);
    }
}

// Turns the level-0 skin and spine into cage input, so both must be built first, and an attachment
// ring, if there is one, must already be in the cage. Faces and quads share one layout: attachment
// faces in [0, b), own faces from b on. Vertices hold one entry per skin vertex, followed by
// copies of the attachment ring. The finished input is then announced to the cage node.
void CBranchNode::BuildSubdivisionInput()
{
    CNode* pCageNode = GetCageNode();
    if (pCageNode == nullptr)
    {
        // With no cage node there is nobody to hand input to, so vertices and faces are emptied;
        // without faces ComputesSequentially turns false as well.
        if (m_pCage)
            m_pCage->m_vVertices.clear();
        ClearGeometry();
        if (m_pCage)
            m_pCage->m_vFaces.clear();
        return;
    }
    if (!m_pCage)
        m_pCage = std::make_unique<SBranchCage>();
    SBranchCage& cage = *m_pCage;
    const SBranchLodRecord& record = m_sLod0;
    const CNodeSkin& skin = record.m_cSkin;
    const SpineVertexList& spine = record.m_vSpine;
    const uint32_t uiCount = skin.m_uiNumVertices;
    const std::vector<float>* pVectors = m_pSubdivision ? &m_pSubdivision->m_vDisplacement : nullptr;
    const bool bPackWind = GetModelSettings().m_nWindMode < 6;

    STextureMappingSettings settings;
    GetTextureMappingSettings(settings);
    cage.m_fRingTexturePeriod = settings.m_fUTileCount;

    // Cage vertices, one per skin vertex, and the normalised position of each ring.
    cage.m_vVertices.assign(uiCount, SCageVertexRecord());
    // Vertices that no spine ring covers keep parameter 0.
    std::vector<float> vParameter(uiCount, 0.0f);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const CSkinVertex& s = skin.m_pVertices[i];
        SCageVertexRecord& c = cage.m_vVertices[i];
        c.m_vecPosition = s.m_vPosition;
        c.m_afTexCoords[0] = s.m_afTexCoords[0];
        c.m_afTexCoords[1] = s.m_afTexCoords[1];
        c.m_vecTangent = s.m_vTangent;
        c.m_vecNormal = s.m_vNormal;
        for (int k = 0; k < 4; ++k)
            c.m_afWind[k] = s.m_afWindData[k];
        // The displacement list is flat, three floats per vertex: vertex 4 uses entries 12 to 14.
        // A list too short for a vertex leaves its vector at the default.
        if (pVectors != nullptr && 3u * i + 2u < pVectors->size())
            for (int k = 0; k < 3; ++k)
                c.m_afVector[k] = (*pVectors)[3u * i + k];
    }

    // Relax weights by ring.
    const float fRelax = GetFloatValue(kRelaxScale);
    const bool bHasRing = !cage.m_vAttachRing.empty();
    for (const SSpineVertex& v : spine)
    {
        const float s = v.m_fParameter;
        // Without a ring to attach to, the radius is faded in by the square root of the position,
        // so the base ring gets weight 0. For radius 2 at s = 0.25 that is 2 * 0.5 = 1; a curve
        // value of 0.8 and a scale of 0.5 then give a weight of 0.4. With a ring the full radius
        // counts from the base on.
        float r = v.m_fRadius;
        if (!bHasRing)
            r *= std::sqrt(std::max(s, 0.0f));
        const float w = r * SampleCurve(kRelaxScale, s) * fRelax;
        if (v.m_nRingStart < 0)
            continue;
        for (int j = 0; j < v.m_nRingCount; ++j)
        {
            const uint32_t t = static_cast<uint32_t>(v.m_nRingStart + j);
            // Indices rise within a ring, so the first one past the skin ends it.
            if (t >= uiCount)
                break;
            cage.m_vVertices[t].m_fRelaxWeight = w;
            vParameter[t] = s;
        }
    }

    // Own faces, after room for the attachment faces.
    const bool bAttach = bHasRing && !cage.m_bFailedAttach && !IsExtension();
    // The offset of the own faces, also used by SmoothAttachRing. An extension with a ring
    // reserves these slots too, but as bAttach is false for it they keep their default records.
    const size_t b = (bHasRing && !cage.m_bFailedAttach) ? cage.m_vAttachRing.size() : 0;
    static const std::vector<uint32_t> s_vNone;
    const std::vector<uint32_t>& vQuads = m_pSubdivision ? m_pSubdivision->m_vQuads : s_vNone;
    const size_t nQuads = vQuads.size() / 4;
    // Assigning fresh records also drops the cut marks that children left on the previous faces.
    cage.m_vFaces.assign(b + nQuads, SCageFaceRecord());
    cage.m_vQuads.assign(b + nQuads, SCageQuadRecord());
    if (!spine.empty())
        std::copy(spine.front().m_afWind, spine.front().m_afWind + 12, cage.m_afWind);
    for (size_t q = 0; q < nQuads; ++q)
    {
        SCageFaceRecord& face = cage.m_vFaces[b + q];
        SCageQuadRecord& quad = cage.m_vQuads[b + q];
        face.m_pOwner = this;
        face.m_ucFree = 1;
        face.m_ucOwn = 1;
        bool bInside = true;
        for (int k = 0; k < 4; ++k)
            bInside = bInside && vQuads[4 * q + k] < uiCount;
        // The slot is kept even when a quad names a vertex beyond the skin, so that face b + q
        // still belongs to quad q.
        if (!bInside)
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t t = vQuads[4 * q + k];
            SetCornerFromVertex(face.m_aafCorners[k], cage.m_vVertices[t], bPackWind);
            face.m_aafCorners[k][CageCorner::PARAMETER] = vParameter[t];
            quad.m_auiIndices[k] = t;
        }
        // Texture seams: the skin's own quad names the seam copy of a ring's first vertex.
        if (4 * q + 3 < skin.m_uiNumQuadIndices)
        {
            // The closing quad of a ring shows itself by its index order. In a ring of vertices 0
            // to 7 an ordinary pair of corners reads 4, 3, while the closing one reads 0, 7.
            // Corner 0 then takes the texture coordinates of the seam copy, so that the texture
            // does not run backwards across that quad; the shared index and position stay. Corners
            // 3 and 2 are treated the same way.
            const uint32_t* pOwn = skin.m_pQuadIndices + 4 * q;
            if (vQuads[4 * q] < vQuads[4 * q + 1] && pOwn[0] < uiCount)
                for (int k = 0; k < 2; ++k)
                    face.m_aafCorners[0][CageCorner::TEXCOORD + k] = skin.m_pVertices[pOwn[0]].m_afTexCoords[k];
            if (vQuads[4 * q + 3] < vQuads[4 * q + 2] && pOwn[3] < uiCount)
                for (int k = 0; k < 2; ++k)
                    face.m_aafCorners[3][CageCorner::TEXCOORD + k] = skin.m_pVertices[pOwn[3]].m_afTexCoords[k];
        }
        // CutCageHole sets this flag to 0 together with the face's m_ucFree, and RestoreCageFaces
        // sets both back to 1.
        quad.m_ucFlag = 1;
    }

    // Attachment faces between the branch's first ring and the parent's hole.
    const size_t n = cage.m_vAttachRing.size();
    // Kept signed so that -1, for a missing spine or ring, fails the test below.
    const int64_t f = spine.empty() ? -1 : spine.front().m_nRingStart;
    // The ring's n vertices are paired one to one with skin vertices f to f + n - 1, which must
    // exist. At least n own quads are asked for because SmoothAttachRing pairs attachment face k
    // with own face b + k.
    if (bAttach && f >= 0 && n > 0 && nQuads >= n && static_cast<uint64_t>(f) + n <= uiCount)
    {
        // The texture changes are made on a copy, so the stored ring keeps its values and a
        // repeated build does not pull them twice.
        std::vector<SCageVertexRecord> vRing = cage.m_vAttachRing;
        const float fPeriod = cage.m_fRingTexturePeriod;
        // Unwraps U along the ring, each vertex against its already unwrapped predecessor. With
        // period 1, a step from 0.9 to 0.1 becomes 0.9 to 1.1. This has to come before the mean,
        // which a jump across the seam would shift.
        for (size_t j = 1; j < n && fPeriod > 0.0f; ++j)
        {
            float& u = vRing[j].m_afTexCoords[0];
            const float prev = vRing[j - 1].m_afTexCoords[0];
            // Bounded: each step removes one period of the jump.
            for (int guard = 0; guard < 1000 && std::fabs(u - prev) > 0.5f * fPeriod; ++guard)
                u += u > prev ? -fPeriod : fPeriod;
        }
        float fMeanU = 0.0f, fMeanV = 0.0f;
        for (const SCageVertexRecord& v : vRing)
        {
            fMeanU += v.m_afTexCoords[0];
            fMeanV += v.m_afTexCoords[1];
        }
        fMeanU /= static_cast<float>(n);
        fMeanV /= static_cast<float>(n);
        const float fPull = GetFloatValue(kTexturePull);
        // With a mean of 0.5 and a pull of 0.25, a coordinate of 0.9 moves to 0.8.
        for (SCageVertexRecord& v : vRing)
        {
            v.m_afTexCoords[0] += (fMeanU - v.m_afTexCoords[0]) * fPull;
            v.m_afTexCoords[1] += (fMeanV - v.m_afTexCoords[1]) * fPull;
        }
        // Taken before the insertion, so it is the index of the first ring copy.
        const uint32_t a = static_cast<uint32_t>(cage.m_vVertices.size());
        cage.m_vVertices.insert(cage.m_vVertices.end(), vRing.begin(), vRing.end());
        for (size_t j = 0; j < n; ++j)
        {
            const size_t next = j + 1 < n ? j + 1 : 0;
            // Corners 0 and 1 lie on the skin, 2 and 3 on the parent's hole, with 1 and 2
            // belonging to j and 0 and 3 to next. For n = 4, f = 0, a = 20 the last quad (j = 3)
            // is 0, 3, 23, 20. SmoothAttachRing depends on this corner order.
            SCageQuadRecord& quad = cage.m_vQuads[j];
            quad.m_auiIndices[0] = static_cast<uint32_t>(next + f);
            quad.m_auiIndices[1] = static_cast<uint32_t>(j + f);
            quad.m_auiIndices[2] = static_cast<uint32_t>(j + a);
            quad.m_auiIndices[3] = static_cast<uint32_t>(next + a);
            quad.m_ucFlag = 1;
            SCageFaceRecord& face = cage.m_vFaces[j];
            face.m_pOwner = this;
            face.m_ucFree = 1;
            // Marks the face as part of the gap: CutCageHole passes over it when looking for the
            // hit, and refuses a hole whose region reaches it.
            face.m_ucOwn = 0;
            // The skin side: the first ring's vertices next and j, as the quad names them.
            SetCornerFromVertex(face.m_aafCorners[0], cage.m_vVertices[quad.m_auiIndices[0]], bPackWind);
            SetCornerFromVertex(face.m_aafCorners[1], cage.m_vVertices[quad.m_auiIndices[1]], bPackWind);
            face.m_aafCorners[0][CageCorner::PARAMETER] = vParameter[quad.m_auiIndices[0]];
            face.m_aafCorners[1][CageCorner::PARAMETER] = vParameter[quad.m_auiIndices[1]];
            SetCornerFromVertex(face.m_aafCorners[2], vRing[j], bPackWind);
            SetCornerFromVertex(face.m_aafCorners[3], vRing[next], bPackWind);
            // The corners on the parent's hole count as the very start of the branch.
            face.m_aafCorners[2][CageCorner::PARAMETER] = 0.0f;
            face.m_aafCorners[3][CageCorner::PARAMETER] = 0.0f;
        }
        // Needs the corners of both the attachment faces and the own faces, so it runs after all
        // of them are filled.
        SmoothAttachRing();
    }

    // A limit skin from earlier input must not outlive the faces it belonged to.
    cage.m_cLimitSkin.ResetCounts();
    if (!cage.m_vFaces.empty() && !cage.m_bFailedAttach)
        if (const CNodeCage* pCageKind = CageOf(pCageNode))
            pCageKind->AddSource(*pCageNode, *this);
}

// Evens out the join between branch and parent. The midpoints of the gap are smoothed around the
// ring, then each first-ring corner gets an offset towards its midpoint and a matching texture V.
// Corner positions themselves stay as they are; a ring whose midpoints are already equally far
// from their centre is left alone.
void CBranchNode::SmoothAttachRing()
{
    if (!m_pCage || IsExtension())
        return;
    SBranchCage& cage = *m_pCage;
    const size_t n = cage.m_vAttachRing.size();
    // Both the n attachment faces and the n own faces after them are indexed below.
    if (n == 0 || 2 * n > cage.m_vFaces.size() || 2 * n > cage.m_vQuads.size())
        return;
    const size_t b = n;
    // Midpoints of the gap: between ring vertex k and the first ring's vertex k.
    std::vector<LumVector3> M(n);
    for (size_t k = 0; k < n; ++k)
        M[k] = (cage.m_vFaces[k].CornerPosition(2) + cage.m_vFaces[k].CornerPosition(1)) * 0.5f;
    LumVector3 C;
    for (const LumVector3& m : M)
        C += m;
    C = C * (1.0f / static_cast<float>(n));
    std::vector<float> d(n);
    for (size_t k = 0; k < n; ++k)
        d[k] = (M[k] - C).Length();
    const float fMin = *std::min_element(d.begin(), d.end());
    const float fMax = *std::max_element(d.begin(), d.end());
    // Equal up to rounding: an even ring is left as it is.
    if (fMax - fMin <= 1e-5f * fMax)
        return;
    // Above zero here, because the check before it returns when all distances are 0. The weights
    // lie between 0 and 1 and grow with the departure from the middle distance: for distances from
    // 1 to 3, m is 2, a midpoint at 1 or 3 gets 0.5 and one at 2 stays put.
    const float m = 0.5f * (fMin + fMax);
    std::vector<float> w(n);
    for (size_t k = 0; k < n; ++k)
        w[k] = std::fabs(d[k] - m) / m;
    for (int pass = 0; pass < 10; ++pass)
    {
        // Each pass reads M and writes next, so the result does not depend on which vertex the
        // loop starts from.
        std::vector<LumVector3> next = M;
        for (size_t k = 0; k < n; ++k)
        {
            const LumVector3& prev = M[(k + n - 1) % n];
            const LumVector3& after = M[(k + 1) % n];
            next[k] = M[k] + ((prev + after) * 0.5f - M[k]) * w[k];
        }
        M.swap(next);
    }

    const float G = GetFloatValue(kRelaxScale);
    // Stores the way from the corner to its target L, leaving the position in place.
    auto offset = [](std::array<float, CageCorner::COUNT>& corner, const LumVector3& L) {
        corner[CageCorner::OFFSET + 0] = L.x - corner[0];
        corner[CageCorner::OFFSET + 1] = L.y - corner[1];
        corner[CageCorner::OFFSET + 2] = L.z - corner[2];
    };
    // The own face's corner at a cage vertex, or null.
    auto ownCorner = [&](size_t nFace, uint32_t uiVertex) -> std::array<float, CageCorner::COUNT>* {
        for (int c = 0; c < 4; ++c)
            if (cage.m_vQuads[nFace].m_auiIndices[c] == uiVertex)
                return &cage.m_vFaces[nFace].m_aafCorners[c];
        return nullptr;
    };
    // Each first-ring vertex is corner 1 of one attachment face and corner 0 of the face before
    // it. Both visits aim at the same midpoint with the same fraction, so the two faces still meet
    // there.
    for (size_t k = 0; k < n; ++k)
    {
        const size_t next = k + 1 < n ? k + 1 : 0;
        SCageFaceRecord& attach = cage.m_vFaces[k];
        const SCageQuadRecord& quad = cage.m_vQuads[k];
        const LumVector3 c0 = attach.CornerPosition(0), c1 = attach.CornerPosition(1);
        const LumVector3 c2 = attach.CornerPosition(2), c3 = attach.CornerPosition(3);

        const LumVector3 L = c1 + (M[k] - c1) * G;
        const float d1 = (c1 - L).Length(), d2 = (c2 - L).Length();
        // The share of V that stays with the skin side, by distance. A quarter of the way across,
        // d1 = 1 and d2 = 3 give 0.75; with V1 = 0.2 and V2 = 0.6 the corner gets 0.3. If all
        // points coincide, V1 is kept.
        const float o = (d1 + d2) > 0.0f ? d2 / (d1 + d2) : 1.0f;
        const float V1 = attach.m_aafCorners[1][CageCorner::TEXCOORD + 1];
        const float V2 = attach.m_aafCorners[2][CageCorner::TEXCOORD + 1];
        const float fV = V2 + (V1 - V2) * o;
        offset(attach.m_aafCorners[1], L);
        attach.m_aafCorners[1][CageCorner::TEXCOORD + 1] = fV;
        // The own face beside the gap shares this vertex and must get the same offset and V, or
        // the two would come apart. Nothing is written when that face does not use the vertex.
        if (auto* pOwn = ownCorner(b + k, quad.m_auiIndices[1]))
        {
            offset(*pOwn, L);
            (*pOwn)[CageCorner::TEXCOORD + 1] = fV;
        }

        const LumVector3 L2 = c0 + (M[next] - c0) * G;
        const float e0 = (c0 - L2).Length(), e3 = (c3 - L2).Length();
        const float o2 = (e0 + e3) > 0.0f ? e3 / (e0 + e3) : o;
        const float V0 = attach.m_aafCorners[0][CageCorner::TEXCOORD + 1];
        const float V3 = attach.m_aafCorners[3][CageCorner::TEXCOORD + 1];
        const float fV2 = V3 + (V0 - V3) * o2;
        offset(attach.m_aafCorners[0], L2);
        attach.m_aafCorners[0][CageCorner::TEXCOORD + 1] = fV2;
        if (auto* pOwn = ownCorner(b + k, quad.m_auiIndices[0]))
        {
            offset(*pOwn, L2);
            (*pOwn)[CageCorner::TEXCOORD + 1] = fV2;
        }
    }
}

int CBranchNode::BuildSubdivisionCage(LumVector3& vecStart, const LumMatrix3& matFrame, float fRadius,
                                      float fUpperSpread, float fLowerSpread, bool bRectangular, float& fAngle,
                                      std::vector<SCageVertexRecord>& vRing, std::vector<uint32_t>& vCutFaces,
                                      float& fRingTexturePeriod)
{
    // OpenMP does not allow a return out of a critical section, so the result leaves through this
    // variable.
    int nResult = 0;
    // Siblings are placed one at a time under a SubD parent (ComputesSequentially); the
    // section keeps any other caller from cutting the same cage at once.
#pragma omp critical(SylvaBranchCageCut)
    nResult = CutCage(vecStart, matFrame, fRadius, fUpperSpread, fLowerSpread, bRectangular, fAngle, vRing, vCutFaces,
                      fRingTexturePeriod);
    return nResult;
}

// Cuts a hole for a child into this branch's own cage, so it works on the parent of the branch
// being placed. Returns 4 when there is no usable cage, otherwise the result of CutCageHole: 0
// with a closed ring, 1 for a refused cut, or the options' no-hit result.
int CBranchNode::CutCage(LumVector3& vecStart, const LumMatrix3& matFrame, float fRadius, float fUpperSpread,
                         float fLowerSpread, bool bRectangular, float& fAngle, std::vector<SCageVertexRecord>& vRing,
                         std::vector<uint32_t>& vCutFaces, float& fRingTexturePeriod)
{
    vRing.clear();
    vCutFaces.clear();
    fAngle = 0.0f;
    if (GetCageNode() == nullptr || HasFailedCageAttach() || !m_pCage)
        return 4;
    SBranchCage& cage = *m_pCage;
    // Set ahead of the cut, so the caller has it whatever the cut returns.
    fRingTexturePeriod = cage.m_fRingTexturePeriod;
    SCageFaceCutOptions options;
    options.m_bRectangular = bRectangular;
    const LumVector3 start = vecStart;
    const int nResult = CutCageHole(cage.m_vFaces, cage.m_vQuads, cage.m_vVertices, vecStart, matFrame, fRadius,
                                    fUpperSpread, fLowerSpread, options, fAngle, vRing, vCutFaces);
    // The start moves when the ray hits a face, even if the hole is refused afterwards, and the
    // cage remembers that point.
    if (vecStart != start)
        cage.m_vecStartPoint = vecStart;
    return nResult;
}

// Undoes a cut completely, since cutting changes nothing but these two flags. Indices outside the
// lists are skipped, and the list is emptied, so a second call does nothing.
void RestoreCageFaces(std::vector<SCageFaceRecord>& vFaces, std::vector<SCageQuadRecord>& vQuads,
                      std::vector<uint32_t>& vCutFaces)
{
    for (uint32_t uiFace : vCutFaces)
        if (uiFace < vFaces.size() && uiFace < vQuads.size())
        {
            vFaces[uiFace].m_ucFree = 1;
            vQuads[uiFace].m_ucFlag = 1;
        }
    vCutFaces.clear();
}

// Finds the face hit along the frame's Y axis, collects the faces around the hit point, marks them
// cut and walks their boundary into vRing, in order and without repeating the first vertex.
// Refusals while collecting come before any flag changes, and later ones go through fail, so a
// result other than 0 leaves the flags as they were. vecStart, however, stays on the hit point.
int CutCageHole(std::vector<SCageFaceRecord>& faces, std::vector<SCageQuadRecord>& quads,
                const std::vector<SCageVertexRecord>& vertices, LumVector3& vecStart, const LumMatrix3& matFrame,
                float fRadius, float fUpperSpread, float fLowerSpread, const SCageFaceCutOptions& options, float& fAngle,
                std::vector<SCageVertexRecord>& vRing, std::vector<uint32_t>& vCutFaces)
{
    vRing.clear();
    vCutFaces.clear();
    fAngle = 0.0f;
    if (faces.empty())
        return options.m_nNoHitResult;
    const size_t nFaces = std::min(faces.size(), quads.size());

    // The first face the ray meets.
    const LumVector3 D = Unit(matFrame.Transform(LumVector3{0.0f, 1.0f, 0.0f}));
    size_t nHit = nFaces;
    LumVector3 H;
    for (size_t i = 0; i < nFaces && nHit == nFaces; ++i)
    {
        const SCageFaceRecord& face = faces[i];
        if (face.m_ucFree == 0 || face.m_ucOwn == 0)
            continue;
        const LumVector3 c0 = face.CornerPosition(0), c1 = face.CornerPosition(1);
        const LumVector3 c2 = face.CornerPosition(2), c3 = face.CornerPosition(3);
        float t = 0.0f, u = 0.0f, v = 0.0f;
        // The quad is tested as two triangles sharing the diagonal from c2 to c0; u and v weigh
        // the second and third corner passed in.
        if (IntersectRayTriangle(vecStart, D, c2, c1, c0, t, u, v))
        {
            nHit = i;
            H = c2 + (c1 - c2) * u + (c0 - c2) * v;
        }
        else if (IntersectRayTriangle(vecStart, D, c2, c0, c3, t, u, v))
        {
            nHit = i;
            H = c2 + (c0 - c2) * u + (c3 - c2) * v;
        }
    }
    if (nHit == nFaces)
        return options.m_nNoHitResult;
    vecStart = H;
    const SCageFaceRecord& hit = faces[nHit];
    // U averages the edges 0 to 1 and 3 to 2, V the edges 0 to 3 and 1 to 2. U sets where the ring
    // starts and the returned angle; V tells the upper spread from the lower and sets the walking
    // direction.
    const LumVector3 U = Unit(hit.CornerPosition(1) - hit.CornerPosition(0) + hit.CornerPosition(2) - hit.CornerPosition(3));
    const LumVector3 V = Unit(hit.CornerPosition(3) - hit.CornerPosition(0) + hit.CornerPosition(2) - hit.CornerPosition(1));

    // The region: faces that face the ray with an edge near the start in its plane.
    std::vector<size_t> vRegion;
    std::vector<uint8_t> vInRegion(nFaces, 0);
    for (size_t i = 0; i < nFaces; ++i)
    {
        const SCageFaceRecord& face = faces[i];
        // Keeps faces whose normal lies within about 75 degrees of the ray direction. A collapsed
        // face has a zero normal and drops out here.
        if (FaceNormal(face).Dot(D) < 0.25f)
            continue;
        bool bNear = false;
        for (int e = 0; e < 4 && !bNear; ++e)
        {
            const LumVector3 A = ProjectOnPlane(face.CornerPosition(e), H, D);
            const LumVector3 B = ProjectOnPlane(face.CornerPosition((e + 1) % 4), H, D);
            LumVector3 closest;
            const float fDistance = DistancePointToSegment(H, A, B, closest);
            // Positive where the nearest edge point lies on the -V side of the hit. With radius 2,
            // an upper spread of 0.5 gives a limit of 3 at c = 1, and a lower spread of 0.25 gives
            // 2.5 at c = -1. An edge through the hit itself gives c = 0 and the plain radius.
            const float c = V.Dot(Unit(H - closest));
            const float fLimit = c > 0.0f ? fRadius * (1.0f + c * fUpperSpread) : fRadius * (1.0f - c * fLowerSpread);
            bNear = fDistance < fLimit;
        }
        if (!bNear)
            continue;
        // The hole would run into one already cut or into the gap faces at the branch's own base.
        if (face.m_ucFree == 0 || face.m_ucOwn == 0)
            return 1;
        vRegion.push_back(i);
        vInRegion[i] = 1;
    }
    // No edge is within reach, as with a thin child in the middle of a large face: the face that
    // was hit becomes the hole.
    if (vRegion.empty())
    {
        vRegion.push_back(nHit);
        vInRegion[nHit] = 1;
    }

    if (options.m_bRectangular)
    {
        // Fills notches until none is left. With three faces of a 2 by 2 block in the region, the
        // fourth has three of its corners there and is added. The vertices are collected anew each
        // round, because an added face can open another notch; the loop ends since every further
        // round needs a newly added face.
        for (bool bGrew = true; bGrew;)
        {
            bGrew = false;
            std::set<uint32_t> setVertices;
            for (size_t i : vRegion)
                setVertices.insert(quads[i].m_auiIndices, quads[i].m_auiIndices + 4);
            for (size_t i = 0; i < nFaces; ++i)
            {
                if (vInRegion[i] != 0)
                    continue;
                int nIn = 0;
                for (uint32_t k : quads[i].m_auiIndices)
                    nIn += static_cast<int>(setVertices.count(k));
                if (nIn != 3)
                    continue;
                if (faces[i].m_ucFree == 0)
                    return 1;
                vRegion.push_back(i);
                vInRegion[i] = 1;
                bGrew = true;
            }
        }
    }

    // Cut, and the region's boundary: edges of exactly one region face.
    std::map<std::pair<uint32_t, uint32_t>, int> mapEdges;
    std::map<uint32_t, int> mapUse;
    for (size_t i : vRegion)
    {
        faces[i].m_ucFree = 0;
        quads[i].m_ucFlag = 0;
        vCutFaces.push_back(static_cast<uint32_t>(i));
        const uint32_t* q = quads[i].m_auiIndices;
        // A set, so that a collapsed quad naming a vertex twice counts as one use of it.
        std::set<uint32_t> setOwn(q, q + 4);
        for (uint32_t k : setOwn)
            ++mapUse[k];
        for (int e = 0; e < 4; ++e)
        {
            // The smaller index goes first, so two neighbouring faces count the same edge
            // whichever way they run along it. Edges of zero length in a collapsed quad are left
            // out.
            const uint32_t a = q[e], b = q[(e + 1) % 4];
            if (a != b)
                ++mapEdges[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::map<uint32_t, std::vector<uint32_t>> mapBoundary;
    size_t nBoundaryEdges = 0;
    for (const auto& edge : mapEdges)
        if (edge.second == 1)
        {
            mapBoundary[edge.first.first].push_back(edge.first.second);
            mapBoundary[edge.first.second].push_back(edge.first.first);
            ++nBoundaryEdges;
        }

    // A cut that gives no loop puts its faces back: no hole is left without a child in it.
    auto fail = [&]() {
        vRing.clear();
        RestoreCageFaces(faces, quads, vCutFaces);
        return 1;
    };
    // The ring: from the vertex that lies furthest along U, around the boundary.
    auto position = [&](uint32_t k) { return k < vertices.size() ? vertices[k].m_vecPosition : LumVector3{}; };
    bool bFound = false;
    uint32_t uiStart = 0;
    float fBest = 0.0f;
    LumVector3 bestDirection;
    for (const auto& use : mapUse)
    {
        // A vertex shared by four region faces, such as the centre of a 2 by 2 block, lies inside
        // the hole and cannot start the ring.
        if (use.second >= 4)
            continue;
        const LumVector3 dir = Unit(ProjectOnPlane(position(use.first), H, D) - H);
        const float fDot = dir.Dot(U);
        // The comparison is strict and the map runs in index order, so the lowest index wins a
        // tie.
        if (!bFound || fDot > fBest)
        {
            bFound = true;
            fBest = fDot;
            uiStart = use.first;
            bestDirection = dir;
        }
    }
    if (!bFound)
        return fail();
    // The angle from U to the starting vertex, signed by its turn about D; m_bDirectionFirst
    // reverses the sign.
    fAngle = AngleBetween(U, bestDirection);
    const LumVector3 cross = options.m_bDirectionFirst ? bestDirection.Cross(U) : U.Cross(bestDirection);
    if (cross.Dot(D) > 0.0f)
        fAngle = -fAngle;
    auto itStart = mapBoundary.find(uiStart);
    // On a simple loop each vertex has two boundary neighbours. None means that the vertex is
    // interior, more than two that the boundary touches itself; neither gives a clear ring.
    if (itStart == mapBoundary.end() || itStart->second.size() != 2)
        return fail();
    const LumVector3 startPosition = position(uiStart);
    const uint32_t e0 = itStart->second[0], e1 = itStart->second[1];
    // The first step goes to the neighbour further along V, which fixes the ring's direction
    // whatever the index order.
    uint32_t uiNext = Unit(position(e0) - startPosition).Dot(V) >= Unit(position(e1) - startPosition).Dot(V) ? e0 : e1;
    uint32_t uiPrevious = uiStart;
    vRing.push_back(uiStart < vertices.size() ? vertices[uiStart] : SCageVertexRecord());
    // At most one step per boundary edge: a boundary that does not close cannot walk forever.
    for (size_t nStep = 0; nStep < nBoundaryEdges; ++nStep)
    {
        // For a loop of four edges, three steps add the other vertices and the fourth arrives back
        // here, so the edge count is just enough.
        if (uiNext == uiStart)
            return 0;
        vRing.push_back(uiNext < vertices.size() ? vertices[uiNext] : SCageVertexRecord());
        const auto it = mapBoundary.find(uiNext);
        if (it == mapBoundary.end() || it->second.size() != 2)
            return fail();
        // Of the two neighbours, the one the walk did not come from.
        const uint32_t uiAfter = it->second[0] == uiPrevious ? it->second[1] : it->second[0];
        uiPrevious = uiNext;
        uiNext = uiAfter;
    }
    return fail();
}
