// The cap node's geometry: placement, the cap surface (rings over the parent's last skin ring,
// displaced, sloped, offset), the lip band between the parent's skin and the surface's rim, the
// spread, the finish (LOD positions, mirroring) and the records of the further levels.
#include <algorithm>
#include <cmath>
#include <new>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/surfaces/SubdivisionSurface.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMatrix4.h"

using namespace CapValue;

namespace {

// Builds the cap's two skins for each level of detail: a surface of rings closing the parent's
// last ring, and a lip band from that ring to the surface's rim. AttachToParent places the node,
// then BuildGeometry makes level 0 and BuildLod the further ones, each running BuildCapSurface,
// BuildRings, ApplySpread and CopyLodPositions in that order. The steps share m_vecGridRows, whose
// pointers refer to the surface built last, so a band has to be built straight after its own
// surface. On a subdivision parent, level 0 ends as quads handed to the parent's cage. Input that
// gives no usable ring marks the record excluded.
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegrees = 57.29578f;

// Resets both skins together, so a record never keeps a band without its surface.
void EmptySkins(STwoSkinLod& record)
{
    record.m_cFirst.ResetCounts();
    record.m_cSecond.ResetCounts();
}

// With a null point each vertex gets its own position back, which also undoes an earlier collapse;
// with a point the LOD positions of the whole skin fall onto it.
void SetLodPositionsTo(CNodeSkin& skin, const LumVector3* pPoint)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        skin.m_pVertices[i].m_vLodPosition = pPoint != nullptr ? *pPoint : skin.m_pVertices[i].m_vPosition;
}


// The cap's triangle strips, row by row from the rim (A rows of B vertices, the last row the
// centre vertex), with each row's vertex and side records for the grid.
void BuildCapStrips(CNodeSkin& skin, std::vector<SCapGridRow>& vRows, int A, uint32_t B, uint32_t uiCentre)
{
    // The grid rows store addresses inside the skin's arrays, so the vertices must be reserved
    // before this call and must not be reallocated while the rows are in use.
    uint32_t w = 0;
    for (int k = 0; k + 1 < A; ++k)
    {
        const uint32_t uk = static_cast<uint32_t>(k);
        skin.BeginStrip();
        SCapGridRow& row = vRows[static_cast<size_t>(k)];
        for (uint32_t c = 0; c < B; ++c)
        {
            skin.AddStripIndex(static_cast<int32_t>(k + 2 == A ? uiCentre : (uk + 1) * B + c), w);
            skin.AddStripIndex(static_cast<int32_t>(uk * B + c), w);
            row.m_vVertices.push_back(&skin.m_pVertices[uk * B + c]);
            row.m_vSides.push_back(&skin.m_pSideRecords[uk * B + c]);
        }
        // Repeating column 0 closes the ring, because a cap row has no duplicate seam vertex. In
        // the last strip (uk + 1) * B is (A - 1) * B, which is the centre's index, so no special
        // case is needed.
        skin.AddStripIndex(static_cast<int32_t>((uk + 1) * B), w);
        skin.AddStripIndex(static_cast<int32_t>(uk * B), w);
    }
    skin.SetIndexCount(w);
    vRows.back().m_vVertices.push_back(&skin.m_pVertices[uiCentre]);
    vRows.back().m_vSides.push_back(&skin.m_pSideRecords[uiCentre]);
}

// The cap's quads from the grid, as the subdivision cage takes them; the rows next to the centre
// close in quads on the centre vertex.
void BuildCapCageQuads(CNodeSkin& skin, int A, uint32_t B, uint32_t uiCentre)
{
    // B quads for each gap between full rows, plus one quad for every two rim edges around the
    // centre. With A = 3 and B = 8 that is 8 + 4 = 12 quads, 48 indices. The caller's limit on the
    // triangle indices is larger than this count, so the cast cannot truncate.
    const uint64_t uCount = 4ull * (static_cast<uint64_t>(B) * static_cast<uint64_t>(A - 2) + B / 2);
    skin.ReserveQuadIndices(static_cast<uint32_t>(uCount));
    uint32_t* q = skin.m_pQuadIndices;
    uint32_t wq = 0;
    for (int k = 0; k + 2 < A; ++k)
    {
        const uint32_t ra = static_cast<uint32_t>(k) * B, rb = static_cast<uint32_t>(k + 1) * B;
        for (uint32_t c = 0; c + 1 < B; ++c)
        {
            q[wq++] = rb + c + 1;
            q[wq++] = rb + c;
            q[wq++] = ra + c;
            q[wq++] = ra + c + 1;
        }
        // The quad across the seam, from the last column back to column 0.
        q[wq++] = rb;
        q[wq++] = rb + B - 1;
        q[wq++] = ra + B - 1;
        q[wq++] = ra;
    }
    const uint32_t ra = static_cast<uint32_t>(A - 2) * B;
    // Each step takes two edges of the innermost ring and closes them on the centre. For B = 8 the
    // last step has c = 6, where c + 2 equals B, so its third corner wraps to the ring's first
    // vertex.
    for (uint32_t c = 0; c + 1 < B; c += 2)
    {
        q[wq++] = ra + c;
        q[wq++] = ra + c + 1;
        q[wq++] = c + 2 == B ? ra : ra + c + 2;
        q[wq++] = uiCentre;
    }
    skin.m_uiNumQuadIndices = wq;
}
}  // namespace

// ---- Placement ----

