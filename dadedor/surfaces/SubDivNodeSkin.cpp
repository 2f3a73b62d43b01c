// The geometry step of a SubDiv node: cage spine, rings, and the cage quads handed to the cage
// node (ring gaps, the join to the parent's hole, the rounded cap at the tip), which writes the
// limit surface back into the branch and cap skins.
#include <algorithm>
#include <cmath>

#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace SubDivValue;

namespace {

// Turns the spine and rings of a node into cage quads and registers the node with the nearest cage
// node above it. The faces lie in one list in a fixed order: ring gaps from base to tip, then the
// join to the parent's hole, then the cap, with the index quads kept parallel to them. The later
// parts read and rewrite corners of the earlier ones, so the order of the steps matters.
// Registration comes last, when the list is complete, and is left out for a node whose junction
// failed.
constexpr float kTwoPi = 6.28318530717959f;
using Corner = std::array<float, CageCorner::COUNT>;

// Corner slots: upper point k + 1, upper point k, lower point k, lower point k + 1.
enum
{
    UPPER_NEXT = 0,
    UPPER = 1,
    LOWER = 2,
    LOWER_NEXT = 3
};

// Writes three neighbouring slots, so nSlot must be the first of a vector's three; the size of the
// array is not checked.
void SetVector(Corner& c, int nSlot, const LumVector3& v)
{
    c[static_cast<size_t>(nSlot)] = v.x;
    c[static_cast<size_t>(nSlot) + 1] = v.y;
    c[static_cast<size_t>(nSlot) + 2] = v.z;
}

LumVector3 GetVector(const Corner& c, int nSlot)
{
    return {c[static_cast<size_t>(nSlot)], c[static_cast<size_t>(nSlot) + 1], c[static_cast<size_t>(nSlot) + 2]};
}

// The displacement goes into its own slots and is not added to the position. Wind and parameter
// belong to the ring, not to the point, and so come from the caller. Slots not set here stay 0.
Corner CornerOf(const SCageVertexRecord& v, const std::array<float, 4>& afWind, float fParameter)
{
    Corner c{};
    SetVector(c, CageCorner::POSITION, v.m_vecPosition);
    SetVector(c, CageCorner::DIRECTION, v.m_vecNormal);
    c[CageCorner::VECTOR + 0] = v.m_afVector[0];
    c[CageCorner::VECTOR + 1] = v.m_afVector[1];
    c[CageCorner::VECTOR + 2] = v.m_afVector[2];
    c[CageCorner::RELAX] = v.m_fRelaxWeight;
    c[CageCorner::TEXCOORD + 0] = v.m_afTexCoords[0];
    c[CageCorner::TEXCOORD + 1] = v.m_afTexCoords[1];
    for (int i = 0; i < 4; ++i)
        c[static_cast<size_t>(CageCorner::WIND + i)] = afWind[static_cast<size_t>(i)];
    c[CageCorner::PARAMETER] = fParameter;
    return c;
}

}  // namespace

// The search ends at the first ancestor that is not a node, even if a cage node lies beyond it; of
// several cage nodes the nearest wins.
CCageNode* CSubDivNode::FindCageNode() const
{
    for (const LumDisplayObject* p = GetParent(); p != nullptr && p->IsNode(); p = p->GetParent())
        if (auto* pCage = dynamic_cast<const CCageNode*>(p))
            return const_cast<CCageNode*>(pCage);
    return nullptr;
}

// Index 0 is the branch skin and 1 the cap skin; other indices give null.
CNodeSkin* CSubDivNode::GetSkin(int nSkin)
{
    return nSkin == 0 ? &m_cBranchSkin : (nSkin == 1 ? &m_cCapSkin : nullptr);
}

// Callers must expect null, both before any faces are built and when the junction failed, even
// though the list may then hold faces.
const std::vector<SCageFaceRecord>* CSubDivNode::GetCageFaces() const
{
    return m_vCageFaces.empty() || m_bJunctionFailed ? nullptr : &m_vCageFaces;
}

