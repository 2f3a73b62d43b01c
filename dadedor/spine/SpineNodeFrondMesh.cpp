// A mesh asset bent along a spine node's frond: every vertex of one level of the mesh is placed
// on the surface that the frond guides span, between the two guides that bracket its height,
// at its across position on each. The result is the part's frond mesh skin; the ribbon is
// emptied once every vertex has been placed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

// Bends one detail level of a mesh asset onto the ribbon that a spine node's frond guides form, so
// the ribbon's guides, normals and wind values must be built first. DeformMeshToFrond picks the
// mesh and its level, has MeasureFrondGuides take arc lengths along each guide, gathers the shared
// values in one SFrondMeshMapping and copies the faces. MapFrondMeshVertex then handles one vertex
// at a time: FindFrondBracket turns its height into two spine vertices and a fraction,
// EvaluateFrondGuide samples both guides, and the samples are blended. The ribbon is read for
// every vertex, so it is emptied after the last one.
float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

// A zero vector comes back unchanged instead of being divided by zero. MapFrondMeshVertex depends
// on this: it compares a result with the zero vector to detect a failed cross product.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// The fraction is not limited to 0..1, so a value outside that range extrapolates past a or b.
LumVector3 Lerp(const LumVector3& a, const LumVector3& b, float t) { return a + (b - a) * t; }

// Decodes two packed directions, blends them and packs the normalised blend.
float BlendPacked(float a, float b, float t)
{
    // One float holds a whole direction here, so mixing the packed numbers would not give a
    // direction in between. Blending has to happen on the decoded vectors.
    return EncodePackedVector(NormalizedOrSame(Lerp(DecodePackedVector(a), DecodePackedVector(b), t)));
}

// Whether every index names a vertex of the level and the lists hold whole faces.
bool FacesUsable(const SMeshLod& lod)
{
    // Must hold before CopyFrondMeshFaces runs, which copies the lists unchecked. Seven triangle
    // indices fail because 7 % 3 is 1. An empty list passes, and DeformMeshToFrond refuses an
    // empty triangle list on its own.
    return lod.IndicesInRange() && (lod.m_vIndices.size() % 3) == 0 && (lod.m_vQuadIndices.size() % 4) == 0;
}

// The spine vertices E and D that bracket the distance G along the frond and the fraction F
// between them; false when a vertex on the way is flagged, the fraction is unusable or neither
// vertex has guides (one without guides gives way to the other).
bool FindFrondBracket(const std::vector<SSpineVertex>& V, int fs, int fe, float fStartDistance, float G, int& E, int& D,
                      float& F)
{
    // The loop ends by a return or by the break, at i == fe at the latest. Example with lengths 0,
    // 2, 5 and start distance 0: G = 3 stops at the third vertex, so E is the second, D the third
    // and F = (3 - 2) / (5 - 2) = 1/3.
    E = fs, D = fe;
    for (int i = fs; i <= fe; ++i)
    {
        // This is the bit BuildFrondGuides sets on a skipped guide. Vertices past the upper end of
        // the bracket are not looked at.
        if ((V[static_cast<size_t>(i)].m_ucFlags & 0x01) != 0)
            return false;
        // Accepting i == fe without the length test keeps a G that rounding pushed past the last
        // length inside the last interval.
        if (i == fe || G <= V[static_cast<size_t>(i)].m_fLength - fStartDistance)
        {
            // A height at the very start takes the whole stretch as its bracket. F then comes out
            // as 0, which puts the vertex on guide fs, while fe still gives a second point for
            // directions measured between E and D.
            if (i == fs)
                E = fs, D = fe;
            else
                E = i - 1, D = i;
            break;
        }
    }
    const float dE = V[static_cast<size_t>(E)].m_fLength, dD = V[static_cast<size_t>(D)].m_fLength;
    // Two spine vertices at the same length would divide by zero; F = 1 places the vertex on D
    // instead.
    F = dD != dE ? (G + fStartDistance - dE) / (dD - dE) : 1.0f;
    // Only negative and non-finite fractions fail. A fraction slightly above 1 from rounding at
    // the far end is accepted.
    if (F < 0.0f || !std::isfinite(F))
        return false;
    if (V[static_cast<size_t>(E)].m_nGuideCount <= 0)
    {
        if (V[static_cast<size_t>(D)].m_nGuideCount <= 0)
            return false;
        // With both ends on one guide, F = 0 reproduces that guide exactly. The two sampled points
        // then coincide, and the caller has to cope with a zero cross product.
        E = D;
        F = 0.0f;
    }
    else if (V[static_cast<size_t>(D)].m_nGuideCount <= 0)
    {
        D = E;
        F = 0.0f;
    }
    return true;
}