void CCapNode::AttachToParent()
{
    m_bBuiltWhileGrowing = false;
    CNode* pParent = GetParentNode();
    // Cleared before the parent test, so a cap that has lost its parent does not keep an old valid
    // position.
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_VALID_POSITION);
    if (pParent == nullptr)
        return;
    ComputeFromParent(pParent, nullptr, nullptr);
    // A cap sits at its part's end whatever the attachment along the parent answered.
    m_ucStateFlags |= STATE_VALID_POSITION;
    // BuildRings and CopyLodPositions read this flag, so it has to be set before the geometry is
    // built.
    m_bFlipped = GetPartIndex() == CBranchNode::ARM_REVERSED;
}

// Placement comes first: BuildGeometry stops for a node that is not placed, and the mirroring
// depends on the flag set there.
void CCapNode::ComputeGrowth()
{
    AttachToParent();
    BuildGeometry();
}

// ---- Records ----

STwoSkinLod* CCapNode::GetLodRecord(int nIndex) { return DetailKinds::LodRecordAt(m_sLod0, m_pLods, nIndex); }

// Shares one lookup between both overloads; the cast changes nothing by itself, and the result is
// const again.
const STwoSkinLod* CCapNode::GetLodRecord(int nIndex) const { return const_cast<CCapNode*>(this)->GetLodRecord(nIndex); }

// A level outside the records counts as hidden, so callers need no range check.
bool CCapNode::IsLodHidden(int nLevel) const
{
    const STwoSkinLod* pRecord = GetLodRecord(nLevel);
    return pRecord == nullptr || pRecord->IsExcluded();
}

// Replaces the further levels, so records and skin pointers taken from the old array must not be
// used afterwards.
void CCapNode::SetLodCount(int nCount)
{
    DetailKinds::ResetLodLevels(m_pLods, nCount);
    m_sLod0.SetExcluded(false);
}

// ---- Counts ----

int CCapNode::ComputeRowCount(float x) const
{
    const CTreeModel* pModel = GetModel();
    const float fResolution = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    // A file may hold any count: hold it below the cap before any arithmetic.
    const int nRings = std::min(std::max(GetIntValue(RINGS), 0), kMaxRings);
    // Rows include both the rim and the centre, hence nRings + 1. With 4 rings and a resolution of
    // 0.5, 5 * 0.5 + 0.5 gives 3; a level curve of 0.5 then gives 3 * 0.5 + 0.5 = 2 rows.
    const double a = std::trunc((nRings + 1) * static_cast<double>(SampleCurve(RINGS_RESOLUTION, fResolution)) + 0.5);
    double A = std::trunc(a * static_cast<double>(SampleCurve(LOD_RING_SEGMENTS, x)) + 0.5);
    // Written as a negated comparison so that NaN from a curve also becomes 2. At least two rows,
    // rim and centre, keep the later divisions by A - 1 from dividing by zero.
    if (!(A >= 2.0))
        A = 2.0;
    return static_cast<int>(std::min(A, static_cast<double>(kMaxRings + 1)));
}

int CCapNode::ComputeLipRingCount(float x) const
{
    const CTreeModel* pModel = GetModel();
    const float fResolution = pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f;
    const int nLip = std::min(std::max(GetIntValue(LIP), 0), kMaxLipRings);
    const double a = std::trunc(nLip * static_cast<double>(SampleCurve(LIP_RESOLUTION, fResolution)) + 0.5);
    double K = std::trunc(a * static_cast<double>(SampleCurve(LOD_LIP_SEGMENTS, x)) + 0.5);
    if (!(K >= 1.0))
        K = 1.0;
    // The value counts segments, so one more ring is returned: 3 segments make 4 rings. The result
    // is at least 2, which keeps K - 1 usable as a divisor in BuildRings.
    return static_cast<int>(std::min(K, static_cast<double>(kMaxLipRings))) + 1;
}

// ---- Level 0 and further levels ----

void CCapNode::BuildGeometry()
{
    // Resets the further levels as well, because they were built from the earlier state; BuildLod
    // creates the array again on demand.
    m_bDetailGeometry = false;
    m_pLods.reset();
    if (!IsPlaced())
    {
        EmptySkins(m_sLod0);
        return;
    }
    // BuildCapSurface only ever sets the excluded mark, so it has to be cleared before each build
    // or an earlier failure would stick.
    m_sLod0.SetExcluded(false);
    BuildCapSurface(m_sLod0, 0, 0.0f);
    if (m_sLod0.IsExcluded())
    {
        EmptySkins(m_sLod0);
        SetBoundingBox(LumBoundingBox());
        return;
    }
    BuildRings(m_sLod0, 0, 0.0f);
    ApplySpread(m_sLod0, 0);
    CopyLodPositions(m_sLod0);
    LumBoundingBox box;
    // Bounds are taken after the spread, which moves vertices, and before AddSubdivisionQuads,
    // which empties both skins and would leave nothing to measure.
    m_sLod0.m_cFirst.ComputeBounds(box);
    m_sLod0.m_cSecond.ComputeBounds(box);
    SetBoundingBox(box);
    m_vecSubdivisionQuads.clear();
    if (UsesSubdivision())
        AddSubdivisionQuads();
    m_bDetailGeometry = true;
    m_ucStateFlags |= STATE_HAS_SKIN;
}

