// The geometry spine of a spine node: the relative positions of its vertices (segments, weld,
// bifurcation web, cuts, stops and frond stretch, in that order of insertion and removal), the
// resampling of the placement spine there, the frames turned onto the tangent, the split at
// the bifurcation with the frond ranges, and the twelve wind values of every vertex.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/branch/WindKeys.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/details/Cap.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"

using namespace SpineValue;

namespace {

constexpr float kPi = 3.14159265f;

// Index of the first sample greater than x (the list's size when none is).
int FirstGreater(const std::vector<float>& s, float x)
{
    // The search is binary, so the list must be ascending. In {0, 0.5, 1} an x of 0.5 gives 2,
    // past the equal sample, and an x of 1 gives 3, the size.
    return static_cast<int>(std::upper_bound(s.begin(), s.end(), x) - s.begin());
}

void InsertAt(std::vector<float>& s, int i, float x) { s.insert(s.begin() + i, x); }
void RemoveAt(std::vector<float>& s, int i) { s.erase(s.begin() + i); }
void KeepThrough(std::vector<float>& s, int i) { s.resize(static_cast<size_t>(i + 1)); }

// The index of a sample equal to x, else of x inserted before the first greater sample; -1
// when every sample is smaller.
int FindOrInsert(std::vector<float>& s, float x)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        // The match is exact. An x that differs by rounding is inserted beside its near twin, and
        // the callers thin such close pairs out afterwards with their gap test.
        if (s[i] == x)
            return static_cast<int>(i);
        if (s[i] > x)
        {
            InsertAt(s, static_cast<int>(i), x);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A cut or a stop at x: inserted before the first greater sample, the list ends there, and a
// neighbour closer than gap goes.
void CutSamples(std::vector<float>& s, float x, int nMinIndex)
{
    // The gap is half the mean spacing, taken before the insertion. With {0, 0.25, 0.5, 0.75, 1}
    // it is 0.1. A cut at 0.55 goes in at index 3, the list ends there, and 0.5 goes because it is
    // only 0.05 away, which leaves {0, 0.25, 0.55}.
    const float gap = 0.5f / static_cast<float>(s.size());
    int c = FirstGreater(s, x);
    // A cut at or past the last sample changes nothing, since there is nothing beyond it to drop.
    if (c >= static_cast<int>(s.size()))
        return;
    c = std::max(c, nMinIndex);
    InsertAt(s, c, x);
    if (c < static_cast<int>(s.size()) - 1)
        KeepThrough(s, c);
    // With c above 2 the removed index is at least 2, so samples 0 and 1 survive however close the
    // cut lies to them.
    if (c > 2 && c < static_cast<int>(s.size()) && s[c] - s[c - 1] < gap)
        RemoveAt(s, c - 1);
}

}  // namespace

int CSpineNode::SegmentCount(float n, int nMinimum, bool& bBounded)
{
    bBounded = false;
    // NaN and infinity must be caught before the cast at the end, which is undefined for them. An
    // infinite count therefore gives the minimum, not the bounded maximum.
    if (!std::isfinite(n) || n < static_cast<float>(nMinimum))
        return nMinimum;
    if (n > static_cast<float>(kMaxSpineSegments))
    {
        bBounded = true;
        return kMaxSpineSegments;
    }
    // The fraction is dropped, not rounded: 7.9 gives 7 segments.
    return static_cast<int>(n);
}

// Levels 1 to 4 give slots 1, 4, 7 and 10, and other levels are clamped into that range. The slot
// holds the direction key; the position key sits just before it and the weight just after it.
int CSpineNode::LevelKeySlot(int nLevel) { return 3 * std::min(std::max(nLevel, 1), 4) - 2; }

float CSpineNode::ScaleByRatio(float v, float fNumerator, float fDenominator, float w)
{
    const float r = fDenominator > 0.0f ? fNumerator / fDenominator : 1.0f;
    return v + (v * r - v) * w;
}

// Builds the ascending list of positions in 0 to 1 for part j. The steps edit one list and
// remember samples by index (b, fs, fe), so a removal below a remembered index has to lower that
// index too. fG and fH return the frond limits after their adjustment, which the range setters
// need for the planned frond length.
void CSpineNode::LayOutSamples(SSpineLod& record, int j, float t, SSpineSamples& samples, float& fG, float& fH)
{
    std::vector<float>& s = samples.m_vS;
    const float L = m_fLength;
    const float fInvL = L > 0.0f ? 1.0f / L : 0.0f;
    const bool bWelded = (m_uSpineFlags & FLAG_WELDED) != 0;

    // A. Segment layout.
    const int style = GetEnumValue(SEGMENTS_STYLE);
    const float lodLength = SampleCurve(LOD_LENGTH_SEGMENTS, t);
    const float multiplier = GetFloatValue(SEGMENTS_MULTIPLIER) * SampleCurve(LOD_SEGMENT_MULTIPLIER, t);
    // A bifurcated node asks for at least two segments even when the settings give less.
    const int nMinimum = IsBifurcated() ? 2 : 1;
    const float fSegments = static_cast<float>(GetIntValue(SEGMENTS_LENGTH));
    float n = 0.0f;
    // From style 2 on the count ignores the node's length. Below that it grows with length
    // relative to the size scalar, and the factor 0.04 makes a relative length of 25 give the
    // plain setting: 10 segments at a relative length of 50 become 20, with the other factors at
    // 1.
    if (style >= 2)
    {
        n = fSegments * lodLength * multiplier;
    }
    else
    {
        const float fScale = GetSizeScalar();
        const float rel = fScale != 0.0f ? L / fScale : 0.0f;
        n = fSegments * rel * 0.04f * lodLength * multiplier;
    }
    bool bBounded = false;
    const int nCount = SegmentCount(n, nMinimum, bBounded);
    if (bBounded)
        QueueMessage(kSegmentsBoundedMessage);
    LumBezierSpline base;
    if (m_pGenerator != nullptr && static_cast<size_t>(SEGMENTS_LENGTH) < m_pGenerator->m_vProperties.size())
        if (const auto* pCurve = dynamic_cast<const CSplineProperty*>(m_pGenerator->m_vProperties[SEGMENTS_LENGTH]))
            if (pCurve->m_pProfileCurve)
                base.Assign(*pCurve->m_pProfileCurve);
    // The base curve is still empty here when there is no generator, when the property is not a
    // spline property or when it has no profile curve. The preset then stands in for it.
    if (base.GetControlPoints().empty())
        base.SetPreset(1);
    m_aValues[SEGMENTS_LENGTH].GetDistribution(static_cast<unsigned>(nCount), s, &base, m_vEdits);
    // The later steps read s.back() and neighbouring pairs, so the list must hold at least one
    // interval.
    if (s.size() < 2)
        s = {0.0f, 1.0f};

    // B. Weld segments.
    const int w = std::min(GetIntValue(SEGMENTS_WELD), kMaxSpineSegments);
    const float Wz = m_fWeldZoneLength;
    if (bWelded && w > 0 && Wz > 0.0f && L > 0.0f)
    {
        // The weld zone as a fraction of the spine, at most the whole of it. A zone of 2 on a
        // length of 10 gives h = 0.2.
        const float h = std::min(1.0f, Wz * fInvL);
        if (GetEnumValue(WELDING_STYLE) > 0)
        {
            // Samples up to 15 percent of the zone beyond its end go as well, so no sliver segment
            // is left right above the weld. With h = 0.2 the limit is 0.23.
            const float T = h + 0.15f * Wz * fInvL;
            // The loop runs downwards from the last but one sample to sample 1, so a removal
            // doesn't shift the samples still to be tested. The first and last samples stay.
            for (size_t i = s.size() - 1; i-- > 1;)
                if (s[i] <= T)
                    RemoveAt(s, static_cast<int>(i));
            // For w = 2 and h = 0.2 this puts 0.1 and 0.2 at indices 1 and 2, so sample w lies
            // exactly at the end of the zone.
            for (int k = 1; k <= w; ++k)
                InsertAt(s, std::min(k, static_cast<int>(s.size())), static_cast<float>(k) / static_cast<float>(w) * h);
            samples.m_nFirstAboveWeld = w;
        }
        else
        {
            // In this style the existing samples below the zone's end are kept in number and
            // respaced. F becomes the index of the sample at h, which is inserted if it isn't
            // there yet.
            int F = -1;
            for (int i = 0; i + 1 < static_cast<int>(s.size()); ++i)
            {
                if (s[i] == h)
                {
                    F = i;
                    break;
                }
                if (s[i] < h && h < s[i + 1])
                {
                    InsertAt(s, i + 1, h);
                    F = i + 1;
                    break;
                }
            }
            if (F > 0)
            {
                // With too few segments below h, zeros are put in front as placeholders and the
                // loop below gives them their values. For w = 3, h = 0.3 and {0, 0.3, 1} the list
                // grows to {0, 0, 0, 0.3, 1} and ends as {0, 0.1, 0.2, 0.3, 1}.
                if (F < w)
                {
                    s.insert(s.begin(), static_cast<size_t>(w - F), 0.0f);
                    F = w;
                }
                for (int m = 0; m < F; ++m)
                    s[m] = static_cast<float>(m) / static_cast<float>(F) * h;
                samples.m_nFirstAboveWeld = F;
                // The sample just above the zone goes when it is too close, unless it is the last
                // one, which has to keep the end of the spine.
                if (F < static_cast<int>(s.size()) - 2 && s[F + 1] - s[F] < 0.15f * Wz * fInvL)
                    RemoveAt(s, F + 1);
            }
        }
    }
    if (samples.m_nFirstAboveWeld >= 0)
        record.m_nFirstAboveWeld = samples.m_nFirstAboveWeld;

    // C. Bifurcation samples.
    int& b = samples.m_nBifurcation;
    b = -1;
    if (IsBifurcated() && m_apPlacementSpines[0] && !m_apPlacementSpines[0]->empty())
    {
        const float J = static_cast<float>(m_nBifurcationStep) / static_cast<float>(m_apPlacementSpines[0]->size());
        record.m_fBifurcationRadius = std::max(0.0f, SampleCurve(BRANCH_RADIUS, J) * m_fBaseRadius);
        // Placed after any equal sample, so b is the index of the bifurcation sample itself and
        // lower indices lie at or before it.
        b = FirstGreater(s, J);
        InsertAt(s, b, J);
        const float a = std::min(m_afAlignment[1], m_afAlignment[2]);
        // The web's length as a fraction of the spine. For a distance of 0.5, a radius of 0.2 and
        // a length of 10, an alignment of 0.5 gives (0.5 + 1 - 1) * 0.4 / 10 = 0.02, and an
        // alignment of 0 gives 0.06.
        const float web = std::fabs((GetFloatValue(BIFURCATION_DISTANCE) + 1.0f - std::fabs(std::sin(a * kPi))) * 2.0f *
                                    record.m_fBifurcationRadius * fInvL);
        // Clearing the samples inside the web first makes the one inserted next, at b + 1, the
        // web's end. The frond and cut steps rely on b and b + 1 being this pair.
        while (b + 1 < static_cast<int>(s.size()) && s[b + 1] - s[b] < web)
            RemoveAt(s, b + 1);
        InsertAt(s, b + 1, std::min(1.0f, s[b] + web));
        const float gap = 0.5f / static_cast<float>(s.size());
        // On a welded node the indices below w are left alone, since those rows belong to the
        // weld. On other nodes just sample 0 is protected. Removing a lower sample moves the
        // bifurcation down by one.
        if (b > (bWelded ? w : 1) && s[b] - s[b - 1] < gap)
        {
            RemoveAt(s, b - 1);
            --b;
        }
        if (b + 1 < static_cast<int>(s.size()) - 1 && s[b + 2] - s[b + 1] < gap)
            RemoveAt(s, b + 2);
    }

    // D. Cut.
    SCut& cut = m_aCuts[static_cast<size_t>(j)];
    if (cut.m_bCut)
    {
        // An arm cut before the end of the web still keeps samples b and b + 1. ComputeSpine later
        // erases the first b vertices, and an arm needs two vertices to survive.
        if (IsBifurcated() && j > 0 && b >= 0 && cut.m_fPosition < s[b + 1])
            KeepThrough(s, b + 1);
        else
            CutSamples(s, cut.m_fPosition, 0);
    }

    // E. Stop.
    const float sigma = m_afStopFraction[static_cast<size_t>(j)];
    if (sigma != -1.0f && sigma < s.back())
    {
        // A stop below the cut takes its place. Clearing the flag also makes ComputeSpine divide
        // by the part's own length instead of the node's full length.
        if (cut.m_bCut && sigma < cut.m_fPosition)
            cut.m_bCut = false;
        // The minimum index of 1 keeps the base sample in the list.
        CutSamples(s, sigma, 1);
    }

    // F. Frond samples.
    float G = GetFloatValue(FROND_START), H = GetFloatValue(FROND_END);
    int& fs = samples.m_nFrondStart;
    int& fe = samples.m_nFrondEnd;
    fs = fe = -1;
    bool bAdjust = IsBifurcated() && GetBoolValue(ADJUST_FROND_START);
    // A frond mesh whose start lies at or below the bifurcation spot begins at the web's end
    // instead, by way of the zero start handled below.
    if (!bAdjust && m_nFrondMesh != 0 && G <= m_fBifurcationSpot)
    {
        G = 0.0f;
        bAdjust = true;
    }
    if (H > G && GetBoolValue(GEOMETRY_FROND))
    {
        // On a welded branch the frond can't start inside the weld zone.
        if (GetBoolValue(GEOMETRY_BRANCH) && GetBoolValue(WELDING_ENABLED))
            G = std::max(G, Wz * fInvL);
        // The limits are read as shares of the stretch above the bifurcation. With s[b] = 0.4 a
        // start of 0.25 becomes 0.55 and an end of 0.5 becomes 0.7. A start of 0 goes to the
        // existing sample at the web's end, while G itself stays 0.
        if (bAdjust && b != -1)
        {
            if (G != 0.0f)
                G = s[b] + (1.0f - s[b]) * G;
            else
                fs = b + 1;
            H = s[b] + (1.0f - s[b]) * H;
        }
        if (fs == -1)
            fs = FindOrInsert(s, G);
        // The start is still -1 when it lies past the last sample, for example beyond a cut. The
        // part then gets no frond.
        if (fs != -1)
        {
            const float gap = 0.5f / static_cast<float>(s.size());
            // Drops a crowded sample just below the frond start, but not sample 0, the bifurcation
            // sample or the web's end, because other steps refer to those.
            if (fs >= 2 && fs - 1 != b && fs != b + 2 && s[fs] - s[fs - 1] < gap)
            {
                if (fs - 1 < b)
                    --b;
                RemoveAt(s, fs - 1);
                --fs;
            }
            if (fs + 1 < static_cast<int>(s.size()) - 1 && b != fs + 1 && b != fs && s[fs + 1] - s[fs] < gap)
            {
                if (fs + 1 < b)
                    --b;
                RemoveAt(s, fs + 1);
            }
            // An end past the last sample gives -1, which the range setters read as a frond that
            // runs to the end of the part.
            fe = FindOrInsert(s, H);
            if (fe > 0)
            {
                // The frond start sample is kept whatever its distance.
                if (fe - 1 != b && fe - 1 != fs && fe != b + 2 && s[fe] - s[fe - 1] < gap)
                {
                    if (fe < b)
                        --b;
                    RemoveAt(s, fe - 1);
                    --fe;
                }
                if (fe > 0 && fe + 1 < static_cast<int>(s.size()) - 1 && b != fe + 1 && b != fe &&
                    s[fe + 1] - s[fe] < gap)
                {
                    if (fe + 1 < b)
                        --b;
                    RemoveAt(s, fe + 1);
                }
            }
        }
    }
    fG = G;
    fH = H;
}

// Rebuilds the vertices of one LOD record: samples, resampling, parameters, frames, split, and
// last the wind values. Trunk and arms go through the same steps, each on its own placement spine.
// A part that turns out too short can switch the bifurcation off on the node while the loop is
// running.
void CSpineNode::ComputeSpine(SSpineLod& record, float t)
{
    // The first level is recognised by the record's address, so a copy of it would not count. The
    // node's box is collected for that level alone.
    const bool bLevel0 = !m_vLods.empty() && &record == &m_vLods[0];
    if (bLevel0)
        m_boxNode.SetEmpty();
    for (int j = 0; j < 3; ++j)
        if (record.m_apParts[static_cast<size_t>(j)] && (j == 0 || IsBifurcated()))
            record.m_apParts[static_cast<size_t>(j)]->m_vSpine.clear();

    // The condition is tested again before each pass, so when the trunk pass switches the
    // bifurcation off, the arms are not built at all.
    for (int j = 0; j < 3 && (j == 0 || IsBifurcated()); ++j)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(j)].get();
        if (pPart == nullptr)
            break;
        SSpineSamples samples;
        float G = 0.0f, H = 0.0f;
        LayOutSamples(record, j, t, samples, G, H);
        const std::vector<float>& s = samples.m_vS;
        const int b = samples.m_nBifurcation;

