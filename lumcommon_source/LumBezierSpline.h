#pragma once
// Profile curves: a chain of cubic Bezier segments through control points in the unit square,
// answered from a 1000-entry sample table. Simple shapes (constant 1, constant 0, identity,
// reverse) are recognised and answered without a table. On top: weighted random picks,
// weighted distributions of n items, an inverse lookup, a frozen (hand-drawn) state and 24
// preset shapes.
//
// Threads: compute threads evaluate, pick and distribute on a shared curve at the same time.
// The first use builds the table (or classifies the shape) once, under one process-wide lock
// that also guards totals and distribution caches; a built table is published with release
// ordering and read afterwards without any lock. Changing control points, presets, freezing,
// copying and BuildDistribution must not overlap with other threads' use of the same curve.
#include <atomic>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>
// Eight-lane curve reads (SLumCurveRead::Values8) where GCC can build AVX2 code.
#if defined(__GNUC__) && defined(__x86_64__)
#define LUM_CURVE_READ_VALUES8 1
#include <immintrin.h>
#else
#define LUM_CURVE_READ_VALUES8 0
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#endif

#include "lumcommon_source/LumInlineVector.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumVector.h"

// One control point: position, unit tangent (a zero tangent stays zero) and handle length.
struct SLumControlPoint
{
    float m_fX = 0.0f, m_fY = 0.0f;
    float m_fTangentX = 1.0f, m_fTangentY = 0.0f;
    float m_fLength = 0.0f;
};

// A built curve's value without the stale check and the shape class test, for loops that
// sample one curve many times: the table, or a line base + slope t that gives a simple shape's
// value bit for bit (-0 + t is t, 1 + -1 t is 1 - t, 1 + 0 t is 1, +0 + 0 t is +0). Value(t)
// gives SampleValue(t)'s bits while the curve is not changed or rebuilt.
struct SLumCurveRead
{
    const LumVector2* m_pTable = nullptr;  // the 1000 entries, or null for the line
    float m_fBase = 0.0f;
    float m_fSlope = 0.0f;
    float Value(float t) const;
    // Value of pT[0..3] to pOut[0..3], each lane Value's bits: four lanes at a time where the
    // compiler has SSE2.
    void Values4(const float* pT, float* pOut) const;
#if LUM_CURVE_READ_VALUES8
    // The same for pT[0..7], eight lanes in AVX2 (the caller makes sure the processor has it).
    __attribute__((target("avx2"))) void Values8(const float* pT, float* pOut) const;
#endif
};

class LumBezierSpline
{
public:
    static constexpr int kSampleCount = 1000;
    static constexpr int kPresetCount = 24;  // codes 0 to 23
    // The points and the polygon of a curve of two points, most curves, stay inside the curve.
    using ControlPointList = LumInlineVector<SLumControlPoint, 2>;
    using PolygonList = LumInlineVector<LumVector2, 4>;

    // Shape classes: the table is used only for General.
    enum EShapeClass
    {
        ShapeGeneral = 0,
        ShapeConstantOne = 1,
        ShapeConstantZero = 2,
        ShapeIdentity = 4,
        ShapeReverse = 5,
    };

    // An empty curve: stale, not frozen, range 0..1.
    LumBezierSpline();
    // Copying (construction, Assign, operator=) takes the points, polygon, table, total, range,
    // class and the stale and frozen state; the distribution cache is not copied (an assigned
    // curve's own cache is emptied). A copy with fewer than two control points becomes preset 1.
    LumBezierSpline(const LumBezierSpline& other);
    LumBezierSpline& operator=(const LumBezierSpline& other);
    void Assign(const LumBezierSpline& other);
    virtual ~LumBezierSpline();

    // Removes all control points, the polygon and the table; stale, total 0, class General. The
    // frozen state is kept.
    void Invalidate();
    // Invalidate, and the curve is no longer frozen: its table is dropped, not fitted.
    void Reset();
    // Appends a control point; the tangent is normalised unless it is zero. Empties the table.
    void AddControlPoint(LumVector2 position, LumVector2 tangent, float fLength);
    // A control point read back from text that holds its exact values: the tangent, normalised
    // when it was written, is kept bit for bit (normalising it again could move it by a unit in
    // the last place), so a curve read back is the curve that was written.
    void AddStoredControlPoint(LumVector2 position, LumVector2 tangent, float fLength);
    // Whether the texts of a stored tangent are exact (more than the six significant digits
    // the "%g" texts of older files have): AddStoredControlPoint takes it, else AddControlPoint.
    static bool IsExactTangentText(std::string_view x, std::string_view y);
    // Reset, then the nCount points appended as AddStoredControlPoint adds them where
    // pStored[i] is not 0 and as AddControlPoint does elsewhere (everywhere when pStored is
    // null), with the change marked once.
    void ResetToControlPoints(const SLumControlPoint* pPoints, const uint8_t* pStored, size_t nCount);
    // Replaces the curve by preset nCode (1 to 23, see the preset list). Code 0 keeps a curve of
    // at least two points; 0 on a shorter curve and codes outside 0..23 give preset 1.
    void SetPreset(int nCode);
    // The curve editor's label of a preset code ("Presets" for 0), or null outside 0..23.
    static const char* GetPresetName(int nCode);

