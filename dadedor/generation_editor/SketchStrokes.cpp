/*
 * Holds the drawn strokes as a tree under the ground line and turns them into numbers. While the
 * user draws, UpdateHover finds the stroke under the mouse, BeginStroke attaches a child there,
 * ExtendStroke adds points and FinishStroke smooths the result and measures its length. Afterwards
 * MeasureStrokes gives each stroke six measures and two profiles, and ComputeAncestorSamples
 * relates them to the maxima under each ancestor. GatherLevel and FinishLevel then merge the
 * strokes of one level into a single set of maxima, positions and seven-point curves. Each step
 * reads what the one before has stored in the strokes, so the order is fixed.
 */
#include "dadedor/generation_editor/SketchStrokes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lumcommon_source/LumBezierSpline.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

float Length(LumVector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float Distance(LumVector2 a, LumVector2 b)
{
    return Length(a - b);
}

// Zero vectors stay zero.
LumVector2 Unit(LumVector2 v)
{
    const float fLength = Length(v);
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

LumVector2 PointOf(const SSketchPoint& point)
{
    return {point.x, point.y};
}

} // namespace

// One set of lists for each ancestor: a level 2 stroke has its trunk and the ground line, so two.
// A negative level gives none.
SSketchLevel::SSketchLevel(int nLevel) : m_vDepthLists(static_cast<size_t>(std::max(nLevel, 0)))
{
    // The lowest float loses against any measure, so the first stroke gathered sets the maximum.
    m_afMax.fill(std::numeric_limits<float>::lowest());
}

// The root of the stroke tree is the ground line itself, 20 units long from x = -10 to 10 at level
// 0. Its arc fraction runs from 0 to 1, so the middle lies at 0.5, which BeginStroke relies on.
CSketchStrokes::CSketchStrokes()
{
    SSketchPoint left;
    left.x = -10.0f;
    left.normalY = -1.0f;
    SSketchPoint right = left;
    right.x = 10.0f;
    right.arcLength = 20.0f;
    right.arcFraction = 1.0f;
    m_root.m_vPoints = {left, right};
    m_root.m_fLength = 20.0f;
    m_root.m_nLevel = 0;
}

CSketchStrokes::~CSketchStrokes() = default;

// Returns the distance and gives the point through closest. For p (3, 4) and a segment from (0, 0)
// to (10, 0), t is 30 and s is 100, so the point is (3, 0) and the distance 4. When a and b
// coincide t is 0 and a is taken, so the division is never reached with s = 0.
float CSketchStrokes::ClosestPointOnSegment(LumVector2 p, LumVector2 a, LumVector2 b, LumVector2& closest)
{
    const LumVector2 ab = b - a;
    const float t = (p.x - a.x) * ab.x + (p.y - a.y) * ab.y;
    if (t <= 0.0f)
        closest = a;
    else
    {
        const float s = ab.x * ab.x + ab.y * ab.y;
        closest = t >= s ? b : a + ab * (t / s);
    }
    return Distance(p, closest);
}

// The unsigned angle in degrees, from 0 to 180. A zero vector has no direction and gives 0.
float CSketchStrokes::AngleBetween(LumVector2 a, LumVector2 b)
{
    const float fLengths = Length(a) * Length(b);
    if (!(fLengths > 0.0f))
        return 0.0f;
    const float fCos = (a.x * b.x + a.y * b.y) / fLengths;
    // Rounding can push the cosine slightly past 1 or -1, where acos would return no number; both
    // ends are answered directly.
    if (fCos >= 1.0f)
        return 0.0f;
    if (fCos <= -1.0f)
        return 180.0f;
    return std::acos(fCos) * 180.0f / kPi;
}

// ---- capture ----

void CSketchStrokes::UpdateHover(SSketchStroke* pStroke)
{
    // Walks this stroke and then its children, replacing the hover when a nearer point is found.
    // It never clears the hover, so one that is already set takes part in the comparison.
    if (pStroke == nullptr)
        return;
    const std::vector<SSketchPoint>& vPoints = pStroke->m_vPoints;
    // A candidate wins when nothing is hovered or it is not farther than the present one, so
    // later candidates win ties.
    auto takes = [this](float d) {
        // Only points less than one drawing unit away count. Children are visited after their
        // parent, so where a branch leaves its trunk at equal distance the branch is taken.
        return d < 1.0f && (m_pHoverStroke == nullptr || d <= Distance(m_vecMouse, m_vecHoverPoint));
    };
    // A stroke of a single point has no segment, so the point itself is the candidate.
    if (vPoints.size() == 1)
    {
        const LumVector2 point = PointOf(vPoints[0]);
        if (takes(Distance(m_vecMouse, point)))
        {
            m_pHoverStroke = pStroke;
            m_vecHoverPoint = point;
            m_fHoverPosition = 0.0f;
            m_nHoverSegment = 0;
            m_fHoverFraction = 0.0f;
        }
    }
    else
    {
        for (size_t i = 0; i + 1 < vPoints.size(); ++i)
        {
            const LumVector2 a = PointOf(vPoints[i]);
            const LumVector2 b = PointOf(vPoints[i + 1]);
            LumVector2 closest;
            const float d = ClosestPointOnSegment(m_vecMouse, a, b, closest);
            if (!takes(d))
                continue;
            m_pHoverStroke = pStroke;
            m_vecHoverPoint = closest;
            // Stays 0 when the segment or the whole stroke has no length, where no fraction can be
            // formed.
            m_fHoverPosition = 0.0f;
            m_nHoverSegment = static_cast<int>(i);
            const float g = Distance(a, b);
            if (g > 0.0f && pStroke->m_fLength > 0.0f)
            {
                const float h = Distance(a, closest);
                m_fHoverFraction = h / g;
                // Interpolates between the ends of the segment: with fractions 0.4 and 0.6 and the
                // mouse a quarter of the way along, the position is 0.45.
                m_fHoverPosition =
                    vPoints[i].arcFraction + (vPoints[i + 1].arcFraction - vPoints[i].arcFraction) * h / g;
            }
            else
                m_fHoverFraction = 0.0f;
        }
    }
    for (const std::unique_ptr<SSketchStroke>& pChild : pStroke->m_vChildren)
        UpdateHover(pChild.get());
}

void CSketchStrokes::BeginStroke()
{
    // A stroke must start on another stroke or on the ground line; elsewhere nothing begins.
    if (m_pHoverStroke == nullptr)
        return;
    auto pStroke = std::make_unique<SSketchStroke>();
    pStroke->m_pParent = m_pHoverStroke;
    pStroke->m_fPosition = m_fHoverPosition;
    pStroke->m_nAttachSegment = m_nHoverSegment;
    pStroke->m_fAttachFraction = m_fHoverFraction;
    // On the ground line the position is the distance from its middle: 0 there, 1 at an end.
    if (m_pHoverStroke == &m_root)
        pStroke->m_fPosition = std::fabs(m_fHoverPosition - 0.5f) * 2.0f;
    pStroke->m_nLevel = m_pHoverStroke->m_nLevel + 1;
    SSketchPoint first;
    first.x = m_vecHoverPoint.x;
    first.y = m_vecHoverPoint.y;
    // A provisional normal; ExtendStroke replaces it when the second point arrives.
    first.normalX = 1.0f;
    pStroke->m_vPoints.push_back(first);
    // The raw pointer is taken before ownership moves to the parent's list. The stroke keeps its
    // address, so the pointer stays valid.
    m_pCurrentStroke = pStroke.get();
    m_pHoverStroke->m_vChildren.push_back(std::move(pStroke));
}

void CSketchStrokes::ExtendStroke()
{
    if (m_pCurrentStroke == nullptr || m_pCurrentStroke->m_vPoints.empty())
        return;
    std::vector<SSketchPoint>& vPoints = m_pCurrentStroke->m_vPoints;
    const LumVector2 last = PointOf(vPoints.back());
    // Points closer than one unit to the last are dropped, which also keeps the direction below
    // from being a zero vector.
    if (!(Distance(m_vecMouse, last) > 1.0f))
        return;
    const LumVector2 d = Unit(m_vecMouse - last);
    SSketchPoint point;
    point.x = m_vecMouse.x;
    point.y = m_vecMouse.y;
    // The normal is the direction turned a quarter clockwise: a stroke going up, (0, 1), gets (1,
    // 0).
    point.normalX = d.y;
    point.normalY = -d.x;
    if (vPoints.size() >= 2)
    {
        // The previous point now has neighbours on both sides, so its normal is taken across them.
        // The first point has only one neighbour and takes the normal of the first segment.
        const LumVector2 across = Unit(m_vecMouse - PointOf(vPoints[vPoints.size() - 2]));
        vPoints.back().normalX = across.y;
        vPoints.back().normalY = -across.x;
    }
    else
    {
        vPoints.back().normalX = point.normalX;
        vPoints.back().normalY = point.normalY;
    }
    vPoints.push_back(point);
}

void CSketchStrokes::FinishStroke()
{
    SSketchStroke* pStroke = m_pCurrentStroke;
    if (pStroke == nullptr)
        return;
    std::vector<LumVector2> vRaw;
    vRaw.reserve(pStroke->m_vPoints.size());
    for (const SSketchPoint& point : pStroke->m_vPoints)
        vRaw.push_back(PointOf(point));
    // SmoothCurve writes into the current stroke, so m_pCurrentStroke may be cleared only at the
    // end. After the two calls m_vSmoothedOnce holds the curve smoothed once and m_vSmoothed the
    // curve smoothed twice.
    SmoothCurve(vRaw);
    pStroke->m_vSmoothedOnce = pStroke->m_vSmoothed;
    SmoothCurve(pStroke->m_vSmoothedOnce);
    // Length is measured along the smoothed curve, so a shaky hand does not make a stroke longer.
    // The points keep their raw positions and only receive the arc length.
    pStroke->m_fLength = 0.0f;
    for (size_t i = 0; i < pStroke->m_vPoints.size(); ++i)
    {
        if (i > 0)
            pStroke->m_fLength += Distance(pStroke->m_vSmoothed[i], pStroke->m_vSmoothed[i - 1]);
        pStroke->m_vPoints[i].arcLength = pStroke->m_fLength;
    }
    // A stroke of one point has length 0 and keeps its fractions as they were.
    if (pStroke->m_fLength > 0.0f)
        for (SSketchPoint& point : pStroke->m_vPoints)
            point.arcFraction = point.arcLength / pStroke->m_fLength;
    m_pCurrentStroke = nullptr;
}

void CSketchStrokes::SmoothCurve(const std::vector<LumVector2>& vPoints)
{
    if (m_pCurrentStroke != nullptr)
        m_pCurrentStroke->m_vSmoothed = SmoothedCopy(vPoints);
}

// Averages each point with up to n / 5 neighbours on either side, then blends back towards the raw
// point in the outer thirds so that the ends hold their place. With 15 points the window is 3 and
// the zone 5: point 7 is the plain mean of 4 to 10, while point 1 keeps 0.8 of its raw offset.
// Fewer than five points come back practically unchanged, as the window is then the point alone.
std::vector<LumVector2> CSketchStrokes::SmoothedCopy(const std::vector<LumVector2>& vPoints)
{
    const int n = static_cast<int>(vPoints.size());
    const int a = n / 5;
    const int b = n / 3;
    std::vector<LumVector2> vOut(vPoints.size());
    for (int j = 0; j < n; ++j)
    {
        LumVector2 sum;
        int nCount = 0;
        for (int i = std::max(j - a, 0); i <= std::min(j + a, n - 1); ++i)
        {
            sum = sum + vPoints[static_cast<size_t>(i)];
            ++nCount;
        }
        const LumVector2 mean = sum * (1.0f / static_cast<float>(nCount));
        float w = 0.0f;
        if (j < b)
            w = 1.0f - static_cast<float>(j) / static_cast<float>(b);
        else if (b > 0 && j > n - b)
            w = 1.0f - static_cast<float>(n - 1 - j) / static_cast<float>(b);
        // The ends keep their raw positions exactly (with five points the rule above would
        // move the last one).
        if (j == 0 || j == n - 1)
            vOut[static_cast<size_t>(j)] = vPoints[static_cast<size_t>(j)];
        else
            vOut[static_cast<size_t>(j)] = mean + (vPoints[static_cast<size_t>(j)] - mean) * w;
    }
    return vOut;
}

// Averages each y with its direct neighbours and leaves x alone: 0, 3, 0 becomes 1.5, 1, 1.5. It
// reads from a copy, as otherwise values already averaged would leak into the next ones.
void CSketchStrokes::SmoothValues(std::vector<LumVector2>& vPoints)
{
    const std::vector<LumVector2> vCopy = vPoints;
    for (size_t i = 0; i < vCopy.size(); ++i)
    {
        float fSum = vCopy[i].y;
        int nCount = 1;
        if (i > 0)
        {
            fSum += vCopy[i - 1].y;
            ++nCount;
        }
        if (i + 1 < vCopy.size())
        {
            fSum += vCopy[i + 1].y;
            ++nCount;
        }
        vPoints[i].y = fSum / static_cast<float>(nCount);
    }
}

// The segments are added before the unit length is taken, so long ones weigh more and the result
// is the direction from the first point to the end of the last segment. Indices outside the curve
// are cut off.
LumVector2 CSketchStrokes::AverageDirection(const std::vector<LumVector2>& vCurve, int nFirst, int nLast)
{
    LumVector2 sum;
    for (int i = std::max(nFirst, 0); i <= nLast && i + 1 < static_cast<int>(vCurve.size()); ++i)
        sum = sum + (vCurve[static_cast<size_t>(i) + 1] - vCurve[static_cast<size_t>(i)]);
    return Unit(sum);
}

LumVector2 CSketchStrokes::ParentDirection(const SSketchStroke* pStroke) const
{
    const SSketchStroke* pParent = pStroke->m_pParent;
    // A trunk has no parent branch, so its angle is measured from straight up.
    if (pParent == nullptr || pParent == &m_root)
        return {0.0f, 1.0f};
    const int a = pStroke->m_nAttachSegment;
    if (a == -1)
        return {0.0f, 0.0f};
    const std::vector<SSketchPoint>& p = pParent->m_vPoints;
    const int nCount = static_cast<int>(p.size());
    LumVector2 sum;
    int nTerms = 0;
    // Averages up to five chords that widen around the attached segment: for segment 4 they run
    // from point 4 to 5, 3 to 6, 2 to 7 and so on. It stops at the nearer end of the parent, so a
    // start near the tip uses fewer.
    for (int t = 0; t < 5 && a - t >= 0 && a + 1 + t < nCount; ++t)
    {
        sum = sum + Unit(PointOf(p[static_cast<size_t>(a + 1 + t)]) - PointOf(p[static_cast<size_t>(a - t)]));
        ++nTerms;
    }
    // A parent of one point has no segment to average: no direction, so the angle is 0.
    if (nTerms == 0)
        return {0.0f, 0.0f};
    // Not of unit length in general, which does not matter as AngleBetween divides by the lengths.
    return sum * (1.0f / static_cast<float>(nTerms));
}

// ---- measurement ----

void CSketchStrokes::MeasureStrokes(SSketchStroke* pStroke)
{
    if (pStroke == nullptr)
        return;
    // The ground line is not measured; it only leads to its children.
    if (pStroke != &m_root && pStroke->m_pParent != nullptr)
    {
        std::array<float, SKETCH_MEASURE_COUNT>& m = pStroke->m_afMeasures;
        m[SKETCH_LENGTH] = pStroke->m_fLength;
        const float fParentLength = pStroke->m_pParent->m_fLength;
        // A branch of 15 on a trunk of 60 gives 0.25. For a trunk the parent is the ground line
        // with its 20 units.
        m[SKETCH_RELATIVE_LENGTH] = fParentLength != 0.0f ? pStroke->m_fLength / fParentLength : 0.0f;
        const std::vector<SSketchPoint>& p = pStroke->m_vPoints;
        const int nThird = static_cast<int>(p.size()) / 3;
        LumVector2 initial;
        // The start direction is the mean over the first third of the raw points. Under six points
        // that third holds no segment, the direction stays zero and the angle comes out as 0.
        if (nThird >= 2)
        {
            int nTerms = 0;
            for (int i = 1; i <= nThird - 1; ++i)
            {
                initial = initial + Unit(PointOf(p[static_cast<size_t>(i)]) - PointOf(p[static_cast<size_t>(i) - 1]));
                ++nTerms;
            }
            if (nTerms > 1)
                initial = initial * (1.0f / static_cast<float>(nTerms));
        }
        // Scaled to 0 to 1, so 0.5 stands for a right angle to the parent.
        m[SKETCH_START_ANGLE] = AngleBetween(ParentDirection(pStroke), initial) / 180.0f;
        MeasureDroop(pStroke);
        MeasureNoise(pStroke);
    }
    for (const std::unique_ptr<SSketchStroke>& pChild : pStroke->m_vChildren)
        MeasureStrokes(pChild.get());
}

void CSketchStrokes::MeasureDroop(SSketchStroke* pStroke)
{
    const std::vector<LumVector2>& S = pStroke->m_vSmoothed;
    // The turns below need two segments, so shorter strokes get a flat profile and no droop.
    if (S.size() < 3)
    {
        pStroke->m_vCurvatureProfile = {{0.0f, 0.0f}, {1.0f, 0.0f}};
        pStroke->m_afMeasures[SKETCH_DROOP] = 0.0f;
        return;
    }
    std::vector<LumVector2> T = S;
    SmoothValues(T);
    // Every second point goes (indices 1, 2, 3, ... of the shrinking list) until 20 or fewer stay.
    while (T.size() > 20)
        for (size_t i = 1; i < T.size(); ++i)
            T.erase(T.begin() + static_cast<std::ptrdiff_t>(i));
    // Thinning starts from more than 20 points and about halves them each time, from 21 down to 11
    // for instance, so at least three remain for the indices below.
    const int c = static_cast<int>(T.size());
    std::vector<LumVector2> vProfile(static_cast<size_t>(c));
    float fMin = std::numeric_limits<float>::max();
    float fMax = std::numeric_limits<float>::lowest();
    auto at = [&T](int i) { return T[static_cast<size_t>(i)]; };
    for (int i = 0; i < c; ++i)
    {
        LumVector2 d1, d2;
        // The two ends have no turn of their own and take the one next to them.
        if (i == 0)
        {
            d1 = Unit(at(1) - at(0));
            d2 = Unit(at(2) - at(1));
        }
        else if (i == c - 1)
        {
            d1 = Unit(at(c - 2) - at(c - 3));
            d2 = Unit(at(c - 1) - at(c - 2));
        }
        else
        {
            d1 = Unit(at(i) - at(i - 1));
            d2 = Unit(at(i + 1) - at(i));
        }
        // Positive where the stroke bends downwards: going from straight up to level gives 1.
        const float u = d1.y - d2.y;
        vProfile[static_cast<size_t>(i)] = {static_cast<float>(i) / static_cast<float>(c - 1), u};
        fMin = std::min(fMin, u);
        fMax = std::max(fMax, u);
    }
    // Stretches the bends to 0 to 1 and moves the points towards the base, so a position of 0.5
    // becomes 0.375 while 0 and 1 stay. A stroke that bends evenly has no range and is left
    // unscaled.
    if (fMax > fMin)
        for (LumVector2& point : vProfile)
            point = {(point.x + point.x * point.x) * 0.5f, (point.y - fMin) / (fMax - fMin)};
    pStroke->m_vCurvatureProfile = vProfile;

    const LumVector2 initial = AverageDirection(S, 0, c / 4 + 1);
    const LumVector2 chord = Unit(S.back() - S.front());
    const LumVector2 down{0.0f, -1.0f};
    const float A = AngleBetween(initial, down);
    const float B = AngleBetween(initial, chord);
    const float C = AngleBetween(chord, down);
    // Droop counts only if the stroke as a whole points further down than it starts. One that
    // starts 45 degrees above level and ends level with its start has A = 135, C = 90 and B = 45,
    // which gives 0.25; one that curves upwards gives 0.
    pStroke->m_afMeasures[SKETCH_DROOP] = A > C ? B / 180.0f : 0.0f;
}

void CSketchStrokes::MeasureNoise(SSketchStroke* pStroke)
{
    const std::vector<LumVector2>& S = pStroke->m_vSmoothed;
    const std::vector<LumVector2>& O = pStroke->m_vSmoothedOnce;
    const std::vector<SSketchPoint>& P = pStroke->m_vPoints;
    pStroke->m_afMeasures[SKETCH_NOISE_FREQUENCY] = 0.5f;
    pStroke->m_afMeasures[SKETCH_NOISE_AMOUNT] = 0.0f;
    const size_t n = S.size();
    // The three lists are read with the same index, so they must be of equal length. A stroke that
    // is too short keeps the values set above: no amount and a middle frequency.
    if (n < 5 || O.size() != n || P.size() != n)
    {
        pStroke->m_vNoiseProfile = {{0.0f, 0.0f}, {1.0f, 0.0f}};
        return;
    }
    std::vector<LumVector2> vProfile(n);
    float D = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float t = Distance(S[i], PointOf(P[i]));
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        // The distance from the smoothed curve is weighted by the position, so the profile grows
        // towards the tip. D is the greatest distance without that weight, hence the divided
        // profile stays within 0 to 1.
        vProfile[i] = {u, t * u};
        if (t > D)
            D = t;
    }
    int nFlips = 0;
    float fPrevious = 0.0f;
    for (size_t i = 1; i < n; ++i)
    {
        const LumVector2 e = Unit(O[i] - O[i - 1]);
        const LumVector2 r = Unit(PointOf(P[i]) - O[i - 1]);
        // The sign tells on which side of the smoothed curve the raw point lies, and a change of
        // side counts as one flip. An exact 0 also becomes the previous value, so a crossing
        // through it is not counted.
        const float c = e.x * r.y - e.y * r.x;
        if ((c > 0.0f && fPrevious < 0.0f) || (c < 0.0f && fPrevious > 0.0f))
            ++nFlips;
        fPrevious = c;
    }
    // Flips per point times 8: 6 flips in 48 points give 1.
    pStroke->m_afMeasures[SKETCH_NOISE_FREQUENCY] = static_cast<float>(nFlips) / static_cast<float>(n) * 8.0f;
    if (D > 0.0f)
    {
        for (LumVector2& point : vProfile)
            point.y /= D;
        vProfile.front().y = 0.0f;
    }
    // Relative to the length, so a wobble of 0.5 on a stroke of 40 gives 0.1.
    pStroke->m_afMeasures[SKETCH_NOISE_AMOUNT] = pStroke->m_fLength > 0.0f ? D / pStroke->m_fLength * 8.0f : 0.0f;
    pStroke->m_vNoiseProfile = vProfile;
}