        // G. Resampling.
        const std::vector<SSpineVertex>* pPlacement = m_apPlacementSpines[static_cast<size_t>(j)].get();
        if (pPlacement == nullptr || pPlacement->empty())
            continue;
        const std::vector<SSpineVertex>& P = *pPlacement;
        const int m = static_cast<int>(P.size());
        std::vector<SSpineVertex>& V = pPart->m_vSpine;
        V.assign(s.size(), SSpineVertex());
        pPart->m_fTotalLength = 0.0f;
        V[0] = P[0];
        for (size_t k = 1; k < s.size(); ++k)
        {
            // The sample is a fraction of the placement spine's index range, not of its arc
            // length. With 11 points, s = 0.25 gives x = 2.5, halfway between points 2 and 3.
            const float x = static_cast<float>(m - 1) * s[k];
            const int lo = std::min(std::max(static_cast<int>(x), 0), m - 1);
            const int hi = std::min(lo + 1, m - 1);
            const float f = x - static_cast<float>(lo);
            SSpineVertex& v = V[k];
            v.m_vecPosition = P[lo].m_vecPosition + (P[hi].m_vecPosition - P[lo].m_vecPosition) * f;
            for (int e = 0; e < 9; ++e)
                v.m_matFrame[e] = P[lo].m_matFrame[e] + (P[hi].m_matFrame[e] - P[lo].m_matFrame[e]) * f;
            // A componentwise blend of two rotations is in general no rotation, so the axes are
            // made perpendicular and of unit length again.
            v.m_matFrame.Orthonormalize();
            pPart->m_fTotalLength += (v.m_vecPosition - V[k - 1].m_vecPosition).Length();
            v.m_fLength = pPart->m_fTotalLength;
        }
        // This happens before the split, so the trunk pass also adds the samples past the
        // bifurcation to the box.
        if (bLevel0)
            for (const SSpineVertex& v : V)
                m_boxNode.GrowToInclude(v.m_vecPosition);
        // A single vertex has no tangent and would break the neighbour reads below. For an arm
        // this also ends the bifurcation.
        if (V.size() < 2)
        {
            V.clear();
            if (j > 0)
                SetBifurcated(false);
            continue;
        }