// The level's triangles (and quads for quad geometry) as the mesh has them; a mirrored mesh
// gets them reversed so that its faces keep facing along their normals.
void CopyFrondMeshFaces(const SMeshLod& lod, bool bQuads, bool bFlipShape, CNodeSkin& skin)
{
    // The reservation comes first because the copy writes straight into the skin's index array.
    skin.ReserveIndices(static_cast<uint32_t>(lod.m_vIndices.size()));
    std::copy(lod.m_vIndices.begin(), lod.m_vIndices.end(), skin.m_pIndices);
    if (bQuads && !lod.m_vQuadIndices.empty())
    {
        skin.ReserveQuadIndices(static_cast<uint32_t>(lod.m_vQuadIndices.size()));
        std::copy(lod.m_vQuadIndices.begin(), lod.m_vQuadIndices.end(), skin.m_pQuadIndices);
    }
    else
    {
        // The skin object is reused between builds, so quads from an earlier build have to go when
        // this one has none.
        skin.ClearQuadIndices(true);
    }
    // Runs after both lists are filled. The flag must be the same one MapFrondMeshVertex uses to
    // mirror positions and normals, or faces and normals would disagree.
    if (bFlipShape)
        skin.FlipWinding();
}

}  // namespace

// Maps b in 0..1 to level 0, 1 or 2 by rounding 2b. For b = 0.2, f is 0.9 and gives level 0; b =
// 0.25 gives 1.0 and level 1; b = 0.75 gives 2.0 and level 2.
int CSpineNode::FrondMeshLevel(const std::vector<int>& vVertexCounts, float b)
{
    const float f = 2.0f * b + 0.5f;
    // The negated test sends NaN to level 0 as well as negatives. Both limits are tested before
    // the cast, because converting an out-of-range float to int is undefined.
    int nIndex = !(f >= 0.0f) ? 0 : (f >= 2.0f ? 2 : static_cast<int>(f));
    nIndex = std::min(nIndex, static_cast<int>(vVertexCounts.size()) - 1);
    // An empty level gives way to the one before it: counts 500, 120, 0 with b = 1 start at level
    // 2 and end at 1. Level 0 can still be empty, so the caller checks its vertex count. An empty
    // list reaches the last line as -1 and becomes 0.
    while (nIndex > 0 && vVertexCounts[static_cast<size_t>(nIndex)] == 0)
        --nIndex;
    return std::max(nIndex, 0);
}

// Fills two lists parallel to the spine: the total length of each guide and the running distance
// at each of its vertices. Spine vertices without a usable guide keep length 0 and an empty
// distance list.
bool CSpineNode::MeasureFrondGuides(const SSpinePart& part, std::vector<float>& vLengths,
                                    std::vector<std::vector<float>>& vDistances)
{
    vLengths.assign(part.m_vSpine.size(), 0.0f);
    vDistances.assign(part.m_vSpine.size(), std::vector<float>());
    const CNodeSkin* pSkin = part.m_pFrondSkin.get();
    if (pSkin == nullptr)
        return true;
    for (size_t k = 0; k < part.m_vSpine.size(); ++k)
    {
        const SSpineVertex& sv = part.m_vSpine[k];
        // The end of the guide is added in 64 bits so the sum cannot overflow before it is
        // compared with the vertex count.
        if (sv.m_nGuideStart < 0 || sv.m_nGuideCount <= 0 ||
            static_cast<int64_t>(sv.m_nGuideStart) + sv.m_nGuideCount > static_cast<int64_t>(pSkin->m_uiNumVertices))
            continue;
        std::vector<float>& d = vDistances[k];
        d.resize(static_cast<size_t>(sv.m_nGuideCount), 0.0f);
        // Sums the straight segments from vertex to vertex. Segments of length 1 and 2 give the
        // distances 0, 1, 3, and the last entry is the guide's length.
        for (int j = 1; j < sv.m_nGuideCount; ++j)
            d[static_cast<size_t>(j)] = d[static_cast<size_t>(j - 1)] +
                                        (pSkin->m_pVertices[sv.m_nGuideStart + j].m_vPosition -
                                         pSkin->m_pVertices[sv.m_nGuideStart + j - 1].m_vPosition)
                                            .Length();
        vLengths[k] = d.back();
    }
    return true;
}