    // De Casteljau point of one cubic segment.
    static LumVector2 CubicPoint(LumVector2 p0, LumVector2 p1, LumVector2 p2, LumVector2 p3, float t);
    // The curve itself at t (clamped to 0..1), parameters spread evenly over the segments; x need
    // not equal t. (0, 0) for fewer than two control points.
    LumVector2 EvaluateAt(float t) const;

    // The value at t (clamped to 0..1; NaN counts as 0) from the table or the shape class, plus
    // pSecond's value at t when given. Builds the table on first use; no lock afterwards.
    float SampleValue(float t, const LumBezierSpline* pSecond = nullptr) const;
    // The read form of the built curve; false (out unchanged) while its table is stale, when
    // SampleValue would build it first.
    bool GetRead(SLumCurveRead& out) const;
    // The value beyond 0..1: each whole unit of x adds the curve's rise (value at 1 - value at 0).
    float SampleValueContinued(float x, const LumBezierSpline* pSecond = nullptr) const;

    // One t read by many curves: t clamped as SampleValue clamps it, with its table entry and
    // the fraction towards the next entry, taken once (SamplePoint). SampleValueAt answers
    // SampleValue(t) bit for bit from it.
    struct SSamplePoint
    {
        float m_fT = 0.0f;
        int m_nEntry = 0;
        float m_fFraction = 0.0f;
    };
    static SSamplePoint SamplePoint(float t);
    // t clamped to 0..1, NaN to 0: the clamp of every read.
    static float ClampUnit(float t);
    float SampleValueAt(const SSamplePoint& point) const;
    // Builds or classifies the table when it is stale, as the first SampleValue does; after
    // it GetShapeClass tells what SampleValue answers (any thread).
    void PrepareSamples() const
    {
        if (HasFlag(kTableStale))
            UpdateSamples(true);
    }

    // Builds the table when stale. bClassify: recognise simple shapes of two control points and
    // answer them without a table. Without it the full table is built and the class becomes
    // General (not while other threads use the curve). A frozen curve keeps its table (one that
    // has lost it builds a new one from its points).
    void UpdateSamples(bool bClassify) const;
    // Makes sure the weight table and the total (sum of max(y, 0) over the table) are current.
    // Safe on many threads; a classified curve keeps answering SampleValue through its class.
    void UpdateTotal() const;

    // A weighted random parameter: draws one value from the random table at the next position
    // (advancing it; past 9999 it wraps to 0), scales it by the total (plus pSecond's) and walks
    // the table. Writes (parameter, remainder of the draw) and answers true, or false when the
    // total is not positive or the walk runs off the end.
    bool RandomPick(SRandomPosition& position, LumVector2& pickOut, const LumBezierSpline* pSecond = nullptr) const;

    // Distribution of nCount items over the full table raised to fPower (the table keeps the
    // powered values until it is rebuilt; negative values count as 0). For private curves.
    void BuildDistribution(uint32_t nCount, std::vector<float>& listOut, float fPower);
    // Parameters where the cumulative weight crosses multiples of total / nCount, from 0 to 1.
    // Weight y, or y + pSecond's y, or (bInverted, no second curve) 1 - y. Cached per
    // (count, second curve, inverted); the cache never serves a list for a changed curve.
    void GetDistribution(uint32_t nCount, std::vector<float>& listOut, const LumBezierSpline* pSecond,
                         bool bInverted) const;
    // The same list read in place: the calling thread's copy, valid until that thread's next
    // GetDistribution or Distribution call.
    const std::vector<float>& Distribution(uint32_t nCount, const LumBezierSpline* pSecond, bool bInverted) const;

    // The first parameter of the table walk at which the value exceeds fValue, interpolated
    // between walk steps; 0 when the value at 0 already exceeds it; fValue itself when the curve
    // never exceeds it.
    float FindParameterForValue(float fValue, const LumBezierSpline* pSecond = nullptr) const;