// Raises afMax to the greatest measures among the strokes of nLevel at or below pStroke. The
// caller fills the array first. Children lie one level deeper than their parent, so the walk can
// stop at nLevel.
void CSketchStrokes::CollectLevelMaxima(const SSketchStroke* pStroke, int nLevel, std::array<float, 6>& afMax)
{
    if (pStroke == nullptr)
        return;
    if (pStroke->m_nLevel == nLevel)
        for (size_t j = 0; j < afMax.size(); ++j)
            afMax[j] = std::max(afMax[j], pStroke->m_afMeasures[j]);
    if (pStroke->m_nLevel < nLevel)
        for (const std::unique_ptr<SSketchStroke>& pChild : pStroke->m_vChildren)
            CollectLevelMaxima(pChild.get(), nLevel, afMax);
}

void CSketchStrokes::ComputeAncestorSamples(SSketchStroke* pStroke)
{
    if (pStroke == nullptr)
        return;
    if (pStroke != &m_root && pStroke->m_pParent != nullptr)
    {
        const int L = pStroke->m_nLevel;
        const SSketchStroke* Q = pStroke;
        // Climbs from the stroke to the ground line and stores one sample per ancestor. Step 0
        // compares the stroke with the best of its level under its direct parent; each later step
        // compares the best under one ancestor with the best under the next one up. If a branch
        // has the length ratio 0.2 and the longest on its trunk has 0.4, the first sample is 0.5.
        for (int k = 0; k < L && Q != nullptr && Q->m_pParent != nullptr; ++k, Q = Q->m_pParent)
        {
            const SSketchStroke* P = Q->m_pParent;
            std::array<float, 6> afMaxP, afMaxQ;
            afMaxP.fill(std::numeric_limits<float>::lowest());
            afMaxQ.fill(std::numeric_limits<float>::lowest());
            CollectLevelMaxima(P, L, afMaxP);
            if (k > 0)
                CollectLevelMaxima(Q, L, afMaxQ);
            SSketchAncestorSample sample;
            for (size_t j = 0; j < SKETCH_MEASURE_COUNT; ++j)
            {
                const float fValue = k == 0 ? pStroke->m_afMeasures[j] : afMaxQ[j];
                // The pair is the place where Q sits on P and the ratio found there; a maximum of
                // 0 gives 0 instead of a division.
                sample.m_aPairs[j] = {Q->m_fPosition, afMaxP[j] != 0.0f ? fValue / afMaxP[j] : 0.0f};
            }
            pStroke->m_vAncestorSamples.push_back(sample);
        }
    }
    for (const std::unique_ptr<SSketchStroke>& pChild : pStroke->m_vChildren)
        ComputeAncestorSamples(pChild.get());
}