// Samples guide k at the share a of its arc length, not of its vertex index, so unevenly spaced
// vertices do not stretch the mesh. With distances 0, 1, 3 and a = 0.5 the target is 1.5, which
// lies in the segment from 1 to 3 at s = 0.25. Normals leave here unnormalised; the caller
// normalises after its second blend.
void CSpineNode::EvaluateFrondGuide(CSkinVertex& out, CSkinSideRecord& outSide, const SSpinePart& part, size_t k,
                                    float a, const CNodeSkin& skin, LumVector3& vecEdge, float fLength,
                                    const std::vector<float>& vDistances, int nWindKind, bool bLeaf) const
{
    const SSpineVertex& sv = part.m_vSpine[k];
    const size_t n = vDistances.size();
    // Fewer than two distances means no segment to interpolate. Everything is zeroed so the caller
    // does not read stale values.
    if (n < 2 || sv.m_nGuideStart < 0)
    {
        out = CSkinVertex();
        outSide = CSkinSideRecord();
        vecEdge = LumVector3{};
        return;
    }
    const float fTarget = a * fLength;
    // Preset to the last segment, because a = 1 makes the target equal to the last distance and
    // the strict comparison below then finds nothing.
    size_t c = n - 2;
    for (size_t j = 1; j < n; ++j)
        if (fTarget < vDistances[j])
        {
            c = j - 1;
            break;
        }
    const float fSpan = vDistances[c + 1] - vDistances[c];
    // Two guide vertices at the same place give a segment of length zero; s = 0 takes the first of
    // them.
    const float s = fSpan != 0.0f ? (fTarget - vDistances[c]) / fSpan : 0.0f;
    const CSkinVertex& A = skin.m_pVertices[sv.m_nGuideStart + static_cast<int>(c)];
    const CSkinVertex& B = skin.m_pVertices[sv.m_nGuideStart + static_cast<int>(c) + 1];
    out = A;
    out.m_vPosition = Lerp(A.m_vPosition, B.m_vPosition, s);
    out.m_vNormal = Lerp(A.m_vNormal, B.m_vNormal, s);
    out.m_vBinormal = Lerp(A.m_vBinormal, B.m_vBinormal, s);
    out.m_vTangent = Lerp(A.m_vTangent, B.m_vTangent, s);
    const SWindData wind = InterpolateWindData(A.m_afWindData, B.m_afWindData, s, nWindKind);
    std::copy(wind.m_af, wind.m_af + 12, out.m_afWindData);
    // Points towards rising vertex index along the guide and keeps the segment's length. The
    // caller normalises it.
    vecEdge = B.m_vPosition - A.m_vPosition;
    // The three extra floats hold different things per style, as the ribbon steps wrote them. For
    // leaves the third is a packed normal and the second a packed direction that is equal along
    // the guide, so A's value serves. Otherwise the first is the packed normal and the other two
    // are plain numbers.
    if (bLeaf)
    {
        out.m_fWindExtra1 = A.m_fWindExtra1 + (B.m_fWindExtra1 - A.m_fWindExtra1) * s;
        out.m_fWindExtra2 = A.m_fWindExtra2;
        out.m_fWindExtra3 = BlendPacked(A.m_fWindExtra3, B.m_fWindExtra3, s);
    }
    else
    {
        out.m_fWindExtra1 = BlendPacked(A.m_fWindExtra1, B.m_fWindExtra1, s);
        out.m_fWindExtra2 = A.m_fWindExtra2 + (B.m_fWindExtra2 - A.m_fWindExtra2) * s;
        out.m_fWindExtra3 = A.m_fWindExtra3 + (B.m_fWindExtra3 - A.m_fWindExtra3) * s;
    }
    outSide = CSkinSideRecord();
    // An id cannot be blended, so the vertex at the start of the segment supplies it.
    outSide.m_nBoneId = skin.m_pSideRecords[sv.m_nGuideStart + static_cast<int>(c)].m_nBoneId;
}

