// The knot's geometry: the outer swelling welded onto the parent's surface with its lip, the
// inner funnel and the core disc, each as rings of vertices found on the parent's mesh (a
// surface point at a position along and an angle around the parent, then a ray cast down onto
// the mesh) and joined into a skin. The three parts share their noise samples at the seams, so
// they meet edge to edge.
//
// Counts from files are capped before any conversion (slices kMaxSlices, rings kMaxRings), and
// every normalisation of a zero vector keeps the vector it would have replaced.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRay.h"

using namespace KnotValue;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

float Noise2(const CGradientNoise& noise, float x, float y)
{
    float afPoint[2] = {x, y};
    return noise.FractalAtPoint(afPoint);
}

// Noise over a 3D point, used for height offsets. Callers pass the surface hit before it is
// raised, so two parts that hit the same bark point get the same sample and the same height at
// their shared seam.
float Noise3(const CGradientNoise& noise, const LumVector3& p) { return noise.Fractal3D(p.x, p.y, p.z); }

// Normalised, or the vector unchanged when it has (almost) no length.
LumVector3 SafeNormalized(const LumVector3& v)
{
    // The finite check keeps an overflowed length from scaling the vector to zero. A vector that
    // fails the test comes back with its own tiny length, and BuildSkinFromRings relies on that to
    // recognise directions that could not be normalised.
    const float f = v.Length();
    return f > 1e-20f && std::isfinite(f) ? v * (1.0f / f) : v;
}

int CountFrom(double d, int nMin, int nMax)
{
    // Written as a negated comparison so that NaN also lands on nMin. The upper limit is tested on
    // the double, before the cast, because converting an out of range value to int is undefined.
    // With limits 4 and 1025, 9.7 gives 9, 2.0 gives 4 and 1e30 gives 1025.
    if (!(d > nMin))
        return nMin;
    return d >= nMax ? nMax : std::max(static_cast<int>(d), nMin);
}

}  // namespace

void CKnotNode::EmptySkins(SThreeSkinLod& record)
{
    for (CNodeSkin& skin : record.m_acSkins)
        skin.ResetCounts();
}

const char* CKnotNode::FailureMessage(float t)
{
    // Both limits are strict: 0.8 reports too high, 0.1 too low, and exactly 0.25 or 0.75 falls
    // through to the deformed message.
    return t > 0.75f ? kTooHighMessage : (t < 0.25f ? kTooLowMessage : kDeformedMessage);
}

void CKnotNode::FailPart(SThreeSkinLod& record)
{
    // One missed vertex fails the whole knot. EmptySkins clears all three skins of the record, so
    // parts built earlier in the same pass go as well, and the cleared valid state stops
    // BuildGeometry from going on to the next part.
    QueueMessage(FailureMessage(GetClampedStartPercent()));
    SetValid(false);
    EmptySkins(record);
}

SKnotShape CKnotNode::ComputeShape() const
{
    SKnotShape shape;
    const CNode* pParent = GetParentNode();
    const float s = m_fSize;
    const float L = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float g = m_pGrowth ? m_pGrowth->m_fScale : 1.0f;
    // Radii are offsets around the parent, not lengths; they become lengths only when multiplied
    // by s and two pi, as in dr below. R already contains the growth scale g, so every radius
    // derived from it shrinks with growth without another factor.
    shape.m_fOuterRadius = GetFloatValue(OUTER_SIZE) * 0.25f * g;
    const float R = shape.m_fOuterRadius;
    const float fH1 = GetFloatValue(OUTER_OFFSET) * R * s;
    // The floor of one hundredth of s keeps the rim above the bark even with a zero or negative
    // offset. Since R already holds g, the height above the floor follows g squared: at g = 0.5
    // the radius is half its full size but the height a quarter.
    shape.m_fOuterHeight = std::max(fH1, 0.01f * s) * g;
    shape.m_fOuterScale = GetFloatValue(OUTER_SCALE);
    shape.m_fLipLength = GetFloatValue(OUTER_LIP) * s * 0.025f;
    shape.m_fRotation = GetFloatValue(OUTER_ROTATION) * 180.0f;
    shape.m_fOuterShapeAmount = GetFloatValue(OUTER_SHAPE_AMOUNT);
    shape.m_fOuterShapeScale = GetFloatValue(OUTER_SHAPE_SCALE);
    shape.m_fOuterOffsetAmount = GetFloatValue(OUTER_OFFSET_AMOUNT);
    shape.m_fOuterOffsetScale = GetFloatValue(OUTER_OFFSET_SCALE);
    shape.m_fInnerRadius = GetFloatValue(INNER_SIZE) * R;
    shape.m_fInnerScale = std::min(std::max(GetFloatValue(INNER_SCALE), 0.0f), 1.0f);
    shape.m_fInnerShapeAmount = GetFloatValue(INNER_SHAPE_AMOUNT);
    shape.m_fInnerShapeScale = GetFloatValue(INNER_SHAPE_SCALE);
    shape.m_fOverlap = GetFloatValue(INNER_OVERLAP);
    shape.m_fCoreSize = GetFloatValue(CORE_SIZE);
    shape.m_fCoreRadius = GetFloatValue(INNER_SIZE) * R * shape.m_fCoreSize;
    // The core offset is added to the unfloored outer height, so a negative value sinks the core
    // below the rim. With s = 1, g = 1, R = 0.25, an outer offset of 1 and a core offset of -0.5,
    // the outer height is 0.25 and the core height -0.125 + 0.25 = 0.125.
    shape.m_fCoreHeight = std::max(GetFloatValue(CORE_OFFSET) * R * s + fH1, 0.01f * s) * g;
    const float dh = std::fabs(shape.m_fOuterHeight - shape.m_fCoreHeight);
    const float dr = (shape.m_fInnerRadius - shape.m_fCoreRadius) * s * kTwoPi;
    // Straight length of the funnel wall from rim to core, by Pythagoras. A height difference of
    // 0.125 with radii 0.125 and 0.0625 at s = 1 gives dr = 0.393 and a slant of about 0.412. The
    // bend below is a share of this length, so it must be computed afterwards.
    shape.m_fSlant = std::sqrt(dh * dh + dr * dr) * g;
    shape.m_fBend = GetFloatValue(INNER_CURVATURE) * shape.m_fSlant;
    shape.m_fCoreShapeAmount = GetFloatValue(CORE_SHAPE_AMOUNT);
    shape.m_fCoreShapeScale = GetFloatValue(CORE_SHAPE_SCALE);
    shape.m_fCoreOffsetAmount = GetFloatValue(CORE_OFFSET_AMOUNT);
    shape.m_fCoreOffsetScale = GetFloatValue(CORE_OFFSET_SCALE);
    // Converts an offset in radius units into a fraction of the parent's length, for use in
    // LookUp. A parent without length gives 0 instead of a division by zero.
    shape.m_fTurnToLength = L > 0.0f ? s * kTwoPi * 1.18f / L * g : 0.0f;
    return shape;
}