        // H. Relative positions and frames along the tangent.
        const float D = m_aCuts[static_cast<size_t>(j)].m_bCut ? m_fLength : pPart->m_fTotalLength;
        const size_t last = V.size() - 1;
        for (size_t k = 0; k < V.size(); ++k)
        {
            SSpineVertex& v = V[k];
            v.m_fParameter = D > 0.0f ? v.m_fLength / D : 0.0f;
            // Inner vertices take the direction between their two neighbours and the ends take
            // their one segment. The split comes later, so vertex b still sees neighbours on both
            // sides.
            const LumVector3 T = (k == 0 ? V[1].m_vecPosition - V[0].m_vecPosition
                                         : (k == last ? V[last].m_vecPosition - V[last - 1].m_vecPosition
                                                      : V[k + 1].m_vecPosition - V[k - 1].m_vecPosition))
                                     .Normalized();
            const LumVector3 Z = v.m_matFrame.GetRow(2);
            const float theta = AngleBetween(T, Z);
            if (theta > 0.0f)
            {
                LumVector3 axis = Z.Cross(T).Normalized();
                // The cross product vanishes when Z points exactly against the tangent. A half
                // turn about the frame's own first axis does the job then.
                if (axis == LumVector3{})
                    axis = v.m_matFrame.GetRow(0).Normalized();
                if (axis != LumVector3{})
                {
                    v.m_matFrame = v.m_matFrame * AxisRotation(axis, theta);
                    v.m_matFrame.Orthonormalize();
                }
            }
        }