void CCapNode::AddSubdivisionQuads()
{
    m_vecSubdivisionQuads.clear();
    CNode* pCage = GetCageNode();
    if (pCage == nullptr)
    {
        EmptySkins(m_sLod0);
        return;
    }
    // Packed wind modes keep the whole part / 1000 (the fraction has no corner slot).
    const CTreeModel* pModel = GetModel();
    // Below wind type 6 the corner value is cut to its whole part and divided by 1000, so 2345.7
    // becomes 2.345; from 6 on it is passed unchanged.
    const bool bPacked = (pModel != nullptr ? pModel->m_nWindStateType : 0) < 6;
    CNodeSkin* apSkins[2] = {&m_sLod0.m_cSecond, &m_sLod0.m_cFirst};
    const auto quadCount = [](const CNodeSkin& skin) {
        return skin.m_pQuadIndices != nullptr ? skin.m_uiNumQuadIndices / 4 : 0u;
    };
    // Whether two neighbouring corners of a quad are one point of the cage (within its weld).
    const auto collapses = [](const CNodeSkin& skin, uint32_t q) {
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t a = skin.m_pQuadIndices[4 * q + static_cast<uint32_t>(k)];
            const uint32_t b = skin.m_pQuadIndices[4 * q + static_cast<uint32_t>((k + 1) % 4)];
            // An index out of range is passed over here, because the corner loop below rejects the
            // whole face for it.
            if (a >= skin.m_uiNumVertices || b >= skin.m_uiNumVertices)
                continue;
            const LumVector3 d = skin.m_pVertices[a].m_vPosition - skin.m_pVertices[b].m_vPosition;
            if (std::fabs(d.x) <= Subdivision::kWeldTolerance && std::fabs(d.y) <= Subdivision::kWeldTolerance &&
                std::fabs(d.z) <= Subdivision::kWeldTolerance)
                return true;
        }
        return false;
    };
    // A band that closes up somewhere (no lip, and a slope that leaves part of the rim on the
    // branch's ring) has quads the cage cannot take: the band is left out, and the cap's rim
    // takes the places of the branch's last ring, to which the cage joins it.
    const CNodeSkin& band = m_sLod0.m_cSecond;
    bool bBandOut = false;
    // One collapsed quad is enough to leave out the whole band; a partly kept band would leave
    // holes in the cage.
    for (uint32_t q = 0; q < quadCount(band) && !bBandOut; ++q)
        bBandOut = collapses(band, q);
    // The rim is row 0 of the surface, so its vertices have the indices 0 to uiRim - 1.
    const uint32_t uiRim = m_vecGridRows.empty() ? 0u : static_cast<uint32_t>(m_vecGridRows[0].m_vVertices.size());
    for (int nKind = bBandOut ? 1 : 0; nKind < 2; ++nKind)
    {
        const CNodeSkin& skin = *apSkins[nKind];
        const uint32_t uiQuads = quadCount(skin);
        for (uint32_t q = 0; q < uiQuads; ++q)
        {
            if (collapses(skin, q))
                continue;
            SCageFaceRecord face;
            face.m_pOwner = this;
            // Despite its name, the field carries the part number, the same one GetSubdivisionSkin
            // takes.
            face.m_fZero = static_cast<float>(nKind);
            face.m_ucFree = 1;
            face.m_ucOwn = 1;
            bool bValid = true;
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t v = skin.m_pQuadIndices[4 * q + static_cast<uint32_t>(k)];
                if (v >= skin.m_uiNumVertices)
                {
                    bValid = false;
                    break;
                }
                const CSkinVertex& sv = skin.m_pVertices[v];
                std::array<float, CageCorner::COUNT>& c = face.m_aafCorners[static_cast<size_t>(k)];
                c.fill(0.0f);
                // Rim vertex c and vertex c of the band's first ring both come from column c of
                // the parent's ring, so the index can be used in either skin. Only the position is
                // replaced; texture coordinates and wind stay the surface's own.
                face.SetCornerPosition(k, bBandOut && nKind == 1 && v < uiRim && v < band.m_uiNumVertices
                                              ? band.m_pVertices[v].m_vPosition
                                              : sv.m_vPosition);
                c[CageCorner::TEXCOORD + 0] = sv.m_afTexCoords[0];
                c[CageCorner::TEXCOORD + 1] = sv.m_afTexCoords[1];
                for (int w = 0; w < 4; ++w)
                {
                    const float f = sv.m_afWindData[3 * w + 2];
                    c[static_cast<size_t>(CageCorner::WIND + w)] = bPacked ? std::trunc(f) / 1000.0f : f;
                }
            }
            if (bValid)
                m_vecSubdivisionQuads.push_back(face);
        }
    }
    // Has to wait until the loops are done, since they read positions from both skins. The emptied
    // skins then receive the limit surface from the cage.
    EmptySkins(m_sLod0);
    if (!m_vecSubdivisionQuads.empty())
        if (const CNodeCage* pCageKind = CageOf(pCage))
            pCageKind->AddSource(*pCage, *this);
}

