#pragma once
// Small numeric helpers of the generation modes.
#include <climits>

#include "dadedor/node_core/SplineProperty.h"

namespace PlacementMath {

// The integer part toward zero, as a C cast; values beyond the int range saturate and NaN
// gives 0, so that a huge count read from a file never overflows.
inline int Trunc(double d)
{
    if (d != d)
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

// The profile curve of a curve property at x ("the property's curve at x"); 0 without the
// property or without a profile curve.
inline float CurveAt(const CSplineProperty* pProperty, float x)
{
    return pProperty != nullptr ? pProperty->Evaluate(x, nullptr, nullptr) : 0.0f;
}

} // namespace PlacementMath
