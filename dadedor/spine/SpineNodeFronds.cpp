// The ribbon fronds of a spine node: the frond driver of one part, the guides laid across the
// spine at every kept spine vertex of the frond stretch, their normals, the strips between
// neighbouring guides, and the copies of the first frond around the spine.
//
// Frond skin layout (n vertices per guide, g kept guides, F fronds): frond f holds vertices
// f n g .. (f + 1) n g - 1, guide by guide in spine order, each guide across the frond; its
// triangles follow those of frond f - 1. A two-sided skin appends the back copy of all of it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

// Builds a spine part's fronds as ribbons, with BuildFronds fixing the order of the steps.
// BuildFrondGuides lays rows of vertices for the first frond and notes each row's start in its
// spine vertex; normals and faces find the rows through those starts. A mesh may then take the
// ribbon's place, otherwise CopyFrondsAroundSpine repeats the finished frond, and last the skin is
// doubled or inverted. Space for the copies is reserved with the first frond, so the frond count
// must not change between the steps.
constexpr int kMaxGuideVertices = 10000;
// The mesh mapping tests the same bit, as 0x01, in FindFrondBracket.
constexpr uint8_t kGuideSkipped = 0x01;

// NaN fails both comparisons and comes back unchanged.
float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

// A zero vector is returned as it is. ComputeFrondNormals compares against zero to find out that
// an axis is missing.
LumVector3 NormalizedOrSame(const LumVector3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

LumVector3 Rotated(const LumVector3& v, const LumVector3& axis, float fAngle)
{
    return AxisRotation(axis, fAngle).Transform(v);
}

bool IsSkipped(const SSpineVertex& v) { return (v.m_ucFlags & kGuideSkipped) != 0; }

// The kept guides of the stretch, in spine order.
std::vector<size_t> KeptGuides(const SSpinePart& part)
{
    std::vector<size_t> v;
    // A negative start ends the loop at once, giving an empty list. The size test covers a stretch
    // whose end lies beyond the current spine.
    for (int k = part.m_nFrondStart; k >= 0 && k <= part.m_nFrondEnd && static_cast<size_t>(k) < part.m_vSpine.size(); ++k)
    {
        const SSpineVertex& sv = part.m_vSpine[static_cast<size_t>(k)];
        if (!IsSkipped(sv) && sv.m_nGuideStart >= 0 && sv.m_nGuideCount > 0)
            v.push_back(static_cast<size_t>(k));
    }
    return v;
}

// Whether every guide of the kept list lies inside the skin with n vertices.
bool GuidesInSkin(const SSpinePart& part, const std::vector<size_t>& vKept, const CNodeSkin& skin)
{
    // The steps that read or write vertices through the stored guide starts do so unchecked, so
    // they call this first and give up when it fails.
    for (size_t k : vKept)
    {
        const SSpineVertex& sv = part.m_vSpine[k];
        if (static_cast<int64_t>(sv.m_nGuideStart) + sv.m_nGuideCount > static_cast<int64_t>(skin.m_uiNumVertices))
            return false;
    }
    return true;
}

// Texture u along one guide of n vertices from skin vertex w by its distances: centred (the
// middle vertex at 0.5) or along the length; a guide of zero length keeps u from its index.
void MapGuideTextureU(CNodeSkin& skin, uint32_t w, int n, const std::vector<float>& vDistance, bool bCentered,
                      bool bFlipMapping)
{
    // Needs n of at least 2, which FrondGuideVertexCount guarantees.
    const float fStep = 1.0f / static_cast<float>(n - 1);
    const size_t m = static_cast<size_t>(n / 2);
    const float D = vDistance[static_cast<size_t>(n - 1)];
    // With an even count no vertex sits in the middle, so the middle distance is taken halfway
    // between the two inner ones. Distances 0, 1, 3, 4 give c = 2 and, before any reversal, u = 0,
    // 0.25, 0.75, 1.
    const float c = (n % 2) != 0 ? vDistance[m] : vDistance[m - 1] + (vDistance[m] - vDistance[m - 1]) * 0.5f;
    // Centred mapping divides by the length of each half, so both halves must be longer than zero.
    const bool bUsable = bCentered ? (c > 0.0f && D - c > 0.0f) : D > 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const float dj = vDistance[static_cast<size_t>(j)];
        float u = static_cast<float>(j) * fStep;
        if (bUsable && !bCentered)
            u = dj / D;
        else if (bUsable)
        {
            const bool bLower = (n % 2) != 0 ? static_cast<size_t>(j) <= m : static_cast<size_t>(j) < m;
            // Each half is stretched to fill half the texture, whatever its length. Distances 0,
            // 1, 2, 4, 6 give u = 0, 0.25, 0.5, 0.75, 1.
            u = bLower ? 0.5f * dj / c : 0.5f + 0.5f * (dj - c) / (D - c);
        }
        // Unflipped u falls from 1 to 0 along the guide, as BuildFrondGuide sets it at first.
        if (!bFlipMapping)
            u = 1.0f - u;
        skin.m_pVertices[w + static_cast<uint32_t>(j)].m_afTexCoords[0] = u;
    }
}

}  // namespace

const char* const CSpineNode::kFrondTooLargeMessage = "1Frond exceeds the vertex limit; frond not built.";

// Works out the two flips from the setting and the parity of uiSibling, then lets an edit code
// override them. With setting 3, number 4 gets both flips and number 5 none; edit code 2 gives the
// mapping flip alone in either case.
void CSpineNode::FrondFlipFlags(int nFlip, uint32_t uiSibling, uint32_t uiEditCode, bool& bShape, bool& bMapping,
                                bool& bValid)
{
    const bool bEven = (uiSibling % 2u) == 0u;
    bShape = (nFlip == 2 || nFlip == 3) && bEven;
    bMapping = (nFlip == 1 || nFlip == 3) && bEven;
    bValid = true;
    switch (uiEditCode)
    {
    case 0:
        break;
    case 1:
        bShape = bMapping = false;
        break;
    case 2:
        bShape = false;
        bMapping = true;
        break;
    case 3:
        bShape = true;
        bMapping = false;
        break;
    case 4:
        bShape = bMapping = true;
        break;
    // The flags keep what the setting gave. The caller logs the bad code and builds on with them.
    default:
        bValid = false;
        break;
    }
}