void CCapNode::BuildLod(int nIndex, float fFactor, bool bRemove)
{
    // The level-0 build drops the array; a level asked for before the next SetLodCount finds
    // it again from the model's count.
    if (nIndex >= 1 && !m_pLods)
    {
        const CTreeModel* pModel = GetModel();
        if (pModel != nullptr && nIndex < pModel->GetLodCount())
            SetLodCount(pModel->GetLodCount());
    }
    STwoSkinLod* pRecord = GetLodRecord(nIndex);
    if (pRecord == nullptr)
        return;
    // Level 0 is not built here. BuildGeometry has already made it, and the rest of this method
    // only decides whether it is shown.
    if (nIndex >= 1)
    {
        pRecord->SetExcluded(false);
        BuildCapSurface(*pRecord, nIndex, fFactor);
        if (pRecord->IsExcluded())
            EmptySkins(*pRecord);
        else
        {
            BuildRings(*pRecord, nIndex, fFactor);
            ApplySpread(*pRecord, nIndex);
            CopyLodPositions(*pRecord);
        }
    }
    const CNode* pParent = GetParentNode();
    const CNodeLevels* pParentLevels = LevelsOf(pParent);
    // A level is kept only when the caller did not ask for removal and the parent shows it too; a
    // cap must not float where its branch is gone.
    if (!bRemove && pParent != nullptr && !(pParentLevels != nullptr && pParentLevels->IsLodHidden(*pParent, nIndex)))
    {
        // A level whose build found nothing stays empty.
        if (pRecord->m_cFirst.m_uiNumVertices > 0)
            pRecord->SetExcluded(false);
        // This restores any collapsed LOD positions, so levels have to be processed in rising
        // order. Handling level 1 after the removal of level 2 would undo the collapse of level 1.
        SetLodPositionsTo(pRecord->m_cFirst, nullptr);
        SetLodPositionsTo(pRecord->m_cSecond, nullptr);
        return;
    }
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    // The end point comes from the part's level 0 spine, because the parent may be hidden at the
    // level being removed.
    GetPartGeometry(0, pSpine, pSkin);
    if (pSpine == nullptr || pSpine->empty())
        return;
    pRecord->SetExcluded(true);
    STwoSkinLod* pPrevious = nIndex >= 1 ? GetLodRecord(nIndex - 1) : nullptr;
    // Only the last visible level is collapsed onto the branch's end. If levels 2 and 3 are both
    // removed, 2 collapses level 1, and 3 finds level 2 excluded and touches nothing.
    if (pPrevious != nullptr && !pPrevious->IsExcluded())
    {
        const LumVector3 end = pSpine->back().m_vecPosition;
        SetLodPositionsTo(pPrevious->m_cFirst, &end);
        SetLodPositionsTo(pPrevious->m_cSecond, &end);
    }
}

// ---- Cap surface ----