        // I. Bifurcation split and frond range.
        pPart->m_nFrondStart = pPart->m_nFrondEnd = -1;
        const int fs = samples.m_nFrondStart, fe = samples.m_nFrondEnd;
        if (!IsBifurcated() || b < 0)
        {
            SetTrunkFrondRange(*pPart, -1, fs, fe, G, H);
        }
        else if (j == 0)
        {
            // Fewer than b + 1 vertices means that sample b itself is gone, so there is no point
            // for the arms to start from.
            if (static_cast<int>(V.size()) < b + 1)
            {
                // A cut or stop before the bifurcation sample: no arms.
                SetBifurcated(false);
                SetTrunkFrondRange(*pPart, -1, fs, fe, G, H);
            }
            else
            {
                // The range has to be set before the resize, because it uses the vertex count and
                // lengths of the uncut trunk.
                SetTrunkFrondRange(*pPart, b, fs, fe, G, H);
                V.resize(static_cast<size_t>(b + 1));
                pPart->m_fTotalLength = V[static_cast<size_t>(b)].m_fLength;
            }
        }
        else
        {
            if (static_cast<int>(V.size()) < b)
            {
                SetBifurcated(false);
                V.clear();
            }
            else
            {
                SetArmFrondRange(*pPart, b, fs, fe, G, H);
                // The arm keeps vertex b as its first one, the same sample at which the trunk
                // ends. The frond range was set just before, with indices that still counted from
                // the unsplit list.
                V.erase(V.begin(), V.begin() + b);
                if (V.size() > 1)
                {
                    // The total becomes the arm's own length, while the vertices keep their
                    // lengths measured from the base of the spine.
                    pPart->m_fTotalLength -= V[0].m_fLength;
                    // The frame at the fork was turned with the vertex below it in mind. Taking
                    // the next vertex's frame lets the arm start along its own direction.
                    V[0].m_matFrame = V[1].m_matFrame;
                }
                else
                {
                    SetBifurcated(false);
                    V.clear();
                }
            }
        }
        pPart->m_fLengthAtBuild = pPart->m_fTotalLength;
        const float sigma = m_afStopFraction[static_cast<size_t>(j)];
        // A stopped part is stretched so that its last vertex has parameter 1: lengths 0, 2, 4
        // give 0, 0.5, 1. An arm with lengths 4, 6, 8 gives 0.5, 0.75, 1, since its lengths count
        // from the base.
        if (sigma >= 0.0f && sigma < m_aCuts[static_cast<size_t>(j)].m_fPosition && !V.empty())
        {
            const float fLast = V.back().m_fLength;
            for (SSpineVertex& v : V)
                v.m_fParameter = fLast > 0.0f ? v.m_fLength / fLast : 0.0f;
        }
    }

    if (IsBifurcated())
    {
        const SSpinePart* pLeft = record.m_apParts[1].get();
        const SSpinePart* pRight = record.m_apParts[2].get();
        if (pLeft == nullptr || pRight == nullptr || pLeft->m_vSpine.size() < 2 || pRight->m_vSpine.size() < 2)
        {
            SetBifurcated(false);
        }
        else
        {
            // The two first segments are added at their real lengths, so the longer one pulls the
            // direction towards its arm.
            const LumVector3 sum = (pLeft->m_vSpine[1].m_vecPosition - pLeft->m_vSpine[0].m_vecPosition) +
                                   (pRight->m_vSpine[1].m_vecPosition - pRight->m_vSpine[0].m_vecPosition);
            const LumVector3 n = sum.Normalized();
            record.m_vecBifurcationDirection = n == LumVector3{} ? sum : n;
        }
    }
    // Comes last because it reads the final parameters, frames, part lengths and bifurcation
    // state.
    ComputeWindValues(record);
}

