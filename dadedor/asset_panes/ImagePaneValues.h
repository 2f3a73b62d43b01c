#pragma once
// The value rules of the displacement and mask panes, without widgets: the displacement
// sliders' scales and the mask's spin-box ranges by type. Pure functions.

// Slider positions of the displacement pane: smoothing 0..10000 for 0..10, brightness and
// contrast -10000..10000 for -1..1 (truncated toward zero); back in single precision, clamped.
int SmoothSliderValue(float fSmooth);
float SmoothFromSlider(int nValue);
int LevelSliderValue(float fLevel);
float LevelFromSlider(int nValue);

// The mask pane's spin-box ranges: slope -1..1, relative elevation 0..1, absolute elevation
// +-1000000, fuzziness 0..1, texture coordinates the whole float range.
struct SSpinRange
{
    double m_dMin, m_dMax;
};
enum EMaskField
{
    MASK_FUZZINESS,
    MASK_SLOPE,
    MASK_RELATIVE_ELEVATION,
    MASK_ABSOLUTE_ELEVATION,
    MASK_TEXCOORD,
};
SSpinRange MaskFieldRange(EMaskField eField);
// The page of the mask type: Image (2) page 0, Terrain (0) page 1, any other (Texcoord) page 2.
int MaskPageOfType(int nType);
