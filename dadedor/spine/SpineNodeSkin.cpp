// The branch skin of a spine node: the build order of all parts, ring counts and ring layout
// (radius profile, roll, the arms' radius scale, trunk flares, the weld alignment and collar),
// the removal of nearly straight spine vertices, the ring sampler, normals, binormals and
// tangents with the weld's normal blending, and the triangle and quad lists (with the cap's
// border ring). The strips use the skin's own strip builder (CNodeSkin::BeginStrip /
// AddStripIndex).
#include <algorithm>
#include <cmath>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/details/Cap.h"
#include "dadedor/details/Flare.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/spine/SpineSkinOctree.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

constexpr float kTwoPi = 6.28318531f;

// A NaN x fails both comparisons and comes back as NaN, so a caller that turns the result into an
// index has to test for finite input first, as SampleSkinRing does.
float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

// A zero vector is returned unchanged, which avoids a division by zero; callers can therefore get
// a zero vector back and not a unit one.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// Gives null for a missing generator, an index outside its property list or a property that is not
// a spline. The callers read null as a value and variance of zero, or as no profile curve.
const CSplineProperty* GeneratorCurve(const CGenerator* pGenerator, int n)
{
    return pGenerator != nullptr && n >= 0 && static_cast<size_t>(n) < pGenerator->m_vProperties.size()
               ? dynamic_cast<const CSplineProperty*>(pGenerator->m_vProperties[static_cast<size_t>(n)])
               : nullptr;
}

// Leaves the spine without rings and the skin without vertices.
void DropRings(std::vector<SSpineVertex>& V, CNodeSkin& skin)
{
    for (SSpineVertex& v : V)
    {
        // RingInSkin and ComputeSkinFrames both reject a negative start, so the later steps pass
        // over these spine vertices instead of indexing an emptied skin.
        v.m_nRingStart = -1;
        v.m_nRingCount = 0;
    }
    skin.ClearVertices(false);
}

}  // namespace

const char* const CSpineNode::kSkinTooLargeMessage = "1Branch skin exceeds the vertex limit; skin not built.";

// Guards direct access to a ring's vertices. The end is summed in 64 bits so that a large start
// plus a doubled count can't wrap. With the border, a second ring of the same count must follow
// directly: start 40 and count 9 need 58 vertices, against 49 without it.
bool CSpineNode::RingInSkin(const SSpinePart& part, size_t k, bool bWithBorder)
{
    if (!part.m_pBranchSkin || k >= part.m_vSpine.size())
        return false;
    const SSpineVertex& v = part.m_vSpine[k];
    const int64_t nEnd = static_cast<int64_t>(v.m_nRingStart) + static_cast<int64_t>(v.m_nRingCount) * (bWithBorder ? 2 : 1);
    return v.m_nRingStart >= 0 && v.m_nRingCount > 0 && nEnd <= static_cast<int64_t>(part.m_pBranchSkin->m_uiNumVertices);
}

// A node without a model counts as triangle geometry.
bool CSpineNode::IsQuadGeometry() const
{
    const CTreeModel* pModel = GetModel();
    return pModel != nullptr && pModel->GetBranchGeometryType() == 1;
}

// Fills the part's flare list from the flare seed, so the same seed and settings give the same
// flares. The draws come from one stream in a fixed order: the common offset, N spacings, then
// three per flare. An extra or moved draw shifts every value after it. LayOutSkinRings reads the
// list, so this has to run before it.
void CSpineNode::BuildFlares(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return;
    pPart->m_vFlares.clear();
    const int N = std::min(GetIntValue(FLARES_NUMBER), kMaxFlares);
    if (N <= 0)
        return;
    const CSplineProperty* pLength = GeneratorCurve(m_pGenerator, FLARES_LENGTH);
    const CSplineProperty* pWidth = GeneratorCurve(m_pGenerator, FLARES_WIDTH);
    const CSplineProperty* pHeight = GeneratorCurve(m_pGenerator, FLARES_HEIGHT);
    const auto value = [](const CSplineProperty* p) { return p != nullptr ? p->m_fValue : 0.0f; };
    const auto variance = [](const CSplineProperty* p) { return p != nullptr ? p->m_fVariance : 0.0f; };
    SRandomPosition stream = 0;
    FoldSeed(stream, GetSeedValue(FLARES_SEED));
    const float d = kTwoPi * DrawRandom(stream);
    std::vector<float> vSpacing(static_cast<size_t>(N));
    for (float& s : vSpacing)
        s = 0.1f + 0.9f * DrawRandom(stream);
    // Sorting makes flare i the i-th around the trunk, which the balance step needs in order to
    // pull it toward the i-th even position without flares crossing over.
    std::vector<float> vSorted = vSpacing;
    std::sort(vSorted.begin(), vSorted.end());
    const float fScale = GetSizeScalar();
    const float B = GetFloatValue(FLARES_BALANCE);
    const float fWidthEdit = NodeBitsToFloat(m_aValues[FLARES_WIDTH].GetEditValue(m_vEdits));
    for (int i = 0; i < N; ++i)
    {
        const float rw = DrawRandom(stream), rh = DrawRandom(stream), rl = DrawRandom(stream);
        SFlare flare;
        // The draw is stretched from 0..1 to -1..1 before it scales the variance. Dividing by N
        // keeps the flares' share of the circle steady as their number grows: value 0.5, no
        // variance, no edit and N = 4 give 0.5 * 6.283 / 4 = 0.785 radians.
        flare.m_fHalfWidth = ((2.0f * rw - 1.0f) * variance(pWidth) + value(pWidth) + fWidthEdit) * kTwoPi /
                             static_cast<float>(N);
        // A variance larger than the height itself can't turn a flare negative; it is cut at zero.
        flare.m_fHeight = std::max(0.0f, fScale * (GetFloatValue(FLARES_HEIGHT) + value(pHeight)) +
                                             fScale * variance(pHeight) * (2.0f * rh - 1.0f));
        flare.m_fLength = GetFloatValue(FLARES_LENGTH) + value(pLength) + variance(pLength) * (2.0f * rl - 1.0f);
        const float s = vSorted[static_cast<size_t>(i)];
        // Balance 0 keeps the random position and 1 gives even spacing. With N = 4, i = 1, s = 0.4
        // and B = 0.5 the flare sits at 0.4 + 0.5 * (0.25 - 0.4) = 0.325 of a turn, before the
        // common offset d is added.
        float a = kTwoPi * (s + B * (static_cast<float>(i) / static_cast<float>(N) - s)) + d;
        // One subtraction is enough while draws and balance stay within 0..1, because position and
        // offset then add up to two turns at most.
        if (a > kTwoPi)
            a -= kTwoPi;
        flare.m_fAngle = a;
        pPart->m_vFlares.push_back(flare);
    }
}

