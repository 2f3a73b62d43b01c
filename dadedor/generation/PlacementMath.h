#pragma once
// Small numeric helpers of the generation modes.
#include <cmath>

#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumSaturate.h"

namespace PlacementMath {

// The integer part toward zero, as a C cast; values beyond the int range saturate and NaN
// gives 0, so that a huge count read from a file never overflows.
inline int Trunc(double d)
{
    return LumSaturateInt(d);
}

// The count a value asks for, as the budget checks and names it: the integer part toward zero
// without the int range's saturation (Trunc's value inside that range), NaN 0.
inline double AskedCount(double d)
{
    return std::isnan(d) ? 0.0 : std::trunc(d);
}

// The profile curve of a curve property at x ("the property's curve at x"); 0 without the
// property or without a profile curve.
inline float CurveAt(const CSplineProperty* pProperty, float x)
{
    return pProperty != nullptr ? pProperty->Evaluate(x, nullptr, nullptr) : 0.0f;
}

} // namespace PlacementMath