void CCapNode::BuildCapSurface(STwoSkinLod& record, int nLod, float x)
{
    // Works in three passes over the grid: sample the displacement, place the vertices, then
    // derive the frames. Each pass needs the one before it complete, since heights are scaled by
    // the range of all samples and normals read neighbouring rows.
    CNodeSkin& skin = record.m_cFirst;
    m_nCapMaterial = 0;
    const CNode* pParent = GetParentNode();
    skin.ResetCounts();
    m_vecGridRows.clear();
    if (pParent == nullptr)
    {
        record.SetExcluded(true);
        return;
    }
    m_nCapMaterial = GetIntOverrideValue(MATERIAL);
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pParentSkin = nullptr;
    GetPartGeometry(nLod, pSpine, pParentSkin);
    const CTreeModel* pModel = GetModel();
    if (IsPlaced() && pModel != nullptr && pModel->m_sTimelineData.m_bGrowth)
        m_bBuiltWhileGrowing = true;
    const int A = ComputeRowCount(x);
    if (pSpine == nullptr || pSpine->empty() || pParentSkin == nullptr || pParentSkin->m_uiNumVertices == 0 ||
        (UsesSubdivision() && IsSubdivisionAttachFailed()))
    {
        record.SetExcluded(true);
        return;
    }
    const SSpineVertex& L = pSpine->back();
    // The ring must lie inside the parent's skin and hold three distinct vertices.
    const int64_t s64 = L.m_nRingStart, n64 = L.m_nRingCount;
    // The parent's ring repeats its first vertex at the end, so a count of 4 means three distinct
    // points. The sums are 64-bit, so a large start or count cannot wrap past the test.
    if (s64 < 0 || n64 < 4 || s64 + n64 > static_cast<int64_t>(pParentSkin->m_uiNumVertices) ||
        pParentSkin->m_pVertices == nullptr)
    {
        record.SetExcluded(true);
        return;
    }
    // B drops the repeated seam vertex. A ring count of 9 with A = 3 gives B = 8, N = 2 * 8 + 1 =
    // 17 vertices and room for T = 8 * 15 = 120 indices.
    const uint32_t s = static_cast<uint32_t>(s64), B = static_cast<uint32_t>(n64 - 1);
    const uint64_t N = static_cast<uint64_t>(A - 1) * B + 1;
    const uint64_t T = static_cast<uint64_t>(B) * (6ull * static_cast<uint64_t>(A) - 3);
    // Indices are passed on as int32_t, so both counts have to fit that range before they are
    // narrowed.
    if (N > 0x7FFFFFFFu || T > 0x7FFFFFFFu)
    {
        record.SetExcluded(true);
        return;
    }
    const LumVector3 P = L.m_vecPosition;
    const float r = L.m_fRadius;
    const LumMatrix3& F = L.m_matFrame;
    const LumVector3 D = F.GetRow(2);
    m_fNormalLength = r * 0.25f;
    const uint32_t uiCentre = static_cast<uint32_t>(N - 1);
    skin.ReserveVertices(static_cast<uint32_t>(N));
    skin.ReserveIndices(static_cast<uint32_t>(T));
    m_vecGridRows.assign(static_cast<size_t>(A), SCapGridRow());

    // Indices.
    BuildCapStrips(skin, m_vecGridRows, A, B, uiCentre);

    // Texture-space matrix.
    LumMatrix4 M;
    M.m_af[12] = GetFloatValue(DISPLACEMENT_U_OFFSET);
    M.m_af[13] = GetFloatValue(DISPLACEMENT_V_OFFSET);
    // DISPLACEMENT_ANGLE is taken as radians and converted to degrees for the call, unlike ANGLE,
    // which is in whole turns.
    M.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, GetFloatValue(DISPLACEMENT_ANGLE) * kDegrees);
    const float fTile = GetFloatValue(DISPLACEMENT_UV_TILE);
    // Only the first two rows are scaled. The offsets in entries 12 and 13 stay as entered, so
    // changing the tile does not move the texture.
    for (int i = 0; i < 8; ++i)
        M.m_af[i] *= fTile;

    // Displacement samples and first positions.
    const int32_t nSource = m_aValues[DISPLACEMENT_SOURCE].GetEnum(m_vEdits);
    const CSkinVertex* pRing = pParentSkin->m_pVertices + s;
    // The start values mean that lo is never above 0.5. If all samples are 0.8, the range is 0.5
    // to 0.8 and each one scales to 1; if all are 0.5, lo equals hi and the cap stays flat.
    float lo = 0.5f, hi = -0.5f;
    for (int k = 0; k < A; ++k)
    {
        SCapGridRow& row = m_vecGridRows[static_cast<size_t>(k)];
        const float J = static_cast<float>(k) / static_cast<float>(A - 1);
        const size_t m = row.m_vVertices.size();
        row.m_vSamples.assign(m, 0.5f);
        for (size_t c = 0; c < m; ++c)
        {
            CSkinVertex& v = *row.m_vVertices[c];
            const CSkinVertex& q = pRing[c];
            v.m_vPosition = q.m_vPosition + (P - q.m_vPosition) * J;
            v.m_uiColor = q.m_uiColor;
            float Nn = 0.0f, Sn = 0.0f;
            // The centre row has one vertex, so m - 1 would be zero. It skips the angle and
            // samples the middle of the texture, moved by the offsets.
            if (k + 1 < A)
            {
                const float t = static_cast<float>(c) / static_cast<float>(m - 1) * kTwoPi;
                Nn = std::cos(t) * 0.5f * (1.0f - J);
                Sn = std::sin(t) * 0.5f * (1.0f - J);
            }
            const float u = Nn * M.m_af[0] + Sn * M.m_af[4] + M.m_af[12] + 0.5f;
            const float vv = Nn * M.m_af[1] + Sn * M.m_af[5] + M.m_af[13] + 0.5f;
            float fSample = pModel != nullptr ? pModel->EvaluateDisplacement(nSource, u, vv) : 0.5f;
            // A single non-finite sample would spoil lo or hi and with them the height of every
            // vertex, so it is replaced by the neutral 0.5.
            if (!std::isfinite(fSample))
                fSample = 0.5f;
            row.m_vSamples[c] = fSample;
            lo = std::min(lo, fSample);
            hi = std::max(hi, fSample);
        }
    }

    // Shape.
    const float a = GetFloatValue(ANGLE) * kTwoPi;
    LumMatrix3 turn;
    turn.RotateZ(-a * kDegrees);
    const float fSlope = GetFloatValue(SLOPE);
    const float fAbsSlope = std::fabs(fSlope * r);
    const float fAmount = GetFloatValue(DISPLACEMENT_AMOUNT);
    const float fOffset = GetFloatValue(OFFSET) * r;
    const float fThickness = GetFloatValue(LIP_THICKNESS);
    const float fScale = GetFloatValue(SCALE);
    const SLeafCurve amountCurve = GetCurve(DISPLACEMENT_AMOUNT);
    const CSkinSideRecord& firstSide = pParentSkin->m_pSideRecords[s];
    for (int k = 0; k < A; ++k)
    {
        SCapGridRow& row = m_vecGridRows[static_cast<size_t>(k)];
        const float R = static_cast<float>(k) / static_cast<float>(A - 1);
        const size_t m = row.m_vVertices.size();
        const bool bCentre = k + 1 == A;
        // The profile curve runs from 1 at the rim to 0 at the centre.
        const float fAmountCurve = amountCurve.Sample(1.0f - R);
        for (size_t c = 0; c < m; ++c)
        {
            CSkinVertex& v = *row.m_vVertices[c];
            CSkinSideRecord& side = *row.m_vSides[c];
            const float t = static_cast<float>(c) / static_cast<float>(m) * kTwoPi;
            const float sn = hi != lo ? (row.m_vSamples[c] - lo) / (hi - lo) : 0.0f;
            const float h = bCentre ? 0.5f : (1.0f + (std::sin(t) * turn.m_af[1] + std::cos(t) * turn.m_af[0])) * 0.5f;
            // Heights on the rim run from 0 to 1 around the ring and are drawn to 0.5 at the
            // centre. With slope 0.5 and radius 2, fAbsSlope is 1, so one side of the rim stays
            // level, the opposite side rises by 1 and the centre by 0.5. A negative slope swaps
            // the sides by using 1 - X.
            float X = (0.5f - h) * R + h;
            if (fSlope < 0.0f)
                X = 1.0f - X;
            X = X * fAbsSlope + sn * fAmount * fAmountCurve + fOffset;
            if (!std::isfinite(X))
                X = 0.0f;
            // Pulls each row toward the end point before the lift: a thickness of 0.25 shrinks the
            // rim to three quarters of its radius and leaves the gap that the band covers.
            v.m_vPosition = v.m_vPosition + (P - v.m_vPosition) * fThickness;
            v.m_vLodPosition = v.m_vPosition;
            v.m_vPosition = v.m_vPosition + D * X;
            v.m_fRefineWeight = 1.0f;
            v.m_fWindExtra1 = 0.0f;
            v.m_fWindExtra2 = 0.0f;
            // All cap vertices take the wind data of the ring's first vertex, so the cap has one
            // set of weights instead of a different one for each column.
            std::copy(pRing[0].m_afWindData, pRing[0].m_afWindData + 12, v.m_afWindData);
            side = CSkinSideRecord();
            std::copy(firstSide.m_afDetail, firstSide.m_afDetail + 3, side.m_afDetail);
            if (k == 0)
            {
                const float tu = static_cast<float>(c) / static_cast<float>(B) * kTwoPi + a;
                // Places the rim on a circle about (0.5, 0.5) with radius 0.5 * fScale; a scale of
                // 0.5 uses the range 0.25 to 0.75 of the texture.
                v.m_afTexCoords[0] = ((std::cos(tu) + 1.0f) * 0.5f - 0.5f) * fScale + 0.5f;
                v.m_afTexCoords[1] = ((std::sin(tu) + 1.0f) * 0.5f - 0.5f) * fScale + 0.5f;
            }
            else
            {
                // Inner rows interpolate from the rim's coordinates toward the texture's middle,
                // so row 0 has to be finished first. The centre has a single column and reads
                // column 0, whose share is zero there.
                const CSkinVertex& top = *m_vecGridRows[0].m_vVertices[bCentre ? 0 : c];
                v.m_afTexCoords[0] = top.m_afTexCoords[0] + (0.5f - top.m_afTexCoords[0]) * R;
                v.m_afTexCoords[1] = top.m_afTexCoords[1] + (0.5f - top.m_afTexCoords[1]) * R;
            }
        }
        row.m_vSamples.clear();
        row.m_vSamples.shrink_to_fit();
    }

    // Frames.
    LumMatrix3 gTurn;
    gTurn.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, -a * kDegrees);
    const LumVector3 G = gTurn.Transform(F.GetRow(0)).Normalized();
    CSkinVertex& centre = *m_vecGridRows.back().m_vVertices[0];
    for (int k = 0; k + 1 < A; ++k)
    {
        const std::vector<CSkinVertex*>& ring = m_vecGridRows[static_cast<size_t>(k)].m_vVertices;
        for (uint32_t c = 0; c < B; ++c)
        {
            CSkinVertex& v = *ring[c];
            // The last row has a single vertex, so indexing it by column would read past its end;
            // the ring next to it uses the centre directly.
            const LumVector3 inner = k + 2 == A ? centre.m_vPosition : m_vecGridRows[k + 1].m_vVertices[c]->m_vPosition;
            const LumVector3 outer = k == 0 ? v.m_vPosition : m_vecGridRows[k - 1].m_vVertices[c]->m_vPosition;
            const LumVector3 V = (inner - outer).Normalized();
            // Both neighbours wrap by modulo B, because the row does not repeat its first vertex.
            // Adding B first keeps the unsigned index from going below zero.
            const LumVector3 H = (ring[(c + 1) % B]->m_vPosition - ring[(c + B - 1) % B]->m_vPosition).Normalized();
            v.m_vNormal = H.Cross(V).Normalized();
            v.m_vBinormal = v.m_vNormal.Cross(G).Normalized();
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal).Normalized();
        }
    }
    LumVector3 sum;
    const std::vector<CSkinVertex*>& last = m_vecGridRows[static_cast<size_t>(A - 2)].m_vVertices;
    for (uint32_t c = 1; c < B; ++c)
        sum = sum + last[c]->m_vNormal;
    // The centre has no row beyond it to take a direction from, so its normal is averaged from the
    // innermost ring, whose normals must already be set.
    centre.m_vNormal = (sum * (1.0f / static_cast<float>(B - 1))).Normalized();
    centre.m_vBinormal = centre.m_vNormal.Cross(G).Normalized();
    centre.m_vTangent = centre.m_vBinormal.Cross(centre.m_vNormal).Normalized();

    // Quads.
    const bool bSubdivision = UsesSubdivision();
    // A subdivision parent needs quads whatever the model's geometry type, since
    // AddSubdivisionQuads reads only the quad indices. They are made from the grid, which keeps
    // the rings and the closing at the centre regular.
    if ((pModel != nullptr && pModel->GetBranchGeometryType() != 0) || bSubdivision)
    {
        if (bSubdivision)
            BuildCapCageQuads(skin, A, B, uiCentre);
        else
            skin.BuildQuadsFromTriangles();
    }
    else
        skin.ClearQuadIndices(true);
    skin.ApplyLoadedAO(true, true);
}