// Sizes and fills the skin rings of one part: base count, level of detail, ring counts, flares,
// then vertex positions. Returns false when the part is missing, the spine has fewer than two
// vertices, or the segment or vertex count is refused. For a bifurcated node part 0 must come
// before the arms, which take over its ring count.
bool CSpineNode::ComputeRadialSegments(SSpineLod& record, float t, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return false;
    std::vector<SSpineVertex>& V = pPart->m_vSpine;
    if (!pPart->m_pBranchSkin)
        pPart->m_pBranchSkin = std::make_unique<CNodeSkin>();
    CNodeSkin& skin = *pPart->m_pBranchSkin;
    skin.SetAnchor(m_vecPosition, false);
    // The counts are reset ahead of the early return below, so that a spine too short for a skin
    // doesn't keep those of an earlier build.
    skin.ResetCounts();
    if (V.size() < 2)
        return false;

    // Base radial count.
    double dAsked = 0.0;
    int e = BaseRadialCount(dAsked);
    // BaseRadialCount stops at 20000, above this limit, so an excessive request still shows up
    // here. The unbounded figure in dAsked goes to the generator along with the capped one.
    if (e > 10000)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL] radial segments exceed usable value.\n");
        e = 10000;
        // A skin at the limit takes its welds and casts many seconds and is refused anyway.
        if (m_pGenerator != nullptr)
            m_pGenerator->RefuseSegmentCount(dAsked, e, this);
        DropRings(V, skin);
        return false;
    }
    // Both products are cut to whole numbers, one after the other. A base of 17 at a curve value
    // of 0.5 gives 8, and a multiplier of 1.5 then gives 12.
    const int e1 = static_cast<int>(static_cast<float>(e) * SampleCurve(LOD_RADIAL_SEGMENTS, t));
    const int e2 = static_cast<int>(static_cast<float>(e1) * GetFloatValue(SEGMENTS_MULTIPLIER) *
                                    SampleCurve(LOD_SEGMENT_MULTIPLIER, t));
    // The floor of 4 matters to CountRingVertices, which scales only the T - 4 segments above it
    // and would otherwise work with a negative number.
    const int T = e2 <= 4 ? 4 : std::min(e2, 10000);

    // Counts and ring starts.
    const uint64_t uTotal = CountRingVertices(V, T, nPart);
    const bool bTooLarge = uTotal > kMaxSkinVertices;
    // The size limit is tested first, so the generator isn't asked to reserve vertices for a skin
    // already over it. The message is queued only for the size limit, not when the generator
    // declines.
    if (bTooLarge || (m_pGenerator != nullptr && !m_pGenerator->ReserveSkinVertices(uTotal, this)))
    {
        if (bTooLarge)
            QueueMessage(kSkinTooLargeMessage);
        DropRings(V, skin);
        return false;
    }
    // The order of these three calls matters: the layout writes vertices by index into the
    // reserved storage and evaluates the flares for each trunk vertex.
    skin.ReserveVertices(static_cast<uint32_t>(uTotal));
    BuildFlares(record, nPart);
    LayOutSkinRings(*pPart, skin, nPart);
    // The point lies beyond the trunk's last spine vertex, along the bifurcation direction. A
    // distance setting of 0.5 and a bifurcation radius of 2 put it 1 unit ahead.
    if (nPart == 0 && IsBifurcated())
        record.m_vecBifurcationPoint =
            V.back().m_vecPosition + record.m_vecBifurcationDirection * (GetFloatValue(BIFURCATION_DISTANCE) * record.m_fBifurcationRadius);
    return true;
}

// The radial count the segment style asks for (before the level of detail), and the count as
// asked, unbounded.
int CSpineNode::BaseRadialCount(double& dAsked) const
{
    const int style = GetEnumValue(SEGMENTS_STYLE);
    const float fSegments = GetNumberValue(SEGMENTS_RADIAL);
    int e = 0;
    if (style == 1 || style == 3)
    {
        const int nRadial = GetIntValue(SEGMENTS_RADIAL);
        // The extra vertex closes the ring: first and last share a position, so 8 segments need 9
        // vertices. The limit is applied before the addition, which keeps the largest int from
        // overflowing.
        e = nRadial >= 20000 ? 20000 : nRadial + 1;
        dAsked = static_cast<double>(nRadial) + 1.0;
    }
    else
    {
        const float fScale = GetSizeScalar();
        // The count grows with the square root of the radius relative to the node's size. A
        // setting of 10, a secondary radius of 4 and a scale of 1 give 10 * 2 * 2 = 40. A scale of
        // zero gives 0 instead of a division by zero.
        const float f = fSegments * (fScale != 0.0f ? std::sqrt(std::max(0.0f, m_fSecondaryRadius / fScale)) : 0.0f) * 2.0f;
        // Converting a non-finite or too large float to int is undefined, hence the test and the
        // limit before the cast. A result of 0 ends up as the minimum of 4 in
        // ComputeRadialSegments.
        e = std::isfinite(f) ? static_cast<int>(std::min(f, 20000.0f)) : 0;
        dAsked = static_cast<double>(f);
    }
    return e;
}