// Here fs and fe index the unsplit trunk, and b = -1 marks one without arms. On an early return
// the range stays at the -1 that the caller has set.
void CSpineNode::SetTrunkFrondRange(SSpinePart& part, int b, int fs, int fe, float G, float H) const
{
    const int n = static_cast<int>(part.m_vSpine.size());
    if (fs == -1 || fs >= n || n == 0)
        return;
    const float L = m_fLength;
    if (IsBifurcated() && b >= 0)
    {
        if (fs >= b)
            return;
        part.m_nFrondStart = fs;
        part.m_fFrondStartDistance = part.m_vSpine[static_cast<size_t>(fs)].m_fLength;
        // A frond that runs past the fork ends at b on the trunk, but its length is the planned
        // one for the whole frond. With b = 4, fs = 2 and fe = 7 the trunk's range is 2 to 4.
        if (fe == -1 || fe > b || fe >= n)
        {
            part.m_nFrondEnd = std::min(b, n - 1);
            part.m_fFrondLength = (H - G) * L;
        }
        else
        {
            part.m_nFrondEnd = fe;
            part.m_fFrondLength = part.m_vSpine[static_cast<size_t>(fe)].m_fLength - part.m_fFrondStartDistance;
        }
    }
    else
    {
        part.m_nFrondStart = fs;
        part.m_fFrondStartDistance = part.m_vSpine[static_cast<size_t>(fs)].m_fLength;
        if (fe != -1 && fe < n)
        {
            part.m_nFrondEnd = fe;
            part.m_fFrondLength = part.m_vSpine[static_cast<size_t>(fe)].m_fLength - part.m_fFrondStartDistance;
        }
        else
        {
            part.m_nFrondEnd = n - 1;
            part.m_fFrondLength = (H - G) * L;
        }
    }
    part.m_fFrondLengthRange = part.m_fFrondLength;
}