float CSpineNode::FrondAspectRatio(int32_t nMesh) const
{
    CTreeModel* pModel = GetModel();
    if (nMesh == 0 || pModel == nullptr)
        return 0.25f;
    const SMeshAsset* pMesh = pModel->GetAssets().GetMesh(nMesh);
    if (pMesh == nullptr || pMesh->m_vLods.empty())
        return 0.25f;
    const float* e = pMesh->m_vLods[0].m_afExtents;
    if (!SMeshLod::IsRealBox(e) || e[4] - e[1] == 0.0f)
        return 0.25f;
    const float f = (e[3] - e[0]) / (e[4] - e[1]);
    return std::isfinite(f) ? f : 0.25f;
}

// Returns the number of vertices across a guide, between 2 and 4 * kMaxGuideVertices. Two segment
// styles take the count as set; the others derive it from the frond's size. bBounded reports that
// the count had to be replaced by the limit.
int CSpineNode::FrondGuideVertexCount(float H, float W, float t, bool& bBounded) const
{
    bBounded = false;
    const int style = GetEnumValue(SEGMENTS_STYLE);
    float n = 0.0f;
    if (style == 1 || style == 3)
    {
        // An unsigned comparison: a negative count is out of range as well.
        const int32_t i = GetIntValue(SEGMENTS_FROND_SHAPE);
        // A count of -1 converts to 4294967295 and is caught by the same comparison as one that is
        // too large.
        bBounded = static_cast<uint32_t>(i) > static_cast<uint32_t>(kMaxGuideVertices);
        n = bBounded ? static_cast<float>(kMaxGuideVertices) : static_cast<float>(i);
    }
    else
    {
        const float S = GetSizeScalar();
        // The diagonal of half width and height relative to the node's size. H = 3, W = 4 and S =
        // 10 give 0.5, so a setting of 40 yields 40 * 0.5 * 0.5 = 10 segments.
        const float s = S != 0.0f ? std::sqrt(H * H + W * W) / S : 0.0f;
        const float f = std::trunc(GetNumberValue(SEGMENTS_FROND_SHAPE) * s * 0.5f);
        // Written as a negation so that NaN counts as out of range too.
        bBounded = !(f >= 0.0f && f <= static_cast<float>(kMaxGuideVertices));
        n = bBounded ? static_cast<float>(kMaxGuideVertices) : f;
    }
    // The multipliers are at most 2 and 1; the products stay far below the int range.
    const float m = std::trunc(n * GetFloatValue(SEGMENTS_MULTIPLIER) * SampleCurve(LOD_SEGMENT_MULTIPLIER, t)) + 1.0f;
    // The line above turns segments into vertices by adding 1, and the curve scales the result: 10
    // segments give 11 vertices, and a curve value of 0.5 leaves trunc(5.5) = 5.
    const float c = std::trunc(m * SampleCurve(LOD_FROND_SHAPE_SEGMENTS, t));
    // Two vertices are the least that span a ribbon, and the step 1 / (n - 1) needs them. NaN ends
    // here as well.
    if (!(c >= 2.0f))
        return 2;
    return static_cast<int>(std::min(c, static_cast<float>(4 * kMaxGuideVertices)));
}

// What every frond guide reads: the guide size, the contour across it, flips, wind and
// displacement settings, and the scratch distances along one guide.
struct CSpineNode::SFrondGuideSettings
{
    int n = 0;
    float fStep = 0.0f;
    // W is half the frond's width, H the scale of its contour height.
    float W = 0.0f, H = 0.0f;
    bool bLeaf = false, bFlipShape = false, bFlipMapping = false, bLegacyWind = true;
    // The contour is computed once and shared by the guides. The distances are overwritten by each
    // guide.
    std::vector<float> vContour, vDistance;
    CTreeModel* pModel = nullptr;
    int nMapping = 0;
    int32_t nSource = 0;
    // d is a packed direction, filled in for leaf-style fronds alone.
    float fRollBase = 0.0f, d = 0.0f;
    float fDispAmount = 0.0f, fDispOffset = 0.0f, fUTile = 0.0f, fVTile = 0.0f, fUOffset = 0.0f, fVOffset = 0.0f;
    float fWindWeight = 0.0f, fRipple = 0.0f, fLocalZ = 0.0f;
};