// Each spine vertex's ring count and first skin vertex for T radial segments; the vertex count
// of the skin (the cap ring included).
uint64_t CSpineNode::CountRingVertices(std::vector<SSpineVertex>& V, int T, int nPart)
{
    const bool bQuads = IsQuadGeometry();
    const bool bBifurcated = IsBifurcated();
    uint64_t uTotal = 0;
    for (size_t k = 0; k < V.size(); ++k)
    {
        int c = 0;
        // Quad rings all get the same odd count of at least 5, because the quad list pairs
        // vertices of neighbouring rings one to one: T = 12 gives 13. Triangle rings may differ
        // along the branch: T = 12 with a curve value of 0.5 gives (12 - 4) * 0.5 + 4 = 8.
        if (bQuads)
            c = std::max(5, (T % 2) != 0 ? T : T + 1);
        else
            c = std::max(4, static_cast<int>(static_cast<float>(T - 4) * SampleCurve(SEGMENTS_RADIAL, V[k].m_fParameter) + 4.0f));
        if (bBifurcated)
        {
            if (nPart == 0)
            {
                if (c % 2 == 0)
                    ++c;
                // Overwritten at each trunk vertex, so the count that remains is the one of the
                // topmost ring.
                m_nBifurcationRadialSegments = c;
            }
            else if (k < 2 && m_nBifurcationRadialSegments > 0)
            {
                // The first two rings of an arm take the trunk's final count. If the trunk left no
                // count, the arm keeps its own.
                c = m_nBifurcationRadialSegments;
            }
        }
        V[k].m_nRingCount = c;
        // The start is held within int32 while the total goes on in 64 bits, so the caller still
        // sees the true size and can refuse the skin.
        V[k].m_nRingStart = static_cast<int32_t>(std::min<uint64_t>(uTotal, 0x7FFFFFFF));
        uTotal += static_cast<uint64_t>(c);
        // The cap's ring comes straight after the last ring and has the same count. RingInSkin's
        // border test and both index builders rely on that place.
        if (k + 1 == V.size() && GetBoolValue(GEOMETRY_CAP))
            uTotal += static_cast<uint64_t>(c);
    }
    return uTotal;
}

