#pragma once
// The wind object's preset values as data: the fixed curve shapes, and per family one table
// whose first column holds the defaults (CFan::ApplyVfxDefaults, CFan::ResetSdkWindDefaults)
// and whose other columns hold the wind wizard's model presets. Curves are control points
// (position, tangent, weight) written with SetFanCurve.
//
// The tables are built once on first use; read-only afterwards.
#include <vector>

#include "dadedor/wind/Fan.h"

using FanCurve = std::vector<SFanCurvePoint>;

namespace FanPresetTables {

// The fixed shapes 'A' to 'S' of the legacy presets, and '4' and '6' (the curve presets of the
// same numbers: the straight line, and the rise from (0, 0) to (1, 1) ending steep).
const FanCurve& Shape(char cShape);
// The "Wind:Weight" curve the legacy shade-tree and ornamental presets give branch generators.
extern const FanCurve kLegacyBranchWeight;

// The column of the defaults in the branch, frond and leaf tables.
constexpr int kDefaults = -1;

// Branch motion of the Visual Effects records 0 (shared) to 4 (levels 1-4); the run-time SDK
// presets use records 0 and 1 for their shared motion and branches.
struct SBranchColumn
{
    float m_fResponse = 11.0f;        // both response times
    FanCurve m_aaCurves[5][4];        // Bend, Frequency, Turbulence, Twist/Flexibility
    float m_afIndependence[5] = {};   // Start in record 0
};
// kDefaults or a model choice 0-6; the palm choice is the palm column without frond levels.
const SBranchColumn& BranchColumn(int nModel);
// The palm column: levels flagged in abFrondLevel[1..4] carry fronds.
SBranchColumn PalmBranchColumn(const bool abFrondLevel[5]);

// The Visual Effects frond record: Bend, Turbulence:Frequency, Turbulence:Amount.
struct SFrondColumn
{
    float m_afValues[3] = {};
    FanCurve m_aCurves[3];
    float m_fIndependence = 0.0f;
    float m_fRipple = 0.0f;
};
const SFrondColumn& FrondColumn(int nModel);

// A leaf group's motion: Bend, Turbulence:Frequency, Turbulence:Amount, Flutter:Frequency,
// Flutter:Amount, and Turbulence:Independence. The run-time SDK ripple takes the first three
// and the independence of group 1.
struct SLeafColumn
{
    FanCurve m_aCurves[5];
    float m_afValues[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float m_fIndependence = 0.0f;
};
// Group 1 by leaf description 0-2 (0 is also the defaults').
const SLeafColumn& LeafColumn(int nDescription);
// Group 2 of every description, and group 2 with fruit or with flowers.
const SLeafColumn& SecondLeafGroup();
const SLeafColumn& FruitLeafGroup();
const SLeafColumn& FlowerLeafGroup();

// ---- Legacy presets (UE4, Unity) ----
// What a table row writes.
enum ELegacyTarget
{
    LT_STRENGTH_RESPONSE, LT_DIRECTION_RESPONSE, LT_SCALARS, LT_ANCHOR_OFFSET, LT_ANCHOR_SCALE,
    LT_GLOBAL_ENABLED, LT_GLOBAL_PRESERVE, LT_GLOBAL_EXPONENT, LT_GLOBAL_DISTANCE, LT_GLOBAL_FREQUENCY,
    LT_GLOBAL_ADHERENCE, LT_L1_STYLE, LT_L1_DISTANCE, LT_L1_FREQUENCY, LT_L1_WHIP, LT_L1_TURBULENCE,
    LT_L1_ADHERENCE, LT_L1_SWAY, LT_L2_STYLE, LT_L2_DISTANCE, LT_L2_FREQUENCY, LT_L2_TURBULENCE,
    LT_L2_ADHERENCE, LT_L2_WHIP, LT_L2_SWAY, LT_FROND_STYLE,
};
// The model measure a value is scaled by.
enum ELegacyTerm
{
    LEGACY_SKIP,     // the property is left alone
    LEGACY_ONE,      // k
    LEGACY_SQRT_HT,  // k * sqrt(height)
    LEGACY_M7_R,     // k * m7 * r
    LEGACY_M7,       // k * m7
    LEGACY_M8,       // k * m8
    LEGACY_M8_R1,    // k * m8 * (r + 1) / 2
    LEGACY_M9,       // k * m9
};
struct SLegacyMeasures
{
    float m_fHeight = 0.0f;
    float m_fRatio = 1.0f;  // r = len / ht, 1 for a height of 0
    float m_fM7 = 1.0f, m_fM8 = 1.0f, m_fM9 = 1.0f;
};
float LegacyTerm(ELegacyTerm eTerm, const SLegacyMeasures& m);
struct SLegacyCell
{
    ELegacyTerm m_eTerm = LEGACY_SKIP;
    float m_fK = 0.0f;
    const FanCurve* m_pShape = nullptr;  // a curve property's shape, null: value only
    bool m_bSwitchOn = false;            // switch the curve property on first
};
struct SLegacyRow
{
    ELegacyTarget m_eTarget;
    SLegacyCell m_aCells[7];  // by model choice
};
// In the order they are written.
const std::vector<SLegacyRow>& LegacyRows();
// "Presets:Style" of each model choice (after the rows and the frond ripple).
int LegacyStyleOf(int nModel);

// Leaf group 1 of the legacy presets: three variants, eight curve rows (ripple distance and
// frequency, flip, twist, tumble frequency, tumble adherence, twitch throw and frequency) and
// the twitch sharpness (value only).
enum ELegacyLeafVariant
{
    LEAF_GROUPS,
    LEAF_INDIVIDUAL,
    LEAF_GRASS,
};
enum ELegacyLeafFactor
{
    LF_ONE, LF_SZ_D, LF_SZ, LF_E, LF_C, LF_B,
};
struct SLegacyLeafFactors
{
    float d = 1.0f, e = 1.0f, c = 1.0f, b = 1.0f;
};
struct SLegacyLeafRow
{
    float m_fK;
    ELegacyLeafFactor m_eFactor;
    const FanCurve* m_pShape;
};
// Nine rows of the variant.
const SLegacyLeafRow* LegacyLeafRows(int nVariant);
SLegacyLeafFactors LegacyLeafFactors(int nVariant, int nDescription);
float LegacyLeafTerm(ELegacyLeafFactor eFactor, const SLegacyLeafFactors& f, float fSize);

}  // namespace FanPresetTables
