/*
 * Holds a curve as control points and the chain of cubic segments they span, and lazily samples
 * that chain into a table of y over x, which random picks and distributions read. Editing the
 * points marks table and total stale, empties the distribution cache and takes a new version;
 * UpdateSamples and UpdateTotal later rebuild what is needed under one lock. Simple two-point
 * shapes are recorded as a class and get a table only when something needs one. On a frozen curve
 * a full table counts as data and is not rebuilt from the points.
 */
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumNumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lumcommon_source/LumPolyline.h"

// Publication: a build runs under the curve lock and ends by clearing the stale bit with release
// ordering; readers test the bit with acquire ordering and then read the table and the class
// without the lock. Nothing a reader may be reading is rewritten until the curve's shape
// changes, which never overlaps with readers. Distribution caches are read under the shared
// side of the same lock; each thread also keeps the lists it asked for last, by shape version
// (SThreadDistributions), and finds those without the lock.

namespace {

// One lock serves all curves and is not recursive. The methods ending in Locked expect it to be
// held, while UpdateSamples and UpdateTotal take it themselves and so must not be called under it.
std::shared_mutex& CurveLock()
{
    static std::shared_mutex s_lock;
    return s_lock;
}

// Relaxed increments are enough here, because only the uniqueness of a version counts, not its
// order against other memory.
std::atomic<uint64_t> g_uiNextVersion{1};

// The distributions one thread asked for last. A shape version is never given twice (a new
// curve, a copy and every change of shape take a new one), so the versions of the curve and of
// its second curve name the list exactly: it is the one the curve's cache holds. All nodes of a
// generator ask one curve for a few counts; the lists found here spare the process-wide lock,
// whose cache line would move between the cores at every ask.
struct SThreadDistribution
{
    uint64_t m_uiVersion = 0;  // 0: empty (versions start at 1)
    uint64_t m_uiSecondVersion = 0;
    uint32_t m_nCount = 0;
    bool m_bSecond = false;
    bool m_bInverted = false;
    std::vector<float> m_vecList;
};
struct SThreadDistributions
{
    std::array<SThreadDistribution, 8> m_aEntries;
    size_t m_uNext = 0;  // the entry the next new list replaces
};
thread_local SThreadDistributions t_distributions;
std::atomic<uint64_t> g_uiBuildCount{0};

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-5f;
}

// The slope from a to b equals s, or the run from a to b is (about) zero.
bool SlopeIs(LumVector2 a, LumVector2 b, float s)
{
    const float dx = b.x - a.x;
    // Testing the run first keeps a zero run out of the division. A handle of length 0 lies on its
    // point and therefore matches any slope.
    return Near(dx, 0.0f) || Near((b.y - a.y) / dx, s);
}

// Weighted distribution walk: parameters where the cumulative weight crosses multiples of
// total / count; starts with 0, ends with 1 (or a table x of at least 1).
template <typename Weight>
void DistributionWalk(float fTotal, uint32_t nCount, const std::vector<LumVector2>& table, Weight weight,
                      std::vector<float>& listOut)
{
    listOut.clear();
    listOut.push_back(0.0f);
    if (fTotal > 0.0f && nCount > 1)
    {
        // With total 10, count 4 and ten entries of weight 1 the step is 2.5. The remainder c
        // drops below zero at entries 2, 5 and 7, so the list is 0, the x of those three entries,
        // and 1.
        const float fStep = fTotal / static_cast<float>(nCount);
        float c = fStep;
        for (size_t i = 0; i < table.size(); ++i)
        {
            const float w = weight(i);
            // The floor of 0.01 lets entries of zero or negative weight move the walk on too.
            // Together with the limit of one output per entry this means that the list need not
            // have nCount + 1 values.
            c -= w > 0.01f ? w : 0.01f;
            if (c < 0.0f)
            {
                listOut.push_back(table[i].x);
                c += fStep;
            }
        }
    }
    // A zero total or a count of 0 or 1 skips the walk and leaves just 0 and 1. The test avoids a
    // second end value when the last entry already reached 1.
    if (listOut.back() < 1.0f)
        listOut.push_back(1.0f);
}

// Position, tangent (normalised when the preset is set) and handle length of one point.
struct SPresetPoint
{
    float x, y, tx, ty, len;
};

// Only the first m_nPoints slots count; the others are zero. Entry 0 has no points, and SetPreset
// never builds a curve from it.
struct SPreset
{
    const char* m_pszName;
    int m_nPoints;
    SPresetPoint m_aPoints[6];
};