// The skin rings around the spine: radius, roll, arm scale, the weld's base alignment and
// collar, and the flares.
void CSpineNode::LayOutSkinRings(SSpinePart& part, CNodeSkin& skin, int nPart)
{
    SSpinePart* pPart = &part;
    std::vector<SSpineVertex>& V = part.m_vSpine;
    const bool bBifurcated = IsBifurcated();
    const float R = m_fBaseRadius;
    const float fRoll = GetFloatValue(BRANCH_ROLL);
    float fArmScale = 1.0f;
    if (bBifurcated && nPart > 0)
    {
        // Parts 1 and 2 are the arms, hence the index nPart - 1. A scale of 0.8, an offset of 0.1
        // and a left scale of 0.5 give 0.45; the clamp below keeps an arm from growing beyond its
        // own radius profile.
        const float D = (GetFloatValue(BIFURCATION_RADIUS_SCALE) + m_afArmRadiusOffset[static_cast<size_t>(nPart - 1)]) *
                        GetFloatValue(nPart == 1 ? BIFURCATION_LEFT_RADIUS_SCALE : BIFURCATION_RIGHT_RADIUS_SCALE);
        fArmScale = std::min(std::max(D, 0.0f), 1.0f);
    }
    // The weld: the start direction A, the collar's reach H.
    const bool bWelded = IsWelded();
    const LumVector3 A = m_matFrame.GetRow(2);
    // A reach of zero turns the collar off through bCollar, which also prevents the division by H
    // further down.
    const float H = GetFloatValue(WELDING_DISTANCE) * R;
    const float fUpper = GetFloatValue(WELDING_UPPER_SPREAD), fLower = GetFloatValue(WELDING_LOWER_SPREAD);
    const int nLevel = m_pGenerator != nullptr ? m_pGenerator->GetLevel() : 0;
    const LumBezierSpline* pFlareWidth = nullptr;
    const LumBezierSpline* pFlareHeight = nullptr;
    if (const CSplineProperty* p = GeneratorCurve(m_pGenerator, FLARES_LENGTH))
        pFlareWidth = p->m_pProfileCurve.get();
    if (const CSplineProperty* p = GeneratorCurve(m_pGenerator, FLARES_HEIGHT))
        pFlareHeight = p->m_pProfileCurve.get();
    for (size_t k = 0; k < V.size(); ++k)
    {
        SSpineVertex& sv = V[k];
        float r = R * SampleCurve(BRANCH_RADIUS, sv.m_fParameter);
        // Written as a negated comparison so that a NaN radius becomes zero as well.
        if (!(r > 0.0f))
            r = 0.0f;
        // A spine vertex exactly at the origin keeps a small radius in proportion to the branch
        // length, so its ring doesn't shrink to a point.
        if (sv.m_vecPosition == LumVector3{})
            r = std::max(r, m_fLength * 0.0001f);
        // This is a copy. The roll turns the vertices laid out below but not the stored frame,
        // which later steps read; the weld alignment does the opposite and changes the stored
        // frame only.
        LumMatrix3 ring = sv.m_matFrame;
        if (!bBifurcated)
        {
            if (fRoll != 0.0f)
                ring.RotateZ(fRoll * 180.0f);
        }
        else if (nPart > 0)
        {
            r *= fArmScale;
        }
        sv.m_fRadius = sv.m_fSecondRadius = r;
        if (k == 0 && nPart == 0 && bWelded)
        {
            // Weld alignment: the base frame turns so that its direction leaves the parent
            // along the plane of the start direction.
            LumVector3 d = ring.GetRow(2);
            // On level 1 the direction is flattened to the horizontal. A vertical one becomes zero
            // and stays zero, P then equals the direction of A, theta is 0 and no turn is made.
            if (nLevel == 1)
            {
                d.z = 0.0f;
                d = NormalizedOrSame(d);
            }
            const LumVector3 n = NormalizedOrSame(d);
            // P is A without its share along n, in other words A projected onto the plane across
            // n. With A at 60 degrees from n, P lies 30 degrees from A and the frame turns by that
            // angle.
            const LumVector3 P = (A - n * A.Dot(n)).Normalized();
            const float theta = AngleBetween(A, P);
            const LumVector3 axis = P.Cross(A).Normalized();
            if (theta != 0.0f && axis != LumVector3{})
            {
                LumMatrix3 M;
                M.RotateAxisAngle(axis, theta);
                for (int row = 0; row < 3; ++row)
                    sv.m_matFrame.SetRow(row, M.Transform(sv.m_matFrame.GetRow(row)));
            }
        }
        const bool bCollar = k == 0 && bWelded && H != 0.0f;
        // Falls from 1 at the start to 0 at the collar's reach. With H = 2 and a vertex 0.5 along
        // the spine, h is 0.75 and the curve is sampled at 0.25.
        const float h = bCollar ? Clamp(1.0f - sv.m_fLength / H, 0.0f, 1.0f) : 0.0f;
        const float w = bCollar ? SampleCurve(WELDING_DISTANCE, 1.0f - h) : 0.0f;
        const LumVector3 X = ring.GetRow(0), Y = ring.GetRow(1);
        const int c = sv.m_nRingCount;
        for (int j = 0; j < c; ++j)
        {
            // Dividing by c - 1 puts the last vertex on a full turn, in the same place as the
            // first, so that the seam can carry two sets of texture coordinates. A ring of 9 steps
            // by 45 degrees. The counts start at 4, so the divisor isn't zero.
            const float a = static_cast<float>(j) / static_cast<float>(c - 1) * kTwoPi;
            float G = r;
            if (nPart == 0 && !pPart->m_vFlares.empty())
            {
                float fSum = 0.0f;
                for (const SFlare& flare : pPart->m_vFlares)
                    fSum += flare.Evaluate(a, sv.m_fLength, &m_aValues[FLARES_LENGTH], pFlareWidth, &m_aValues[FLARES_HEIGHT],
                                           pFlareHeight, this, 0.0f, 0.0f);
                // Flares add up as a share of the radius: a sum of 0.25 makes the vertex 1.25
                // times r, and a ring of radius zero gets no flare.
                G = r * (1.0f + fSum);
            }
            if (bCollar)
            {
                const LumVector3 u = X * std::cos(a) + Y * std::sin(a);
                // The fourth power limits the spread to vertices facing nearly along A: full
                // strength at 0 degrees, 0.0625 at 45 and nothing from 90 on. The two angles add
                // up to 180 degrees, so at most one of the upper and lower terms acts on a given
                // vertex.
                const float alpha = std::min(AngleBetween(u, A), 90.0f);
                const float beta = std::min(AngleBetween(u, A * -1.0f), 90.0f);
                G += std::pow(1.0f - alpha / 90.0f, 4.0f) * r * fUpper * h * w;
                G += std::pow(1.0f - beta / 90.0f, 4.0f) * r * fLower * h * w;
            }
            // A flare or collar that isn't finite falls back to the plain radius, which keeps bad
            // values out of the positions and the node's bounding box.
            if (!std::isfinite(G))
                G = r;
            const uint32_t i = static_cast<uint32_t>(sv.m_nRingStart + j);
            CSkinVertex& v = skin.m_pVertices[i];
            v.ResetForMesh();
            v.m_vPosition = sv.m_vecPosition + (X * std::cos(a) + Y * std::sin(a)) * G;
            v.m_vLodPosition = v.m_vPosition;
            v.m_fRefineWeight = 1.0f;
            v.m_fBinormalW = 0.0f;
            v.m_uiColor = 0;
            v.m_fWindExtra1 = v.m_fWindExtra2 = v.m_fWindExtra3 = 0.0f;
            // Wind data belongs to the spine vertex, so the whole ring moves as one.
            for (int q = 0; q < 12; ++q)
                v.m_afWindData[q] = sv.m_afWind[q];
            CSkinSideRecord& side = skin.m_pSideRecords[i];
            side = CSkinSideRecord();
            side.m_afTexCoords[0] = side.m_afTexCoords[1] = 0.0f;
            side.m_vGrowthReference = sv.m_vecSecond;
            m_boxNode.GrowToInclude(v.m_vPosition);
        }
    }
}