void CKnotNode::ComputeCounts(float fLod, int& nSlices, int& nRings) const
{
    const CTreeModel* pModel = GetModel();
    const float r = SampleCurve(RESOLUTION, pModel != nullptr ? pModel->GetResolutionLevel() : 0.0f);
    // The counts are Integers up to FLT_MAX in files: held to the caps before the conversion.
    const double fSlices = std::min<double>(std::max(GetIntValue(SLICES), 1), kMaxSlices);
    const double fRings = std::min<double>(std::max(GetIntValue(RINGS_OUTER), 1), kMaxRings);
    // One vertex more than the number of segments, because the first and last vertex of a ring
    // share an angle: 8 slices with both factors at 1 give 9 vertices. The minimum of 4 leaves
    // three sides, and the minimum of 2 rings keeps the divisions by n - 1 and e - 1 valid. All
    // three parts call this with the same fLod, so their seam rings pair up vertex by vertex.
    nSlices = CountFrom((fSlices + 1.0) * r * SampleCurve(LOD_SLICE_SEGMENTS, fLod), 4, kMaxSlices + 1);
    nRings = CountFrom((fRings + 1.0) * r * SampleCurve(LOD_RING_SEGMENTS, fLod), 2, kMaxRings + 1);
}

bool CKnotNode::LookUp(CNode& parent, const SKnotShape& shape, float p, float q, float fReach, CSkinVertex& vertex,
                       SSkinHitRecord& hit, LumVector3& vecNormal) const
{
    LumMatrix3 M;
    M.RotateZ(shape.m_fRotation);
    // p and q are the knot's flat coordinates, turned by the knot's rotation before use. Without
    // rotation q moves only along the parent and p only around it: with a start of 0.5, a factor
    // of 0.2 and q = 0.1, t becomes 0.52. Only the share along the parent is scaled, as t is a
    // fraction of its length while the angle takes the offset directly.
    const float t = GetClampedStartPercent() + (p * M.At(0, 1) + q * M.At(1, 1)) * shape.m_fTurnToLength;
    const float a = GetEditedAngle() + p * M.At(0, 0) + q * M.At(1, 0);
    // Extreme values or noise can overflow the offsets; such a vertex counts as a missed lookup
    // and never reaches the parent's queries.
    if (!std::isfinite(t) || !std::isfinite(a))
        return false;
    LumVector3 point;
    LumMatrix3 frame, attach;
    float fParameter = 0.0f, fRadius = 0.0f;
    const CNodeChildren& parentQueries = AttachOf(parent);
    if (!parentQueries.FindAttachPoint(parent, t, a, -1, point, frame, attach, fParameter, fRadius, nullptr, m_uiSeedId,
                                m_pGenerator, false))
        return false;
    vecNormal = frame.GetRow(1);
    SLumRay ray;
    // The ray starts five knot sizes out along the surface normal and points back at the parent,
    // so it meets the actual mesh from outside even where that bulges above the point found by
    // FindAttachPoint. The callers raise the hit along the same normal, which is why it is handed
    // back.
    ray.m_vecOrigin = point + vecNormal * (5.0f * m_fSize);
    ray.m_vecDirection = vecNormal * -1.0f;
    return parentQueries.CastRayOnSkin(parent, ray, vertex, hit, fReach, nullptr);
}