    // Freeze: the full table is built and kept as data until unfrozen. Unfreeze: the table is
    // fitted with Bezier segments again and becomes the control points. Nothing happens when the
    // curve is already in the requested state.
    void SetFrozen(bool bFreeze);
    bool IsFrozen() const { return (m_uiFlags.load(std::memory_order_relaxed) & kFrozen) != 0; }
    // Overwrites a frozen curve's table with entry k = (k / 1000, values[k]). False (nothing
    // changed) unless the curve is frozen and exactly kSampleCount values are given.
    bool SetFrozenValues(const std::vector<float>& values);
    // Overwrites entries nFirst, nFirst + 1, ... of a frozen curve's table with the given
    // samples (those past the table's end are dropped), then brings the range and the derived
    // caches in line; the table itself stays. False (nothing changed) unless the curve is frozen.
    bool WriteFrozenSamples(int nFirst, const std::vector<LumVector2>& vSamples);

    // Exactly two points (0, 0) and (1, 0), resp. (0, 1) and (1, 1), with tangent (1, 0).
    bool IsConstantZero() const;
    bool IsConstantOne() const;
    // x of EvaluateAt rises strictly over i / nSteps, i = 0..nSteps, from -1e-5.
    bool IsMonotonic(int nSteps) const;
    // Same polygon size and a summed |dx| + |dy| of at most 0.001.
    bool IsSameShape(const LumBezierSpline& other) const;
    // Makes the curve end at the value where it starts, trying first to replace its last point,
    // then its first. False (unchanged) when neither keeps x rising.
    bool MakeCyclic();

    // Draws the table as one GL line strip into the rectangle (GUI thread, context current).
    void Draw(float x0, float x1, float y0, float y1) const;

    const ControlPointList& GetControlPoints() const { return m_vecControlPoints; }
    // 3(n - 1) + 1 points for n control points.
    const PolygonList& GetPolygon() const { return m_vecPolygon; }
    // The table: kSampleCount entries when built, empty otherwise. Read it after UpdateSamples
    // (General curves) or UpdateTotal (any curve).
    const std::vector<LumVector2>& GetSamples() const { return m_vecSamples; }
    float GetTotal() const { return m_fTotal; }
    float GetRangeMin() const { return m_fRangeMin; }
    float GetRangeMax() const { return m_fRangeMax; }
    int GetShapeClass() const { return m_nClass; }
    // New with every shape the curve takes (a change, a copy, a new curve), process-wide: two
    // reads of one version read the same shape.
    uint64_t GetShapeVersion() const { return m_uiVersion; }

    // Diagnostic: how many tables or classifications all curves of the process have built.
    static uint64_t GetBuildCount();

private:
    // After a write into the drawn curve's table: range, class and version follow it.
    void SamplesWritten();
    // Appends a control point with its tangent as given, and its handles to the polygon.
    void AppendControlPoint(LumVector2 position, LumVector2 tangent, float fLength);
    // The same without marking the change (for a caller that marks it once for many points).
    void AppendPoint(LumVector2 position, LumVector2 tangent, float fLength);

    enum : uint8_t
    {
        kTableStale = 1,
        kTotalStale = 2,
        kFrozen = 8,
    };

    struct SDistributionKey
    {
        uint32_t m_nCount;
        const LumBezierSpline* m_pSecond;
        bool m_bInverted;
        bool operator<(const SDistributionKey& o) const;
    };
    struct SDistribution
    {
        uint64_t m_uiSecondVersion;  // the second curve's shape version when the list was made
        std::vector<float> m_vecList;
    };

    void Changed();  // after any change of shape: stale, new version, cache emptied
    void CopyFrom(const LumBezierSpline& other);
    bool HasFlag(uint8_t uiBit) const { return (m_uiFlags.load(std::memory_order_acquire) & uiBit) != 0; }
    // Under the curve lock.
    void BuildLocked(bool bClassify) const;
    // EvaluateAt(i / 1000) for i = 0..kSampleCount - 1, into pOut.
    void EvaluateSteps(LumVector2* pOut) const;
    void BuildTableLocked() const;
    bool ClassifyLocked() const;
    void TotalLocked() const;
    float TableValue(float t) const;
    // The steps every read of the table shares besides ClampUnit: a simple shape's value (false
    // for a general curve); a built table's entry and fraction, and its value there.
    bool ShapeValue(float t, float& fValue) const;
    static int TableEntry(float t) { return static_cast<int>(t * 999.0f); }
    static float EntryFraction(float t, int k) { return (t - static_cast<float>(k) * kTableReadStep) / kTableReadStep; }
    static float EntryValue(const LumVector2* pTable, int k, float f);
    friend struct SLumCurveRead;
    friend struct LumBezierSplineSteps;  // the tests' way to EvaluateSteps
    // The table is read as 1000 values 1/999 apart, although its entries were sampled at j/1000.
    static constexpr float kTableReadStep = 0.001001001f;