// What every vertex of the mapping reads: the level, the part and its guides, and the
// frond's settings.
struct CSpineNode::SFrondMeshMapping
{
    // The pointers are borrowed for one DeformMeshToFrond call: mesh and level belong to the
    // asset, the part to the record.
    const SMeshAsset* pMesh = nullptr;
    const SMeshLod* pLod = nullptr;
    SSpinePart* pPart = nullptr;
    // Both lists are indexed by spine vertex, not by kept guide.
    std::vector<float> vLengths;
    std::vector<std::vector<float>> vDistances;
    bool bLeaf = false, bFlipShape = false;
    float fBias = 0.0f;
    bool bSpineOffset = false;
    float fZScale = 0.0f;
    bool bInvert = false;
    // One over the height of the level's box, or 1 when the box is unusable. It turns a mesh depth
    // into a share of the mesh height when the aspect is locked.
    float h = 1.0f;
    int fs = 0, fe = 0;
    float fStartDistance = 0.0f, fFrondLength = 0.0f;
    // Points into the level's own box: minimum x, y, z at 0 to 2, maximum at 3 to 5.
    const float* B = nullptr;
    float fRangeStart = 0.0f, fRangeWidth = 0.0f, fBoxHeight = 0.0f;
    float fRollBase = 0.0f, fRipple = 0.0f, fWindWeight = 0.0f;
    bool bLock = false;
    int nMode = 0;
    // s brings mesh positions to the scale of the box in B; S is the node's size scalar.
    float s = 0.0f, S = 0.0f;
    bool bRadii = false;
    float fRippleDirection = 0.0f;
};

// Returns true also when no mesh is mapped, in which case the caller goes on with whatever ribbon
// is left. False means a vertex could not be placed and ClearFronds has run, so the caller must
// stop.
bool CSpineNode::DeformMeshToFrond(int32_t nMesh, SSpineLod& record, float t, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    CTreeModel* pModel = GetModel();
    if (pPart == nullptr || pModel == nullptr)
        return true;
    SSpinePart& part = *pPart;
    // The mesh (the parent's for -2).
    if (nMesh == -2)
        if (const auto* pParent = dynamic_cast<const CSpineNode*>(GetParentNode()))
            nMesh = pParent->m_nFrondMesh;
    const SMeshAsset* pMesh = pModel->GetAssets().GetMesh(nMesh);
    if (pMesh == nullptr || pMesh->m_vLods.empty())
    {
        part.m_pFrondMeshSkin.reset();
        return true;
    }
    // Kept on the node because a child whose setting is -2 reads it from its parent. The parent's
    // fronds therefore have to be handled before the child's.
    m_nFrondMesh = nMesh;
    // The level for the level-of-detail value.
    const float b = 1.0f - GetFloatValue(LOD_FROND_MESH_INDEX) * SampleCurve(LOD_FROND_MESH_INDEX, t);
    std::vector<int> vCounts;
    for (const SMeshLod& lod : pMesh->m_vLods)
        vCounts.push_back(static_cast<int>(lod.m_vVertices.size()));
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(FrondMeshLevel(vCounts, b))];
    // The guides measured, the skin anchored.
    SFrondMeshMapping map;
    map.pMesh = pMesh;
    map.pLod = &lod;
    map.pPart = &part;
    MeasureFrondGuides(part, map.vLengths, map.vDistances);
    const bool bLeaf = map.bLeaf = GetBoolValue(LEAF_STYLE_FRONDS);
    if (!part.m_pFrondMeshSkin)
        part.m_pFrondMeshSkin = std::make_unique<CNodeSkin>();
    CNodeSkin& skin = *part.m_pFrondMeshSkin;
    skin.SetAnchor(m_vecPosition, bLeaf);
    // Beyond the mesh levels: neither ribbon nor mesh.
    if (b > 1.0f)
    {
        // b passes 1 only when the setting times its curve is negative. The ribbon is destroyed
        // here, not just emptied, so BuildFronds has to test the pointer afterwards.
        part.m_pFrondSkin.reset();
        skin.ResetCounts();
        return true;
    }
    // The level's index lists are file data: a level that names missing vertices (or is too
    // large for a skin) is not mapped and the ribbon stays.
    const size_t nv = lod.m_vVertices.size();
    // The size limit is tested before the count is narrowed to 32 bits for the reservation.
    if (nv == 0 || lod.m_vIndices.empty() || nv > kMaxSkinVertices || !FacesUsable(lod) || !part.m_pFrondSkin)
    {
        part.m_pFrondMeshSkin.reset();
        return true;
    }
    // Room for the vertices.
    skin.ReserveVertices(static_cast<uint32_t>(nv));
    // One relative spine position per mesh vertex. StampBoneIds later looks up each vertex's bone
    // from it, so it must stay parallel to the skin's vertices.
    part.m_vFrondMeshPositions.assign(nv, 0.0f);
    // Settings 2 and 3 mirror the nodes with an even m_uiSeedId: 4 is mirrored, 5 is not.
    map.bFlipShape = (GetEnumValue(FROND_FLIP) == 2 || GetEnumValue(FROND_FLIP) == 3) && (m_uiSeedId % 2u) == 0u;
    // Settings.
    if (!ReadFrondMeshSettings(map))
    {
        part.m_pFrondMeshSkin.reset();
        return true;
    }
    // Faces.
    CopyFrondMeshFaces(lod, pModel->GetBranchGeometryType() != 0, map.bFlipShape, skin);
    // Vertices.
    bool bFailed = false;
    for (size_t m = 0; m < nv && !bFailed; ++m)
        bFailed = !MapFrondMeshVertex(map, m);
    // A vertex without a bracket drops the fronds.
    if (bFailed)
    {
        LumSysApp::PrintMessage("<warning> Failed to map mesh to frond for node '%s'.\n", GetName().c_str());
        ClearFronds();
        return false;
    }
    part.m_pFrondSkin->ResetCounts();
    return true;
}