// ---- levels ----

void CSketchStrokes::GatherLevel(const SSketchStroke* pStroke, int nLevel, SSketchLevel& level) const
{
    if (pStroke == nullptr)
        return;
    // Shallower strokes are only passed through on the way down. Nothing below a match is visited,
    // since it would be of a deeper level.
    if (pStroke->m_nLevel != nLevel)
    {
        for (const std::unique_ptr<SSketchStroke>& pChild : pStroke->m_vChildren)
            GatherLevel(pChild.get(), nLevel, level);
        return;
    }
    ++level.m_nCount;
    level.m_fFirst = std::min(level.m_fFirst, pStroke->m_fPosition);
    level.m_fLast = std::max(level.m_fLast, pStroke->m_fPosition);
    for (size_t k = 0; k < pStroke->m_vAncestorSamples.size() && k < level.m_vDepthLists.size(); ++k)
        for (size_t j = 0; j < SKETCH_MEASURE_COUNT; ++j)
        {
            level.m_vDepthLists[k][j].push_back(pStroke->m_vAncestorSamples[k].m_aPairs[j]);
            // Taken with the first ancestor only, as the measures are the same for each k. The
            // maxima therefore depend on ComputeAncestorSamples having run.
            if (k == 0)
                level.m_afMax[j] = std::max(level.m_afMax[j], pStroke->m_afMeasures[j]);
        }
    // Each profile is weighted with the strength of its own effect, so a stroke without droop does
    // not influence the shape of the droop curve.
    AccumulateProfile(level.m_droopProfile, pStroke->m_vCurvatureProfile, pStroke->m_afMeasures[SKETCH_DROOP]);
    AccumulateProfile(level.m_noiseProfile, pStroke->m_vNoiseProfile, pStroke->m_afMeasures[SKETCH_NOISE_AMOUNT]);
}