// Removes spine vertices whose direction hardly differs from the last one kept. It must run before
// the index lists are built, since those join whichever rings are neighbours in the spine.
void CSpineNode::OptimizeSpine(SSpineLod& record, float t)
{
    // The stronger of the two settings wins, at 15 degrees per unit. A segment setting of 0.4
    // gives 6 and a level of detail setting of 0.5 with a curve value of 1 gives 7.5, so 7.5 is
    // used.
    const float fThreshold = std::max(15.0f * GetFloatValue(SEGMENTS_OPTIMIZATION),
                                      15.0f * GetFloatValue(LOD_OPTIMIZATION) * SampleCurve(LOD_OPTIMIZATION, t));
    if (!(fThreshold > 0.0f))
        return;
    const bool bWelded = (m_uSpineFlags & FLAG_WELDED) != 0;
    for (int p = 0; p < PartCount(); ++p)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        std::vector<SSpineVertex>& V = pPart->m_vSpine;
        CNodeSkin* pSkin = pPart->m_pBranchSkin.get();
        size_t k = 1;
        while (k < V.size())
        {
            // Kept in any case are the last vertex, both frond limits, the trunk vertices below
            // m_nFirstAboveWeld and each arm's second vertex; the first one is skipped by starting
            // at 1. As nothing below the weld limit is removed, that index needs no shifting.
            const bool bCandidate = k + 1 < V.size() && static_cast<int>(k) != pPart->m_nFrondStart &&
                                    static_cast<int>(k) != pPart->m_nFrondEnd &&
                                    !(p == 0 && bWelded && static_cast<int>(k) < record.m_nFirstAboveWeld) && !(p > 0 && k == 1);
            // Measured from the last kept vertex, so small bends add up. With 3 degrees per vertex
            // in one direction and a limit of 7, the vertices at 3 and 6 go and the one at 9
            // stays.
            const float fBend = AngleBetween(V[k - 1].m_matFrame.GetRow(2), V[k].m_matFrame.GetRow(2));
            if (bCandidate && fBend < fThreshold * SampleCurve(SEGMENTS_OPTIMIZATION, V[k].m_fParameter))
            {
                // Erasing moves all later vertices down by one, and the frond limits have to
                // follow to keep naming the same vertices.
                if (pPart->m_nFrondStart > static_cast<int>(k))
                    --pPart->m_nFrondStart;
                if (pPart->m_nFrondEnd > static_cast<int>(k))
                    --pPart->m_nFrondEnd;
                // The removed ring's vertices are reset but stay in the skin. Taking them out
                // would move every later ring and make its stored start wrong.
                if (pSkin != nullptr && pSkin->m_uiNumVertices > 0 && V[k].m_nRingStart >= 0)
                    for (int j = 0; j < V[k].m_nRingCount; ++j)
                    {
                        const uint32_t i = static_cast<uint32_t>(V[k].m_nRingStart + j);
                        if (i < pSkin->m_uiNumVertices)
                            pSkin->m_pVertices[i].ResetForMesh();
                    }
                V.erase(V.begin() + static_cast<std::ptrdiff_t>(k));
                continue;  // the next vertex is tested against the same predecessor
            }
            ++k;
        }
    }
}

// Interpolates ring k of the main part at the fraction u of the way round, even when called for an
// arm. Returns the first surface coordinate. A missing part or ring gives default outputs and 0,
// so a caller can't tell that case from a true 0 by the return value.
float CSpineNode::SampleSkinRing(const SSpineLod& record, float u, int k, CSkinVertex& out, CSkinSideRecord& outSide) const
{
    out = CSkinVertex();
    outSide = CSkinSideRecord();
    const SSpinePart* pMain = record.m_apParts[0].get();
    if (pMain == nullptr || k < 0 || !RingInSkin(*pMain, static_cast<size_t>(k), false))
        return 0.0f;
    const CNodeSkin& skin = *pMain->m_pBranchSkin;
    const SSpineVertex& sv = pMain->m_vSpine[static_cast<size_t>(k)];
    const int n = sv.m_nRingCount;
    // With 9 vertices and u = 0.3, x is 2.4: vertices 2 and 3 are blended with f = 0.4. A
    // non-finite u reads the start of the ring.
    const float x = static_cast<float>(n - 1) * Clamp(std::isfinite(u) ? u : 0.0f, 0.0f, 1.0f);
    const int j = std::min(static_cast<int>(x), n - 1);
    const float f = x - static_cast<float>(j);
    // At u = 1 both indices are the last vertex, so nothing past the ring is read.
    const int j2 = std::min(j + 1, n - 1);
    const CSkinVertex& a = skin.m_pVertices[sv.m_nRingStart + j];
    const CSkinVertex& b = skin.m_pVertices[sv.m_nRingStart + j2];
    const CSkinSideRecord& sa = skin.m_pSideRecords[sv.m_nRingStart + j];
    const CSkinSideRecord& sb = skin.m_pSideRecords[sv.m_nRingStart + j2];
    const auto lerp = [f](float p, float q) { return p + (q - p) * f; };
    // Copying first means that fields not blended below come from the lower vertex. The blended
    // normal, binormal and tangent are not brought back to unit length here; ComputeSkinFrames
    // does that after its own blend.
    out = a;
    out.m_vPosition = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * f;
    out.m_vNormal = a.m_vNormal + (b.m_vNormal - a.m_vNormal) * f;
    out.m_vBinormal = a.m_vBinormal + (b.m_vBinormal - a.m_vBinormal) * f;
    out.m_vTangent = a.m_vTangent + (b.m_vTangent - a.m_vTangent) * f;
    for (int i = 0; i < 2; ++i)
        out.m_afTexCoords[i] = lerp(a.m_afTexCoords[i], b.m_afTexCoords[i]);
    out.m_fWindExtra1 = lerp(a.m_fWindExtra1, b.m_fWindExtra1);
    out.m_fWindExtra2 = lerp(a.m_fWindExtra2, b.m_fWindExtra2);
    out.m_fWindExtra3 = lerp(a.m_fWindExtra3, b.m_fWindExtra3);
    outSide.m_afTexCoords[0] = lerp(sa.m_afTexCoords[0], sb.m_afTexCoords[0]);
    outSide.m_afTexCoords[1] = lerp(sa.m_afTexCoords[1], sb.m_afTexCoords[1]);
    outSide.m_afSurfaceCoords[0] = lerp(sa.m_afSurfaceCoords[0], sb.m_afSurfaceCoords[0]);
    outSide.m_afSurfaceCoords[1] = lerp(sa.m_afSurfaceCoords[1], sb.m_afSurfaceCoords[1]);
    return outSide.m_afSurfaceCoords[0];
}