// ---- Lip band ----

void CCapNode::BuildRings(STwoSkinLod& record, int nLod, float x)
{
    CNodeSkin& band = record.m_cSecond;
    m_nBandMaterial = 0;
    const CNode* pParent = GetParentNode();
    band.ResetCounts();
    if (pParent == nullptr)
        return;
    const int K = ComputeLipRingCount(x);
    // The band continues the branch's bark, so it takes the branch's material and not the cap's.
    // With a parent that is no CBranchNode it stays 0.
    if (const auto* pBranch = dynamic_cast<const CBranchNode*>(pParent))
        m_nBandMaterial = pBranch->GetMaterialId(pBranch->GetMaterialValueIndex());
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pParentSkin = nullptr;
    if (!GetPartGeometry(nLod, pSpine, pParentSkin) || pParentSkin->m_pVertices == nullptr)
        return;
    const std::vector<SSpineVertex>& spine = *pSpine;
    const SSpineVertex& L = spine.back();
    const int64_t n64 = L.m_nRingCount;
    // The band needs the cap surface of this record (its rim is the band's last ring).
    if (n64 < 4 || m_vecGridRows.empty() || m_vecGridRows[0].m_vVertices.size() != static_cast<size_t>(n64 - 1))
        return;
    const uint32_t n = static_cast<uint32_t>(n64);
    const uint64_t T = static_cast<uint64_t>(n - 1) * static_cast<uint64_t>(K - 1) * 6;
    if (T == 0 || T > 0x7FFFFFFFu || static_cast<uint64_t>(n) * K > 0x7FFFFFFFu)
        return;

    // End point: the last segment of non-zero length.
    size_t j = spine.size() > 1 ? 1 : 0;
    // Walks back from the tip past segments of no length. For lengths 0, 1, 2, 2 it stops at i =
    // 2, so E is the third vertex and S the second.
    for (size_t i = spine.size(); i-- > 1;)
        if (spine[i].m_fLength > spine[i - 1].m_fLength)
        {
            j = i;
            break;
        }
    const SSpineVertex& E = spine[j];
    const SSpineVertex& S = spine[j > 0 ? j - 1 : 0];
    const float fDelta = E.m_fLength - S.m_fLength;
    // The branch's V per unit of length near its end: V rising from 0.5 to 1.0 over a length of 2
    // gives 0.25. The band goes on at this rate, so the bark texture does not change its scale at
    // the lip.
    const float fRate = fDelta != 0.0f ? (E.m_fBaseV - S.m_fBaseV) / fDelta : 1.0f;
    // E's ring is used only when it is as long as L's; every read stays inside the skin.
    const int64_t e64 = E.m_nRingCount == L.m_nRingCount ? E.m_nRingStart : L.m_nRingStart;
    if (e64 < 0 || e64 + n64 > static_cast<int64_t>(pParentSkin->m_uiNumVertices))
        return;
    const uint32_t e0 = static_cast<uint32_t>(e64);
    const LumVector3 Dp = S.m_matFrame.GetRow(2);

    // Indices.
    band.ReserveIndices(static_cast<uint32_t>(T));
    uint32_t w = 0;
    for (int k = 0; k + 1 < K; ++k)
    {
        band.BeginStrip();
        for (uint32_t c = 0; c < n; ++c)
        {
            band.AddStripIndex(static_cast<int32_t>((k + 1) * n + c), w);
            band.AddStripIndex(static_cast<int32_t>(k * n + c), w);
        }
    }
    band.SetIndexCount(w);
    const CTreeModel* pModel = GetModel();
    if ((pModel != nullptr && pModel->GetBranchGeometryType() != 0) || UsesSubdivision())
    {
        // Six indices hold the two triangles of one cell. The quad is the first triangle with the
        // second one's leading index set between its last two corners.
        const uint32_t uiPairs = w / 6;
        band.ReserveQuadIndices(uiPairs * 4);
        for (uint32_t q = 0; q < uiPairs; ++q)
        {
            const uint32_t* t = band.m_pIndices + 6 * q;
            uint32_t* o = band.m_pQuadIndices + 4 * q;
            o[0] = t[0], o[1] = t[1], o[2] = t[3], o[3] = t[2];
        }
        band.m_uiNumQuadIndices = uiPairs * 4;
    }
    else
        band.m_uiNumQuadIndices = 0;

    const float fHeight = GetFloatValue(LIP_HEIGHT);
    const float fThickness = GetFloatValue(LIP_THICKNESS);
    // The lift is scaled by height, thickness and radius together, so a lip without thickness does
    // not rise either.
    const float G = fHeight * fThickness * L.m_fRadius;
    const float Cl = std::min(fHeight, 1.0f);
    const SLeafCurve heightCurve = GetCurve(LIP_HEIGHT);
    band.ReserveVertices(n * static_cast<uint32_t>(K));
    const std::vector<CSkinVertex*>& rim = m_vecGridRows[0].m_vVertices;
    for (int k = 0; k < K; ++k)
    {
        const float tk = static_cast<float>(k) / static_cast<float>(K - 1);
        float h = 0.0f;
        if (k == K - 1)
            h = 1.0f;
        else if (k > 0)
        {
            // Blends even spacing with an S-curve that crowds rings toward both edges of the lip.
            // At tk = 0.25, e is about 0.047: height 0 gives h = 0.25, while height 1 or more
            // gives 0.047 + 0.33 * 0.203, about 0.114. The first and last rings are set directly
            // because e does not reach 0 or 1.
            const float e = 1.0f / (1.0f + std::exp(-(12.0f * tk - 6.0f)));
            h = e + (1.0f - 0.67f * Cl) * (tk - e);
        }
        const float f = heightCurve.Sample(h);
        // A curve that does not start at 0 would lift ring 0 off the parent's ring and open a gap,
        // so the user is told. Without height or thickness the lift is zero anyway.
        if (k == 0 && f != 0.0f && G != 0.0f)
            QueueMessage(kLipStartHint);
        for (uint32_t c = 0; c < n; ++c)
        {
            const uint32_t i = static_cast<uint32_t>(k) * n + c;
            // Copies the whole vertex, so colour, wind data and U continue from the branch; the
            // lines below change only what differs on the band.
            band.m_pVertices[i] = pParentSkin->m_pVertices[e0 + c];
            band.m_pSideRecords[i] = pParentSkin->m_pSideRecords[e0 + c];
            const LumVector3 Q = band.m_pVertices[i].m_vPosition;
            // The rim lacks the seam vertex, so the band's last column takes rim vertex 0 again.
            const LumVector3 Rc = rim[c == n - 1 ? 0 : c]->m_vPosition;
            band.m_pVertices[i].m_vPosition = Q + (Rc - Q) * h + Dp * (f * G);
        }
    }
    // Normals toward the lip's centre line, and V along the band.
    for (uint32_t c = 0; c < n; ++c)
    {
        const LumVector3 Rc = rim[c == n - 1 ? 0 : c]->m_vPosition;
        // The centre line lies midway between the parent's ring and the rim, set back along the
        // axis by half the lip's thickness, so that directions away from it fan outward over the
        // lip.
        const LumVector3 Cc = (band.m_pVertices[c].m_vPosition + Rc) * 0.5f - Dp * (fThickness * E.m_fRadius * 0.5f);
        const float fBaseV = band.m_pVertices[c].m_afTexCoords[1];
        float fRun = 0.0f;
        for (int k = 1; k < K; ++k)
        {
            CSkinVertex& v = band.m_pVertices[static_cast<uint32_t>(k) * n + c];
            fRun += (v.m_vPosition - band.m_pVertices[static_cast<uint32_t>(k - 1) * n + c].m_vPosition).Length();
            // V grows with the distance run along the column from ring 0: at a rate of 0.25, 2
            // units add 0.5 to the branch's own V.
            v.m_afTexCoords[1] = fRun * fRate + fBaseV;
            DetailKinds::TurnFrameToward(v, v.m_vPosition - Cc);
        }
    }
    // Surface normals.
    for (int k = 0; k < K; ++k)
        for (uint32_t c = 0; c < n; ++c)
        {
            CSkinVertex& v = band.m_pVertices[static_cast<uint32_t>(k) * n + c];
            const auto At = [&](int kk, uint32_t cc) -> const LumVector3& {
                return band.m_pVertices[static_cast<uint32_t>(kk) * n + cc].m_vPosition;
            };
            const LumVector3 up = k + 1 < K ? At(k + 1, c) : v.m_vPosition;
            const LumVector3 down = k > 0 ? At(k - 1, c) : v.m_vPosition;
            // Columns 0 and n - 1 are the same point, so each steps over its twin. With n = 9,
            // column 0 looks back to 7 and column 8 looks on to 1; both copies get the same
            // direction and the seam does not show in the shading.
            const uint32_t cPrev = c == 0 ? n - 2 : c - 1;
            const uint32_t cNext = c + 1 == n ? 1 : c + 1;
            const LumVector3 V = (up - down).Normalized();
            const LumVector3 H = (At(k, cNext) - At(k, cPrev)).Normalized();
            LumVector3 N = H.Cross(V).Normalized();
            if (m_bFlipped)
                N = N * -1.0f;
            if (DetailKinds::TurnFrameToward(v, N) && m_bFlipped)
            {
                v.m_vNormal = v.m_vNormal * -1.0f;
                v.m_vBinormal = v.m_vBinormal * -1.0f;
            }
        }
    // Ring 0 keeps the parent's frames.
    for (uint32_t c = 0; c < n; ++c)
    {
        const CSkinVertex& q = pParentSkin->m_pVertices[e0 + c];
        CSkinVertex& v = band.m_pVertices[c];
        // For a flipped cap CopyLodPositions negates normals and binormals again, so negating them
        // here leaves ring 0 with exactly the parent's frame. This loop has to follow the one
        // above, which writes ring 0 as well.
        const float fSign = m_bFlipped ? -1.0f : 1.0f;
        v.m_vNormal = q.m_vNormal * fSign;
        v.m_vTangent = q.m_vTangent;
        v.m_vBinormal = q.m_vBinormal * fSign;
    }
    band.ApplyLoadedAO(true, true);
}