    ControlPointList m_vecControlPoints;
    mutable std::map<SDistributionKey, SDistribution> m_mapDistributions;
    PolygonList m_vecPolygon;
    mutable std::vector<LumVector2> m_vecSamples;
    mutable float m_fTotal = 0.0f;
    mutable bool m_bUnitWeights = false;  // with the total: every table entry is exactly 1
    mutable float m_fRangeMin = 0.0f, m_fRangeMax = 1.0f;
    mutable int m_nClass = ShapeGeneral;
    mutable std::atomic<uint8_t> m_uiFlags{kTableStale | kTotalStale};
    uint64_t m_uiVersion = 0;  // unique per shape, process-wide
};

// Inline: the builders sample curves for every ring and vertex.
inline float LumBezierSpline::ClampUnit(float t)
{
    if (!(t >= 0.0f))
        return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

inline bool LumBezierSpline::ShapeValue(float t, float& fValue) const
{
    switch (m_nClass)
    {
    case ShapeConstantOne: fValue = 1.0f; return true;
    case ShapeConstantZero: fValue = 0.0f; return true;
    case ShapeIdentity: fValue = t; return true;
    case ShapeReverse: fValue = 1.0f - t; return true;
    default: return false;
    }
}

inline float LumBezierSpline::EntryValue(const LumVector2* pTable, int k, float f)
{
    if (k >= kSampleCount - 1)
        return pTable[kSampleCount - 1].y;
    return pTable[k].y + (pTable[k + 1].y - pTable[k].y) * f;
}

inline float LumBezierSpline::TableValue(float t) const
{
    t = ClampUnit(t);
    float fValue;
    if (ShapeValue(t, fValue))
        return fValue;
    if (m_vecSamples.size() != static_cast<size_t>(kSampleCount))
        return 0.0f;
    const int k = TableEntry(t);
    return EntryValue(m_vecSamples.data(), k, EntryFraction(t, k));
}

// TableValue's clamp, entry and fraction, made once for many curves.
inline LumBezierSpline::SSamplePoint LumBezierSpline::SamplePoint(float t)
{
    SSamplePoint point;
    point.m_fT = ClampUnit(t);
    point.m_nEntry = TableEntry(point.m_fT);
    point.m_fFraction = EntryFraction(point.m_fT, point.m_nEntry);
    return point;
}

inline float LumBezierSpline::SampleValueAt(const SSamplePoint& point) const
{
    PrepareSamples();
    float fValue;
    if (ShapeValue(point.m_fT, fValue))
        return fValue;
    if (m_vecSamples.size() != static_cast<size_t>(kSampleCount))
        return 0.0f;
    return EntryValue(m_vecSamples.data(), point.m_nEntry, point.m_fFraction);
}

inline float LumBezierSpline::SampleValue(float t, const LumBezierSpline* pSecond) const
{
    PrepareSamples();
    float fValue = TableValue(t);
    if (pSecond)
        fValue += pSecond->SampleValue(t);
    return fValue;
}

// Always in line: its caller's copy of the read form then takes the words from registers,
// not from stores just made.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool LumBezierSpline::GetRead(SLumCurveRead& out) const
{
    if (HasFlag(kTableStale))
        return false;
    out.m_pTable = nullptr;
    out.m_fSlope = 0.0f;
    switch (m_nClass)
    {
    case ShapeConstantOne: out.m_fBase = 1.0f; break;
    case ShapeIdentity:
        out.m_fBase = -0.0f;
        out.m_fSlope = 1.0f;
        break;
    case ShapeReverse:
        out.m_fBase = 1.0f;
        out.m_fSlope = -1.0f;
        break;
    case ShapeConstantZero: out.m_fBase = 0.0f; break;
    default:
        out.m_fBase = 0.0f;
        if (m_vecSamples.size() == static_cast<size_t>(kSampleCount))
            out.m_pTable = m_vecSamples.data();
        break;
    }
    return true;
}

// TableValue's steps without the class switch and the size test.
inline float SLumCurveRead::Value(float t) const
{
    t = LumBezierSpline::ClampUnit(t);
    if (m_pTable == nullptr)
        return m_fBase + m_fSlope * t;
    const int k = LumBezierSpline::TableEntry(t);
    return LumBezierSpline::EntryValue(m_pTable, k, LumBezierSpline::EntryFraction(t, k));
}

inline void SLumCurveRead::Values4(const float* pT, float* pOut) const
{
#if defined(__SSE2__)
    // ClampUnit: a t not at or above 0 (NaN included) is +0, one above 1 is 1.
    __m128 t = _mm_loadu_ps(pT);
    t = _mm_and_ps(t, _mm_cmpge_ps(t, _mm_setzero_ps()));
    t = _mm_min_ps(_mm_set1_ps(1.0f), t);
    if (m_pTable == nullptr)
    {
        _mm_storeu_ps(pOut, _mm_add_ps(_mm_set1_ps(m_fBase), _mm_mul_ps(_mm_set1_ps(m_fSlope), t)));
        return;
    }
    // TableEntry (t at most 1: k at most 999), EntryFraction and EntryValue; the last entry's
    // lanes take its value alone.
    const __m128i k = _mm_cvttps_epi32(_mm_mul_ps(t, _mm_set1_ps(999.0f)));
    const __m128 step = _mm_set1_ps(LumBezierSpline::kTableReadStep);
    const __m128 f = _mm_div_ps(_mm_sub_ps(t, _mm_mul_ps(_mm_cvtepi32_ps(k), step)), step);
    alignas(16) int32_t ak[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ak), k);
    constexpr int kLast = LumBezierSpline::kSampleCount - 1;
    float afA[4], afB[4];
    for (int i = 0; i < 4; ++i)
    {
        const int e = ak[i] < kLast ? ak[i] : kLast - 1;
        afA[i] = m_pTable[e].y;
        afB[i] = m_pTable[e + 1].y;
    }
    const __m128 a = _mm_loadu_ps(afA), b = _mm_loadu_ps(afB);
    const __m128 value = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
    const __m128 bLast = _mm_castsi128_ps(_mm_cmpgt_epi32(k, _mm_set1_epi32(kLast - 1)));
    _mm_storeu_ps(pOut, _mm_or_ps(_mm_and_ps(bLast, b), _mm_andnot_ps(bLast, value)));
#else
    for (int i = 0; i < 4; ++i)
        pOut[i] = Value(pT[i]);
#endif
}