// Derives normal, binormal and tangent of each ring vertex from its neighbours around the ring and
// along the branch. Parts must be handled in rising order: on a welded node, the later rings and
// the arms blend toward ring 0 of part 0.
void CSpineNode::ComputeSkinFrames(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pBranchSkin)
        return;
    CNodeSkin& skin = *pPart->m_pBranchSkin;
    const std::vector<SSpineVertex>& V = pPart->m_vSpine;
    const size_t n = V.size();
    const float LSR = GetFloatValue(BRANCH_LIGHT_SEAM);
    const bool bWelded = IsWelded();
    // Limits j to the ring and the result to the skin, since a neighbouring ring may be shorter
    // than the index asked for. It needs a skin with at least one vertex, which the range test in
    // the loop ensures before the first call.
    const auto vertexAt = [&](const SSpineVertex& sv, int j) -> const CSkinVertex& {
        const int c = std::max(1, sv.m_nRingCount);
        const uint32_t i = static_cast<uint32_t>(sv.m_nRingStart + std::min(std::max(j, 0), c - 1));
        return skin.m_pVertices[std::min(i, skin.m_uiNumVertices - 1)];
    };
    for (size_t i = 0; i < n; ++i)
    {
        const SSpineVertex& sv = V[i];
        const int c = sv.m_nRingCount;
        if (c < 2 || sv.m_nRingStart < 0 || static_cast<uint32_t>(sv.m_nRingStart + c) > skin.m_uiNumVertices)
            continue;
        const size_t iNext = i + 1 < n ? i + 1 : i;
        const size_t iPrev = i > 0 ? i - 1 : 0;
        const SSpineVertex& next = V[i == 0 ? 1 : iNext];
        const SSpineVertex& prev = V[iPrev];
        const LumVector3 S = (next.m_vecPosition - prev.m_vecPosition).Normalized();
        const float p = sv.m_fParameter;
        // F weighs the surface normal against the spine direction S: 1 keeps the surface normal
        // and 0 gives S. With LSR = 0.6 and p = 0.5 it is 0.3 + 0.4 = 0.7, times the curve.
        const float F = (LSR * p + (1.0f - LSR)) * SampleCurve(BRANCH_LIGHT_SEAM, p);
        bool bCollapsed = false;
        // Only the last ring is tested. If all its vertices share one point there is no direction
        // around the ring, and the frame of the spine has to stand in.
        if (i + 1 == n)
        {
            bCollapsed = true;
            for (int j = 1; j < c && bCollapsed; ++j)
                bCollapsed = vertexAt(sv, j).m_vPosition == vertexAt(sv, 0).m_vPosition;
        }
        const int cNext = i + 1 < n ? V[i + 1].m_nRingCount : 0;
        // Stepping by the larger count can visit a vertex twice: with 5 vertices here and 9 in the
        // next ring, steps 1 and 2 both land on vertex 1. Each visit computes the frame afresh, so
        // the blend doesn't build up and the last visit stands.
        const int m = std::max(c, cNext);
        const SSpineVertex& frameSource = V[i > 0 ? i - 1 : 0];
        // Staying just below 1 keeps the factor 1 - W used further down from reducing a normal to
        // zero.
        const float W = Clamp(SampleCurve(WELDING_NORMAL_BLENDING, i == 0 ? 0.0f : p), 0.0f, 0.99999f);
        for (int k = 0; k < m; ++k)
        {
            const float a = m > 1 ? static_cast<float>(k) / static_cast<float>(m - 1) : 0.0f;
            const int j = static_cast<int>(static_cast<float>(c - 1) * a + 0.5f);
            // The two vertices at the seam use the same neighbours, 7 and 1 in a ring of 9. This
            // gives both the same direction around the ring, so no shading edge appears there.
            const int jm = (j == 0 || j == c - 1) ? c - 2 : j - 1;
            const int jp = (j == 0 || j == c - 1) ? 1 : j + 1;
            const LumVector3 Tv = vertexAt(sv, jp).m_vPosition - vertexAt(sv, jm).m_vPosition;
            const SSpineVertex& ringNext = V[i == 0 ? std::min<size_t>(1, n - 1) : iNext];
            const LumVector3 Lv =
                vertexAt(ringNext, static_cast<int>(static_cast<float>(ringNext.m_nRingCount - 1) * a + 0.5f)).m_vPosition -
                vertexAt(prev, static_cast<int>(static_cast<float>(prev.m_nRingCount - 1) * a + 0.5f)).m_vPosition;
            // Parallel or zero edges give no cross product; the direction from the spine to the
            // ring's first vertex then serves as the normal.
            LumVector3 N0 = Tv.Cross(Lv).Normalized();
            if (N0 == LumVector3{})
                N0 = (vertexAt(sv, 0).m_vPosition - sv.m_vecPosition).Normalized();
            CSkinVertex& v = skin.m_pVertices[static_cast<uint32_t>(sv.m_nRingStart + j)];
            v.m_vNormal = (S + (N0 - S) * F).Normalized();
            if (bCollapsed || Tv.Dot(Tv) < 1e-20f || v.m_vNormal == LumVector3{})
            {
                v.m_vNormal = frameSource.m_matFrame.GetRow(1);
                v.m_vTangent = frameSource.m_matFrame.GetRow(0);
                v.m_vBinormal = frameSource.m_matFrame.GetRow(2);
            }
            else
            {
                v.m_vBinormal = v.m_vNormal.Cross(Tv).Normalized();
                v.m_vTangent = Tv.Normalized();
            }
            // The weld's normal blending toward the base ring (which the weld itself set).
            if (bWelded && !(i == 0 && nPart == 0))
            {
                CSkinVertex sample;
                CSkinSideRecord sampleSide;
                SampleSkinRing(record, a, 0, sample, sampleSide);
                if (i > 0)
                    v.m_vNormal = NormalizedOrSame(v.m_vNormal + (sample.m_vNormal - v.m_vNormal) * W);
                else
                    v.m_vNormal = NormalizedOrSame(v.m_vNormal * (1.0f - W));
                // The order matters: the tangent is taken from the blended binormal and normal,
                // then the binormal is rebuilt from the other two. Blending alone would leave the
                // three no longer perpendicular.
                v.m_vBinormal = NormalizedOrSame(v.m_vBinormal + (sample.m_vBinormal - v.m_vBinormal) * W);
                v.m_vTangent = NormalizedOrSame(v.m_vBinormal.Cross(v.m_vNormal));
                v.m_vBinormal = NormalizedOrSame(v.m_vNormal.Cross(v.m_vTangent));
            }
        }
    }
}