void CSpineNode::SetArmFrondRange(SSpinePart& part, int b, int fs, int fe, float G, float H) const
{
    const int n = static_cast<int>(part.m_vSpine.size());
    // A frond that ends below the fork belongs to the trunk alone, so the arm gets none.
    if (!IsBifurcated() || (fe >= 0 && fe < b) || fs == -1 || fs >= n)
        return;
    // Indices are shifted to the arm's list after the erase: with b = 4 a start of 6 becomes 2,
    // and a start of 2, on the trunk, becomes 0. The distance below still uses the unshifted
    // index.
    part.m_nFrondStart = std::max(fs - b, 0);
    part.m_fFrondStartDistance = part.m_vSpine[static_cast<size_t>(fs)].m_fLength;
    if (fe == -1 || fe >= n)
    {
        // This is the last vertex after the erase: 9 vertices with b = 4 leave 5, so the end is 4.
        part.m_nFrondEnd = n - b - 1;
        part.m_fFrondLength = (H - G) * m_fLength;
    }
    else
    {
        part.m_nFrondEnd = fe - b;
        part.m_fFrondLength = part.m_vSpine[static_cast<size_t>(fe)].m_fLength - part.m_fFrondStartDistance;
    }
    part.m_fFrondLengthRange = part.m_fFrondLength;
}

// ---- Wind ----

void CSpineNode::ComputeWindValues(SSpineLod& record)
{
    const CTreeModel* pModel = GetModel();
    const int nType = pModel != nullptr ? pModel->m_nWindStateType : 0;
    // These values stand when there is no parent to take them from.
    std::array<float, 12> afParent = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,
                                      0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f};
    int nParentLevel = 0;
    if (const CNode* pParent = GetParentNode())
    {
        // A hand-drawn node is the one with the wind flag.
        bool bFlag = m_pHandDrawn != nullptr;
        // A spine parent answers for the arm this node sits on.
        if (const auto* pSpine = dynamic_cast<const CSpineNode*>(pParent))
            pSpine->GetWindParametersFor(afParent, GetClampedStartPercent(), m_uiSeedId, nParentLevel);
        else
            WindParametersAt(*pParent, afParent, GetClampedStartPercent(), GetAnchorIndex(), bFlag);
        nParentLevel = WindLevelOf(*pParent);
    }
    // Without a model the type is 0, so the legacy layout applies. A type outside 0 to 7 writes no
    // wind values here.
    if (nType >= 0 && nType <= 5)
        ComputeLegacyWindValues(record, afParent, nParentLevel);
    else if (nType == 6 || nType == 7)
        ComputeLevelWindValues(record, afParent, nParentLevel);
}