// Writes the vertices of the first frond and, in each spine vertex of the stretch, where its guide
// starts and how long it is. The vertex count set at the end covers the copies too, which hold no
// valid data until CopyFrondsAroundSpine has filled them.
void CSpineNode::BuildFrondGuides(SSpineLod& record, float t, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return;
    SSpinePart& part = *pPart;
    std::vector<SSpineVertex>& V = part.m_vSpine;
    CTreeModel* pModel = GetModel();
    const bool bLeaf = GetBoolValue(LEAF_STYLE_FRONDS);

    // 1. Aspect ratio.
    const int32_t nMesh = ResolveFrondMeshId();
    const float fAspect = FrondAspectRatio(nMesh);

    // 2. Preconditions and sizes; the end is checked as well (the spine loses vertices after
    // the stretch was chosen).
    if (!part.m_pFrondSkin)
        part.m_pFrondSkin = std::make_unique<CNodeSkin>();
    CNodeSkin& skin = *part.m_pFrondSkin;
    skin.SetAnchor(m_vecPosition, bLeaf);
    const int nv = static_cast<int>(V.size());
    const int fs = part.m_nFrondStart, fe = part.m_nFrondEnd;
    // A ribbon needs two different spine vertices, so fs == fe is refused too. Resetting the
    // counts makes BuildFronds stop after this step.
    if (V.empty() || part.m_nFrondCount <= 0 || fs < 0 || fs >= nv || fe >= nv || fs >= fe)
    {
        skin.ResetCounts();
        return;
    }
    const float S = GetSizeScalar();
    const bool bLock = GetBoolValue(FROND_LOCK_ASPECT);
    // With the aspect locked, the width follows from the length of the stretch: length 8 and
    // aspect 0.25 give a base of 2, and a width setting of 1 then makes W = 1. Otherwise the
    // node's size is the base.
    const float fBase = bLock ? (V[static_cast<size_t>(fe)].m_fLength - V[static_cast<size_t>(fs)].m_fLength) * fAspect : S;
    float W = GetFloatValue(FROND_WIDTH) * fBase * 0.5f;
    float H = bLock ? GetFloatValue(FROND_HEIGHT) * fAspect * part.m_fFrondLength : GetFloatValue(FROND_HEIGHT) * S;
    // Parts 1 and 2 are the arms of a bifurcation. Their fronds shrink or grow with the arm's
    // radius scale, its own offset and the scale of its side.
    if (nPart == 1 || nPart == 2)
    {
        const float f = (GetFloatValue(BIFURCATION_RADIUS_SCALE) + m_afArmRadiusOffset[static_cast<size_t>(nPart - 1)]) *
                        GetFloatValue(nPart == 1 ? BIFURCATION_LEFT_RADIUS_SCALE : BIFURCATION_RIGHT_RADIUS_SCALE);
        W *= f;
        H *= f;
    }
    record.m_fFrondHalfWidth = W;

    // 3. Guide vertex count and the reservation, counted in 64 bits.
    bool bBounded = false;
    const int n = FrondGuideVertexCount(H, W, t, bBounded);
    // The message is all that happens; the build goes on with the limited count.
    if (bBounded)
        LumSysApp::PrintMessage("<error>[INTERNAL] Frond guide vertices exceed usable value.\n");
    part.m_nGuideVertices = n;
    // Spine vertices times fronds times guide vertices can pass 32 bits: 1000 * 200 * 40000 is
    // 8,000,000,000. Guides that will be skipped are counted as well, so this is an upper bound.
    const uint64_t uiTotal =
        static_cast<uint64_t>(fe - fs + 1) * static_cast<uint64_t>(part.m_nFrondCount) * static_cast<uint64_t>(n);
    // MakeDoubleSided adds a back copy at the end of the build, so the limit has to allow for it
    // now although one side is reserved.
    const uint64_t uiSides = GetBoolValue(FROND_TWO_SIDED) ? 2u : 1u;
    if (uiTotal * uiSides > kMaxSkinVertices)
    {
        QueueMessage(kFrondTooLargeMessage);
        // Zero guide vertices keep later steps from deriving faces or copies from a frond that was
        // not built.
        part.m_nGuideVertices = 0;
        skin.ResetCounts();
        return;
    }
    skin.ReserveVertices(static_cast<uint32_t>(uiTotal));

    // 4. Flip.
    SFrondGuideSettings g;
    g.pModel = pModel;
    g.bLeaf = bLeaf;
    g.W = W;
    g.H = H;
    // A reference, so that FrondFlipFlags writes into the settings the guides read.
    bool& bFlipMapping = g.bFlipMapping;
    bool bValid = true;
    const uint32_t uiCode = GetEditCode(FROND_FLIP);
    FrondFlipFlags(GetEnumValue(FROND_FLIP), m_uiSeedId, uiCode, g.bFlipShape, bFlipMapping, bValid);
    if (!bValid)
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR - %s] Invalid flip setting (%d).\n", GetName().c_str(),
                                static_cast<int>(uiCode));
    // Stored on the part because ComputeFrondNormals runs after these settings are gone and needs
    // the flag to orient the tangents. Clearing it matters as well, since the part may carry it
    // from an earlier build.
    if (bFlipMapping)
        part.m_ucFlags |= SSpinePart::MAPPING_FLIPPED;
    else
        part.m_ucFlags &= static_cast<uint8_t>(~SSpinePart::MAPPING_FLIPPED);

    // 5, 6. Contour and the values every guide reads.
    ReadFrondGuideSettings(g, record, n);
    // A mesh needs every guide, because FindFrondBracket fails on a skipped one; thinning
    // therefore applies to plain ribbons alone.
    const float fOptimization = nMesh != 0 ? 0.0f : GetFloatValue(SEGMENTS_FROND_OPTIMIZATION) * 15.0f;
    part.m_nSkippedGuides = 0;
    const float fStartDistance = part.m_fFrondStartDistance;
    const float fRange = part.m_fFrondLengthRange;

    // 7. Guides; a guide whose frame barely turns from the next one is skipped.
    uint32_t w = 0;
    for (int k = fs; k <= fe; ++k)
    {
        SSpineVertex& sv = V[static_cast<size_t>(k)];
        // A stretch of zero length puts every guide at P = 0.
        const float P = fRange > 0.0f ? Clamp((sv.m_fLength - fStartDistance) / fRange, 0.0f, 1.0f) : 0.0f;
        // The first and last guides stay, so the ribbon keeps its full length. This also makes k +
        // 1 a valid index below.
        if (k > fs && k < fe && nMesh == 0)
        {
            // Row 2 of the two frames is compared. A setting of 0.2 with a curve value of 1 gives
            // a threshold of 3, so a turn of 2 drops the guide and a turn of 5 keeps it.
            const float a = AngleBetween(sv.m_matFrame.GetRow(2), V[static_cast<size_t>(k + 1)].m_matFrame.GetRow(2));
            const float fThreshold = std::max(SampleCurve(SEGMENTS_FROND_OPTIMIZATION, P) * fOptimization, 0.0f);
            // The strict comparison means a threshold of 0 skips nothing, even on a straight
            // spine.
            if (fThreshold > a)
            {
                sv.m_ucFlags |= kGuideSkipped;
                // Start and count are cleared along with the flag because other code, such as the
                // bone stamping, tests them and not the flag.
                sv.m_nGuideStart = -1;
                sv.m_nGuideCount = 0;
                ++part.m_nSkippedGuides;
                skin.ReleaseVertices(static_cast<uint32_t>(n));
                continue;
            }
        }
        // w moves on for kept guides alone, so they lie without gaps. With n = 5 and the second
        // guide skipped, the first starts at 0 and the third at 5. CopyFrondsAroundSpine depends
        // on this when it computes its targets.
        sv.m_nGuideStart = static_cast<int32_t>(w);
        sv.m_nGuideCount = n;
        // The flag may be left from an earlier build in which this guide was skipped.
        sv.m_ucFlags &= static_cast<uint8_t>(~kGuideSkipped);
        BuildFrondGuide(g, sv, P, skin, w);
        w += static_cast<uint32_t>(n);
    }
    // 8.
    skin.SetVertexCount(w * static_cast<uint32_t>(part.m_nFrondCount));
}