void CKnotNode::BuildGeometry()
{
    // Cleared before any early return, so a knot without a parent or a valid position is left
    // marked as having no skin. It is set again only at the end.
    m_ucStateFlags &= static_cast<uint8_t>(~STATE_HAS_SKIN);
    if (GetParentNode() == nullptr)
    {
        EmptySkins(m_sLod0);
        SetValid(false);
    }
    if (!HasValidPosition())
        return;
    const SKnotShape shape = ComputeShape();
    CGradientNoise noise(1, 0.8f, 1.0f);
    SRandomPosition position = 0;
    // The sequence of seed, noise setup and six draws fixes the knot's look. Adding, removing or
    // reordering a draw would change the shape of knots with the same seed.
    FoldSeed(position, GetNoiseSeed());
    noise.Init(position);
    float afDraws[6];
    // Maps a draw linearly, so 0.25 becomes -50. The offsets move the inner and core noise to
    // other places of the same noise field than the outer part, which samples around the origin;
    // otherwise equal noise scales would give all three outlines the same bumps.
    for (float& f : afDraws)
        f = DrawRandom(position) * 200.0f - 100.0f;
    const LumVector3 o1{afDraws[2], afDraws[1], afDraws[0]};
    const LumVector3 o2{afDraws[5], afDraws[4], afDraws[3]};
    EmptySkins(m_sLod0);
    m_sLod0.SetSkipped(false);
    float afRange[2] = {0.0f, 0.0f};
    LumVector3 vecBaseCentre;
    float fSpan = 0.0f;
    // The parts are nested because each needs the one before: the inner part takes the base centre
    // and span from BuildOuter, and the core closes the inner part's last ring. A zero radius ends
    // the chain without an error, so a knot with growth scale 0 simply has empty skins.
    if (shape.m_fOuterRadius > 0.0f)
    {
        BuildOuter(shape, m_sLod0, 0.0f, afRange, vecBaseCentre, fSpan, noise, o1);
        if (HasValidPosition() && shape.m_fInnerRadius > 0.0f)
        {
            BuildInner(shape, m_sLod0, 0.0f, vecBaseCentre, fSpan, noise, o1, o2);
            if (HasValidPosition() && shape.m_fCoreRadius > 0.0f)
            {
                BuildCore(shape, m_sLod0, 0.0f, noise, o2);
                ResetLodPositions(m_sLod0);
            }
        }
    }
    // Skins without indices are left out, so a part that was not built adds nothing to the box.
    LumBoundingBox box;
    for (const CNodeSkin& skin : m_sLod0.m_acSkins)
        if (skin.m_uiNumIndices > 0)
            skin.ComputeBounds(box);
    SetBoundingBox(box);
    m_ucStateFlags |= STATE_HAS_SKIN;
    if (m_pGrowth && !m_bGrowthBuild)
        m_pGrowth->m_bApplies = IsSelectableForEdit(false);
}

