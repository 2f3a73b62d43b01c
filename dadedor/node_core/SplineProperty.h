#pragma once
// The curve property: a scalar "Value" shaped by profile curves and varied at random
// ("Variance") with a chosen distribution and an optional noise-driven cohesion. It owns one
// list of curves by parent level and one own curve, and writes and reads their XML.
//
// Ownership: the container owns the property; the property owns its curves (the list by
// value, so growing it may move the entries).
// Threads: the evaluation operations (EvaluateRandomized, Evaluate, RandomPick,
// DistributePositions) run on many compute threads at once and change nothing but the caller's
// cursor and the curves' lazily built tables. Everything else runs on the GUI thread while no
// compute runs.
#include <algorithm>
#include <array>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRandomTable.h"

class CGradientNoise;
class LumMasterXMLInterface;

class CSplineProperty : public LumProperty
{
public:
    // Upper bound of the parent-level list that a file may ask for.
    static constexpr int kMaxParentCurves = 256;

    // A Real property with the saved flag and the defaults below; the container is not
    // modified (the caller adds the property).
    CSplineProperty(const std::string& name, LumPropertyContainer* pContainer);
    // The same with a name whose text it shares instead of copying.
    CSplineProperty(LumSharedName name, LumPropertyContainer* pContainer);
    ~CSplineProperty() override;
    bool IsCurve() const override { return true; }

    // Gives the property the curve type code (the application's curve-property factory does).
    void MarkAsCurveType() { m_nType = LUM_PROPERTY_CURVE; }

    // --- evaluation (any thread) ---
    // x (clamped to 0..1 with m_bClampInput) times the value, plus a deviation when the property
    // has a variance and pCursor is given: uniform in [-V, V) or Gaussian (polar method, scaled
    // by V / 3.5) from the random table at the cursor (one step per call), blended with the
    // noise at (S u + w, w + O + S v) by the cohesion. Plus 0.5 for integer properties (the
    // caller truncates). pNoise may be null (the noise then counts as 0).
    // In line: most calls take the plain value or a uniform draw without cohesion.
    float EvaluateRandomized(float x, float u, float v, float w, SRandomPosition* pCursor,
                             const CGradientNoise* pNoise) const
    {
        if (m_bClampInput)
            x = std::clamp(x, 0.0f, 1.0f);
        float r = x * m_fValue;
        if (m_bHasVariance && pCursor != nullptr)
        {
            if (m_eDistribution != 0 || m_fCohesion != 0.0f)
                return WithDrawnDeviation(r, u, v, w, *pCursor, pNoise);
            const float fVariance = m_fVariance;
            r += 2.0f * fVariance * DrawRandom(*pCursor) - fVariance;
        }
        if (m_bInteger)
            r += 0.5f;
        return r;
    }
    // EvaluateRandomized's end when the deviation is not a uniform draw without cohesion: r
    // plus the deviation, plus 0.5 for integer properties. Out of line (and called last) so that
    // the plain draw needs no saved registers.
    float WithDrawnDeviation(float r, float u, float v, float w, SRandomPosition& cursor,
                             const CGradientNoise* pNoise) const;
    // The own curve at x plus pSecond's value at x; 0 without an own curve; clamped to 0..1 with
    // m_bClampOutput. The pointer argument is not used.
    float Evaluate(float x, const void* pUnused, const LumBezierSpline* pSecond) const;
    // A weighted random pick along the own curve (advancing the cursor); false without one.
    bool RandomPick(SRandomPosition& cursor, LumVector2& pickOut, const LumBezierSpline* pSecond) const;
    // The own curve's distribution of nCount items; nothing without an own curve.
    void DistributePositions(uint32_t nCount, std::vector<float>& listOut, const LumBezierSpline* pSecond,
                             bool bInverted) const;
    // Writes the value limits; bit 0 when the lower, bit 1 when the upper one is bounded.
    int GetRange(float& fMin, float& fMax) const;

    // --- editing (GUI thread) ---
    // After every change: unless a document is being read, tells the application the name and
    // clamps value and variance into their limits; then marks the property changed, posts a
    // value change to the container and requests a view update.
    void OnEdited();
    void SetEnabledCombo(int nChoice);
    // Creates the own curve (the constant 1) when there is none.
    void EnsureCurve();
    void SetCurve(const LumBezierSpline& curve);
    // Makes the list one curve (a rise from 0 to 1) long when it is empty.
    void EnsureListCurve();
    // Appends constant-1 curves until the list holds at least nCount; never shrinks it.
    void EnsureCurveCount(int nCount);
    void SetListCurve(const LumBezierSpline& curve);
    // The first list curve that is not the constant 1 (its index in nIndexOut), else entry 0.
    // Never null: an empty list first gets one curve.
    LumBezierSpline* GetFirstShapedCurve(int& nIndexOut);
    // Copies curves, value and variance, and (unless a legacy upgrade is copying) limits, flags
    // and cohesion; the enable choice and switch always; never the distribution, m_bWindCurve
    // or m_bDashed. Does not call OnEdited.
    CSplineProperty& CopyFrom(const CSplineProperty& other);
    // Turns an older file's cascade factor c into per-level curves: every list curve but the
    // last becomes the last blended toward 1 by |c| (mirrored for c < 0 unless bGeneration).
    void ApplyParentCascade(float c, bool bGeneration);