// All results of the last build are cleared before the tests, so a node that no longer has a spine
// or a valid position ends up with empty cage lists and without the skin flag instead of keeping
// old geometry.
void CSubDivNode::BuildGeometry()
{
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    m_vCageSpine.clear();
    m_cBranchSkin.ResetCounts();
    m_cCapSkin.ResetCounts();
    m_vCageFaces.clear();
    m_vCageFaceIndices.clear();
    m_vCageVertices.clear();
    m_vSeamVertices.clear();
    // Holes cut into the faces just cleared are gone: the children cut again.
    ++m_uiCageStamp;
    m_ucStateFlags |= STATE_CHILDREN_DIRTY;
    m_boxNode = LumBoundingBox();
    for (const SSpineVertex& v : m_vSpine)
        m_boxNode.GrowToInclude(v.m_vecPosition);
    if (!m_vSpine.empty() && HasValidPosition())
    {
        const auto* pParent = dynamic_cast<const CSubDivNode*>(GetParentNode());
        // Choice 0 means none of its own: the material is then taken from the parent, if that is a
        // SubDiv node too.
        m_nBranchMaterial = m_aValues[MATERIALS_BRANCH].GetIntOverride(m_vEdits);
        if (m_nBranchMaterial == 0 && pParent != nullptr)
            m_nBranchMaterial = pParent->GetMaterialChoice(MATERIALS_BRANCH);
        m_nCapMaterial = m_aValues[MATERIALS_CAP].GetIntOverride(m_vEdits);
        if (m_nCapMaterial == 0 && pParent != nullptr)
            m_nCapMaterial = pParent->GetMaterialChoice(MATERIALS_CAP);
        // The order is fixed: the rings are placed on the cage spine, and the quads are made from
        // the rings.
        BuildCageSpine();
        BuildCageRings();
        BuildSubdivisionSkin();
        m_ucStateFlags |= STATE_HAS_SKIN;
        m_bCollectionPending = true;
        RequestLevelEnd();
    }
    // Set last, because BuildCageRings still grows the box by its points. Without rings it covers
    // the spine alone.
    SetBoundingBox(m_boxNode);
}