bool CKnotNode::BuildOuter(const SKnotShape& shape, SThreeSkinLod& record, float fLod, float afRange[2],
                           LumVector3& vecBaseCentre, float& fSpan, const CGradientNoise& noise, const LumVector3& o1)
{
    m_nOuterMaterial = 0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || !(pParent->GetLength() > 0.0f))
    {
        SetValid(false);
        EmptySkins(record);
        return false;
    }
    CNodeSkin& skin = record.m_acSkins[0];
    skin.SetAnchor(LumVector3{}, false);
    // The swelling continues the bark, so it takes its material from a branch parent. For any
    // other kind of parent it stays 0.
    if (const auto* pBranch = dynamic_cast<const CBranchNode*>(pParent))
        m_nOuterMaterial = pBranch->GetMaterialId(18);
    const float s = m_fSize;
    const LumVector3 N = m_matFrame.GetRow(1);

    // The knot centre on the parent's mesh.
    CSkinVertex C;
    SSkinHitRecord centreHit;
    SLumRay ray;
    ray.m_vecOrigin = m_vecPosition + N * (5.0f * s);
    ray.m_vecDirection = N * -1.0f;
    // Everything else in this part is measured from the centre hit, so a miss ends the build. The
    // collapse point and extent are given plain fallback values first, because they are otherwise
    // set only further down and would keep those of the previous build.
    if (!AttachOf(*pParent).CastRayOnSkin(*pParent, ray, C, centreHit, 1.5f * s, nullptr))
    {
        m_vecCollapsePoint = m_vecPosition;
        m_fExtent = 0.0f;
        SetValid(false);
        QueueMessage(kNoCentreMessage);
        EmptySkins(record);
        return false;
    }
    const float H1 = shape.m_fOuterHeight, H2 = shape.m_fCoreHeight;
    // The base centre lies at core height above the bark; BuildInner pulls its bend toward it. The
    // collapse point takes the higher of rim and core, so it is not below either nominal height.
    vecBaseCentre = C.m_vPosition + N * H2;
    m_vecCollapsePoint = C.m_vPosition + N * std::max(H2, H1);

    int e = 0, n = 0;
    ComputeCounts(fLod, e, n);
    // Also drops the additional lip ring that an earlier build may have appended.
    m_vOuterRings.resize(static_cast<size_t>(n));
    for (SKnotRing& ring : m_vOuterRings)
    {
        ring.m_vVertices.resize(static_cast<size_t>(e));
        ring.m_vHits.resize(static_cast<size_t>(e));
    }
    std::vector<CSkinVertex> vTemplate(static_cast<size_t>(e));
    const float R = shape.m_fOuterRadius, Ri = shape.m_fInnerRadius;
    const SLeafCurve offsetCurve = GetCurve(OUTER_OFFSET), lipCurve = GetCurve(OUTER_LIP);
    for (int i = 0; i < n; ++i)
    {
        // X runs from 0 at the base on the bark to 1 at the rim, and r from R to Ri with it: R =
        // 0.2 and Ri = 0.1 give 0.15 halfway.
        const float X = static_cast<float>(i) / static_cast<float>(n - 1);
        for (int j = 0; j < e; ++j)
        {
            const float theta = kTwoPi * static_cast<float>(j) / static_cast<float>(e - 1);
            const float c = std::cos(theta), sn = std::sin(theta);
            const float r = R + (Ri - R) * X;
            // The noise is sampled on a circle, by cosine and sine and not by the angle, so it
            // closes without a jump where theta passes two pi.
            const float Q1 = Noise2(noise, c * shape.m_fInnerShapeScale + o1.x, sn * shape.m_fInnerShapeScale + o1.y);
            const float Q2 = Noise2(noise, c * shape.m_fOuterShapeScale, sn * shape.m_fOuterShapeScale);
            const float S = (1.0f + Q2 * shape.m_fOuterShapeAmount) *
                            (1.0f + X * Q1 * shape.m_fInnerShapeAmount) * r;
            // At X = 1 these products equal the ones BuildInner uses at its o = 0, which is what
            // joins the two parts. The inner noise and inner scale fade in with X, so the base
            // ring is shaped by the outer values alone. Change a factor here and the matching one
            // in BuildInner has to change too.
            const float p = c * S * shape.m_fOuterScale * (1.0f + (shape.m_fInnerScale - 1.0f) * X);
            const float q = sn * S * (1.0f + (1.0f - shape.m_fOuterScale) * X / 2.0f);
            CSkinVertex& v = m_vOuterRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)];
            SSkinHitRecord& hit = m_vOuterRings[static_cast<size_t>(i)].m_vHits[static_cast<size_t>(j)];
            LumVector3 Nv;
            if (!LookUp(*pParent, shape, p, q, -1.0f, v, hit, Nv))
            {
                FailPart(record);
                return false;
            }
            // The noise is read at the bark hit, before the vertex is raised, because BuildInner
            // reads it there as well. X as a factor leaves the base ring without noise, so it
            // keeps its join with the bark.
            const float k = 1.0f + (Noise3(noise, v.m_vPosition * shape.m_fOuterOffsetScale) + 0.6f) * X *
                                       shape.m_fOuterOffsetAmount;
            v.m_vPosition += Nv * (H1 * offsetCurve.Sample(X) * k);
            // Keeps the rim as it is before the lip moves it; the lip ring below is built from
            // this copy.
            if (i == n - 1)
                vTemplate[static_cast<size_t>(j)] = v;
            // The lip pushes halfway between straight away from the knot centre and straight up
            // from the bark, so the rim flares outward while it rises.
            const LumVector3 d = SafeNormalized(SafeNormalized(v.m_vPosition - C.m_vPosition) + Nv);
            v.m_vPosition += d * (shape.m_fLipLength * lipCurve.Sample(X));
            if (m_bGrowthBuild && m_pGrowth)
            {
                hit.m_afDetail[0] = m_pGrowth->m_vecPoint.x;
                hit.m_afDetail[1] = m_pGrowth->m_vecPoint.y;
                hit.m_afDetail[2] = m_pGrowth->m_vecPoint.z;
            }
            // One base vertex stands for the whole base ring. The extent is its distance to the
            // collapse point plus a quarter, and GetLength reports it as the knot's length.
            if (i == 0 && j == 0)
                m_fExtent = 1.25f * (m_vecCollapsePoint - v.m_vPosition).Length();
        }
    }
    // The lip ring: the last ring again without its lip, its texture pulled toward the centre's.
    const bool bLipRing = shape.m_fLipLength > 0.0f && Ri > 0.0f;
    if (bLipRing)
    {
        // This ring leads the surface back from the tip of the lip to the unflared rim, where the
        // inner funnel starts, so no gap opens between them. Without an inner radius there is no
        // funnel and no need for it. The reference is taken after push_back because growing the
        // vector can move its rings.
        m_vOuterRings.push_back(m_vOuterRings.back());
        SKnotRing& lip = m_vOuterRings.back();
        for (int j = 0; j < e; ++j)
        {
            CSkinVertex& v = lip.m_vVertices[static_cast<size_t>(j)];
            const float Z = (v.m_vPosition - vTemplate[static_cast<size_t>(j)].m_vPosition).Length();
            v.m_vPosition = vTemplate[static_cast<size_t>(j)].m_vPosition;
            const float W = (m_vOuterRings[0].m_vVertices[static_cast<size_t>(j)].m_vPosition - C.m_vPosition).Length();
            if (W > 0.0f)
            {
                // The texture moves toward the centre by the share the lip covers of the distance
                // from base to centre: a lip of 0.1 and a distance of 0.5 move it 20 percent of
                // the way. A base vertex lying on the centre has no such share and keeps its
                // coordinates.
                v.m_afTexCoords[0] += (C.m_afTexCoords[0] - v.m_afTexCoords[0]) * Z / W;
                v.m_afTexCoords[1] += (C.m_afTexCoords[1] - v.m_afTexCoords[1]) * Z / W;
            }
        }
    }
    // The U range of the base ring, unwrapped across the parent's U period.
    const SKnotRing& base = m_vOuterRings[0];
    // The hit record holds the limits of the parent's U, and their difference is one full turn of
    // the texture.
    const float fPeriod = base.m_vHits[0].m_afSurfaceCoords[1] - base.m_vHits[0].m_afSurfaceCoords[0];
    float fPrevious = base.m_vVertices[0].m_afTexCoords[0];
    afRange[0] = afRange[1] = fPrevious;
    for (int j = 1; j < e; ++j)
    {
        float u = base.m_vVertices[static_cast<size_t>(j)].m_afTexCoords[0];
        // A jump of more than half a period between neighbours means the ring crossed the parent's
        // texture seam. With a period of 1, U values of 0.95 and then 0.05 become 0.95 and 1.05,
        // so the range is 0.1 wide and not 0.9. Each value is compared with its already unwrapped
        // neighbour, so the order around the ring matters.
        if (fPeriod > 0.0f && std::fabs(u - fPrevious) > fPeriod / 2.0f)
            u += fPrevious > u ? fPeriod : -fPeriod;
        afRange[0] = std::min(afRange[0], u);
        afRange[1] = std::max(afRange[1], u);
        fPrevious = u;
    }
    // The span the inner part repeats its texture over: the base ring's extent in U.
    fSpan = afRange[1] - afRange[0];
    BuildSkinFromRings(skin, m_vOuterRings, true, true, false, bLipRing, afRange);
    return true;
}