// The frond's settings and the level's boxes; false when the part's frond range is unusable.
bool CSpineNode::ReadFrondMeshSettings(SFrondMeshMapping& map) const
{
    const SMeshLod& lod = *map.pLod;
    const SSpinePart& part = *map.pPart;
    map.fBias = GetFloatValue(FROND_MESH_NORMAL_BIAS);
    map.bSpineOffset = GetEnumValue(FROND_MESH_OFFSET_DIRECTION) == 1;
    map.fZScale = GetFloatValue(FROND_MESH_Z_SCALE);
    map.bInvert = GetBoolValue(FROND_INVERT);
    const float* B1 = lod.m_afExtents;
    // A box from y = 0 to y = 4 gives h = 0.25. A flat box would divide by zero and gets 1.
    map.h = SMeshLod::IsRealBox(B1) && B1[4] - B1[1] != 0.0f ? 1.0f / (B1[4] - B1[1]) : 1.0f;
    const std::vector<SSpineVertex>& V = part.m_vSpine;
    const int fs = map.fs = part.m_nFrondStart, fe = map.fe = part.m_nFrondEnd;
    // The spine indices are checked once here, since FindFrondBracket uses them unchecked for
    // every vertex. A stretch with fe == fs passes and has length 0.
    if (fs < 0 || fe < fs || static_cast<size_t>(fe) >= V.size())
        return false;
    map.fStartDistance = V[static_cast<size_t>(fs)].m_fLength;
    map.fFrondLength = V[static_cast<size_t>(fe)].m_fLength - map.fStartDistance;
    const float* B = map.B = lod.m_afOrigExtents;
    const bool bBox = SMeshLod::IsRealBox(B);
    map.fRangeStart = bBox ? B[0] : 0.0f;
    map.fRangeWidth = bBox ? B[3] - B[0] : 0.0f;
    if (bBox && GetEnumValue(FROND_MAPPING) == 0)
    {
        // Makes the range symmetric about x = 0 so the mesh's own centre line falls on the middle
        // of the guide. A box from -1 to 3 becomes -3 with width 6, where x = 0 gives 0.5; without
        // this it would give 1/4.
        const float fHalf = std::max(B[3], std::fabs(B[0]));
        map.fRangeStart = -fHalf;
        map.fRangeWidth = 2.0f * fHalf;
    }
    map.fBoxHeight = bBox ? B[4] - B[1] : 0.0f;
    map.fRollBase = GetFloatValue(FROND_ROLL) * -180.0f;
    map.fRipple = GetFloatValue(RIPPLE_SCALE);
    map.fWindWeight = GetFloatValue(WIND_WEIGHT);
    map.bLock = GetBoolValue(FROND_LOCK_ASPECT);
    map.nMode = GetModel()->m_nWindStateType;
    map.s = lod.m_fOrigScale;
    map.S = GetSizeScalar();
    // The radii are read by vertex number, so they count only when there is exactly one per
    // vertex.
    map.bRadii = lod.m_vNormalizedRadii.size() == lod.m_vVertices.size();
    const SMeshAsset* pMesh = map.pMesh;
    // The mesh's direction is turned into the node's frame and packed once, because it is the same
    // for every vertex.
    map.fRippleDirection =
        EncodePackedVector(NormalizedOrSame(m_matFrame.Transform(LumVector3{pMesh->m_fRippleDirX, pMesh->m_fRippleDirY,
                                                                            pMesh->m_fRippleDirZ})));
    return true;
}