#if LUM_CURVE_READ_VALUES8
__attribute__((target("avx2"))) inline void SLumCurveRead::Values8(const float* pT, float* pOut) const
{
    // Values4's steps, the table's two entries of each lane loaded.
    __m256 t = _mm256_loadu_ps(pT);
    t = _mm256_and_ps(t, _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GE_OQ));
    t = _mm256_min_ps(_mm256_set1_ps(1.0f), t);
    if (m_pTable == nullptr)
    {
        _mm256_storeu_ps(pOut, _mm256_add_ps(_mm256_set1_ps(m_fBase), _mm256_mul_ps(_mm256_set1_ps(m_fSlope), t)));
        return;
    }
    const __m256i k = _mm256_cvttps_epi32(_mm256_mul_ps(t, _mm256_set1_ps(999.0f)));
    const __m256 step = _mm256_set1_ps(LumBezierSpline::kTableReadStep);
    const __m256 f = _mm256_div_ps(_mm256_sub_ps(t, _mm256_mul_ps(_mm256_cvtepi32_ps(k), step)), step);
    constexpr int kLast = LumBezierSpline::kSampleCount - 1;
    const __m256i e = _mm256_min_epi32(k, _mm256_set1_epi32(kLast - 1));
    // Entries e and e + 1 of each lane in one 16-byte load from word 2 e of the table (x and y
    // of each), their y words then shuffled into lanes: on some processors a gather costs
    // several times the loads.
    alignas(32) int32_t ae[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ae), e);
    const float* const pWords = &m_pTable[0].x;
    const auto pairs = [&](int i) __attribute__((target("avx2"), always_inline))
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pWords + 2 * ae[i])),
                                    _mm_loadu_ps(pWords + 2 * ae[i + 4]), 1);
    };
    const __m256 q0 = pairs(0), q1 = pairs(1), q2 = pairs(2), q3 = pairs(3);
    // Each half: the y of entries e and e + 1 of lanes 0 and 1, then of lanes 2 and 3.
    const __m256 y01 = _mm256_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 y23 = _mm256_shuffle_ps(q2, q3, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 a = _mm256_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 b = _mm256_shuffle_ps(y01, y23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 value = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f));
    const __m256 bLast = _mm256_castsi256_ps(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(kLast - 1)));
    _mm256_storeu_ps(pOut, _mm256_blendv_ps(value, b, bLast));
}
#endif
