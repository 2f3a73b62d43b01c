/*
 * Holds numbers read from a file inside finite limits and prints a warning when one had to change.
 * BoundCurve takes a curve property's scalars through FileLimits, IsInside and Bounded, then its
 * parent curves and its profile curve through BoundSpline. It prints at most one message per call,
 * either through Warn for a scalar or directly for curve points. Nothing is kept between calls.
 */
#include "dadedor/node_core/PropertyBounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSysApp.h"

namespace PropertyBounds {

namespace {

// Sets f to its bounded value; true when that changed it.
bool BoundInPlace(float& f, float fLower, float fUpper, float fFallback)
{
    // A value exactly on a limit counts as inside, so it is left as read and reports no change.
    if (IsInside(f, fLower, fUpper))
        return false;
    f = Bounded(f, fLower, fUpper, fFallback);
    return true;
}

// Control points with a non-finite coordinate get the defaults of that coordinate; answers
// true when one did.
bool BoundSpline(LumBezierSpline& curve)
{
    const LumBezierSpline::ControlPointList& vPoints = curve.GetControlPoints();
    // |f| <= the limit is IsInside(f, -limit, limit) for a float: false for NaN and the
    // infinities. The five tests of a point are taken together, without a branch each.
    const bool bSound = std::all_of(vPoints.begin(), vPoints.end(), [](const SLumControlPoint& p) {
        const float fMax = kLargestFileValue;
        return (std::fabs(p.m_fX) <= fMax) & (std::fabs(p.m_fY) <= fMax) & (std::fabs(p.m_fTangentX) <= fMax) &
               (std::fabs(p.m_fTangentY) <= fMax) & (std::fabs(p.m_fLength) <= fMax);
    });
    if (bSound)
        return false;
    // vPoints may refer to the curve's own list, which Reset and AddControlPoint change, so the
    // points are copied before the rebuild.
    const LumBezierSpline::ControlPointList vCopy = vPoints;
    curve.Reset();
    // Every point is added again in its old order, sound ones included, because Reset cleared the
    // curve.
    for (SLumControlPoint p : vCopy)
    {
        BoundInPlace(p.m_fX, -kLargestFileValue, kLargestFileValue, 0.0f);
        BoundInPlace(p.m_fY, -kLargestFileValue, kLargestFileValue, 0.0f);
        // Only NaN takes the last argument: a NaN tangent becomes (1, 0), while 5e6 or +inf
        // becomes 1e6 and -inf becomes -1e6.
        BoundInPlace(p.m_fTangentX, -kLargestFileValue, kLargestFileValue, 1.0f);
        BoundInPlace(p.m_fTangentY, -kLargestFileValue, kLargestFileValue, 0.0f);
        BoundInPlace(p.m_fLength, -kLargestFileValue, kLargestFileValue, 0.001f);
        curve.AddControlPoint({p.m_fX, p.m_fY}, {p.m_fTangentX, p.m_fTangentY}, p.m_fLength);
    }
    return true;
}

std::string Describe(const char* pszWhat, float fValue)
{
    return std::string(pszWhat) + " " + LumPrintG(fValue);
}

} // namespace

float Bounded(double dValue, float fLower, float fUpper, float fFallback)
{
    // Limits themselves may come from a table with +-inf for "none".
    const float fLow = std::isfinite(fLower) ? fLower : -FLT_MAX;
    // Crossed limits collapse onto the lower one: 5..2 is treated as 5..5.
    const float fHigh = std::isfinite(fUpper) ? std::max(fUpper, fLow) : FLT_MAX;
    // NaN is replaced before the comparisons, since it would fail the first one and always give
    // the lower limit. The fallback then passes the same tests: with limits 1..5 and fallback 0
    // the answer is 1.
    if (std::isnan(dValue))
        dValue = fFallback;
    if (!(dValue >= fLow))
        return fLow;
    if (!(dValue <= fHigh))
        return fHigh;
    // The limits are floats, so rounding the double to float cannot carry it past either of them.
    return static_cast<float>(dValue);
}

bool BoundCurve(CSplineProperty& curve, const std::string& owner)
{
    bool bWarned = false;
    const auto Value = [&](const char* pszWhat, float& f, float fLower, float fUpper, float fFallback) {
        // Changes only the lambda's own copies; the limits stored in the property stay as they
        // are.
        FileLimits(fLower, fUpper);
        const float fRead = f;
        // BoundInPlace stands left of the || so that later values are still bounded after the
        // first warning; only their message is dropped.
        if (!BoundInPlace(f, fLower, fUpper, fFallback) || bWarned)
            return;
        Warn(owner, curve.GetName(), Describe(pszWhat, fRead), fLower, fUpper, f);
        bWarned = true;
    };
    const bool bWasWarned = bWarned;
    Value("value", curve.m_fValue, curve.m_fValueMin, curve.m_fValueMax, 0.0f);
    Value("variance", curve.m_fVariance, curve.m_fVarianceMin, curve.m_fVarianceMax, 0.0f);
    Value("cohesion", curve.m_fCohesion, -FLT_MAX, FLT_MAX, 0.0f);
    Value("cohesion scale", curve.m_fCohesionScale, -FLT_MAX, FLT_MAX, 1.0f);
    Value("cohesion offset", curve.m_fCohesionOffset, -FLT_MAX, FLT_MAX, 0.0f);
    bool bChanged = bWarned != bWasWarned;
    bool bCurves = false;
    // BoundSpline comes first in the || for the same reason: with the operands swapped, curves
    // after the first changed one would be skipped.
    for (LumBezierSpline& parentCurve : curve.m_vecParentCurves)
        bCurves = BoundSpline(parentCurve) || bCurves;
    if (curve.m_pProfileCurve != nullptr)
        bCurves = BoundSpline(*curve.m_pProfileCurve) || bCurves;
    // A scalar warning already names this property, so the curve message is printed only without
    // one.
    if (bCurves && !bWarned)
        LumSysApp::PrintMessage(
            "<warning> Generator [%s] property [%s]: a curve point read from the file is not finite or "
            "too large; it is bounded.\n",
            owner.c_str(), curve.GetName().c_str());
    return bChanged || bCurves;
}

std::string OwnerName(LumPropertyContainer* pOwner)
{
    // The cast gives null for a null owner, which then ends in the empty string below. A node
    // without a generator falls back to its own name.
    if (CNode* pNode = dynamic_cast<CNode*>(pOwner))
    {
        if (CGenerator* pGenerator = pNode->GetGenerator())
            return pGenerator->GetName();
    }
    return pOwner != nullptr ? pOwner->GetName() : std::string();
}

void Warn(const std::string& owner, const std::string& property, const std::string& what, float fLower,
          float fUpper, double dUsed)
{
    // BoundCurve's limits have already been through FileLimits, so an open side shows the file
    // limit there; inf appears only for callers that pass +-FLT_MAX.
    const std::string lower = fLower <= -FLT_MAX ? std::string("-inf") : LumPrintG(fLower);
    const std::string upper = fUpper >= FLT_MAX ? std::string("inf") : LumPrintG(fUpper);
    LumSysApp::PrintMessage("<warning> Generator [%s] property [%s]: %s read from the file is outside %s..%s; %s is "
                            "used.\n",
                            owner.c_str(), property.c_str(), what.c_str(), lower.c_str(), upper.c_str(),
                            LumPrintG(dUsed).c_str());
}

} // namespace PropertyBounds