// Places vertex m of the level on the surface between the two guides that bracket its height,
// with its wind, side record, frame offset and blended normals; false when it has no bracket.
bool CSpineNode::MapFrondMeshVertex(const SFrondMeshMapping& map, size_t m)
{
    const SMeshLod& lod = *map.pLod;
    SSpinePart& part = *map.pPart;
    CNodeSkin& skin = *part.m_pFrondMeshSkin;
    const CNodeSkin& ribbon = *part.m_pFrondSkin;
    const std::vector<SSpineVertex>& V = part.m_vSpine;
    const std::vector<float>& vLengths = map.vLengths;
    const std::vector<std::vector<float>>& vDistances = map.vDistances;
    const bool bLeaf = map.bLeaf, bFlipShape = map.bFlipShape, bSpineOffset = map.bSpineOffset;
    const bool bInvert = map.bInvert, bLock = map.bLock, bRadii = map.bRadii;
    const float fBias = map.fBias, fZScale = map.fZScale, h = map.h;
    const float fFrondLength = map.fFrondLength;
    const float* B = map.B;
    const float fRangeStart = map.fRangeStart, fRangeWidth = map.fRangeWidth, fBoxHeight = map.fBoxHeight;
    const float fRollBase = map.fRollBase, fRipple = map.fRipple, fWindWeight = map.fWindWeight;
    const int nMode = map.nMode;
    const float s = map.s, S = map.S;
    const SMeshVertex& mv = lod.m_vVertices[m];
    // Mesh x runs across the frond, y along it and z out of its surface. With y * s = 3, a box
    // starting at 1 and a height of 4, P is 0.5, halfway along the frond.
    const float x = mv.m_afPosition[0], y = mv.m_afPosition[1], z = mv.m_afPosition[2];
    // 8.1 - 8.2.
    const float P = fBoxHeight > 0.0f ? Clamp((y * s - B[1]) / fBoxHeight, 0.0f, 1.0f) : 0.0f;
    int E = 0, D = 0;
    float F = 0.0f;
    if (!FindFrondBracket(V, map.fs, map.fe, map.fStartDistance, P * fFrondLength, E, D, F))
        return false;
    const SSpineVertex& sE = V[static_cast<size_t>(E)];
    const SSpineVertex& sD = V[static_cast<size_t>(D)];
    // 8.3. An unusable box puts every vertex in the middle.
    float a = fRangeWidth > 0.0f ? Clamp((x * s - fRangeStart) / fRangeWidth, 0.0f, 1.0f) : 0.5f;
    // Low mesh x goes to the end of the guide, high x to its start. The X axis below is set
    // against the guide's direction for the same reason, so position and normals agree.
    if (!bFlipShape)
        a = 1.0f - a;
    // 8.4.
    CSkinVertex gD, gE;
    // The guide at D and the guide at E are sampled at the same share a; F then blends between the
    // two samples.
    CSkinSideRecord sideD, sideE;
    LumVector3 eD, e;
    EvaluateFrondGuide(gD, sideD, part, static_cast<size_t>(D), a, ribbon, eD, vLengths[static_cast<size_t>(D)],
                       vDistances[static_cast<size_t>(D)], nMode, bLeaf);
    EvaluateFrondGuide(gE, sideE, part, static_cast<size_t>(E), a, ribbon, e, vLengths[static_cast<size_t>(E)],
                       vDistances[static_cast<size_t>(E)], nMode, bLeaf);
    CSkinVertex& vx = skin.m_pVertices[m];
    vx = CSkinVertex();
    LumVector3 pos = Lerp(gE.m_vPosition, gD.m_vPosition, F);
    const LumVector3 qNormal = NormalizedOrSame(Lerp(gE.m_vNormal, gD.m_vNormal, F));
    const LumVector3 qBinormal = NormalizedOrSame(Lerp(gE.m_vBinormal, gD.m_vBinormal, F));
    const LumVector3 qTangent = NormalizedOrSame(Lerp(gE.m_vTangent, gD.m_vTangent, F));
    const SWindData wind = InterpolateWindData(gE.m_afWindData, gD.m_afWindData, F, nMode);
    std::copy(wind.m_af, wind.m_af + 12, vx.m_afWindData);
    // 8.5.
    CSkinSideRecord& side = skin.m_pSideRecords[m];
    side = CSkinSideRecord();
    // The growth reference lies on the spine itself, not on the surface where the vertex ends up.
    side.m_vGrowthReference = Lerp(sE.m_vecPosition, sD.m_vecPosition, F);
    side.m_fOcclusion = 0.0f;
    side.m_nBoneId = sideD.m_nBoneId;
    const LumVector3 second = Lerp(sE.m_vecSecond, sD.m_vecSecond, F);
    side.m_afDetail[0] = second.x;
    side.m_afDetail[1] = second.y;
    side.m_afDetail[2] = second.z;
    side.m_afAlternateCoords[0] = mv.m_afTexcoord2[0];
    side.m_afAlternateCoords[1] = mv.m_afTexcoord2[1];
    // 8.6.
    if (bLeaf)
    {
        // A leaf's position is stored relative to the node's anchor. The depth offset is added
        // later, to this relative position.
        pos = pos - m_vecPosition;
        const float r = bRadii ? lod.m_vNormalizedRadii[m] : 0.0f;
        // The curve is read at the vertex's normalised radius, or at 0 when the level has no
        // radii, and the weight is held within -10..10.
        vx.m_fWindExtra1 = Clamp(SampleCurve(WIND_WEIGHT, r) * fWindWeight, -10.0f, 10.0f);
        vx.m_fWindExtra2 = gE.m_fWindExtra2;
        vx.m_fWindExtra3 = BlendPacked(gE.m_fWindExtra3, gD.m_fWindExtra3, F);
    }
    else if (nMode == 6 || nMode == 7)
    {
        // These two modes need the direction from guide E towards guide D. When both are one
        // guide, the packed vector is zero.
        vx.m_fWindExtra1 = EncodePackedVector(NormalizedOrSame(gD.m_vPosition - gE.m_vPosition));
        vx.m_fWindExtra2 = vx.m_fWindExtra3 = std::fabs(x);
    }
    else
    {
        vx.m_fWindExtra1 = !map.pMesh->m_bRippleDirectionIsNormal
                               ? map.fRippleDirection
                               : BlendPacked(gE.m_fWindExtra1, gD.m_fWindExtra1, F);
        // Must be set before the next line, which samples the ripple curve with it, and before
        // 0.75 is added below. Swapping the steps would read the curve at the shifted value.
        vx.m_fWindExtra3 = gE.m_fWindExtra3 + (gD.m_fWindExtra3 - gE.m_fWindExtra3) * F;
        // The ripple is zero on the middle line and full at both edges: a = 0.25 gives half of it.
        vx.m_fWindExtra2 = std::fabs(a - 0.5f) * 2.0f * fRipple * SampleCurve(RIPPLE_SCALE, vx.m_fWindExtra3);
        if (a < 0.5f)
            vx.m_fWindExtra3 += 0.75f;
    }
    // 8.7.
    vx.m_fRefineWeight = 1.0f;
    vx.m_fBinormalW = 0.0f;
    vx.m_uiColor = 0;
    // 8.8. Coinciding points have no cross product: the interpolated normal stands in.
    const LumVector3 ep = NormalizedOrSame(e);
    // The local axes that carry the mesh's x, y and z at this vertex. They serve both the depth
    // offset and the mesh normals.
    LumVector3 X, Y, Z;
    if (!bSpineOffset)
    {
        // The normal comes from two directions in the surface: between the guides and along the
        // guide.
        LumVector3 nrm = NormalizedOrSame((gE.m_vPosition - gD.m_vPosition).Cross(ep));
        if (nrm == LumVector3{})
            nrm = qNormal;
        X = ep * -1.0f;
        // Equals Z cross X, which keeps the three axes right-handed.
        Y = NormalizedOrSame(nrm.Cross(ep)) * -1.0f;
        Z = nrm;
    }
    else
    {
        // The alternative takes the depth direction from the spine frames, so it does not depend
        // on the contour of the ribbon. Row 0 is turned from E's frame towards D's by the share F
        // of the angle between them.
        LumVector3 r0 = sE.m_matFrame.GetRow(0);
        const LumVector3 d0 = sD.m_matFrame.GetRow(0);
        const float fAngle = AngleBetween(r0, d0);
        // Nearly equal rows have a cross product too short to give a reliable axis, so the turn is
        // left out.
        if (fAngle >= 0.1f)
            r0 = AxisRotation(NormalizedOrSame(r0.Cross(d0)), F * fAngle).Transform(r0);
        const LumVector3 dZ = sD.m_matFrame.GetRow(2);
        r0 = AxisRotation(NormalizedOrSame(dZ), SampleCurve(FROND_ROLL, P) * fRollBase).Transform(r0);
        const LumVector3 nrm = NormalizedOrSame(r0) * -1.0f;
        X = NormalizedOrSame(dZ.Cross(nrm));
        Y = NormalizedOrSame(nrm.Cross(X));
        Z = nrm;
    }
    // 8.9.
    const float fZ = fZScale * SampleCurve(FROND_MESH_Z_SCALE, P);
    // Depth alone is added, as x and y were already used up in choosing the surface point. Locked,
    // it scales with the frond: z = 1, h = 0.25, length 8 and fZ = 1 give 2. Unlocked, it scales
    // with the node: z = 0.5, fZ = 1 and S = 10 give 10.
    pos = pos + Z * (bLock ? z * h * fFrondLength * fZ : 2.0f * z * fZ * S);
    // 8.10.
    vx.m_afTexCoords[0] = mv.m_afTexcoord[0];
    vx.m_afTexCoords[1] = mv.m_afTexcoord[1];
    side.m_afTexCoords[0] = mv.m_afTexcoord[0];
    side.m_afTexCoords[1] = mv.m_afTexcoord[1];
    // Spine positions 0.2 and 0.6 with F = 0.5 give 0.4.
    part.m_vFrondMeshPositions[m] = sE.m_fParameter + (sD.m_fParameter - sE.m_fParameter) * F;
    // 8.11. A leaf vertex exactly on the anchor has no offset to turn.
    if (bLeaf && pos == LumVector3{})
        pos.z += fFrondLength * 1e-7f;
    vx.m_vPosition = pos;
    // 8.12.
    vx.m_vLodPosition = pos;
    vx.m_vAnchor = m_vecPosition;
    // 8.13.
    const float sx = bFlipShape ? -1.0f : 1.0f;
    // A mirrored shape negates x so the normals follow the mirrored positions.
    const auto toSurface = [&](const float* p) { return X * (sx * p[0]) + Y * p[1] + Z * p[2]; };
    // A bias of 0 gives the surface's own direction, 1 the mesh's, and values between mix the two
    // before normalising.
    const auto blend = [&](const LumVector3& q, const LumVector3& r) {
        return NormalizedOrSame(q + (r - q) * fBias);
    };
    // The inversion turns the surface's share of the normal; the mesh's share keeps its direction.
    vx.m_vNormal = blend(bInvert ? qNormal * -1.0f : qNormal, toSurface(mv.m_afNormal));
    vx.m_vBinormal = blend(qBinormal, toSurface(mv.m_afBinormal));
    vx.m_vTangent = blend(qTangent, toSurface(mv.m_afTangent));
    return true;
}