// Replaces scattered points by n evenly spaced ones over 0 to 1, at least two. The sort must come
// first, as the end points and the removal of doubles rely on the order.
void CSketchStrokes::ResampleCurve(std::vector<LumVector2>& vPoints, int n)
{
    if (n < 2)
        n = 2;
    std::vector<LumVector2> v = vPoints;
    std::stable_sort(v.begin(), v.end(), [](LumVector2 a, LumVector2 b) { return a.x < b.x; });
    // The outermost values are carried to the ends: a single point (0.5, 0.8) becomes a level line
    // at 0.8.
    if (!v.empty() && v.front().x > 0.0f)
        v.insert(v.begin(), LumVector2{0.0f, v.front().y});
    if (!v.empty() && v.back().x < 1.0f)
        v.push_back({1.0f, v.back().y});
    // Of several points at one position the first gathered stays, because the sort is stable.
    v.erase(std::unique(v.begin(), v.end(), [](LumVector2 a, LumVector2 b) { return a.x == b.x; }), v.end());
    SmoothValues(v);
    LumBezierSpline curve;
    for (LumVector2 point : v)
        curve.AddControlPoint(point, {1.0f, 0.0f}, 0.0f);
    curve.UpdateSamples(true);
    std::vector<LumVector2> vOut(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const float x = std::clamp(static_cast<float>(i) / static_cast<float>(n - 1), 0.0f, 1.0f);
        // An empty list cannot be sampled and gives zeros.
        vOut[static_cast<size_t>(i)] = {x, v.size() >= 2 ? curve.SampleValue(x) : 0.0f};
    }
    SmoothValues(vOut);
    vPoints = vOut;
}