// Works out the level and the wind record on the first LOD and stores them on the node. Other LODs
// reuse them, so the first one has to be computed before them.
void CSpineNode::ComputeLegacyWindValues(SSpineLod& record, const std::array<float, 12>& afParent, int nParentLevel)
{
    const bool bLevel0 = !m_vLods.empty() && &record == &m_vLods[0];
    if (bLevel0)
        m_nWindLevel = nParentLevel;
    const auto forEachVertex = [&](auto&& fn) {
        for (int k = 0; k < PartCount(); ++k)
            if (SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get())
                for (SSpineVertex& v : pPart->m_vSpine)
                    fn(v);
    };
    // Such a node adds no wind of its own and moves with its parent. The legacy layout has room
    // for two levels, so a parent already at level 2 also ends here.
    if (!GetBoolValue(WIND_APPLY) || nParentLevel > 1 || GetBoolValue(LEAF_STYLE_FRONDS))
    {
        forEachVertex([&](SSpineVertex& v) { std::copy(afParent.begin(), afParent.end(), v.m_afWind); });
        return;
    }
    const float fRotation = GetFloatValue(WIND_ROTATION);
    if (bLevel0)
    {
        m_nWindLevel = nParentLevel + 1;
        LumMatrix3 Q;
        Q.RotateZ(fRotation * 360.0f);
        const LumVector3 q = Q.GetRow(0);
        LumVector3 sum;
        // The same rotated side direction is expressed in each trunk frame and summed, which gives
        // one mean direction for the whole node.
        if (record.m_apParts[0])
            for (const SSpineVertex& v : record.m_apParts[0]->m_vSpine)
                sum = sum + v.m_matFrame.GetRow(0) * q.x + v.m_matFrame.GetRow(1) * q.y + v.m_matFrame.GetRow(2) * q.z;
        const LumVector3 n = sum.Normalized();
        const float k = EncodePackedVector(n == LumVector3{} ? sum : n);
        const float fWeight = GetFloatValue(WIND_WEIGHT);
        // Level 1 fills the first weight and key pair. Level 2 keeps the parent's pair in front
        // and puts its own behind it.
        if (m_nWindLevel == 1)
            m_afWindRecord = {fWeight, k, 0.0f, 0.0f};
        else if (m_nWindLevel == 2)
            m_afWindRecord = {afParent[0], afParent[1], fWeight, k};
    }
    const float o = std::fabs(fRotation) - std::floor(std::fabs(fRotation));
    forEachVertex([&](SSpineVertex& v) {
        const float c = std::max(0.0f, SampleCurve(WIND_WEIGHT, v.m_fParameter));
        for (int i = 0; i < 4; ++i)
            v.m_afWind[i] = m_afWindRecord[static_cast<size_t>(i)];
        for (int i = 4; i < 12; ++i)
            v.m_afWind[i] = 0.0f;
        // Two numbers share one float: thousandths of the weight before the point and the fraction
        // of the rotation after it. A curve value of 0.5, a weight of 0.8 and a rotation of 0.25
        // give 400.25.
        if (m_nWindLevel == 1)
            v.m_afWind[0] = std::trunc(c * v.m_afWind[0] * 1000.0f) + o;
        else if (m_nWindLevel == 2)
            v.m_afWind[2] = std::trunc(c * v.m_afWind[2] * 1000.0f) + o;
    });
}