// The contour across the guides, its middle on the spine, and the values every guide reads.
void CSpineNode::ReadFrondGuideSettings(SFrondGuideSettings& g, const SSpineLod& record, int n) const
{
    g.n = n;
    const bool bRightSide = GetEnumValue(FROND_CONTOUR_STYLE) == 0;
    const float fStep = g.fStep = 1.0f / static_cast<float>(n - 1);
    std::vector<float>& vContour = g.vContour;
    vContour.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
    {
        const float u = static_cast<float>(j) * fStep;
        // This style uses the curve for one half and mirrors it: u = 0.25 and u = 0.75 both sample
        // at 0.5, and the middle samples at 0. Otherwise the curve runs across the whole width.
        const float x = bRightSide ? (u < 0.5f ? 1.0f - 2.0f * u : 2.0f * (u - 0.5f)) : u;
        vContour[static_cast<size_t>(j)] = SampleCurve(FROND_CONTOUR, x);
    }
    const size_t m = static_cast<size_t>(n / 2);
    // An even count has no middle vertex, so the mean of the two inner ones is used. A contour of
    // 3, 1, 3 becomes 2, 0, 2 once the middle is taken off.
    const float fMiddle = (n % 2) != 0 ? vContour[m] : 0.5f * (vContour[m - 1] + vContour[m]);
    for (float& c : vContour)
        c -= fMiddle;

    // On a flipped spine the roll turns the other way.
    g.fRollBase = GetFloatValue(FROND_ROLL) * -180.0f * ((m_uSpineFlags & FLAG_FLIPPED) != 0 ? -1.0f : 1.0f);
    if (g.bLeaf)
    {
        // Arms also use the main part's spine, from first to last vertex, so the fronds of one
        // node share one direction. With fewer than two vertices the node's own frame stands in.
        const SSpinePart* pMain = record.m_apParts[0].get();
        if (pMain != nullptr && pMain->m_vSpine.size() >= 2)
            g.d = EncodePackedVector(
                NormalizedOrSame(pMain->m_vSpine.back().m_vecPosition - pMain->m_vSpine.front().m_vecPosition));
        else
            g.d = EncodePackedVector(m_matFrame.GetRow(0));
    }
    // Without a model the mode counts as 0, which belongs to the legacy group.
    const int nMode = g.pModel != nullptr ? g.pModel->m_nWindStateType : 0;
    g.bLegacyWind = nMode != 6 && nMode != 7;
    g.nMapping = GetEnumValue(FROND_MAPPING);
    g.nSource = m_aValues[FROND_DISP_SOURCE].GetEnum(m_vEdits);
    g.fDispAmount = GetFloatValue(FROND_DISP_AMOUNT);
    g.fDispOffset = GetFloatValue(FROND_DISP_OFFSET);
    g.fUTile = GetFloatValue(FROND_DISP_U_TILE);
    g.fVTile = GetFloatValue(FROND_DISP_V_TILE);
    g.fUOffset = GetFloatValue(FROND_DISP_U_OFFSET);
    g.fVOffset = GetFloatValue(FROND_DISP_V_OFFSET);
    g.fWindWeight = GetFloatValue(WIND_WEIGHT);
    g.fRipple = GetFloatValue(RIPPLE_SCALE);
    g.fLocalZ = EncodePackedVector(m_matFrame.GetRow(2));
    // Sized here once because BuildFrondGuide writes its entries by index.
    g.vDistance.assign(static_cast<size_t>(n), 0.0f);
}