bool CKnotNode::BuildInner(const SKnotShape& shape, SThreeSkinLod& record, float fLod, const LumVector3& vecBaseCentre,
                           float fSpan, const CGradientNoise& noise, const LumVector3& o1, const LumVector3& o2)
{
    m_nInnerMaterial = 0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || !(pParent->GetLength() > 0.0f))
    {
        SetValid(false);
        EmptySkins(record);
        return false;
    }
    int32_t nMaterial = 0, nSecond = 0;
    m_aValues[MATERIAL_INNER].ResolveMaterialPair(this, MATERIAL_INNER, m_vEdits, 0, nMaterial, nSecond);
    m_nInnerMaterial = std::max(nMaterial, 0);
    int e = 0, n = 0;
    ComputeCounts(fLod, e, n);
    m_vInnerRings.resize(static_cast<size_t>(n));
    for (SKnotRing& ring : m_vInnerRings)
    {
        ring.m_vVertices.resize(static_cast<size_t>(e));
        ring.m_vHits.resize(static_cast<size_t>(e));
    }
    const float s = m_fSize;
    const bool bRing = GetEnumValue(INNER_UV_STYLE) == 1;
    // Rounded to a whole number so the texture meets itself where the ring closes. A scale of 4
    // over a span of 0.6 gives 2.4 and so 2 repeats. Anything below 1, and NaN, gives one repeat,
    // and the cap keeps huge file values finite.
    const double fRepeat = std::trunc(static_cast<double>(GetFloatValue(INNER_UV_SCALE)) * fSpan + 0.5);
    const float fRepeatCount = fRepeat > 1.0 ? static_cast<float>(std::min(fRepeat, 1.0e6)) : 1.0f;
    const float fUOffset = GetFloatValue(INNER_UV_U_OFFSET), fVOffset = GetFloatValue(INNER_UV_V_OFFSET);
    float fVScale = 1.0f;
    if (bRing)
    {
        const CTreeModel* pModel = GetModel();
        float fAspect = pModel != nullptr ? pModel->GetAssets().GetMaterialAspectRatio(m_nInnerMaterial) : 1.0f;
        if (fAspect == 0.0f)
            fAspect = 1.0f;
        // Ring mapping needs the texture's proportions kept: the wall's length, with half the bend
        // added for its curve, is divided by the mean circumference and the material's aspect
        // ratio. A wall of 0.5 on a circumference of 2 at aspect 1 gives 0.25. With a length of
        // zero the scale stays 1.
        const float fProfile = shape.m_fBend * 0.5f + shape.m_fSlant;
        const float fCircumference =
            (shape.m_fCoreRadius + shape.m_fInnerRadius) * 0.5f * s * kTwoPi * kTwoPi;
        if (fProfile > 0.0f && fCircumference > 0.0f)
            fVScale = fProfile / fCircumference / fAspect;
    }
    const float Ri = shape.m_fInnerRadius, Rc = shape.m_fCoreRadius;
    // Nominal height of the outer part's last ring before its lip, and so the funnel's height at o
    // = 0.
    const float top = shape.m_fOuterHeight * SampleCurve(OUTER_OFFSET, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        const float o = static_cast<float>(i) / static_cast<float>(n - 1);
        for (int k = 0; k < e; ++k)
        {
            const float theta = kTwoPi * static_cast<float>(k) / static_cast<float>(e - 1);
            const float m = static_cast<float>(k) / static_cast<float>(e - 1);
            const float c = std::cos(theta), sn = std::sin(theta);
            const float P1 = Noise2(noise, shape.m_fInnerShapeScale * c + o1.x, shape.m_fInnerShapeScale * sn + o1.y);
            const float P2 = Noise2(noise, shape.m_fCoreShapeScale * c + o2.x, shape.m_fCoreShapeScale * sn + o2.y);
            const float P3 = Noise2(noise, shape.m_fOuterShapeScale * c, shape.m_fOuterShapeScale * sn);
            const float Ai = P1 * shape.m_fInnerShapeAmount, Ac = P2 * shape.m_fCoreShapeAmount;
            // o runs from 0 at the rim to 1 at the core. Radius and noise both blend from the
            // inner values to the core values, so the first ring repeats the outer part's rim and
            // the last ring repeats the core's edge.
            const float S = (1.0f + P3 * shape.m_fOuterShapeAmount) * (1.0f + Ai + (Ac - Ai) * o) * (Ri + (Rc - Ri) * o);
            const float p = c * S * shape.m_fOuterScale * shape.m_fInnerScale;
            const float q = (1.0f + (1.0f - shape.m_fOuterScale) / 2.0f) * sn * S *
                            (1.0f + (1.0f - shape.m_fInnerScale) * o / 2.0f);
            CSkinVertex& v = m_vInnerRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(k)];
            SSkinHitRecord& hit = m_vInnerRings[static_cast<size_t>(i)].m_vHits[static_cast<size_t>(k)];
            LumVector3 Nv;
            if (!LookUp(*pParent, shape, p, q, 1.5f * s, v, hit, Nv))
            {
                FailPart(record);
                return false;
            }
            // The outer offset noise fades out while the core offset noise fades in, so at o = 0
            // the height factor equals the one at the outer rim and at o = 1 the one BuildCore
            // applies.
            const float G = 1.0f +
                            (Noise3(noise, v.m_vPosition * shape.m_fOuterOffsetScale) + 0.6f) * (1.0f - o) *
                                shape.m_fOuterOffsetAmount +
                            o * shape.m_fCoreOffsetAmount *
                                (Noise3(noise, v.m_vPosition * shape.m_fCoreOffsetScale + o2) + 0.6f);
            const float h = top + (shape.m_fCoreHeight - top) * o;
            v.m_vPosition += Nv * (h * G);
            if (bRing)
            {
                v.m_afTexCoords[0] = o * fVScale;
                v.m_afTexCoords[1] = m;
            }
            // The offset is added after the repeat and is not multiplied by it; BuildCore does the
            // reverse in its bark mapping.
            v.m_afTexCoords[0] = v.m_afTexCoords[0] * fRepeatCount + fUOffset;
            v.m_afTexCoords[1] = v.m_afTexCoords[1] * fRepeatCount + fVOffset;
            if (m_bGrowthBuild && m_pGrowth)
            {
                // Only a growth build marks the hit records with the growth point. It is written
                // after LookUp, which is handed the same record to fill.
                hit.m_afDetail[0] = m_pGrowth->m_vecPoint.x;
                hit.m_afDetail[1] = m_pGrowth->m_vecPoint.y;
                hit.m_afDetail[2] = m_pGrowth->m_vecPoint.z;
            }
        }
    }
    // Bend: the funnel's middle rings bulge outward and toward the base centre.
    const float B = shape.m_fBend;
    if (B > 0.0f)
    {
        // The first and last ring are left out because they are the seams with the outer part and
        // the core. Rings are bent from the rim inwards and each looks only at the next, still
        // unbent ring, so running this loop backwards would change the shape.
        for (int i = 1; i <= n - 2; ++i)
        {
            const float X = static_cast<float>(i) / static_cast<float>(n - 1);
            std::vector<CSkinVertex>& ring = m_vInnerRings[static_cast<size_t>(i)].m_vVertices;
            const std::vector<CSkinVertex>& next = m_vInnerRings[static_cast<size_t>(i + 1)].m_vVertices;
            for (int k = 0; k < e; ++k)
            {
                if (k == e - 1)
                {
                    // The closing vertex has no neighbour after it, so it copies the already bent
                    // first vertex. Bending it separately would open the funnel along its seam.
                    ring[static_cast<size_t>(k)].m_vPosition = ring[0].m_vPosition;
                    continue;
                }
                CSkinVertex& v = ring[static_cast<size_t>(k)];
                const LumVector3 along = SafeNormalized(next[static_cast<size_t>(k)].m_vPosition - v.m_vPosition);
                const LumVector3 around = SafeNormalized(ring[static_cast<size_t>(k + 1)].m_vPosition - v.m_vPosition);
                const LumVector3 F = SafeNormalized(around.Cross(along));
                const LumVector3 J = SafeNormalized(vecBaseCentre - v.m_vPosition);
                // Blends from the wall's own normal toward the base centre, more strongly the
                // deeper the ring: at X = 0.25 and an overlap of 0.5 the weight is 0.5 * 0.5 =
                // 0.25. The sine makes the shift largest halfway down and lets it fade toward both
                // seams.
                const LumVector3 D = SafeNormalized(F + (J - F) * (std::sqrt(X) * shape.m_fOverlap));
                v.m_vPosition += D * (B * std::sin(X * kPi));
            }
        }
    }
    BuildSkinFromRings(record.m_acSkins[1], m_vInnerRings, false, false, bRing, false, nullptr);
    return true;
}