// Joins each pair of neighbouring rings with one strip, even if their counts differ, and adds one
// more strip to the cap's border ring when there is one.
void CSpineNode::BuildTriangleIndices(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pBranchSkin)
        return;
    CNodeSkin& skin = *pPart->m_pBranchSkin;
    std::vector<SSpineVertex>& V = pPart->m_vSpine;
    // The strip to the cap's border ring, when the cap uses one and the skin holds it.
    const bool bBorder = pPart->m_pCap && pPart->m_pCap->m_fBorder != 0.0f && !V.empty() &&
                         RingInSkin(*pPart, V.size() - 1, true);
    // Counts triangles with three different corners. Rings of 9 and 5 vertices have 8 and 4 edges,
    // so 12 triangles or 3 * (9 + 5 - 2) = 36 indices.
    uint64_t uReserve = 0;
    for (size_t k = 0; k + 1 < V.size(); ++k)
        uReserve += 3u * static_cast<uint64_t>(std::max(0, V[k].m_nRingCount + V[k + 1].m_nRingCount - 2));
    if (bBorder)
        uReserve += static_cast<uint64_t>(std::max(0, 6 * V.back().m_nRingCount - 6));
    if (uReserve == 0 || uReserve > 6ull * kMaxSkinVertices)
    {
        skin.ClearIndices(false);
        return;
    }
    skin.ReserveIndices(static_cast<uint32_t>(uReserve));
    uint32_t uiWrite = 0;
    for (size_t k = 0; k + 1 < V.size(); ++k)
    {
        // This is a position in the index list, not a triangle number. It is also stored for a
        // pair that is skipped, where it equals the start of the next pair.
        V[k].m_nFirstTriangle = static_cast<int32_t>(uiWrite);
        const int c0 = V[k].m_nRingCount, c1 = V[k + 1].m_nRingCount;
        if (!RingInSkin(*pPart, k, false) || !RingInSkin(*pPart, k + 1, false))
            continue;
        skin.BeginStrip();
        const int m = std::max(c0, c1);
        // Both rings are walked by the same fraction g, so the shorter one repeats indices: 5
        // vertices against 9 give 0, 1, 1, 2, 2, 3, 3, 4, 4. The upper ring goes first, here and
        // in the border strip, which keeps the winding the same.
        for (int q = 0; q < m; ++q)
        {
            const float g = m > 1 ? static_cast<float>(q) / static_cast<float>(m - 1) : 0.0f;
            skin.AddStripIndex(V[k + 1].m_nRingStart + static_cast<int>(static_cast<float>(c1 - 1) * g + 0.5f), uiWrite);
            skin.AddStripIndex(V[k].m_nRingStart + static_cast<int>(static_cast<float>(c0 - 1) * g + 0.5f), uiWrite);
        }
    }
    if (bBorder)
    {
        const int s0 = V.back().m_nRingStart, c = V.back().m_nRingCount;
        skin.BeginStrip();
        for (int q = 0; q < c; ++q)
        {
            skin.AddStripIndex(s0 + c + q, uiWrite);
            skin.AddStripIndex(s0 + q, uiWrite);
        }
    }
    // The count is what was really written, which can be less than the reserve when rings were
    // skipped.
    skin.SetIndexCount(uiWrite);
}

