#pragma once
// Values read from a file (a model, a template, the clipboard, an undo snapshot) made sound
// where they are read: every number finite and inside the limits its property declares (for a
// generator's properties, the limits of the record the property was made from). One
// "<warning>" per property names its owner and the property.
#include <cfloat>
#include <cmath>
#include <string>

class LumProperty;
class LumPropertyContainer;
class CSplineProperty;

namespace PropertyBounds {

// A real value read from a file for a property without a limit on one side is held inside
// +-kLargestFileValue there: far beyond any real tree, small enough that the compute's products
// of a few such values stay finite.
constexpr float kLargestFileValue = 1e6f;
// The limits a real value read from a file is held to: the property's, with kLargestFileValue
// standing in for "none" (+-FLT_MAX).
inline void FileLimits(float& fLower, float& fUpper)
{
    if (!(fLower > -FLT_MAX))
        fLower = -kLargestFileValue;
    if (!(fUpper < FLT_MAX))
        fUpper = kLargestFileValue;
}

// The value inside [fLower, fUpper]: +inf gives the upper, -inf the lower limit, NaN the
// limit nearest to fFallback (fFallback itself when it lies inside). Limits of +-FLT_MAX stand
// for none; the answer is always finite.
float Bounded(double dValue, float fLower, float fUpper, float fFallback = 0.0f);

// True when dValue is finite and inside [fLower, fUpper]. Asked for every number of every curve
// read: inline.
inline bool IsInside(double dValue, float fLower, float fUpper)
{
    return std::isfinite(dValue) && dValue >= fLower && dValue <= fUpper;
}

// Bounds value, variance, cohesion and every curve point of a curve property read from a file;
// warns once (naming owner and property) and answers true when something was changed.
bool BoundCurve(CSplineProperty& curve, const std::string& owner);

// The name the warning gives the owner: a generator's name, or for a node the name of its
// generator.
std::string OwnerName(LumPropertyContainer* pOwner);

// "<warning> Generator [owner] property [name]: <what> read from the file is outside
// lower..upper; <used> is used."
void Warn(const std::string& owner, const std::string& property, const std::string& what, float fLower,
          float fUpper, double dUsed);

} // namespace PropertyBounds