// Preset shapes by code; every point has tangent (1, 0) and length 0 unless given.
const SPreset kPresets[LumBezierSpline::kPresetCount] = {
    {"Presets", 0, {}},
    {"Max", 2, {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}},
    {"Min", 2, {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
    {"Half", 2, {{0, 0.5f, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
    {"Linear growth", 2, {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}},
    {"Linear decay", 2, {{0, 1, 1, 0, 0}, {1, 0, 1, 0, 0}}},
    {"Exp growth", 2, {{0, 0, 1, 0, 0.5f}, {1, 1, 0.25f, 1, 0.75f}}},
    {"Exp decay", 2, {{0, 1, 0.25f, -1, 0.5f}, {1, 0, 1, 0, 0.5f}}},
    {"Rise", 2, {{0, 0, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
    {"Droop", 2, {{0, 1, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
    {"Round", 3, {{0, 0, 0.1f, 0.98f, 0.25f}, {0.5f, 1, 1, 0, 0.4f}, {1, 0, 0.1f, -0.98f, 0.25f}}},
    {"Bell", 3, {{0, 0, 1, 0, 0.5f}, {0.5f, 1, 1, 0, 0.2f}, {1, 0, 1, 0, 0.5f}}},
    {"S-Curve", 2, {{0, 0, 1, 0, 0.45f}, {1, 1, 1, 0, 0.45f}}},
    {"Conical", 3, {{0, 0, 0.11f, 0.99f, 0.1f}, {0.2f, 1, 1, 0, 0.2f}, {1, 0, 0.707f, -0.707f, 0.1f}}},
    {"Fade in/out", 4, {{0, 0, 1, 0, 0.1f}, {0.2f, 1, 1, 0, 0.1f}, {0.8f, 1, 1, 0, 0.1f}, {1, 0, 1, 0, 0.1f}}},
    {"Season - blossom", 4, {{0, 1, 1, 0, 0}, {0.05f, 1, 1, 0, 0}, {0.1f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
    {"Season - spring", 4, {{0, 1, 1, 0, 0}, {0.075f, 1, 1, 0, 0}, {0.15f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
    {"Season - summer", 6,
     {{0, 0, 1, 0, 0}, {0.075f, 0, 1, 0, 0}, {0.15f, 1, 1, 0, 0}, {0.35f, 1, 1, 0, 0}, {0.5f, 0, 1, 0, 0},
      {1, 0, 1, 0, 0}}},
    {"Season - transition to autumn", 5,
     {{0, 0, 1, 0, 0}, {0.5f, 0, 1, 0, 0}, {0.575f, 1, 1, 0, 0}, {0.75f, 0, 1, 0, 0}, {1, 0, 1, 0, 0}}},
    {"Season - autumn", 6,
     {{0, 0, 1, 0, 0}, {0.6f, 0, 1, 0, 0}, {0.65f, 1, 1, 0, 0}, {0.75f, 1, 1, 0, 0}, {0.8f, 0, 1, 0, 0},
      {1, 0, 1, 0, 0}}},
    {"Season - dead", 3, {{0, 0, 1, 0, 0}, {0.825f, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}},
    {"Resolution - standard", 4, {{0, 1, 1, 0, 0}, {0.333f, 0.75f, 1, 0, 0}, {0.667f, 0.5f, 1, 0, 0}, {1, 0.25f, 1, 0, 0}}},
    {"Resolution - aggressive", 4,
     {{0, 1, 1, 0, 0}, {0.333f, 0.667f, 1, 0, 0}, {0.667f, 0.333f, 1, 0, 0}, {1, 0, 1, 0, 0}}},
    {"Resolution - draft knockout", 4, {{0, 0, 1, 0, 0}, {0.333f, 0, 1, 0, 0}, {0.667f, 0, 1, 0, 0}, {1, 0.5f, 1, 0, 0}}},
};

} // namespace

bool LumBezierSpline::SDistributionKey::operator<(const SDistributionKey& o) const
{
    // The second curve is keyed by its address alone. The version stored beside each list tells
    // whether the curve at that address still has the shape the list was made for.
    return std::tie(m_nCount, m_pSecond, m_bInverted) < std::tie(o.m_nCount, o.m_pSecond, o.m_bInverted);
}

LumBezierSpline::LumBezierSpline() : m_uiVersion(g_uiNextVersion.fetch_add(1, std::memory_order_relaxed)) {}

LumBezierSpline::LumBezierSpline(const LumBezierSpline& other)
{
    CopyFrom(other);
}

LumBezierSpline& LumBezierSpline::operator=(const LumBezierSpline& other)
{
    Assign(other);
    return *this;
}

void LumBezierSpline::Assign(const LumBezierSpline& other)
{
    // Skipping self-assignment keeps the version and the cached distributions, which CopyFrom
    // would discard.
    if (&other != this)
        CopyFrom(other);
}

LumBezierSpline::~LumBezierSpline() = default;

void LumBezierSpline::CopyFrom(const LumBezierSpline& other)
{
    m_vecControlPoints = other.m_vecControlPoints;
    m_vecPolygon = other.m_vecPolygon;
    m_vecSamples = other.m_vecSamples;
    m_fTotal = other.m_fTotal;
    m_bUnitWeights = other.m_bUnitWeights;
    m_fRangeMin = other.m_fRangeMin;
    m_fRangeMax = other.m_fRangeMax;
    m_nClass = other.m_nClass;
    // The stale bits travel with the table and the class, so a copy of a curve that is already
    // built needs no build of its own. The distribution cache is not taken over.
    m_uiFlags.store(other.m_uiFlags.load(std::memory_order_acquire) & (kTableStale | kTotalStale | kFrozen),
                    std::memory_order_release);
    m_mapDistributions.clear();
    m_uiVersion = g_uiNextVersion.fetch_add(1, std::memory_order_relaxed);
    // A source with fewer than two points, such as a curve just reset, is replaced by preset 1, so
    // the copy has a segment to evaluate.
    if (m_vecControlPoints.size() < 2)
        SetPreset(1);
}

void LumBezierSpline::Changed()
{
    // Only marks the table and does not empty it. Callers that change the points must clear
    // m_vecSamples themselves, because a full table on a frozen curve is taken as data.
    m_uiFlags.fetch_or(kTableStale | kTotalStale, std::memory_order_release);
    m_mapDistributions.clear();
    m_uiVersion = g_uiNextVersion.fetch_add(1, std::memory_order_relaxed);
}

void LumBezierSpline::Invalidate()
{
    m_vecControlPoints.clear();
    m_vecPolygon.clear();
    m_vecSamples.clear();
    m_fTotal = 0.0f;
    m_nClass = ShapeGeneral;
    Changed();
}

void LumBezierSpline::Reset()
{
    // Invalidate keeps the frozen bit; dropping it here makes the curve an ordinary one again.
    m_uiFlags.fetch_and(static_cast<uint8_t>(~kFrozen), std::memory_order_relaxed);
    Invalidate();
}

namespace {

// The tangent made unit length; a zero tangent stays zero.
LumVector2 UnitTangent(LumVector2 tangent)
{
    const float fTangentLength = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
    return fTangentLength != 0.0f ? tangent * (1.0f / fTangentLength) : tangent;
}

} // namespace

void LumBezierSpline::AddControlPoint(LumVector2 position, LumVector2 tangent, float fLength)
{
    AppendControlPoint(position, UnitTangent(tangent), fLength);
}

void LumBezierSpline::AddStoredControlPoint(LumVector2 position, LumVector2 tangent, float fLength)
{
    // Skips the normalising step, which could alter the last bits of a tangent that already has
    // unit length.
    AppendControlPoint(position, tangent, fLength);
}

void LumBezierSpline::ResetToControlPoints(const SLumControlPoint* pPoints, const uint8_t* pStored, size_t nCount)
{
    // Reset marks the change once for the whole batch, and AppendPoint then adds points without
    // marking. Since it empties the control points first, pPoints must not point into this curve's
    // own list.
    Reset();
    m_vecControlPoints.reserve(nCount);
    // The first point adds one polygon entry and each later point three, so four points take 10.
    // The test for 0 keeps the unsigned subtraction from wrapping round.
    m_vecPolygon.reserve(nCount > 0 ? 3 * nCount - 2 : 0);
    for (size_t i = 0; i < nCount; ++i)
    {
        const SLumControlPoint& p = pPoints[i];
        const LumVector2 tangent{p.m_fTangentX, p.m_fTangentY};
        AppendPoint({p.m_fX, p.m_fY}, pStored != nullptr && pStored[i] != 0 ? tangent : UnitTangent(tangent),
                    p.m_fLength);
    }
}

bool LumBezierSpline::IsExactTangentText(std::string_view x, std::string_view y)
{
    // One long coordinate is enough, since the other may be written short, for example as 0.
    return LumSignificantDigits(x) > 6 || LumSignificantDigits(y) > 6;
}

void LumBezierSpline::AppendControlPoint(LumVector2 position, LumVector2 tangent, float fLength)
{
    AppendPoint(position, tangent, fLength);
    // On a frozen curve UpdateSamples would keep a full table and never look at the new point;
    // emptying it forces a build from the points.
    m_vecSamples.clear();
    Changed();
}

void LumBezierSpline::AppendPoint(LumVector2 position, LumVector2 tangent, float fLength)
{
    // Each new point closes a segment by adding the outgoing handle of the previous point and its
    // own incoming handle, so segment i starts at polygon index 3 * i and shares its end with the
    // next one. The S-Curve preset, from (0, 0) to (1, 1) with flat tangents and length 0.45, gets
    // its handles at (0.45, 0) and (0.55, 1).
    if (!m_vecControlPoints.empty())
    {
        const SLumControlPoint& prev = m_vecControlPoints.back();
        m_vecPolygon.push_back({prev.m_fX + prev.m_fLength * prev.m_fTangentX, prev.m_fY + prev.m_fLength * prev.m_fTangentY});
        m_vecPolygon.push_back(position - tangent * fLength);
    }
    m_vecControlPoints.push_back({position.x, position.y, tangent.x, tangent.y, fLength});
    m_vecPolygon.push_back(position);
}

void LumBezierSpline::SetPreset(int nCode)
{
    // Code 0 leaves a curve of two or more points as it is. With fewer points it falls through
    // and, like a code out of range, becomes preset 1.
    if (nCode == 0 && m_vecControlPoints.size() >= 2)
        return;
    if (nCode < 1 || nCode >= kPresetCount)
        nCode = 1;
    Invalidate();
    const SPreset& preset = kPresets[nCode];
    // Each point after the first adds two handles to the polygon.
    const size_t nPoints = static_cast<size_t>(preset.m_nPoints);
    m_vecControlPoints.reserve(nPoints);
    m_vecPolygon.reserve(nPoints > 0 ? 3 * nPoints - 2 : 0);
    // Invalidate marked the change: the points go in as AddControlPoint adds them, unmarked.
    for (int i = 0; i < preset.m_nPoints; ++i)
    {
        const SPresetPoint& p = preset.m_aPoints[i];
        AppendPoint({p.x, p.y}, UnitTangent({p.tx, p.ty}), p.len);
    }
}

const char* LumBezierSpline::GetPresetName(int nCode)
{
    return nCode >= 0 && nCode < kPresetCount ? kPresets[nCode].m_pszName : nullptr;
}

LumVector2 LumBezierSpline::CubicPoint(LumVector2 p0, LumVector2 p1, LumVector2 p2, LumVector2 p3, float t)
{
    // De Casteljau's repeated interpolation. The vector path in EvaluateSteps performs the same
    // operations in the same order, so a change to the arithmetic here has to be made there as
    // well, or the two will differ in their last bits.
    auto lerp = [t](LumVector2 a, LumVector2 b) { return a + (b - a) * t; };
    const LumVector2 a = lerp(p0, p1), b = lerp(p1, p2), c = lerp(p2, p3);
    return lerp(lerp(a, b), lerp(b, c));
}

LumVector2 LumBezierSpline::EvaluateAt(float t) const
{
    const size_t n = m_vecControlPoints.size();
    if (n < 2)
        return {};
    // The negated comparison also catches NaN and turns it into 0, which keeps it out of the
    // integer conversion below.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    // Each segment gets an equal share of t, whatever its width in x. With three points, t = 0.75
    // gives s = 1.5: segment 1 at fraction 0.5, read from polygon entries 3 to 6. At t = 1 the
    // index reaches n - 1, where no segment starts, so the last polygon point is returned.
    const float s = t * static_cast<float>(n - 1);
    const size_t i = static_cast<size_t>(s);
    if (i >= n - 1)
        return m_vecPolygon.back();
    const LumVector2* p = &m_vecPolygon[3 * i];
    return CubicPoint(p[0], p[1], p[2], p[3], s - static_cast<float>(i));
}

bool LumBezierSpline::ClassifyLocked() const
{
    // Works on the polygon alone and stores nothing unless a class matches. On false, BuildLocked
    // goes on to sample a table.
    if (m_vecControlPoints.size() != 2 || m_vecPolygon.size() != 4)
        return false;
    const LumVector2 p0 = m_vecPolygon[0], h1 = m_vecPolygon[1], h2 = m_vecPolygon[2], p3 = m_vecPolygon[3];
    int nClass = ShapeGeneral;
    if (Near(p0.y, 0) && Near(p3.y, 0) && (Near(h1.x, 0) || Near(h1.y, 0)) && (Near(h2.x, 1) || Near(h2.y, 0)))
        nClass = ShapeConstantZero;
    else if (Near(p0.y, 0) && Near(p3.y, 1) && SlopeIs(p0, h1, 1) && SlopeIs(h2, p3, 1))
        nClass = ShapeIdentity;
    else if (Near(p0.y, 1) && Near(p3.y, 0) && SlopeIs(p0, h1, -1) && SlopeIs(h2, p3, -1))
        nClass = ShapeReverse;
    else if (Near(p0.y, 1) && Near(p3.y, 1) && (Near(h1.x, 0) || Near(h1.y, 1)) && (Near(h2.x, 1) || Near(h2.y, 1)))
        nClass = ShapeConstantOne;
    if (nClass == ShapeGeneral)
        return false;
    m_nClass = nClass;
    // Without a table the range has to come from the class: 1 to 1 for constant one, 0 to 0 for
    // constant zero, and 0 to 1 for identity and reverse.
    m_fRangeMin = nClass == ShapeConstantOne ? 1.0f : 0.0f;
    m_fRangeMax = nClass == ShapeConstantZero ? 0.0f : 1.0f;
    return true;
}

void LumBezierSpline::EvaluateSteps(LumVector2* pOut) const
{
    int i = 0;
#if defined(__SSE2__)
    // Four places a step, two points a register (x and y of each): the lanes make EvaluateAt's
    // operations, each lerp as a + (b - a) * t, so every point has its bits.
    const size_t n = m_vecControlPoints.size();
    const LumVector2* const pPolygon = m_vecPolygon.data();
    const __m128 kThousand = _mm_set1_ps(1000.0f);
    const __m128 fSegments = _mm_set1_ps(static_cast<float>(n - 1));
    const __m128i kLast = _mm_set1_epi32(static_cast<int>(n - 1));
    const auto lerp = [](__m128 a, __m128 b, __m128 t) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t)); };
    const auto pair = [](const LumVector2* pA, const LumVector2* pB) {
        return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(pA)),
                            reinterpret_cast<const __m64*>(pB));
    };
    // The points of segments pA and pB at the fractions in t's low and high halves.
    const auto cubic = [&](const LumVector2* pA, const LumVector2* pB, __m128 t) {
        const __m128 p0 = pair(pA, pB), p1 = pair(pA + 1, pB + 1), p2 = pair(pA + 2, pB + 2),
                     p3 = pair(pA + 3, pB + 3);
        const __m128 a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
        return lerp(lerp(a, b, t), lerp(b, c, t), t);
    };
    // The lanes hold segment numbers as 32-bit integers; a point is two floats.
    static_assert(sizeof(LumVector2) == 2 * sizeof(float), "a point is read and written as two lanes");
    // Fewer than two points leave no segment to read, and segment numbers must fit the signed
    // 32-bit lanes. Otherwise the scalar loop below does all the work.
    if (n >= 2 && n - 1 <= static_cast<size_t>(INT32_MAX))
        for (; i + 4 <= kSampleCount; i += 4)
        {
            const __m128 t = _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3)), kThousand);
            const __m128 s = _mm_mul_ps(t, fSegments);
            // Truncates as the cast in EvaluateAt does, so both paths choose the same segment for
            // a place.
            const __m128i seg = _mm_cvttps_epi32(s);
            // A place at or past the last segment (a product rounded up to n - 1) takes the
            // scalar path, as does the rest.
            if (_mm_movemask_epi8(_mm_cmplt_epi32(seg, kLast)) != 0xFFFF)
                break;
            const __m128 f = _mm_sub_ps(s, _mm_cvtepi32_ps(seg));
            alignas(16) int32_t aiSeg[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(aiSeg), seg);
            // Each fraction is doubled so that the x and y of a point share it: f01 holds f0, f0,
            // f1, f1, and f23 does the same for the other two places.
            const __m128 f01 = _mm_unpacklo_ps(f, f), f23 = _mm_unpackhi_ps(f, f);
            _mm_storeu_ps(&pOut[i].x, cubic(pPolygon + 3 * aiSeg[0], pPolygon + 3 * aiSeg[1], f01));
            _mm_storeu_ps(&pOut[i + 2].x, cubic(pPolygon + 3 * aiSeg[2], pPolygon + 3 * aiSeg[3], f23));
        }
#endif
    // Takes over at the index where the vector loop stopped, or starts from 0 where that loop is
    // absent or was skipped.
    for (; i < kSampleCount; ++i)
        pOut[i] = EvaluateAt(static_cast<float>(i) / 1000.0f);
}

void LumBezierSpline::BuildTableLocked() const
{
    // The raw points are evenly spaced in t, but the table must be evenly spaced in x. Each inner
    // entry is therefore found by locating the raw pair around its x and interpolating y between
    // the two.
    m_vecSamples.resize(kSampleCount);
    if (m_vecControlPoints.size() < 2)
    {
        // Nothing to sample: a flat zero table rather than reads of missing points.
        for (int j = 0; j < kSampleCount; ++j)
            m_vecSamples[j] = {static_cast<float>(j) / 1000.0f, 0.0f};
        m_vecSamples[kSampleCount - 1].x = 1.0f;
        return;
    }
    // On the stack: a table is built for every curve a load reads.
    std::array<LumVector2, kSampleCount> raw;
    EvaluateSteps(raw.data());

    const SLumControlPoint& first = m_vecControlPoints.front();
    const SLumControlPoint& last = m_vecControlPoints.back();
    // The first and last entries are the end control points themselves rather than interpolated
    // values, so the ends are exact and keep their own x.
    m_vecSamples[0] = {first.m_fX, first.m_fY};
    int k = 0;
    for (int j = 1; j < kSampleCount - 1; ++j)
    {
        const float x = static_cast<float>(j) / 1000.0f;
        // The search resumes at the pair found last, since x only grows from entry to entry. For a
        // curve whose x rises with t this makes the whole table close to a single pass over raw.
        for (int kk = k; kk + 1 < kSampleCount; ++kk)
            if (raw[kk].x <= x && x < raw[kk + 1].x)
            {
                k = kk;
                break;
            }
        // Without an enclosing pair the previous one is used; a vertical pair gives its start.
        const float dx = raw[k + 1].x - raw[k].x;
        // For x = 0.002 between raw points (0.001, 0.1) and (0.003, 0.3) this gives 0.1 + 0.2 *
        // 0.001 / 0.002 = 0.2.
        const float y = dx != 0.0f ? raw[k].y + (raw[k + 1].y - raw[k].y) * (x - raw[k].x) / dx : raw[k].y;
        m_vecSamples[j] = {x, y};
    }
    m_vecSamples[kSampleCount - 1] = {last.m_fX, last.m_fY};
}

uint64_t LumBezierSpline::GetBuildCount()
{
    // Counts the runs of BuildLocked in the whole process, including those that end in a class
    // without a table. The table that UpdateTotal adds to a classified curve is not counted.
    return g_uiBuildCount.load(std::memory_order_relaxed);
}

void LumBezierSpline::BuildLocked(bool bClassify) const
{
    g_uiBuildCount.fetch_add(1, std::memory_order_relaxed);
    m_nClass = ShapeGeneral;
    // Emptying the old table lets a classified curve end without one. UpdateTotal recognises by
    // the size that the weights are still to be sampled.
    m_vecSamples.clear();
    if (!(bClassify && ClassifyLocked()))
    {
        BuildTableLocked();
        m_fRangeMin = m_fRangeMax = m_vecSamples[0].y;
        for (const LumVector2& s : m_vecSamples)
        {
            m_fRangeMin = std::min(m_fRangeMin, s.y);
            m_fRangeMax = std::max(m_fRangeMax, s.y);
        }
    }
    m_uiFlags.fetch_and(static_cast<uint8_t>(~kTableStale), std::memory_order_release);
}

void LumBezierSpline::UpdateSamples(bool bClassify) const
{
    std::unique_lock<std::shared_mutex> lock(CurveLock());
    // Read again under the lock, because another thread may have finished the build while this one
    // waited. The lock supplies the ordering, so a relaxed load is enough.
    const uint8_t uiFlags = m_uiFlags.load(std::memory_order_relaxed);
    if ((uiFlags & kFrozen) && m_vecSamples.size() == static_cast<size_t>(kSampleCount))
    {
        m_uiFlags.fetch_and(static_cast<uint8_t>(~kTableStale), std::memory_order_release);
        return;  // a frozen table is data
    }
    // A caller passing false needs a real table, so a classified curve is built again even when
    // nothing is stale. Frozen curves are not classified, as they must end with a table.
    if ((uiFlags & kTableStale) || (m_nClass != ShapeGeneral && !bClassify))
        BuildLocked(bClassify && !(uiFlags & kFrozen));
}

void LumBezierSpline::TotalLocked() const
{
    // Negative samples add nothing to the total. bUnit stays true only if every y is exactly 1,
    // the condition for the direct lookup in RandomPick.
    float fTotal = 0.0f;
    bool bUnit = !m_vecSamples.empty();
    for (const LumVector2& s : m_vecSamples)
    {
        fTotal += std::max(s.y, 0.0f);
        bUnit = bUnit && s.y == 1.0f;
    }
    m_fTotal = fTotal;
    m_bUnitWeights = bUnit;
}

void LumBezierSpline::UpdateTotal() const
{
    // The test without the lock is the cheap path for a total already made; the test under the
    // lock stops a second thread from doing the work again.
    if (!HasFlag(kTotalStale))
        return;
    std::unique_lock<std::shared_mutex> lock(CurveLock());
    const uint8_t uiFlags = m_uiFlags.load(std::memory_order_relaxed);
    if (!(uiFlags & kTotalStale))
        return;
    const bool bFrozenTable = (uiFlags & kFrozen) && m_vecSamples.size() == static_cast<size_t>(kSampleCount);
    if ((uiFlags & kTableStale) && !bFrozenTable)
        BuildLocked(!(uiFlags & kFrozen));  // the same class evaluation would have found
    if (m_vecSamples.size() != static_cast<size_t>(kSampleCount))
        BuildTableLocked();  // weights of a classified curve; it keeps its class for evaluation
    TotalLocked();
    // BuildLocked has already cleared the table bit where it ran. A frozen table skipped that
    // build, so its bit is cleared here, in the same step that publishes the total.
    m_uiFlags.fetch_and(static_cast<uint8_t>(~(kTotalStale | (bFrozenTable ? kTableStale : 0))),
                        std::memory_order_release);
}

float LumBezierSpline::SampleValueContinued(float x, const LumBezierSpline* pSecond) const
{
    // Continues the curve beyond 0..1 by repeating it, raised by its rise from start to end for
    // each whole unit. On a curve y = x, 2.25 gives 0.25 + 2 * 1 = 2.25 and -0.25 gives 0.75 - 1 =
    // -0.25. The second curve is continued with its own rise and then added.
    const float c = std::floor(x);
    const float f = std::clamp(x - c, 0.0f, 1.0f);
    float fValue = SampleValue(f) + c * (SampleValue(1.0f) - SampleValue(0.0f));
    if (pSecond)
        fValue += pSecond->SampleValueContinued(x);
    return fValue;
}

bool LumBezierSpline::RandomPick(SRandomPosition& position, LumVector2& pickOut, const LumBezierSpline* pSecond) const
{
    UpdateTotal();
    if (pSecond)
        pSecond->UpdateTotal();
    const float fTotal = m_fTotal + (pSecond ? pSecond->m_fTotal : 0.0f);
    // A total of zero or NaN ends here, before a random number is drawn.
    if (!(fTotal > 0.0f))
        return false;
    float r = fTotal * DrawRandom(position);
    const std::vector<LumVector2>& table = m_vecSamples;
    if (pSecond == nullptr && m_bUnitWeights && r > 0.0f)
    {
        // Every entry weighs 1 and r is below 2^24: each step of the walk below subtracts 1
        // exactly, so it stops at the first entry k with r - k <= 1 and leaves r - k there.
        const float k = std::ceil(r) - 1.0f;
        // For r = 2.4, k is 2 and the result is entry 2 with 0.4 left over. For r = 3 it is entry
        // 2 again, with 1 left, because the walk also stops when the difference is exactly 0.
        const size_t i = static_cast<size_t>(k);
        if (i < table.size())
        {
            pickOut = {table[i].x, r - k};
            return true;
        }
    }
    const std::vector<LumVector2>* pSecondTable = pSecond ? &pSecond->m_vecSamples : nullptr;
    const size_t n = pSecondTable ? std::min(table.size(), pSecondTable->size()) : table.size();
    for (size_t i = 0; i < n; ++i)
    {
        const float y = table[i].y + (pSecondTable ? (*pSecondTable)[i].y : 0.0f);
        const float c = r - y;
        if (c <= 0.0f)
        {
            // r is the weight left on reaching this entry. For non-negative weights it lies
            // between 0 and the entry's height, so the pick is a point under the curve.
            pickOut = {table[i].x, r};
            return true;
        }
        r = c;
    }
    // Reached when r outlasts the table, which rounding in the sums can cause. Here false is
    // returned although a random number has been used.
    return false;
}

void LumBezierSpline::BuildDistribution(uint32_t nCount, std::vector<float>& listOut, float fPower)
{
    // Passing false makes sure that a classified curve gets a table whose values can be changed.
    UpdateSamples(false);
    {
        std::unique_lock<std::shared_mutex> lock(CurveLock());
        // The powers replace the y values in the curve's own table and stay there until it is
        // built again. Lists made from the earlier weights no longer fit, hence the emptied cache
        // and the new version below.
        for (LumVector2& s : m_vecSamples)
            s.y = std::pow(std::max(s.y, 0.0f), fPower);  // a negative base would give NaN
        TotalLocked();
        m_mapDistributions.clear();
        m_uiVersion = g_uiNextVersion.fetch_add(1, std::memory_order_relaxed);
        m_uiFlags.fetch_and(static_cast<uint8_t>(~kTotalStale), std::memory_order_release);
    }
    DistributionWalk(m_fTotal, nCount, m_vecSamples, [this](size_t i) { return m_vecSamples[i].y; }, listOut);
}

void LumBezierSpline::GetDistribution(uint32_t nCount, std::vector<float>& listOut, const LumBezierSpline* pSecond,
                                      bool bInverted) const
{
    listOut = Distribution(nCount, pSecond, bInverted);
}

const std::vector<float>& LumBezierSpline::Distribution(uint32_t nCount, const LumBezierSpline* pSecond,
                                                        bool bInverted) const
{
    // The returned reference points into this thread's ring of recent lists. A later new list on
    // the same thread can overwrite it, possibly the very next one, so use or copy it before
    // asking again; GetDistribution copies.
    const uint64_t uiSecondVersion = pSecond != nullptr ? pSecond->m_uiVersion : 0;
    SThreadDistributions& recent = t_distributions;
    for (const SThreadDistribution& entry : recent.m_aEntries)
        if (entry.m_uiVersion == m_uiVersion && entry.m_uiSecondVersion == uiSecondVersion &&
            entry.m_nCount == nCount && entry.m_bSecond == (pSecond != nullptr) && entry.m_bInverted == bInverted)
            return entry.m_vecList;
    // The new list is made in the entry it replaces, which names it only once the list is whole.
    SThreadDistribution& entry = recent.m_aEntries[recent.m_uNext];
    recent.m_uNext = (recent.m_uNext + 1) % recent.m_aEntries.size();
    entry.m_uiVersion = 0;
    std::vector<float>& listOut = entry.m_vecList;
    const auto Remember = [&]() -> const std::vector<float>& {
        entry.m_uiVersion = m_uiVersion;
        entry.m_uiSecondVersion = uiSecondVersion;
        entry.m_nCount = nCount;
        entry.m_bSecond = pSecond != nullptr;
        entry.m_bInverted = bInverted;
        return listOut;
    };
    const SDistributionKey key{nCount, pSecond, bInverted};
    // A change empties this curve's cache and gives a second curve a new version, so while either
    // total is stale no usable list can be found and the lock is not worth taking.
    if (!HasFlag(kTotalStale) && !(pSecond && pSecond->HasFlag(kTotalStale)))
    {
        std::shared_lock<std::shared_mutex> lock(CurveLock());
        const auto it = m_mapDistributions.find(key);
        if (it != m_mapDistributions.end() && (!pSecond || it->second.m_uiSecondVersion == pSecond->m_uiVersion))
        {
            listOut = it->second.m_vecList;
            lock.unlock();
            return Remember();
        }
    }
    // Each call takes and frees the lock by itself, which is why neither may run inside a locked
    // block. The walk below needs both totals and both tables.
    UpdateTotal();
    if (pSecond)
    {
        pSecond->UpdateTotal();
        const std::vector<LumVector2>& second = pSecond->m_vecSamples;
        // With a second curve the weights are the sums of both, entries beyond its table count as
        // 0 for it, and bInverted has no effect.
        DistributionWalk(m_fTotal + pSecond->m_fTotal, nCount, m_vecSamples,
                         [&](size_t i) { return m_vecSamples[i].y + (i < second.size() ? second[i].y : 0.0f); },
                         listOut);
    }
    else if (bInverted)
        DistributionWalk(1000.0f - m_fTotal, nCount, m_vecSamples,
                         [this](size_t i) { return 1.0f - m_vecSamples[i].y; }, listOut);
    else
        DistributionWalk(m_fTotal, nCount, m_vecSamples, [this](size_t i) { return m_vecSamples[i].y; }, listOut);

    {
        // The walk ran outside the lock, so two threads may have made the same list; the later one
        // just stores an equal list over the first.
        std::unique_lock<std::shared_mutex> lock(CurveLock());
        m_mapDistributions[key] = {pSecond ? pSecond->m_uiVersion : 0, listOut};
    }
    return Remember();
}

float LumBezierSpline::FindParameterForValue(float fValue, const LumBezierSpline* pSecond) const
{
    float fPrevT = 0.0f, fPrevE = 0.0f;
    for (int i = 0; i < kSampleCount; ++i)
    {
        const float t = static_cast<float>(i) * kTableReadStep;
        const float e = SampleValue(t, pSecond);
        // The strict comparison guarantees that the previous sample was at most fValue and this
        // one is above it, so the divisor below is positive. For samples 0.2 and 0.4 and a value
        // of 0.3 the result is halfway between their two places.
        if (e > fValue)
        {
            if (i == 0)
                return 0.0f;
            return (fValue - fPrevE) / (e - fPrevE) * (t - fPrevT) + fPrevT;
        }
        fPrevT = t;
        fPrevE = e;
    }
    // No sample lies above fValue, so the value itself is returned.
    return fValue;
}

void LumBezierSpline::SetFrozen(bool bFreeze)
{
    if (bFreeze == IsFrozen())
        return;
    if (bFreeze)
    {
        m_fTotal = 0.0f;
        m_nClass = ShapeGeneral;
        // The table is marked stale and built before the frozen bit is set. In the reverse order
        // UpdateSamples would accept a full older table as data instead of sampling the points.
        Changed();
        UpdateSamples(false);
        m_uiFlags.fetch_or(kFrozen, std::memory_order_release);
        return;
    }

    m_uiFlags.fetch_and(static_cast<uint8_t>(~kFrozen), std::memory_order_release);
    // Points added while the curve was frozen have emptied the table, so it is sampled from them
    // before the fit.
    if (m_vecSamples.size() != static_cast<size_t>(kSampleCount))
        UpdateSamples(false);
    std::vector<LumVector3> polyline;
    polyline.reserve(m_vecSamples.size());
    for (const LumVector2& s : m_vecSamples)
        polyline.push_back({s.x, s.y, 0.0f});
    std::vector<LumVector3> fitted;
    PolylineSmoothResample(polyline, 0.02f, 2, false, fitted);
    Invalidate();
    // Every third fitted point becomes a control point. The first one, and one with no fitted
    // point after it, get a flat tangent and no handle.
    for (size_t i = 0; i < fitted.size(); i += 3)
    {
        const LumVector2 p{fitted[i].x, fitted[i].y};
        if (i == 0 || i + 1 >= fitted.size())
        {
            AddControlPoint(p, {1.0f, 0.0f}, 0.0f);
            continue;
        }
        // The tangent aims at the next fitted point. The extra 0.01 in x gives coinciding points a
        // tangent to the right instead of none.
        LumVector2 d{fitted[i + 1].x - p.x + 0.01f, fitted[i + 1].y - p.y};
        const float fLength = std::sqrt(d.x * d.x + d.y * d.y);
        if (fLength != 0.0f)
            d = d * (1.0f / fLength);
        // Inner points steeper than about 82 degrees are left out, so the neighbouring points
        // bridge that stretch.
        if (std::fabs(d.y) > 0.99f)
            continue;
        AddControlPoint(p, d, 0.5f * fLength);
    }
}

bool LumBezierSpline::SetFrozenValues(const std::vector<float>& values)
{
    // Needs a frozen curve and exactly one value per table entry; otherwise the curve is left as
    // it was.
    if (!IsFrozen() || values.size() != static_cast<size_t>(kSampleCount))
        return false;
    m_vecSamples.resize(kSampleCount);
    for (int k = 0; k < kSampleCount; ++k)
        m_vecSamples[k] = {static_cast<float>(k) / 1000.0f, values[k]};
    SamplesWritten();
    return true;
}

void LumBezierSpline::SamplesWritten()
{
    auto byY = [](const LumVector2& a, const LumVector2& b) { return a.y < b.y; };
    // Brings the range and class in line with a table written directly, as a build would have
    // done. The table must not be empty, because the iterators are dereferenced. The total is only
    // marked stale and is summed at the next UpdateTotal.
    m_fRangeMin = std::min_element(m_vecSamples.begin(), m_vecSamples.end(), byY)->y;
    m_fRangeMax = std::max_element(m_vecSamples.begin(), m_vecSamples.end(), byY)->y;
    m_nClass = ShapeGeneral;
    m_mapDistributions.clear();
    m_uiVersion = g_uiNextVersion.fetch_add(1, std::memory_order_relaxed);
    m_uiFlags.fetch_or(kTotalStale, std::memory_order_relaxed);
    m_uiFlags.fetch_and(static_cast<uint8_t>(~kTableStale), std::memory_order_release);
}

bool LumBezierSpline::WriteFrozenSamples(int nFirst, const std::vector<LumVector2>& vSamples)
{
    if (!IsFrozen())
        return false;
    if (m_vecSamples.size() != static_cast<size_t>(kSampleCount))
        UpdateSamples(false);
    for (size_t i = 0; i < vSamples.size(); ++i)
    {
        // The wider type keeps the sum from overflowing for an nFirst near the int limits. Samples
        // that fall outside the table are dropped: with nFirst = -2 the third sample goes to entry
        // 0.
        const long long k = static_cast<long long>(nFirst) + static_cast<long long>(i);
        if (k >= 0 && k < kSampleCount)
            m_vecSamples[static_cast<size_t>(k)] = vSamples[i];
    }
    SamplesWritten();
    return true;
}

namespace {

bool IsFlatPair(const LumBezierSpline::ControlPointList& points, float y)
{
    // Compares the control points exactly and ignores the handle lengths, since handles along a
    // flat tangent stay on the line. The table is not consulted, so a frozen curve is judged by
    // its points too.
    return points.size() == 2 && points[0].m_fX == 0.0f && points[0].m_fY == y && points[1].m_fX == 1.0f &&
           points[1].m_fY == y && points[0].m_fTangentX == 1.0f && points[0].m_fTangentY == 0.0f &&
           points[1].m_fTangentX == 1.0f && points[1].m_fTangentY == 0.0f;
}

} // namespace

bool LumBezierSpline::IsConstantZero() const
{
    return IsFlatPair(m_vecControlPoints, 0.0f);
}

bool LumBezierSpline::IsConstantOne() const
{
    return IsFlatPair(m_vecControlPoints, 1.0f);
}

bool LumBezierSpline::IsMonotonic(int nSteps) const
{
    // At least one step avoids a division by zero. The start value just below 0 lets a curve begin
    // at x = 0, and from there x must grow strictly at each step; a NaN fails the negated test.
    nSteps = std::max(nSteps, 1);
    float fPrev = -1e-5f;
    for (int i = 0; i <= nSteps; ++i)
    {
        const float x = EvaluateAt(static_cast<float>(i) / static_cast<float>(nSteps)).x;
        if (!(x > fPrev))
            return false;
        fPrev = x;
    }
    return true;
}

bool LumBezierSpline::IsSameShape(const LumBezierSpline& other) const
{
    if (m_vecPolygon.size() != other.m_vecPolygon.size())
        return false;
    float fSum = 0.0f;
    for (size_t i = 0; i < m_vecPolygon.size(); ++i)
        fSum += std::fabs(m_vecPolygon[i].x - other.m_vecPolygon[i].x) +
                std::fabs(m_vecPolygon[i].y - other.m_vecPolygon[i].y);
    // The limit applies to the sum over the whole polygon, not to each point. Four points each off
    // by 0.0002 in x add up to 0.0008 and count as the same; at 0.0003 each the sum is 0.0012 and
    // they do not.
    return fSum <= 0.001f;
}

bool LumBezierSpline::MakeCyclic()
{
    const size_t n = m_vecControlPoints.size();
    if (n < 2)
        return true;
    auto add = [](LumBezierSpline& curve, float x, float y, const SLumControlPoint& shape) {
        curve.AddControlPoint({x, y}, {shape.m_fTangentX, shape.m_fTangentY}, shape.m_fLength);
    };
    const SLumControlPoint first = m_vecControlPoints.front(), last = m_vecControlPoints.back();

    // The first attempt puts the first point's height, tangent and handle at x = 1 in place of the
    // last point. A borrowed handle can make x turn back, so the candidate is accepted only if x
    // still grows throughout.
    LumBezierSpline candidate;
    for (size_t i = 0; i + 1 < n; ++i)
        add(candidate, m_vecControlPoints[i].m_fX, m_vecControlPoints[i].m_fY, m_vecControlPoints[i]);
    add(candidate, 1.0f, first.m_fY, first);
    if (candidate.IsMonotonic(1000))
    {
        Assign(candidate);
        return true;
    }

    // The candidate still holds the points of the first attempt. The second attempt goes the other
    // way and puts the last point's shape at x = 0 in place of the first.
    candidate.Invalidate();
    add(candidate, 0.0f, last.m_fY, last);
    for (size_t i = 1; i < n; ++i)
        add(candidate, m_vecControlPoints[i].m_fX, m_vecControlPoints[i].m_fY, m_vecControlPoints[i]);
    if (candidate.IsMonotonic(1000))
    {
        Assign(candidate);
        return true;
    }
    // Both attempts worked on the candidate, so the curve itself is unchanged.
    return false;
}
