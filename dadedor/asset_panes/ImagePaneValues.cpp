/*
 * Converts between floating-point settings and integer slider positions, and picks spin-box limits
 * and page numbers by case. Values are clamped only on the way back from a slider.
 */
#include "dadedor/asset_panes/ImagePaneValues.h"

#include <algorithm>
#include <cfloat>

// A smoothing of 2.5 gives position 2500, and SmoothFromSlider turns 2500 into 0.25 and then 2.5.
// A value of 12 gives 12000, left to the slider's own range to limit.
int SmoothSliderValue(float fSmooth) { return static_cast<int>(fSmooth * 10000.0f / 10.0f); }

float SmoothFromSlider(int nValue)
{
    return std::max(0.0f, std::min(static_cast<float>(nValue) / 10000.0f, 1.0f)) * 10.0f;
}

int LevelSliderValue(float fLevel) { return static_cast<int>(fLevel * 10000.0f); }

float LevelFromSlider(int nValue) { return std::max(-1.0f, std::min(static_cast<float>(nValue) / 10000.0f, 1.0f)); }

SSpinRange MaskFieldRange(EMaskField eField)
{
    switch (eField)
    {
    case MASK_SLOPE:
        return {-1.0, 1.0};
    case MASK_ABSOLUTE_ELEVATION:
        return {-1000000.0, 1000000.0};
    case MASK_TEXCOORD:
        return {-static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)};
    case MASK_FUZZINESS:
    case MASK_RELATIVE_ELEVATION:
    default:
        return {0.0, 1.0};
    }
}

// Types without a page of their own, negative ones included, fall through to page 2.
int MaskPageOfType(int nType)
{
    if (nType == 2)
        return 0;
    if (nType == 0)
        return 1;
    return 2;
}