// Writes up to four levels of three values: position key, direction key and weight. The node
// starts from its parent's twelve values and fills the triple of its own level. As in the legacy
// layout, the level is set on the first LOD and reused by the others.
void CSpineNode::ComputeLevelWindValues(SSpineLod& record, const std::array<float, 12>& afParent, int nParentLevel)
{
    const bool bLevel0 = !m_vLods.empty() && &record == &m_vLods[0];
    if (bLevel0)
        m_nWindLevel = nParentLevel;
    std::array<float, 12> afValues = afParent;
    const bool bApply = GetBoolValue(WIND_APPLY) && nParentLevel < 4;
    if (bApply && bLevel0)
        m_nWindLevel = std::min(std::max(nParentLevel + 1, 1), 4);
    const int nLevel = std::min(std::max(m_nWindLevel, 1), 4);
    if (bApply)
        afValues[static_cast<size_t>(3 * nLevel - 3)] = PackPositionKey(m_vecPosition);
    LumVector3 direction;
    if (record.m_apParts[0] && record.m_apParts[0]->m_vSpine.size() > 1)
    {
        // The direction runs from the first to the last vertex of part 0, and the arms share the
        // resulting key.
        const std::vector<SSpineVertex>& v = record.m_apParts[0]->m_vSpine;
        direction = v.back().m_vecPosition - v.front().m_vecPosition;
        const LumVector3 n = direction.Normalized();
        if (n != LumVector3{})
            direction = n;
    }
    const float fKey = EncodePackedVector(direction);
    const CNode* pParent = GetParentNode();
    const CNode* pGrand = pParent != nullptr ? pParent->GetParentNode() : nullptr;
    const CNode* pGreat = pGrand != nullptr ? pGrand->GetParentNode() : nullptr;
    const float Lown = GetLength();
    const float Lp = pParent != nullptr ? pParent->GetLength() : 0.0f;
    const float Lg = pGrand != nullptr ? pGrand->GetLength() : 0.0f;
    const float Lgg = pGreat != nullptr ? pGreat->GetLength() : 0.0f;
    const float fWeight = GetFloatValue(WIND_WEIGHT);
    const int nSlot = LevelKeySlot(nLevel);
    const bool bWindFlag = m_pHandDrawn != nullptr;
    for (int k = 0; k < PartCount(); ++k)
    {
        SSpinePart* pPart = record.m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr)
            continue;
        for (SSpineVertex& v : pPart->m_vSpine)
        {
            std::copy(afValues.begin(), afValues.end(), v.m_afWind);
            if (!bApply)
                continue;
            const float w = (bWindFlag ? 0.5f : 0.25f) * v.m_fParameter;
            float* a = v.m_afWind;
            // The weights of the ancestor levels grow towards the tip, by the ratio of the chain
            // with this node to the chain without it. With an own length of 2, a parent length of
            // 4 and w = 0.25, a weight of 1 becomes 1 + 0.5 * 0.25 = 1.125.
            if (nLevel == 2)
            {
                a[2] = ScaleByRatio(a[2], Lown + Lp, Lp, w);
            }
            else if (nLevel == 3 && pGrand != nullptr)
            {
                a[5] = ScaleByRatio(a[5], Lown + Lp, Lp, w);
                a[2] = ScaleByRatio(a[2], Lown + Lp + Lg, Lp + Lg, w);
            }
            else if (nLevel == 4 && pGrand != nullptr && pGreat != nullptr)
            {
                // The parent's slot 8 uses the parent's length, slot 5 adds the grandparent's, and
                // slot 2 adds one generation more.
                const float M = Lown + Lp;
                a[5] = ScaleByRatio(a[5], M + Lg, Lp + Lg, w);
                a[2] = ScaleByRatio(a[2], M + Lg + Lgg, Lp + Lg + Lgg, w);
                a[8] = ScaleByRatio(a[8], M, Lp, w);
            }
            a[nSlot] = fKey;
            // The own weight scales with half the part's length: 0.8 times a curve value of 0.5 on
            // a part of length 10 gives 2.
            a[nSlot + 1] = fWeight * SampleCurve(WIND_WEIGHT, v.m_fParameter) * 0.5f * pPart->m_fTotalLength;
        }
    }
}

// With fewer than two vertices the parameter is -1 and vecOut keeps what it held, so callers have
// to test the parameter first.
void FindClosestPointOnSpine(const LumVector3& P, const SSpinePart& part, LumVector3& vecOut, float& fParameter)
{
    const std::vector<SSpineVertex>& v = part.m_vSpine;
    fParameter = -1.0f;
    if (v.size() <= 1)
        return;
    float best = FLT_MAX;
    for (size_t i = 0; i + 1 < v.size(); ++i)
    {
        const LumVector3 A = v[i].m_vecPosition, Bv = v[i + 1].m_vecPosition, d = Bv - A;
        const float t = (P - A).Dot(d);
        LumVector3 C = A;
        // t is the projection before division by the squared length. A segment of zero length
        // gives t = 0 and stays at A, so the division is not reached with a zero divisor.
        if (t > 0.0f)
        {
            const float e = d.Dot(d);
            C = t >= e ? Bv : A + d * (t / e);
        }
        const float dist = (P - C).Dot(P - C);
        // The strict comparison lets the earlier segment win a tie, such as at a shared vertex.
        if (best > dist)
        {
            best = dist;
            vecOut = C;
            const float seg = v[i + 1].m_fLength - v[i].m_fLength;
            fParameter = v[i].m_fParameter +
                         (seg > 0.0f ? (A - C).Length() / seg * (v[i + 1].m_fParameter - v[i].m_fParameter) : 0.0f);
        }
    }
}