// One guide of n vertices across the frond at spine vertex sv (P along the frond), from skin
// vertex w: position with contour and displacement, wind, side records, texture coordinates.
void CSpineNode::BuildFrondGuide(SFrondGuideSettings& g, const SSpineVertex& sv, float P, CNodeSkin& skin, uint32_t w)
{
    const int n = g.n;
    const float fStep = g.fStep;
    const float W = g.W, H = g.H;
    const bool bLeaf = g.bLeaf, bFlipShape = g.bFlipShape, bFlipMapping = g.bFlipMapping, bLegacyWind = g.bLegacyWind;
    const std::vector<float>& vContour = g.vContour;
    std::vector<float>& vDistance = g.vDistance;
    CTreeModel* pModel = g.pModel;
    const int nMapping = g.nMapping;
    const int32_t nSource = g.nSource;
    const float fRollBase = g.fRollBase, d = g.d;
    const float fDispAmount = g.fDispAmount, fDispOffset = g.fDispOffset;
    const float fUTile = g.fUTile, fVTile = g.fVTile, fUOffset = g.fUOffset, fVOffset = g.fVOffset;
    const float fWindWeight = g.fWindWeight, fRipple = g.fRipple, fLocalZ = g.fLocalZ;
    const float h = SampleCurve(FROND_HEIGHT, P) * H;
    float cw = SampleCurve(FROND_WIDTH, P);
    // A curve value of exactly zero would put the whole guide on one point and leave its normals
    // without a direction. The small replacement keeps the vertices apart as long as W is not
    // zero.
    if (cw == 0.0f)
        cw = W * 0.001f;
    const float fHalf = cw * W;
    // A copy, so the roll does not change the spine vertex's own frame, which normals and copies
    // still use.
    LumMatrix3 F = sv.m_matFrame;
    F.RotateZ(SampleCurve(FROND_ROLL, P) * fRollBase + 90.0f);
    const LumVector3 row0 = F.GetRow(0), row1 = F.GetRow(1);
    // A zero scale skips the displacement lookup for the whole guide.
    const float fDispScale = fDispAmount != 0.0f ? fDispAmount * SampleCurve(FROND_DISP_AMOUNT, P) : 0.0f;
    const float fRippleP = fRipple * SampleCurve(RIPPLE_SCALE, P);
    // The wind curve is read at the position on the whole spine, whereas P runs along the frond
    // stretch.
    const float fWeight = Clamp(SampleCurve(WIND_WEIGHT, sv.m_fParameter) * fWindWeight, -10.0f, 10.0f);
    for (int j = 0; j < n; ++j)
    {
        const float tj = static_cast<float>(j) * fStep;
        const float u = bFlipMapping ? tj : 1.0f - tj;
        // A flipped shape reads the contour from the other end; the positions across the guide
        // stay as they are.
        const float fContour = h * vContour[static_cast<size_t>(bFlipShape ? n - 1 - j : j)];
        float fDisp = 0.0f;
        if (fDispScale != 0.0f && pModel != nullptr)
        {
            const float e = pModel->EvaluateDisplacement(nSource, fUTile * u + fUOffset, fVTile * P - fVOffset);
            // Displacement is centred, so a sample of 0.5 moves nothing, and a non-finite sample
            // is treated as that. A sample of 0.75 with offset 0 and scale 2 moves the vertex by
            // 0.5.
            fDisp = (std::isfinite(e) ? e : 0.5f) - 0.5f + fDispOffset;
            fDisp *= fDispScale;
        }
        const float x = -fHalf + 2.0f * fHalf * tj;
        const float y = fDisp + fContour;
        LumVector3 pos = row0 * x + row1 * y + sv.m_vecPosition;
        // A leaf vertex on the anchor would have no offset to turn about it, so it is lifted by a
        // small amount that grows with the frond's width.
        if (bLeaf && (pos - m_vecPosition).Length() < 0.001f * W)
            pos.z += 0.001f * W;
        CSkinVertex& vx = skin.m_pVertices[w + static_cast<uint32_t>(j)];
        vx = CSkinVertex();
        vx.m_vPosition = pos;
        // These three are placeholders. ComputeFrondNormals needs the neighbouring guides, so it
        // replaces them once the guides are laid.
        vx.m_vNormal = LumVector3{0.0f, 0.0f, 1.0f};
        vx.m_vBinormal = LumVector3{0.0f, 1.0f, 0.0f};
        vx.m_vTangent = LumVector3{1.0f, 0.0f, 0.0f};
        vx.m_afTexCoords[0] = u;
        vx.m_afTexCoords[1] = P;
        vx.m_vLodPosition = pos;
        vx.m_fRefineWeight = 1.0f;
        vx.m_fBinormalW = 0.0f;
        std::copy(sv.m_afWind, sv.m_afWind + 12, vx.m_afWindData);
        vx.m_vAnchor = m_vecPosition;
        vx.m_uiColor = 0;
        // The extra floats have a layout per style, which ComputeFrondNormals partly overwrites
        // and EvaluateFrondGuide has to follow when blending.
        if (bLeaf)
        {
            vx.m_fWindExtra1 = fWeight;
            vx.m_fWindExtra2 = d;
            vx.m_fWindExtra3 = EncodePackedVector(vx.m_vNormal);
        }
        else if (bLegacyWind)
        {
            vx.m_fWindExtra1 = fLocalZ;
            // The ripple grows from zero on the middle line to full strength at both edges: u =
            // 0.25 gives half of it.
            vx.m_fWindExtra2 = std::fabs(u - 0.5f) * 2.0f * fRippleP;
            vx.m_fWindExtra3 = P;
        }
        else
        {
            vx.m_fWindExtra1 = vx.m_fWindExtra2 = vx.m_fWindExtra3 = 0.0f;
        }
        CSkinSideRecord& side = skin.m_pSideRecords[w + static_cast<uint32_t>(j)];
        side = CSkinSideRecord();
        side.m_vGrowthReference = sv.m_vecPosition;
        side.m_fOcclusion = 0.0f;
        side.m_afSurfaceCoords[0] = 0.0f;
        side.m_afSurfaceCoords[1] = 1.0f;
        side.m_afDetail[0] = sv.m_vecSecond.x;
        side.m_afDetail[1] = sv.m_vecSecond.y;
        side.m_afDetail[2] = sv.m_vecSecond.z;
        // Mapping 2 keeps the evenly spaced u from above and needs no distances.
        if (nMapping != 2)
            vDistance[static_cast<size_t>(j)] =
                j == 0 ? 0.0f
                       : vDistance[static_cast<size_t>(j - 1)] +
                             (pos - skin.m_pVertices[w + static_cast<uint32_t>(j) - 1].m_vPosition).Length();
        m_boxNode.GrowToInclude(pos);
    }
    // Texture u by mapping; a guide of zero length keeps u from t.
    if (nMapping != 2)
        MapGuideTextureU(skin, w, n, vDistance, nMapping == 0, bFlipMapping);
    // A second pass, because the final u needs the length of the whole guide. The side records
    // would otherwise get the provisional value.
    for (int j = 0; j < n; ++j)
    {
        CSkinSideRecord& side = skin.m_pSideRecords[w + static_cast<uint32_t>(j)];
        side.m_afTexCoords[0] = skin.m_pVertices[w + static_cast<uint32_t>(j)].m_afTexCoords[0];
        side.m_afTexCoords[1] = P;
    }
}