void CSubDivNode::BuildSubdivisionSkin()
{
    CCageNode* pCage = FindCageNode();
    if (pCage == nullptr || m_vCageSpine.empty())
        return;
    const size_t n = m_vCageSpine.size();
    const size_t S = static_cast<size_t>(std::max(m_vCageSpine.front().m_nRingCount, 0));
    // The seam list is checked as well, because the closing quad of a gap reads the seam points of
    // both its rings.
    if (S == 0 || m_vCageVertices.size() < n * S || m_vSeamVertices.size() < n)
        return;
    // The join has one quad per loop point and needs a base ring of the same size; after a cut to
    // the ring limit the sizes differ and the join is left out.
    const bool bJoin = !m_vJunctionLoop.empty() && !m_bJunctionFailed && m_vJunctionLoop.size() == S;
    const size_t P = bJoin ? m_vJunctionLoop.size() : 0;
    // With 4 rings of 8 points and a loop of 8 there are 3 * 8 + 8 = 32 faces: the gaps take 0 to
    // 23, the join starts at 24. BuildCapCage appends behind them.
    m_vCageFaces.assign((n - 1) * S + P, SCageFaceRecord());
    m_vCageFaceIndices.assign((n - 1) * S + P, SCageQuadRecord());

    const CTreeModel* pModel = GetModel();
    // Without a model the state type counts as 0 and the values are split. Only components 0 and 2
    // are packed: 2345.67 becomes 2.345.
    const bool bSplit = (pModel != nullptr ? pModel->m_nWindStateType : 0) <= 5;
    std::vector<std::array<float, 4>> vWind(n);
    for (size_t r = 0; r < n; ++r)
    {
        std::array<float, 4>& w = vWind[r];
        std::copy(m_vCageSpine[r].m_afWind, m_vCageSpine[r].m_afWind + 4, w.begin());
        // Packed modes: the whole part / 1000 stays (the fraction has no corner slot).
        if (bSplit)
            for (size_t i : {size_t(0), size_t(2)})
                w[i] = std::trunc(w[i]) / 1000.0f;
    }

    for (size_t r = 0; r + 1 < n; ++r)
    {
        const uint32_t uiLower = static_cast<uint32_t>(r * S), uiUpper = static_cast<uint32_t>((r + 1) * S);
        // Remembers where the last gap starts, because BuildCapCage takes the tip ring from its
        // upper corners.
        if (r + 2 == n)
            m_nLastGapFace = static_cast<int>(r * S);
        for (size_t k = 0; k < S; ++k)
        {
            // The last quad wraps to point 0, so the index quads form a closed tube without a
            // doubled seam.
            const size_t k1 = (k + 1) % S;
            SCageFaceRecord& face = m_vCageFaces[r * S + k];
            face.m_pOwner = this;
            face.m_aafCorners[UPPER_NEXT] =
                CornerOf(m_vCageVertices[uiUpper + k1], vWind[r + 1], m_vCageSpine[r + 1].m_fParameter);
            face.m_aafCorners[UPPER] = CornerOf(m_vCageVertices[uiUpper + k], vWind[r + 1], m_vCageSpine[r + 1].m_fParameter);
            face.m_aafCorners[LOWER] = CornerOf(m_vCageVertices[uiLower + k], vWind[r], m_vCageSpine[r].m_fParameter);
            face.m_aafCorners[LOWER_NEXT] = CornerOf(m_vCageVertices[uiLower + k1], vWind[r], m_vCageSpine[r].m_fParameter);
            // Point 0 has the U of the ring's start. With 8 points and 1 tile, the closing quad
            // would run from 0.875 back to 0 and squeeze the whole texture into one quad; the seam
            // value lets it end at 1.
            if (k1 == 0)
            {
                // The quad that closes the ring takes the seam points' U.
                face.m_aafCorners[UPPER_NEXT][CageCorner::TEXCOORD] = m_vSeamVertices[r + 1].m_afTexCoords[0];
                face.m_aafCorners[LOWER_NEXT][CageCorner::TEXCOORD] = m_vSeamVertices[r].m_afTexCoords[0];
            }
            SCageQuadRecord& quad = m_vCageFaceIndices[r * S + k];
            quad.m_auiIndices[UPPER_NEXT] = uiUpper + static_cast<uint32_t>(k1);
            quad.m_auiIndices[UPPER] = uiUpper + static_cast<uint32_t>(k);
            quad.m_auiIndices[LOWER] = uiLower + static_cast<uint32_t>(k);
            quad.m_auiIndices[LOWER_NEXT] = uiLower + static_cast<uint32_t>(k1);
            quad.m_ucFlag = 1;
        }
    }

    if (bJoin)
    {
        const size_t F0 = (n - 1) * S;
        // Taken before the insert below: the loop points are appended behind the ring points, and
        // this is the index of the first.
        const uint32_t uiLoop = static_cast<uint32_t>(m_vCageVertices.size());
        // The running length around the loop has P + 1 entries; the last one includes the closing
        // edge and is the perimeter.
        std::vector<float> vDistance(P + 1, 0.0f);
        for (size_t i = 1; i <= P; ++i)
            vDistance[i] = vDistance[i - 1] +
                           (m_vJunctionLoop[i % P].m_vecPosition - m_vJunctionLoop[i - 1].m_vecPosition).Length();
        m_vCageVertices.insert(m_vCageVertices.end(), m_vJunctionLoop.begin(), m_vJunctionLoop.end());
        // The loop corners use the wind of the first ring, so both edges of the join carry the
        // same values.
        std::array<float, 4> w = vWind[0];
        for (size_t i = 0; i < P; ++i)
        {
            const size_t i1 = (i + 1) % P;
            SCageFaceRecord& face = m_vCageFaces[F0 + i];
            face.m_pOwner = this;
            // Join and cap quads are set to 0 here and in addQuad, while those of the ring gaps
            // keep the record's default.
            face.m_ucOwn = 0;
            // The base-ring corners are those of the first ring gap.
            face.m_aafCorners[UPPER_NEXT] = m_vCageFaces[i].m_aafCorners[LOWER_NEXT];
            // Copying from the gap quads keeps the seam U and the displacement equal on both sides
            // of the base ring, so the gaps must be filled before this.
            face.m_aafCorners[UPPER] = m_vCageFaces[i].m_aafCorners[LOWER];
            face.m_aafCorners[LOWER] = CornerOf(m_vJunctionLoop[i], w, m_vCageSpine[0].m_fParameter);
            face.m_aafCorners[LOWER_NEXT] = CornerOf(m_vJunctionLoop[i1], w, m_vCageSpine[0].m_fParameter);
            face.m_aafCorners[LOWER][CageCorner::TEXCOORD + 1] = m_fJunctionBaseV;
            face.m_aafCorners[LOWER_NEXT][CageCorner::TEXCOORD + 1] = m_fJunctionBaseV;
            SCageQuadRecord& quad = m_vCageFaceIndices[F0 + i];
            quad.m_auiIndices[UPPER_NEXT] = static_cast<uint32_t>(i1);
            quad.m_auiIndices[UPPER] = static_cast<uint32_t>(i);
            quad.m_auiIndices[LOWER] = uiLoop + static_cast<uint32_t>(i);
            quad.m_auiIndices[LOWER_NEXT] = uiLoop + static_cast<uint32_t>(i1);
            quad.m_ucFlag = 1;
        }
        RelaxJunctionRing();
        // The loop's U runs from the first junction quad's to the last one's by distance.
        const float fStart = m_vCageFaces[F0].m_aafCorners[UPPER][CageCorner::TEXCOORD];
        const float fEnd = m_vCageFaces[F0 + P - 1].m_aafCorners[UPPER_NEXT][CageCorner::TEXCOORD];
        const float fPerimeter = vDistance[P];
        for (size_t i = 0; i < P; ++i)
        {
            auto u = [&](size_t j) {
                // U follows distance, not the point count, so uneven loop points do not stretch
                // the texture: from 0 to 2 over a perimeter of 4, a point at distance 1 gets 0.5.
                // A loop of no length falls back to even steps.
                return fPerimeter > 0.0f ? fStart + (fEnd - fStart) * vDistance[j] / fPerimeter
                                         : fStart + (fEnd - fStart) * static_cast<float>(j) / static_cast<float>(P);
            };
            m_vCageFaces[F0 + i].m_aafCorners[LOWER][CageCorner::TEXCOORD] = u(i);
            // For the last quad this is u(P), which equals fEnd; using point 0 instead would send
            // U back to the start.
            m_vCageFaces[F0 + i].m_aafCorners[LOWER_NEXT][CageCorner::TEXCOORD] = u(i + 1);
        }
    }

    BuildCapCage();
    if (!m_vCageFaces.empty() && !m_bJunctionFailed)
        pCage->AddSubdivisionSource(this);
}