void CSketchStrokes::AccumulateProfile(SWeightedProfile& profile, const std::vector<LumVector2>& vCurve, float fWeight)
{
    std::vector<LumVector2> v = vCurve;
    // Seven points are indexed through m_aPoints below, so this number and the size of that array
    // belong together.
    ResampleCurve(v, 7);
    profile.m_fWeight += fWeight;
    for (size_t i = 0; i < profile.m_aPoints.size(); ++i)
    {
        profile.m_aPoints[i].x = v[i].x;
        // A sum for now; NormalizeProfile divides it by the total weight. Of two strokes with
        // droop 0.1 and 0.3 the second counts three times as much.
        profile.m_aPoints[i].y += fWeight * v[i].y;
    }
}

void CSketchStrokes::NormalizeProfile(SWeightedProfile& profile)
{
    float fMin = std::numeric_limits<float>::max();
    float fMax = std::numeric_limits<float>::lowest();
    for (LumVector2& point : profile.m_aPoints)
    {
        // A level without any droop or noise has no weight and gets a flat zero profile.
        point.y = profile.m_fWeight > 0.0f ? point.y / profile.m_fWeight : 0.0f;
        fMin = std::min(fMin, point.y);
        fMax = std::max(fMax, point.y);
    }
    // The mean of several curves rarely reaches 0 and 1, so it is stretched to the full range
    // again. A flat profile is left as it is.
    if (fMax > fMin)
        for (LumVector2& point : profile.m_aPoints)
            point.y = (point.y - fMin) / (fMax - fMin);
}

// Call once, after the whole level has been gathered and only if it has strokes: the maxima hold
// no usable values otherwise, and a second call would widen the range and lower the droop again.
void CSketchStrokes::FinishLevel(SSketchLevel& level)
{
    for (auto& lists : level.m_vDepthLists)
        for (std::vector<LumVector2>& list : lists)
            if (!list.empty())
                ResampleCurve(list, 7);
    NormalizeProfile(level.m_droopProfile);
    NormalizeProfile(level.m_noiseProfile);
    // Widens the range by a tenth of each value: strokes between 0.5 and 0.8 give 0.45 to 0.88,
    // kept within 0 and 1.
    level.m_fFirst = std::max(level.m_fFirst * 0.9f, 0.0f);
    level.m_fLast = std::min(level.m_fLast * 1.1f, 1.0f);
    // A noisy level droops up to half less.
    const float r = std::min(level.m_afMax[SKETCH_NOISE_AMOUNT] * level.m_afMax[SKETCH_NOISE_FREQUENCY], 1.0f) * 0.5f;
    // With a noise amount of 0.5 and a frequency of 1, r is 0.25 and a droop of 0.2 becomes 0.15.
    level.m_afMax[SKETCH_DROOP] *= 1.0f - r;
}