// Adds the quad list next to the triangle list. It relies on neighbouring rings having equal
// counts, as CountRingVertices gives them for quad geometry.
void CSpineNode::BuildQuadIndices(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pBranchSkin)
        return;
    CNodeSkin& skin = *pPart->m_pBranchSkin;
    const std::vector<SSpineVertex>& V = pPart->m_vSpine;
    const bool bBorder = pPart->m_pCap && pPart->m_pCap->m_fBorder != 0.0f && !V.empty() &&
                         RingInSkin(*pPart, V.size() - 1, true);
    uint64_t uReserve = 0;
    for (size_t k = 0; k + 1 < V.size(); ++k)
        uReserve += static_cast<uint64_t>(std::max(0, 4 * V[k].m_nRingCount - 4));
    if (bBorder)
        uReserve += static_cast<uint64_t>(std::max(0, 4 * V.back().m_nRingCount - 4));
    if (uReserve == 0 || uReserve > 4ull * kMaxSkinVertices)
    {
        skin.ClearQuadIndices(false);
        return;
    }
    skin.ReserveQuadIndices(static_cast<uint32_t>(uReserve));
    uint32_t w = 0;
    // Writes c - 1 quads between two rings and stops before the reserved space runs out. For s0 =
    // 0 and s1 = 9 the first quad is 10, 9, 0, 1. No quad is needed from the last vertex back to
    // the first, since they share a position.
    const auto band = [&](uint32_t s0, uint32_t s1, int c) {
        for (int l = 0; l + 1 < c && w + 4 <= uReserve; ++l)
        {
            const uint32_t L = static_cast<uint32_t>(l);
            skin.m_pQuadIndices[w++] = s1 + L + 1;
            skin.m_pQuadIndices[w++] = s1 + L;
            skin.m_pQuadIndices[w++] = s0 + L;
            skin.m_pQuadIndices[w++] = s0 + L + 1;
        }
    };
    for (size_t k = 0; k + 1 < V.size(); ++k)
        if (RingInSkin(*pPart, k, false) && RingInSkin(*pPart, k + 1, false))
            band(static_cast<uint32_t>(V[k].m_nRingStart), static_cast<uint32_t>(V[k + 1].m_nRingStart),
                 std::min(V[k].m_nRingCount, V[k + 1].m_nRingCount));
    if (bBorder)
    {
        const uint32_t s0 = static_cast<uint32_t>(V.back().m_nRingStart);
        const int c = V.back().m_nRingCount;
        band(s0, s0 + static_cast<uint32_t>(c), c);
    }
    // Slots a skipped ring left stay degenerate quads of its first vertex.
    for (; w < uReserve; ++w)
        skin.m_pQuadIndices[w] = w > 0 ? skin.m_pQuadIndices[w - 1] : 0u;
}

// Runs all steps of the skin for one level of detail. Welding, the attachment flag, the search for
// child links and the skin flag apply to the first level only.
void CSpineNode::BuildBranchSkin(SSpineLod& record, float t)
{
    // Compared by address, so the record has to be the element of m_vLods itself; a copy would be
    // taken for another level.
    const bool bLevel0 = !m_vLods.empty() && &record == &m_vLods[0];
    // Cleared so that the arms can't take over a ring count from an earlier build when the trunk
    // fails this time.
    m_nBifurcationRadialSegments = 0;
    // 1. - 2.
    bool bBuilt = ComputeRadialSegments(record, t, 0);
    if (IsBifurcated())
    {
        // The call stands before the &&, so both arms are built even after the trunk or the first
        // arm has failed.
        for (int k = 1; k <= 2; ++k)
            bBuilt = ComputeRadialSegments(record, t, k) && bBuilt;
        BlendBifurcationRing(record);
        ComputeJoinLine(record);
    }
    // 3. - 5.
    if (IsWelded() && bLevel0)
        WeldToParent(record, t);
    // Runs after the weld and before mapping, frames and index lists, which all work on the rings
    // that remain.
    OptimizeSpine(record, t);
    if (bLevel0 && m_pHandDrawn)
        m_pHandDrawn->m_bAttachmentPending = false;
    // 6. - 7.
    for (int k = 0; k < PartCount(); ++k)
        MapSkin(record, t, k);
    if (IsBifurcated())
    {
        BuildLeftWeb(record);
        BuildRightWeb(record);
    }
    // The caps are placed before the index lists are built, because those read the cap's border to
    // decide on the extra strip.
    for (int k = 0; k < PartCount(); ++k)
        PlaceEndCap(record, t, k);
    // 8.
    const bool bQuads = IsQuadGeometry();
    for (int k = 0; k < PartCount(); ++k)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr || !pPart->m_pBranchSkin)
            continue;
        ComputeSkinFrames(record, k);
        // Drops quads left from a build with quad geometry. The triangle list is built in both
        // cases.
        if (!bQuads)
            pPart->m_pBranchSkin->ClearQuadIndices(true);
        BuildTriangleIndices(record, k);
        if (bQuads)
            BuildQuadIndices(record, k);
    }
    // 9. - 11.
    for (int k = 0; k < PartCount(); ++k)
        BuildEndCapMesh(record, t, k);
    if (IsBifurcated())
        CompleteBifurcation(record);
    // The children's casts come later, from other nodes' steps, onto the first level of detail;
    // other levels, and nodes of a generator without children, need no octree.
    std::vector<CLink*> vLinks;
    if (CTreeModel* pModel = GetModel(); bLevel0 && pModel != nullptr && m_pGenerator != nullptr)
        pModel->GetLinksOutOf(m_pGenerator, vLinks);
    for (int k = 0; k < PartCount(); ++k)
        if (SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get(); pPart != nullptr && pPart->m_pBranchSkin)
            RefreshSpineSkinOctree(*pPart->m_pBranchSkin, !vLinks.empty());
    // Set only if the trunk and, on a bifurcated node, both arms were built. Nothing in this
    // method clears the flag after a failure.
    if (bLevel0 && bBuilt)
        m_ucStateFlags |= STATE_HAS_SKIN;
}