bool CKnotNode::BuildCore(const SKnotShape& shape, SThreeSkinLod& record, float fLod, const CGradientNoise& noise,
                          const LumVector3& o2)
{
    m_nCoreMaterial = 0;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || !(pParent->GetLength() > 0.0f))
    {
        SetValid(false);
        EmptySkins(record);
        return false;
    }
    int32_t nMaterial = 0, nSecond = 0;
    m_aValues[MATERIAL_CORE].ResolveMaterialPair(this, MATERIAL_CORE, m_vEdits, 0, nMaterial, nSecond);
    m_nCoreMaterial = std::max(nMaterial, 0);
    int e = 0, n = 0;
    ComputeCounts(fLod, e, n);
    m_vCoreRings.resize(static_cast<size_t>(n));
    for (SKnotRing& ring : m_vCoreRings)
    {
        ring.m_vVertices.resize(static_cast<size_t>(e));
        ring.m_vHits.resize(static_cast<size_t>(e));
    }
    const float s = m_fSize;
    const bool bRing = GetEnumValue(CORE_UV_STYLE) == 1;
    float fScale = GetFloatValue(CORE_UV_SCALE);
    // In ring mapping a scale above 1 would reach past the edge of the texture, so it is held to
    // 1.
    if (bRing)
        fScale = std::min(fScale, 1.0f);
    const float fUOffset = GetFloatValue(CORE_UV_U_OFFSET), fVOffset = GetFloatValue(CORE_UV_V_OFFSET);
    const float Rc = shape.m_fCoreRadius;
    for (int i = 0; i < n; ++i)
    {
        // d runs from 0 at the funnel's last ring to 1 at the middle, where S is 0 and all
        // vertices of the ring fall on one point. That ring has no direction of its own, which is
        // why the skin is built with an averaged last ring.
        const float d = static_cast<float>(i) / static_cast<float>(n - 1);
        for (int k = 0; k < e; ++k)
        {
            const float theta = kTwoPi * static_cast<float>(k) / static_cast<float>(e - 1);
            const float c = std::cos(theta), sn = std::sin(theta);
            const float P2 = Noise2(noise, shape.m_fCoreShapeScale * c + o2.x, shape.m_fCoreShapeScale * sn + o2.y);
            const float P3 = Noise2(noise, shape.m_fOuterShapeScale * c, shape.m_fOuterShapeScale * sn);
            const float S = (1.0f + P3 * shape.m_fOuterShapeAmount) *
                            (1.0f + P2 * shape.m_fCoreShapeAmount * (1.0f - d)) * Rc * (1.0f - d);
            const float p = c * S * shape.m_fOuterScale * shape.m_fInnerScale;
            const float q = (1.0f + (1.0f - shape.m_fOuterScale) / 2.0f) * sn * S *
                            (1.0f + (1.0f - shape.m_fInnerScale) / 2.0f);
            CSkinVertex& v = m_vCoreRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(k)];
            SSkinHitRecord& hit = m_vCoreRings[static_cast<size_t>(i)].m_vHits[static_cast<size_t>(k)];
            LumVector3 Nv;
            if (!LookUp(*pParent, shape, p, q, 1.5f * s, v, hit, Nv))
            {
                FailPart(record);
                return false;
            }
            // The disc keeps the full core height over its whole area, with noise only from the
            // core offset, so its edge has the same height as the funnel's end.
            v.m_vPosition += Nv * (shape.m_fCoreHeight *
                                   (1.0f + (Noise3(noise, v.m_vPosition * shape.m_fCoreOffsetScale + o2) + 0.6f) *
                                               shape.m_fCoreOffsetAmount));
            if (bRing)
            {
                // Maps the disc as a circle around the middle of the texture: at scale 1 the edge
                // at angle 0 gets 1.0, the opposite edge 0.0 and the centre 0.5. The offsets apply
                // only to the bark mapping in the other branch, where they are added before
                // scaling, so 0.5 with offset 0.25 and scale 2 gives 1.5.
                v.m_afTexCoords[0] = ((1.0f - d) * c * fScale + 1.0f) * 0.5f;
                v.m_afTexCoords[1] = ((1.0f - d) * sn * fScale + 1.0f) * 0.5f;
            }
            else
            {
                v.m_afTexCoords[0] = (v.m_afTexCoords[0] + fUOffset) * fScale;
                v.m_afTexCoords[1] = (v.m_afTexCoords[1] + fVOffset) * fScale;
            }
            if (m_bGrowthBuild && m_pGrowth)
            {
                hit.m_afDetail[0] = m_pGrowth->m_vecPoint.x;
                hit.m_afDetail[1] = m_pGrowth->m_vecPoint.y;
                hit.m_afDetail[2] = m_pGrowth->m_vecPoint.z;
            }
        }
    }
    BuildSkinFromRings(record.m_acSkins[2], m_vCoreRings, false, false, false, true, nullptr);
    return true;
}