    // The process-wide switch that the upgrade of legacy generators sets while it copies.
    static void SetLegacyUpgrade(bool bActive);
    static bool IsLegacyUpgrade();

    // --- XML ---
    // The curve parts as children of the element at the cursor; the cursor is left there.
    void WriteXml(LumMasterXMLInterface& xml) const;
    // Reads what WriteXml writes (and the older single-level form), each item with its default
    // when missing, then calls OnEdited. Counts beyond kMaxParentCurves and parent levels
    // outside the list's bounds are reported and cut off.
    void ReadXml(LumMasterXMLInterface& xml);

    // ReadXml in two steps: DecodeXml takes what the element at the cursor holds and touches
    // nothing else (elements may be decoded on several threads), ApplyXml sets the property
    // from it (with ReadXml's messages). ReadXml is ApplyXml(DecodeXml).
    // One curve of an element: its points and drawn samples are ranges of the element's lists.
    struct SCurveText
    {
        size_t m_nFirstPoint = 0, m_nPoints = 0;
        bool m_bDrawMode = false;
        size_t m_nFirstDrawn = 0, m_nDrawn = 0;  // the "DrawnCurve" numbers, at most one past a table's
    };
    struct SXmlElement
    {
        double m_dValue = 1.0;
        double m_dVariance = 0.0;
        bool m_bEnabled = false;
        float m_fCohesion = 0.0f;
        float m_fCohesionScale = 1.0f;
        float m_fCohesionOffset = 0.0f;
        int m_nDistribution = 0;
        int m_nParentLevel = 0;
        float m_fParentCascade = 0.0f;
        int m_nEnabledCombo = 0;
        int m_nParentForm = 0;  // 0 no parent curves, 1 "ParentSpline", 2 "CompoundParentSpline"
        int m_nCompoundCount = 0;
        // The "ParentSpline" curve, or the compound's "Spline" children (at most kMaxParentCurves).
        std::vector<SCurveText> m_vParentCurves;
        bool m_bHasProfile = false;
        SCurveText m_profile;
        // The curves' control points (X, Y, TangentX, TangentY, Length), whether each one's
        // tangent text is exact, and the drawn samples.
        std::vector<SLumControlPoint> m_vPoints;
        std::vector<uint8_t> m_vExactTangents;
        std::vector<float> m_vDrawn;
        // Back to a new element's state, keeping the lists' memory.
        void Clear();
    };
    // The items a decode reads besides those every curve property reads: the property's own
    // flags, or all of them (Everything) when the property is not known yet.
    struct SXmlItems
    {
        bool m_bValue = true;
        bool m_bVariance = true;
        bool m_bEnabled = true;
        bool m_bEnabledCombo = true;
        bool m_bParentCurves = true;
        bool m_bProfileCurve = true;
    };
    static constexpr SXmlItems Everything() { return SXmlItems{}; }
    SXmlItems ItemsRead() const;
    static void DecodeXml(LumMasterXMLInterface& xml, const SXmlItems& items, SXmlElement& element);
    // Uses only the items ItemsRead names.
    void ApplyXml(const SXmlElement& element);
    // One curve into the element at the cursor: "ControlPoint" children, the "DrawMode"
    // attribute and, for a hand-drawn curve, the "DrawnCurve" samples.
    static void WriteBezierSplineXml(LumMasterXMLInterface& xml, const LumBezierSpline& curve);
    // Replaces the curve by the one in the element at the cursor. A "DrawnCurve" without exactly
    // 1000 numbers prints "doh!" and leaves the curve in control-point form.
    static void ReadBezierSplineXml(LumMasterXMLInterface& xml, LumBezierSpline& curve);

    // --- fields; the owner sets flags, limits and curves right after creating the property ---
    std::vector<LumBezierSpline> m_vecParentCurves;  // entry i: the curve at the i-th ancestor
    std::unique_ptr<LumBezierSpline> m_pProfileCurve;  // may be null
    float m_fValue = 1.0f;
    float m_fVariance = 0.0f;
    float m_fValueMin = -FLT_MAX, m_fValueMax = FLT_MAX;  // +-FLT_MAX: no limit
    float m_fVarianceMin = -FLT_MAX, m_fVarianceMax = FLT_MAX;
    int m_nEnabledCombo = 0;  // 0 "Gen", 1 "True", 2 "False"
    float m_fCohesion = 0.0f;
    float m_fCohesionScale = 1.0f;
    float m_fCohesionOffset = 0.0f;
    int m_eDistribution = 0;  // 0 uniform, 1 Gaussian, others no random deviation

    // Which parts exist (group 1).
    bool m_bHasValue = true;
    bool m_bHasVariance = false;
    bool m_bHasParentCurves = false;
    bool m_bHasProfileCurve = false;
    bool m_bDistributionCurve = false;
    bool m_bClampInput = false;
    bool m_bClampOutput = false;
    bool m_bHasEnabled = false;
    // Switches and kinds (group 2).
    bool m_bEnabled = false;
    bool m_bInteger = false;
    bool m_bGeneratorCurve = false;
    bool m_bForceCurve = false;
    bool m_bNameButton = false;
    bool m_bHasEnabledCombo = false;
    // Display hints (group 3).
    bool m_bLodCurve = false;
    bool m_bWindCurve = false;
    bool m_bDashed = false;
    bool m_bLockFirstPoint = false;
    bool m_bCascadeConverted = false;
};