// ---- Spread and finish ----

void CCapNode::ApplySpread(STwoSkinLod& record, int nLod)
{
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSkin = nullptr;
    if (GetParentNode() == nullptr || !GetPartGeometry(nLod, pSpine, pSkin))
        return;
    // Spread acts through the lip's height plus the offset; when these add up to zero, nothing
    // moves.
    const float g = GetFloatValue(SPREAD) * (GetFloatValue(LIP_HEIGHT) + GetFloatValue(OFFSET));
    if (g == 0.0f)
        return;
    const SSpineVertex& L = pSpine->back();
    const LumVector3 D = L.m_matFrame.GetRow(2).Normalized();
    const LumVector3 P = L.m_vecPosition;
    CNodeSkin* apSkins[2] = {&record.m_cSecond, &record.m_cFirst};
    float H = 0.0f;
    // The highest point is taken over both skins, so they share one scale. Vertices at the same
    // position then move by the same amount, and the band and the surface do not come apart.
    for (CNodeSkin* pS : apSkins)
        for (uint32_t i = 0; i < pS->m_uiNumVertices; ++i)
            H = std::max(H, (pS->m_pVertices[i].m_vPosition - P).Dot(D));
    // With nothing above the end point there is no height to divide by; the negated test also
    // stops on NaN.
    if (!(H > 0.0f))
        return;
    const SLeafCurve curve = GetCurve(SPREAD);
    for (CNodeSkin* pS : apSkins)
        for (uint32_t i = 0; i < pS->m_uiNumVertices; ++i)
        {
            LumVector3& p = pS->m_pVertices[i].m_vPosition;
            const float fHeight = (p - P).Dot(D);
            const LumVector3 radial = (p - P) - D * fHeight;
            // Moves points only across the axis, so heights stay as they are. Spread 0.5 with
            // height 1 and no offset gives g = 0.5; where the curve is 1, the radius grows by a
            // quarter, from 2 to 2.5. A negative spread draws the points inward.
            p = p + radial * (curve.Sample(fHeight / H) * g * 0.5f);
        }
}

// Has to run after the spread and once per build: a second run on a flipped cap would turn normals
// and winding back.
void CCapNode::CopyLodPositions(STwoSkinLod& record)
{
    for (CNodeSkin* pS : {&record.m_cFirst, &record.m_cSecond})
    {
        for (uint32_t i = 0; i < pS->m_uiNumVertices; ++i)
        {
            CSkinVertex& v = pS->m_pVertices[i];
            v.m_vLodPosition = v.m_vPosition;
            if (m_bFlipped)
            {
                v.m_vNormal = v.m_vNormal * -1.0f;
                v.m_vBinormal = v.m_vBinormal * -1.0f;
            }
        }
        // Reversing the winding goes with the negated normals above; doing only one of them would
        // leave faces and shading pointing opposite ways.
        if (m_bFlipped)
            pS->FlipWinding();
    }
}