// Expects all rings to have the same number of vertices, with the last one repeating the first
// one's angle. The steps build on each other: frames are found from positions, then averaged, and
// only then copied into the skin. The rings themselves are changed on the way.
void CKnotNode::BuildSkinFromRings(CNodeSkin& skin, std::vector<SKnotRing>& vRings, bool bKeepFirstFrame,
                                   bool bUnwrapU, bool bRingTangents, bool bAverageLast, const float afRange[2])
{
    const int m = static_cast<int>(vRings.size());
    if (m < 2)
    {
        skin.ResetCounts();
        return;
    }
    const int e = static_cast<int>(vRings[0].m_vVertices.size());
    const auto V = [&](int i, int j) -> CSkinVertex& {
        return vRings[static_cast<size_t>(i)].m_vVertices[static_cast<size_t>(j)];
    };
    std::vector<char> vDegenerate(static_cast<size_t>(m), 0);
    // 1. Frames from the ring neighbours.
    for (int i = 0; i < m; ++i)
    {
        // The outer part's base ring keeps the frame the ray hit brought from the parent, so the
        // shading runs on from the bark without an edge.
        if (i == 0 && bKeepFirstFrame)
            continue;
        for (int j = 0; j < e; ++j)
        {
            // Central differences inside the grid, one-sided ones at its borders. The two ends of
            // a ring thus see different neighbours, which is why their frames are averaged below.
            const LumVector3 dAlong = V(std::min(i + 1, m - 1), j).m_vPosition - V(std::max(i - 1, 0), j).m_vPosition;
            const LumVector3 dAround = V(i, std::min(j + 1, e - 1)).m_vPosition - V(i, std::max(j - 1, 0)).m_vPosition;
            const LumVector3 along = SafeNormalized(dAlong), around = SafeNormalized(dAround);
            CSkinVertex& v = V(i, j);
            const LumVector3 normal = SafeNormalized(around.Cross(along));
            // After SafeNormalized a direction is either about one long or practically zero, so
            // this finds neighbours that coincide. One such vertex marks the whole ring; what was
            // already written to a marked ring is replaced further down, from the second ring on.
            if (along.Length() < 0.01f || around.Length() < 0.01f)
            {
                vDegenerate[static_cast<size_t>(i)] = 1;
                continue;
            }
            if (vDegenerate[static_cast<size_t>(i)] != 0)
                continue;
            v.m_vNormal = normal;
            if (bRingTangents)
            {
                v.m_vTangent = along;
                v.m_vBinormal = around;
            }
            else
            {
                // Keeps the parent's texture direction as far as possible: the tangent is made
                // perpendicular to the new normal from the old binormal, and the binormal is then
                // rebuilt from both. It has to be read before it is overwritten.
                const LumVector3 tangent = SafeNormalized(v.m_vBinormal.Cross(normal));
                v.m_vTangent = tangent;
                v.m_vBinormal = SafeNormalized(normal.Cross(tangent));
            }
            // The last vertex lies at the same angle as the first. Giving both the mean frame
            // hides the seam; it works here because the first vertex of the ring is already done.
            if (j == e - 1)
            {
                CSkinVertex& first = V(i, 0);
                const LumVector3 n = SafeNormalized(v.m_vNormal + first.m_vNormal);
                const LumVector3 t = SafeNormalized(v.m_vTangent + first.m_vTangent);
                const LumVector3 b = SafeNormalized(v.m_vBinormal + first.m_vBinormal);
                v.m_vNormal = first.m_vNormal = n;
                v.m_vTangent = first.m_vTangent = t;
                v.m_vBinormal = first.m_vBinormal = b;
            }
        }
    }
    // 2. Unwrapped U.
    if (bUnwrapU && afRange != nullptr)
    {
        const float fPeriod = vRings[0].m_vHits[0].m_afSurfaceCoords[1] - vRings[0].m_vHits[0].m_afSurfaceCoords[0];
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < e; ++j)
            {
                float& u = V(i, j).m_afTexCoords[0];
                // Moves vertices that lie on the other side of the parent's texture seam by one
                // period. With a period of 1 and a range of 0.95 to 1.05, a U of 0.02 becomes
                // 1.02; without this the triangles there would stretch across the whole texture.
                if (u < afRange[0])
                    u += fPeriod;
                else if (u > afRange[1])
                    u -= fPeriod;
            }
    }
    // 3-4. Averaged frames.
    const auto Average = [&](int nFrom, LumVector3& n, LumVector3& t, LumVector3& b) {
        n = t = b = LumVector3{};
        for (int j = 0; j < e; ++j)
        {
            n += V(nFrom, j).m_vNormal;
            t += V(nFrom, j).m_vTangent;
            b += V(nFrom, j).m_vBinormal;
        }
        const float f = 1.0f / static_cast<float>(e);
        n = n * f;
        t = t * f;
        b = b * f;
    };
    if (bAverageLast)
    {
        LumVector3 n, t, b;
        Average(m - 2, n, t, b);
        for (int j = 0; j < e; ++j)
        {
            V(m - 1, j).m_vNormal = SafeNormalized(n);
            V(m - 1, j).m_vTangent = SafeNormalized(t);
            V(m - 1, j).m_vBinormal = SafeNormalized(b);
        }
    }
    // Goes upward from the second ring, so when several marked rings follow one another each takes
    // its frame from a neighbour that is already repaired.
    for (int i = 1; i < m; ++i)
        if (vDegenerate[static_cast<size_t>(i)] != 0)
        {
            LumVector3 n, t, b;
            Average(i - 1, n, t, b);
            for (int j = 0; j < e; ++j)
            {
                V(i, j).m_vNormal = n;
                V(i, j).m_vTangent = t;
                V(i, j).m_vBinormal = b;
            }
        }
    // 5. Vertices and their hit records, ring by ring.
    skin.ReserveVertices(static_cast<uint32_t>(m * e));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < e; ++j)
        {
            const size_t k = static_cast<size_t>(i * e + j);
            // Vertex and hit record share one index, ring times ring size plus position: ring 2,
            // vertex 3 with 9 per ring is 21. The LOD position starts equal to the built position.
            skin.m_pVertices[k] = V(i, j);
            skin.m_pVertices[k].m_vLodPosition = skin.m_pVertices[k].m_vPosition;
            skin.m_pSideRecords[k] = vRings[static_cast<size_t>(i)].m_vHits[static_cast<size_t>(j)];
        }
    // 6. Triangles.
    skin.ReserveIndices(static_cast<uint32_t>((6 * e - 6) * (m - 1)));
    uint32_t w = 0;
    const auto Add = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a == b || b == c || a == c)
            return;
        skin.m_pIndices[w++] = a;
        skin.m_pIndices[w++] = b;
        skin.m_pIndices[w++] = c;
    };
    for (int k = 0; k + 1 < m; ++k)
        for (int j = 0; j + 1 < e; ++j)
        {
            const uint32_t u0 = static_cast<uint32_t>((k + 1) * e + j), u1 = u0 + 1;
            const uint32_t l0 = static_cast<uint32_t>(k * e + j), l1 = l0 + 1;
            // Both triangles run round the cell the same way, so they face the same side. With 4
            // vertices per ring the first cell gives 4, 0, 5 and 1, 5, 0. The quad below lists the
            // cell as 5, 4, 0, 1 in the same direction; change one order and the others must
            // follow.
            Add(u0, l0, u1);
            Add(l1, u1, l0);
        }
    skin.SetIndexCount(w);
    // 7. Quads.
    const CTreeModel* pModel = GetModel();
    // Quads are kept only when the model's branch geometry type asks for them. Otherwise the list
    // is cleared, so none remain from an earlier build with another setting.
    if (pModel != nullptr && pModel->GetBranchGeometryType() != 0)
    {
        skin.ReserveQuadIndices(static_cast<uint32_t>(4 * (e - 1) * (m - 1)));
        uint32_t q = 0;
        for (int k = 0; k + 1 < m; ++k)
            for (int j = 0; j + 1 < e; ++j)
            {
                const uint32_t u0 = static_cast<uint32_t>((k + 1) * e + j), l0 = static_cast<uint32_t>(k * e + j);
                skin.m_pQuadIndices[q++] = u0 + 1;
                skin.m_pQuadIndices[q++] = u0;
                skin.m_pQuadIndices[q++] = l0;
                skin.m_pQuadIndices[q++] = l0 + 1;
            }
        skin.m_uiNumQuadIndices = q;
    }
    else
        skin.ClearQuadIndices(true);
}

void CKnotNode::ResetLodPositions(SThreeSkinLod& record)
{
    if (!HasValidPosition())
        return;
    // Covers the outer and inner skins only; the core keeps the LOD positions BuildSkinFromRings
    // gave it. After a failed build the skins are empty and nothing is touched.
    for (int k : {0, 1})
    {
        CNodeSkin& skin = record.m_acSkins[k];
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            skin.m_pVertices[i].m_vLodPosition = skin.m_pVertices[i].m_vPosition;
    }
}