// Closes the tip in three steps: it displaces the tip ring, sets lip rings on it, and fills the
// middle with a dome. All cap points derive from the tip ring and its centre.
void CSubDivNode::BuildCapCage()
{
    const size_t n = m_vCageSpine.size();
    const size_t N = static_cast<size_t>(std::max(m_vCageSpine.back().m_nRingCount, 0));
    // An odd ring cannot be closed with quads of three ring points: the tip stays open.
    if (n < 2 || N < 2 || N % 2 != 0 || m_nLastGapFace < 0 ||
        static_cast<size_t>(m_nLastGapFace) + N > m_vCageFaces.size())
        return;
    const SSpineVertex& last = m_vCageSpine[n - 1];
    const SSpineVertex& before = m_vCageSpine[n - 2];
    const LumVector3 T = (last.m_vecPosition - before.m_vecPosition).Normalized();
    const float fTipRadius = last.m_fRadius;
    const float fDistance = (last.m_vecPosition - before.m_vecPosition).Length();
    // V per unit of length in the last gap, used to carry the branch's V on over the lip without a
    // jump in scale.
    const float fRatio = fDistance != 0.0f ? (last.m_fBaseV - before.m_fBaseV) / fDistance : 1.0f;

    const float b = std::min(std::max(GetFloatValue(CAP_BORDER), 0.0f), 1.0f);
    const float fCapOffset = GetFloatValue(CAP_OFFSET);
    // The lip height is scaled by the border too, so a border of 0 removes the lip and leaves the
    // single plain ring.
    const float h = GetFloatValue(CAP_LIP) * fTipRadius * b;
    const float fSharpness = std::min(std::max(GetFloatValue(CAP_LIP_SHARPNESS), 0.0f), 1.0f);
    const float fCapAngle = GetFloatValue(CAP_ANGLE) * 360.0f;
    const float fSlope = GetFloatValue(CAP_SLOPE);
    const float c = std::min(std::max(GetFloatValue(CAP_COVERAGE), 0.0f), 1.0f);
    const float fAmount = GetFloatValue(CAP_DISPLACEMENT_AMOUNT) * fTipRadius * SampleCurve(CAP_DISPLACEMENT_AMOUNT, 0.0f);
    const float fDisplacementAngle = GetFloatValue(CAP_DISPLACEMENT_ANGLE) * 360.0f;
    const float fTile = GetFloatValue(CAP_DISPLACEMENT_UV_TILE);
    const float fUOffset = GetFloatValue(CAP_DISPLACEMENT_U_OFFSET);
    const float fVOffset = GetFloatValue(CAP_DISPLACEMENT_V_OFFSET);
    const int32_t nSource = GetIntValue(CAP_DISPLACEMENT_SOURCE);
    const float fTextureAngle = GetFloatValue(CAP_TEXTURE_ANGLE) * 360.0f;
    const CTreeModel* pModel = GetModel();
    auto turn = [](float x, float y, float fDegrees) {
        const float a = fDegrees * kTwoPi / 360.0f;
        return LumVector2{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
    };
    // The map's displacement at a direction around the tip scaled by s (1 at the tip ring).
    auto sample = [&](float a, float s) {
        // Scale 1 is the tip ring and 0 the centre, where the direction no longer matters and only
        // the offsets pick the spot on the map.
        const LumVector2 uv = turn(std::cos(a) * c * fTile * s, std::sin(a) * c * fTile * s, fDisplacementAngle);
        const float f = pModel != nullptr ? pModel->EvaluateDisplacement(nSource, uv.x + fUOffset, uv.y + fVOffset) : 0.5f;
        return std::isfinite(f) ? (f - 0.5f) * fAmount : 0.0f;
    };

    // The tip ring: the upper corners of the last ring gap, displaced along the tip.
    const size_t F0 = static_cast<size_t>(m_nLastGapFace);
    struct SCapPoint
    {
        Corner corner{};
        LumVector3 position;
        LumVector3 direction;
        float fDistance = 0.0f;
        float fAngle = 0.0f;
    };
    // Point N repeats point 0 in place but carries the seam's U, so quads can use i + 1 without
    // wrapping.
    std::vector<SCapPoint> vTip(N + 1);
    LumVector3 centre;
    for (size_t i = 0; i <= N; ++i)
    {
        SCapPoint& p = vTip[i];
        p.corner = i < N ? m_vCageFaces[F0 + i].m_aafCorners[UPPER] : m_vCageFaces[F0 + N - 1].m_aafCorners[UPPER_NEXT];
        // The i % N gives the repeated point the same angle as point 0, and thus the same
        // displacement, which keeps the ring closed.
        p.fAngle = kTwoPi * static_cast<float>(i % N) / static_cast<float>(N);
        const float x = turn(std::cos(p.fAngle), std::sin(p.fAngle), fCapAngle).x;
        // The slope term goes from 0 on one side to the full value on the other: with a slope of
        // 0.5 and a radius of 2, x = -1 adds 0, x = 0 adds 0.5 and x = 1 adds 1.
        const float d = sample(p.fAngle, 1.0f) + (x + 1.0f) * 0.5f * fSlope * fTipRadius;
        p.position = GetVector(p.corner, CageCorner::POSITION) + T * d;
        p.direction = GetVector(p.corner, CageCorner::DIRECTION);
        // The tip has moved along the branch by d, so V moves with it and the bark is not
        // stretched.
        p.corner[CageCorner::TEXCOORD + 1] += d * fRatio;
        SetVector(p.corner, CageCorner::POSITION, p.position);
        // The repeated point is left out, or it would pull the centre towards the seam.
        if (i < N)
            centre = centre + p.position;
    }
    centre = centre * (1.0f / static_cast<float>(N));
    // The moved tip is written back to the last gap, so that tube and cap share the same corners;
    // without this a gap would open between them. The points in m_vCageVertices are not changed.
    for (size_t i = 0; i < N; ++i)
    {
        m_vCageFaces[F0 + i].m_aafCorners[UPPER] = vTip[i].corner;
        m_vCageFaces[F0 + i].m_aafCorners[UPPER_NEXT] = vTip[i + 1].corner;
    }

    const float fRelax = GetFloatValue(RELAX_SCALE) * fTipRadius * SampleCurve(RELAX_SCALE, 1.0f);
    // The corners come in slot order: upper next, upper, lower, lower next. nPart is 0 for the lip
    // and 1 for the dome. A quad record is added with every face to keep both lists the same
    // length, with only its flag set.
    auto addQuad = [&](const Corner& c0, const Corner& c1, const Corner& c2, const Corner& c3, int nPart) {
        SCageFaceRecord face;
        face.m_pOwner = this;
        face.m_fZero = static_cast<float>(nPart);
        face.m_ucOwn = 0;
        face.m_aafCorners = {c0, c1, c2, c3};
        for (Corner& corner : face.m_aafCorners)
            corner[CageCorner::RELAX] = fRelax;
        m_vCageFaces.push_back(face);
        SCageQuadRecord quad;
        quad.m_ucFlag = 1;
        m_vCageFaceIndices.push_back(quad);
    };

    // Lip rings: 3 with a lip, else 1; ring 0 is the tip ring.
    const int R = h != 0.0f ? 3 : 1;
    std::vector<std::vector<SCapPoint>> vRings(1, vTip);
    for (int r = 1; r <= R; ++r)
    {
        // The three rings sit at 1/3, 2/3 and 1 of the border. Sharpness moves the first outwards
        // and the second inwards: 0.5 gives about 0.17 and 0.83, and 1 gives 0 and 1, which makes
        // the sides of the lip upright.
        float w = static_cast<float>(r) / static_cast<float>(R);
        if (R == 3 && r == 1)
            w *= 1.0f - fSharpness;
        else if (R == 3 && r == 2)
            w += (1.0f - w) * fSharpness;
        // A reference into vRings, valid only until the push_back at the end of the pass, which
        // may move the rings.
        const std::vector<SCapPoint>& previous = vRings.back();
        std::vector<SCapPoint> ring(N + 1);
        for (size_t i = 0; i <= N; ++i)
        {
            SCapPoint& p = ring[i];
            p = vTip[i];
            // Measured from the tip ring, not from the previous ring, so the steps do not add up.
            // Rings 1 and 2 are then raised by the lip height, while ring 3 is back at the level
            // of the cap.
            p.position = vTip[i].position + (centre - vTip[i].position) * (w * b) + T * (w * fTipRadius * fCapOffset);
            if (R == 3 && (r == 1 || r == 2))
                p.position = p.position + T * h;
            const LumVector3 step = p.position - previous[i].position;
            // The length along the surface is summed from ring to ring, so V also counts the way
            // up and down the lip.
            p.fDistance = previous[i].fDistance + step.Length();
            const LumVector3 tangent = GetVector(vTip[(i + 1) % (N + 1)].corner, CageCorner::POSITION) -
                                       GetVector(vTip[i == 0 ? 0 : i - 1].corner, CageCorner::POSITION);
            p.direction = step.Cross(tangent).Normalized();
            p.corner[CageCorner::TEXCOORD + 1] = vTip[i].corner[CageCorner::TEXCOORD + 1] + fRatio * p.fDistance;
            // Only ring 0 keeps the branch's displacement, since it is shared with the tube; it
            // fades out over the first lip quads.
            for (int v = 0; v < 3; ++v)
                p.corner[static_cast<size_t>(CageCorner::VECTOR + v)] = 0.0f;
            SetVector(p.corner, CageCorner::POSITION, p.position);
        }
        // A ring between two lip surfaces gets the mean of both directions, which rounds the
        // shading there. This needs the next ring, so a ring is corrected one pass later.
        if (R == 3 && r > 1)
            for (size_t i = 0; i <= N; ++i)
                vRings.back()[i].direction = (vRings.back()[i].direction + ring[i].direction).Normalized();
        vRings.push_back(ring);
    }
    // The directions go into the corners only now, after the last blending.
    for (std::vector<SCapPoint>& ring : vRings)
        for (SCapPoint& p : ring)
            SetVector(p.corner, CageCorner::DIRECTION, p.direction);
    for (size_t r = 0; r + 1 < vRings.size(); ++r)
        for (size_t i = 0; i < N; ++i)
            addQuad(vRings[r + 1][i + 1].corner, vRings[r + 1][i].corner, vRings[r][i].corner, vRings[r][i + 1].corner,
                    0);

    // The dome: rings towards the centre with the cap's own texture coordinates, then quads of
    // three ring points and the centre.
    const int nCapRings = std::min(std::max(GetIntValue(SEGMENTS_CAP_RINGS), 1), kMaxCapRings);
    // The count is cut to the limit silently above; the message tells the user that the cap has
    // fewer rings than asked for.
    if (GetIntValue(SEGMENTS_CAP_RINGS) > kMaxCapRings)
        QueueMessage(kCageBoundedMessage);
    // The innermost ring is made by the centre quads, so 4 cap rings give 3 rings of plain quads
    // at 0, 0.25, 0.5 and 0.75, and 1 cap ring gives none.
    const int Rd = nCapRings - 1;
    // Raised by the full cap offset, as the last lip ring is, so the dome starts level with it.
    const LumVector3 domeCentre = centre + T * (fCapOffset * fTipRadius);
    const std::vector<SCapPoint>& lip = vRings.back();
    // f is 0 at the lip and 1 at the centre; i may go up to N, the repeated point.
    auto domeCorner = [&](size_t i, float f) {
        const SCapPoint& p = lip[i];
        Corner corner = p.corner;
        LumVector3 position = p.position + (domeCentre - p.position) * f;
        SetVector(corner, CageCorner::DIRECTION, p.direction * (1.0f - f));
        const LumVector2 d = turn(std::cos(p.fAngle), std::sin(p.fAngle), fTextureAngle);
        // Maps the cap to a disc around 0.5, 0.5. At the lip, with no texture turn and angle 0, a
        // coverage of 1 gives U = 1 and a coverage of 0.5 gives 0.75; V is 0.5 in both.
        corner[CageCorner::TEXCOORD + 0] = (d.x * c * (1.0f - f) + 1.0f) * 0.5f;
        corner[CageCorner::TEXCOORD + 1] = (d.y * c * (1.0f - f) + 1.0f) * 0.5f;
        for (int v = 0; v < 3; ++v)
            corner[static_cast<size_t>(CageCorner::VECTOR + v)] = 0.0f;
        // The map relative to the one the lip ring already carries: none at the lip, the centre's
        // value at the centre.
        position = position + T * (sample(p.fAngle, 1.0f - f) - (1.0f - f) * sample(p.fAngle, 1.0f));
        SetVector(corner, CageCorner::POSITION, position);
        return corner;
    };
    const float fSteps = static_cast<float>(Rd + 1);
    for (int k = 0; k < Rd; ++k)
    {
        const float fOuter = static_cast<float>(k) / fSteps, fInner = static_cast<float>(k + 1) / fSteps;
        for (size_t i = 0; i < N; ++i)
            addQuad(domeCorner(i + 1, fInner), domeCorner(i, fInner), domeCorner(i, fOuter), domeCorner(i + 1, fOuter),
                    1);
    }
    const float fLast = static_cast<float>(Rd) / fSteps;
    Corner centreCorner = domeCorner(0, 1.0f);
    // One shared corner replaces the one from domeCorner, whose direction has faded to zero at f =
    // 1; the centre points along the branch instead.
    SetVector(centreCorner, CageCorner::POSITION, domeCentre + T * sample(0.0f, 0.0f));
    SetVector(centreCorner, CageCorner::DIRECTION, T);
    centreCorner[CageCorner::TEXCOORD + 0] = centreCorner[CageCorner::TEXCOORD + 1] = 0.5f;
    // A quad takes two ring segments and the centre, so 8 points give 4 quads. This is why N must
    // be even: the last quad then ends at i + 2 = N, the repeated point.
    for (size_t i = 0; i + 1 < N; i += 2)
        addQuad(centreCorner, domeCorner(i, fLast), domeCorner(i + 1, fLast), domeCorner(i + 2, fLast), 1);
}