// Derives each vertex's normal from its neighbours along and across the ribbon, then turns the
// frame by the alignment, spread and seam settings in that order. It has to run before the mesh
// mapping, which blends these normals, and before the copies, which rotate them.
void CSpineNode::ComputeFrondNormals(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pFrondSkin)
        return;
    SSpinePart& part = *pPart;
    CNodeSkin& skin = *part.m_pFrondSkin;
    const std::vector<size_t> vKept = KeptGuides(part);
    if (vKept.empty() || !GuidesInSkin(part, vKept, skin))
        return;
    const float A = GetFloatValue(FROND_ALIGNMENT) * 90.0f;
    const float S = GetFloatValue(FROND_SPREAD) * 90.0f;
    const float M = GetFloatValue(FROND_LIGHT_SEAM);
    const bool bLeaf = GetBoolValue(LEAF_STYLE_FRONDS);
    const bool bMesh = ResolveFrondMeshId() != 0;
    const bool bFlipped = (part.m_ucFlags & SSpinePart::MAPPING_FLIPPED) != 0;
    const float s = EncodePackedVector(part.m_vSpine[static_cast<size_t>(part.m_nFrondStart)].m_matFrame.GetRow(2));
    const LumVector3 D = m_vecUp;
    // Counts both ends, so o stays below 1: five spine vertices give 0, 0.2, 0.4, 0.6, 0.8.
    const float fSpan = static_cast<float>(part.m_nFrondEnd - part.m_nFrondStart + 1);
    for (size_t i = 0; i < vKept.size(); ++i)
    {
        const size_t k = vKept[i];
        const SSpineVertex& sv = part.m_vSpine[k];
        // Neighbours are taken from the kept list, so a skipped guide is stepped over. At either
        // end the guide is its own neighbour, which makes the difference one-sided. Equal vertex
        // counts on the guides let the same j address matching vertices.
        const SSpineVertex& prev = part.m_vSpine[vKept[i > 0 ? i - 1 : i]];
        const SSpineVertex& next = part.m_vSpine[vKept[i + 1 < vKept.size() ? i + 1 : i]];
        const float o = static_cast<float>(static_cast<int>(k) - part.m_nFrondStart) / fSpan;
        const float a = SampleCurve(FROND_ALIGNMENT, o);
        const float sp = SampleCurve(FROND_SPREAD, o);
        const float fSeam = M != 0.0f ? M * SampleCurve(FROND_LIGHT_SEAM, o) : 0.0f;
        const int n = sv.m_nGuideCount;
        const float fStep = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
        for (int j = 0; j < n; ++j)
        {
            CSkinVertex& vx = skin.m_pVertices[sv.m_nGuideStart + j];
            LumVector3 L = skin.m_pVertices[sv.m_nGuideStart + (j > 0 ? j - 1 : j)].m_vPosition;
            const LumVector3 R = skin.m_pVertices[sv.m_nGuideStart + (j + 1 < n ? j + 1 : j)].m_vPosition;
            const LumVector3 N = skin.m_pVertices[next.m_nGuideStart + j].m_vPosition;
            const LumVector3 Pv = skin.m_pVertices[prev.m_nGuideStart + j].m_vPosition;
            // Coinciding neighbours would give a zero direction across the ribbon. A small shift
            // along the spine frame's row 0 supplies one.
            if (L == R)
                L = L + sv.m_matFrame.GetRow(0) * 0.01f;
            const LumVector3 across = L - R;
            const LumVector3 along = N - Pv;
            LumVector3 normal = NormalizedOrSame(across.Cross(along));
            LumVector3 tangent = NormalizedOrSame(across);
            LumVector3 binormal = NormalizedOrSame(along);
            // With the texture reversed, the tangent is reversed too so that it keeps to the
            // direction of u.
            if (bFlipped)
                tangent = tangent * -1.0f;
            // The wind gets the normal of the geometry itself, so this comes before the turns
            // below, which change the stored normal.
            if (bLeaf)
            {
                vx.m_fWindExtra3 = EncodePackedVector(normal);
                // Both values are the same for every vertex, so the mesh mapping can take them
                // from either end of a segment without error.
                if (bMesh)
                {
                    vx.m_fWindExtra1 = 1.0f;
                    vx.m_fWindExtra2 = s;
                }
            }
            else
            {
                vx.m_fWindExtra1 = EncodePackedVector(normal);
            }
            if (A != 0.0f)
            {
                // Both cases give the same axis, since a flipped tangent was negated above. The
                // alignment thus does not depend on the mapping flip.
                const LumVector3 axis = bFlipped ? tangent : tangent * -1.0f;
                normal = Rotated(normal, axis, a * A);
                binormal = Rotated(binormal, axis, a * A);
            }
            if (S != 0.0f)
            {
                const float wj = static_cast<float>(j) * fStep;
                // The edges turn in opposite directions and the middle stays. With S = 45 and a
                // curve value of 1, a quarter of the way across gives -22.5 and three quarters
                // give 22.5.
                const float fAngle = wj < 0.5f ? -(sp * S * (1.0f - 2.0f * wj)) : (wj - 0.5f) * 2.0f * sp * S;
                const LumVector3 axis = binormal * -1.0f;
                tangent = Rotated(tangent, axis, fAngle);
                normal = Rotated(normal, axis, fAngle);
            }
            if (fSeam != 0.0f)
            {
                // A normal along or against D has no cross axis: the tangent, which lies across
                // the normal, stands in.
                LumVector3 axis = NormalizedOrSame(normal.Cross(D));
                if (axis == LumVector3{})
                    axis = tangent;
                // The seam turns the normal by a share of its angle to D: an angle of 60 with a
                // share of 0.5 gives 30. Tangent and binormal take the same turn, which keeps the
                // three in their mutual position.
                const float fAngle = AngleBetween(normal, D) * fSeam;
                normal = Rotated(normal, axis, fAngle);
                tangent = Rotated(tangent, axis, fAngle);
                binormal = Rotated(binormal, axis, fAngle);
            }
            vx.m_vNormal = normal;
            vx.m_vTangent = tangent;
            vx.m_vBinormal = binormal;
        }
    }
}

// Joins each pair of neighbouring kept guides with a strip of triangles and, when the model asks
// for it, with quads. It writes the first frond alone but reserves for all of them;
// CopyFrondsAroundSpine appends the rest.
void CSpineNode::BuildFrondIndices(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr || !pPart->m_pFrondSkin)
        return;
    SSpinePart& part = *pPart;
    CNodeSkin& skin = *part.m_pFrondSkin;
    const std::vector<size_t> vKept = KeptGuides(part);
    const int64_t F = std::max(part.m_nFrondCount, 1);
    const int64_t n = part.m_nGuideVertices;
    const int64_t g1 = vKept.empty() ? 0 : static_cast<int64_t>(vKept.size()) - 1;
    // Two triangles per cell, n - 1 cells per strip, one strip fewer than guides. Five vertices
    // per guide and four kept guides give 6 * 4 * 3 = 72 indices.
    const int64_t nPerFrond = 6 * (n - 1) * g1;
    part.m_nFrondIndexCount = static_cast<int32_t>(nPerFrond);
    if (nPerFrond <= 0 || !GuidesInSkin(part, vKept, skin))
    {
        // Old faces are removed as well, because the skin is reused and they could point at
        // vertices that are no longer there.
        part.m_nFrondIndexCount = 0;
        skin.ClearIndices(false);
        skin.ClearQuadIndices(true);
        return;
    }
    // CopyFrondsAroundSpine compares this capacity with what it needs and adds no faces when there
    // is too little room.
    skin.ReserveIndices(static_cast<uint32_t>(nPerFrond * F));
    uint32_t uiWrite = 0;
    for (size_t i = 0; i + 1 < vKept.size(); ++i)
    {
        const SSpineVertex& k = part.m_vSpine[vKept[i]];
        const SSpineVertex& m = part.m_vSpine[vKept[i + 1]];
        // Starts afresh for each pair of guides, so that no triangle links the end of one strip to
        // the start of the next.
        skin.BeginStrip();
        for (int j = 0; j < n; ++j)
        {
            // Alternating between the two guides makes the zigzag order a strip needs.
            skin.AddStripIndex(k.m_nGuideStart + j, uiWrite);
            skin.AddStripIndex(m.m_nGuideStart + j, uiWrite);
        }
    }
    skin.SetIndexCount(uiWrite);
    const CTreeModel* pModel = GetModel();
    if (pModel == nullptr || !pModel->GetLeafGeometryType())
    {
        skin.ClearQuadIndices(true);
        return;
    }
    skin.ReserveQuadIndices(static_cast<uint32_t>(4 * g1 * (n - 1) * F));
    uint32_t q = 0;
    for (size_t i = 0; i + 1 < vKept.size(); ++i)
    {
        const int32_t k0 = part.m_vSpine[vKept[i]].m_nGuideStart;
        const int32_t m0 = part.m_vSpine[vKept[i + 1]].m_nGuideStart;
        for (int j = 0; j + 1 < n; ++j)
        {
            // The corners go round the cell: two on the next guide, then back along this one. With
            // n = 3, k0 = 0 and m0 = 3, the first quad is 3, 4, 1, 0.
            uint32_t* p = skin.m_pQuadIndices + q;
            p[0] = static_cast<uint32_t>(m0 + j);
            p[1] = static_cast<uint32_t>(m0 + j + 1);
            p[2] = static_cast<uint32_t>(k0 + j + 1);
            p[3] = static_cast<uint32_t>(k0 + j);
            q += 4;
        }
    }
    skin.m_uiNumQuadIndices = q;
}

// Repeats the finished first frond around the spine, each guide turned about its own spine point.
// Normals and faces must be final, since they are copied and not computed again.
void CSpineNode::CopyFrondsAroundSpine(SSpineLod& record, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    // When a mesh has taken over, the ribbon has been emptied and there is nothing to repeat.
    if (pPart == nullptr || !pPart->m_pFrondSkin ||
        (pPart->m_pFrondMeshSkin && pPart->m_pFrondMeshSkin->m_uiNumIndices > 0))
        return;
    SSpinePart& part = *pPart;
    CNodeSkin& skin = *part.m_pFrondSkin;
    const SSpinePart* pFirst = !m_vLods.empty() ? m_vLods[0].m_apParts[static_cast<size_t>(nPart)].get() : nullptr;
    // The count comes from record 0 when it holds this part, and from the part itself otherwise.
    const int F = pFirst != nullptr ? pFirst->m_nFrondCount : part.m_nFrondCount;
    const std::vector<size_t> vKept = KeptGuides(part);
    const uint32_t n = static_cast<uint32_t>(std::max(part.m_nGuideVertices, 0));
    const uint32_t c = static_cast<uint32_t>(vKept.size());
    const uint64_t uiFrond = static_cast<uint64_t>(n) * c;
    // The skin holds the room for every copy (the guide step reserved it).
    if (F <= 1 || uiFrond == 0 || uiFrond * static_cast<uint64_t>(F) > skin.m_uiNumVertices ||
        !GuidesInSkin(part, vKept, skin))
        return;
    // With a spacing of 1 and three fronds the step is 60, so the copies stand at 60 and 120 where
    // the curve is 1.
    const float fStep = GetFloatValue(FROND_SPACING) * 180.0f / static_cast<float>(F);
    const bool bMirror = GetEnumValue(FROND_FLIP) != 0;
    const float q0 = part.m_vSpine[static_cast<size_t>(part.m_nFrondStart)].m_fParameter;
    const float q1 = part.m_vSpine[static_cast<size_t>(part.m_nFrondEnd)].m_fParameter;
    // Both counts are read before the copies are appended, since they mark where the first frond's
    // faces end.
    const uint32_t uiTriangles = skin.m_uiNumIndices;
    const uint32_t uiQuads = skin.m_pQuadIndices != nullptr ? skin.m_uiNumQuadIndices : 0;
    for (int f = 1; f < F; ++f)
    {
        for (uint32_t i = 0; i < c; ++i)
        {
            const SSpineVertex& sv = part.m_vSpine[vKept[i]];
            // Equal relative positions at both ends: every guide at r = 0.
            const float r = q1 != q0 ? (sv.m_fParameter - q0) / (q1 - q0) : 0.0f;
            // The axis is row 2 of the spine frame at this guide, so the copies follow a bent
            // spine. The curve can vary the spacing along the frond.
            LumMatrix3 Rk = AxisRotation(NormalizedOrSame(sv.m_matFrame.GetRow(2)),
                                         fStep * static_cast<float>(f) * SampleCurve(FROND_SPACING, r));
            Rk.Orthonormalize();
            const LumVector3 o = sv.m_vecPosition;
            for (uint32_t j = 0; j < n; ++j)
            {
                const uint32_t src = static_cast<uint32_t>(sv.m_nGuideStart) + j;
                // Copy f starts at f n c. With n = 5 and c = 4, vertex 3 of guide 2 in copy 1
                // lands at 20 + 10 + 3 = 33.
                const uint32_t dst = static_cast<uint32_t>(f) * n * c + i * n + j;
                const CSkinVertex& a = skin.m_pVertices[src];
                CSkinVertex& b = skin.m_pVertices[dst];
                // Everything is copied first, and the fields that depend on direction or position
                // are then replaced.
                b = a;
                b.m_vPosition = Rk.Transform(a.m_vPosition - o) + o;
                b.m_vNormal = Rk.Transform(a.m_vNormal);
                b.m_vBinormal = Rk.Transform(a.m_vBinormal);
                b.m_vTangent = Rk.Transform(a.m_vTangent);
                // Any flip setting other than 0 makes every odd copy show the texture mirrored, so
                // neighbouring fronds differ.
                if (bMirror && (f % 2) != 0)
                    b.m_afTexCoords[0] = 1.0f - a.m_afTexCoords[0];
                // Copies from m_nFrondCount on shrink onto their spine point in the
                // level-of-detail position, while the rest keep their place.
                b.m_vLodPosition = f >= m_nFrondCount ? o : b.m_vPosition;
                b.m_uiColor = 0;
                const CSkinSideRecord& sa = skin.m_pSideRecords[src];
                CSkinSideRecord& sb = skin.m_pSideRecords[dst];
                sb = sa;
                const LumVector3 second =
                    Rk.Transform(LumVector3{sa.m_afDetail[0], sa.m_afDetail[1], sa.m_afDetail[2]});
                sb.m_afDetail[0] = second.x;
                sb.m_afDetail[1] = second.y;
                sb.m_afDetail[2] = second.z;
                sb.m_afTexCoords[0] = b.m_afTexCoords[0];
            }
        }
    }
    // Indices: copy f is the first frond's shifted by f n c.
    if (uiTriangles > 0 && static_cast<uint64_t>(uiTriangles) * F <= skin.m_uiIndexCapacity)
    {
        // Starting at f = 1 leaves the source range untouched. With 20 vertices per frond, copy 2
        // adds 40 to each index.
        for (int f = 1; f < F; ++f)
            for (uint32_t j = 0; j < uiTriangles; ++j)
                skin.m_pIndices[static_cast<uint32_t>(f) * uiTriangles + j] =
                    skin.m_pIndices[j] + static_cast<uint32_t>(f) * n * c;
        skin.SetIndexCount(uiTriangles * static_cast<uint32_t>(F));
    }
    // Quads are checked against their own capacity, apart from the triangles.
    if (uiQuads > 0 && static_cast<uint64_t>(uiQuads) * F <= skin.m_uiQuadIndexCapacity)
    {
        for (int f = 1; f < F; ++f)
            for (uint32_t j = 0; j < uiQuads; ++j)
                skin.m_pQuadIndices[static_cast<uint32_t>(f) * uiQuads + j] =
                    skin.m_pQuadIndices[j] + static_cast<uint32_t>(f) * n * c;
        skin.m_uiNumQuadIndices = uiQuads * static_cast<uint32_t>(F);
    }
}

// Runs the frond steps for one part in a fixed order: guides, normals, faces, then mesh or copies,
// then sides. Each step reads what the earlier ones left in the part, so moving one breaks those
// after it.
void CSpineNode::BuildFronds(SSpineLod& record, float t, int nPart)
{
    SSpinePart* pPart = record.m_apParts[static_cast<size_t>(nPart)].get();
    if (pPart == nullptr)
        return;
    SSpinePart& part = *pPart;
    // 1.
    if ((!IsBifurcated() && nPart != 0) || part.m_vSpine.empty())
    {
        // A node that is not bifurcated has fronds on part 0 alone. Skins left on other parts from
        // an earlier build are dropped.
        part.m_pFrondSkin.reset();
        part.m_pFrondMeshSkin.reset();
        return;
    }
    // 2.
    m_ucStateFlags |= STATE_HAS_SKIN;
    // Cleared so that a child reading the parent's mesh does not see one from an earlier build.
    // DeformMeshToFrond sets it again.
    m_nFrondMesh = 0;
    // 3. Only the branch skin runs the spine optimisation otherwise.
    const SSpinePart* pMain = record.m_apParts[0].get();
    // Has to come before the guides, because it can remove spine vertices and the guide starts are
    // stored in them.
    if (!GetBoolValue(GEOMETRY_BRANCH) || pMain == nullptr || !pMain->m_pBranchSkin ||
        pMain->m_pBranchSkin->m_uiNumIndices == 0)
        OptimizeSpine(record, t);
    // 4.
    BuildFrondGuides(record, t, nPart);
    // The guide step leaves no vertices when the stretch is unusable or too large. The mesh skin
    // has to go too, as it may stem from an earlier build.
    if (!part.m_pFrondSkin || part.m_pFrondSkin->m_uiNumVertices == 0)
    {
        part.m_pFrondMeshSkin.reset();
        return;
    }
    if (part.m_nFrondEnd <= part.m_nFrondStart)
        return;
    // 5.
    ComputeFrondNormals(record, nPart);
    // Comes before the mesh step, which leaves the ribbon in use when it cannot map the mesh, so
    // the ribbon needs its faces by then.
    BuildFrondIndices(record, nPart);
    // 6. A failed mapping has cleared every frond of the node: nothing is left to copy.
    const int32_t nMesh = ResolveFrondMeshId();
    if (nMesh != 0)
    {
        if (!DeformMeshToFrond(nMesh, record, t, nPart))
            return;
    }
    else
    {
        // Without a mesh the ribbon is the result, and a mesh skin from an earlier build would
        // keep it from being copied or doubled.
        part.m_pFrondMeshSkin.reset();
    }
    // 7.
    if (part.m_nFrondCount > 1)
        CopyFrondsAroundSpine(record, nPart);
    // 8.
    if (part.m_pFrondMeshSkin && part.m_pFrondMeshSkin->m_uiNumVertices > 0)
        return;
    // The mesh step destroys the ribbon when the level-of-detail value lies beyond the mesh's
    // levels.
    if (!part.m_pFrondSkin)
        return;
    // Last, so that the back copy follows all the fronds; StampBoneIds expects that order.
    // Two-sided wins over inverted, as a doubled skin already shows both faces.
    if (GetBoolValue(FROND_TWO_SIDED))
        part.m_pFrondSkin->MakeDoubleSided();
    else if (GetBoolValue(FROND_INVERT))
        part.m_pFrondSkin->InvertFaces();
}
