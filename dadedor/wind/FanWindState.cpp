// The wind object's shader mode, its #define block and the filling of the run-time wind state.
#include <cfloat>
#include <cmath>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumSysApp.h"
#include "runtime_core/WindStateMgr.h"

namespace {

// The position in this table is the mode number: GetShaderModeDefines compares the index with the
// result of GetShaderMode, so the order must follow the kWindType values.
const char* const kModeNames[10] = {"LEGACY_CUSTOM", "LEGACY_BEST", "LEGACY_BETTER", "LEGACY_FAST", "LEGACY_FASTEST",
                                    "LEGACY_PALM",   "FOUNDRY_8",   "VFX",           "LUMBERYARD",  "OFF"};

constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kHalfPi = 1.57079637f;

// A missing property yields the default. Callers pass 1 for multipliers, so that a missing scalar
// leaves the motion as it is instead of stilling it.
float Real(LumProperty* p, float fDefault = 0.0f)
{
    return p != nullptr ? static_cast<float>(p->GetFloat()) : fDefault;
}

// A missing switch reads as off, so a motion whose disable property is absent stays active.
bool On(LumProperty* p)
{
    return p != nullptr && p->GetInt() != 0;
}

float Value(const CSplineProperty* p)
{
    return p != nullptr ? p->m_fValue : 0.0f;
}

// n samples of the curve's profile at i / (n - 1), times the multiplier.
void Table(float* pOut, int n, const CSplineProperty* pCurve, float fMultiplier)
{
    for (int i = 0; i < n; ++i)
    {
        // The division needs n to be at least 2. With n = 5 the curve is read at 0, 0.25, 0.5,
        // 0.75 and 1, so both ends of the profile are sampled exactly.
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        // A missing curve still writes zeros, because the target may hold samples from an earlier
        // fill.
        pOut[i] = pCurve != nullptr ? pCurve->Evaluate(x, nullptr, nullptr) * fMultiplier : 0.0f;
    }
}

// A value that is not a number (a damaged file) reaches no block.
void Sanitize(float* pValues, int nCount)
{
    // The test also catches infinities. The callers pass a whole configuration as one flat run of
    // floats, after its last field has been written and before it is handed to the state.
    for (int i = 0; i < nCount; ++i)
        if (!std::isfinite(pValues[i]))
            pValues[i] = 0.0f;
}

}  // namespace

// The algorithm decides first, and UE4 and Unity then share one choice by style. A missing
// algorithm counts as UE4 and a missing style as no wind, so an object without both properties
// reports the off mode.
int CFan::GetShaderMode()
{
    const int nAlgorithm = m_pAlgorithm != nullptr ? m_pAlgorithm->GetInt() : ALGORITHM_UE4;
    switch (nAlgorithm)
    {
    case ALGORITHM_UE4:
    case ALGORITHM_UNITY:
        switch (m_pStyle != nullptr ? m_pStyle->GetInt() : STYLE_NO_WIND)
        {
        case STYLE_BEST:
            return kWindTypeLegacyBest;
        case STYLE_BETTER:
            return kWindTypeLegacyBetter;
        case STYLE_FAST:
            return kWindTypeLegacyFast;
        case STYLE_FASTEST:
            return kWindTypeLegacyFastest;
        case STYLE_PALM:
            return kWindTypeLegacyPalm;
        default:
            return kWindTypeOff;
        }
    case ALGORITHM_SDK:
        return kWindTypeSdk;
    case ALGORITHM_VFX:
        return kWindTypeVfx;
    case ALGORITHM_LUMBERYARD:
        return kWindTypeLumberyard;
    default:
        return kWindTypeOff;
    }
}

// Writes one line per mode, 1 for the current one and 0 for the others, so a shader can test each
// name with a plain #if. Mode 7, for example, gives VX_WIND_SHADER_MODE_VFX 1 and nine zeros.
std::string CFan::GetShaderModeDefines()
{
    const int nMode = GetShaderMode();
    std::string text;
    for (int i = 0; i < 10; ++i)
    {
        text += "#define VX_WIND_SHADER_MODE_";
        text += kModeNames[i];
        text += i == nMode ? " 1\n" : " 0\n";
    }
    // Unlike the mode names, this one is left undefined when it does not apply, which an #if also
    // evaluates as 0.
    if ((nMode == kWindTypeSdk || nMode == kWindTypeVfx) && m_pVfxQuality != nullptr && m_pVfxQuality->GetInt() == 1)
        text += "#define VX_WIND_FAST_NOISE 1\n";
    return text;
}

bool CFan::UsesGrassWind()
{
    return GetShaderMode() == kWindTypeSdk && m_pSdkType != nullptr && m_pSdkType->GetInt() == 1;
}

// Matches the text anywhere in the property name. The method can just disable; nothing here
// enables these properties again.
void CFan::HideRollingProperties()
{
    for (int i = 0; i < GetPropertyCount(); ++i)
    {
        LumProperty* p = GetProperty(i);
        if (p != nullptr && p->GetName().find("Rolling:") != std::string::npos)
            p->SetEnabled(false);
    }
}

// Height is measured from z = 0 and not from the bottom of the box: bounds from -2 to 12 give 12.
// Without a model or usable bounds the answer is 50.
float CFan::ComputeTreeHeight() const
{
    if (m_pModel == nullptr)
        return 50.0f;
    const LumBoundingBox& box = m_pModel->GetModelBounds();
    for (int i = 0; i < 3; ++i)
    {
        // An empty box carries FLT_MAX as minimum and -FLT_MAX as maximum. One bad axis rejects
        // the whole box, and the finite tests are needed because comparisons with a NaN are false
        // and would let it pass.
        if (box.m_vecMin[i] == FLT_MAX || box.m_vecMax[i] == -FLT_MAX || box.m_vecMin[i] > box.m_vecMax[i] ||
            !std::isfinite(box.m_vecMin[i]) || !std::isfinite(box.m_vecMax[i]))
            return 50.0f;
    }
    // A valid box lying wholly below the ground gives 0, not the fallback of 50.
    return box.m_vecMax.z > 0.0f ? box.m_vecMax.z : 0.0f;
}

// Writes the first nine floats of a configuration by position, so each block passed in must begin
// with these values in this order. Nothing is checked for finiteness here; FillWindState does that
// once the whole block is filled.
void CFan::FillCommonConfig(float* pConfig)
{
    LUM_ASSERT(pConfig);
    if (pConfig == nullptr)
        return;
    pConfig[0] = Real(m_pStrengthResponse);
    pConfig[1] = Real(m_pDirectionResponse);
    // Switching gusts off zeroes just their frequency; strength, duration, rise and fall are still
    // written.
    pConfig[2] = On(m_pGustEnabled) ? Real(m_pGustFrequency) : 0.0f;
    const float fGust = Value(m_pGustStrength), fGustVar = m_pGustStrength != nullptr ? m_pGustStrength->m_fVariance : 0.0f;
    // Value and variance become a low and a high end: 0.5 with a variance of 0.2 is stored as 0.3
    // and 0.7. The duration below is split the same way.
    pConfig[3] = fGust - fGustVar;
    pConfig[4] = fGust + fGustVar;
    const float fDur = Value(m_pGustDuration), fDurVar = m_pGustDuration != nullptr ? m_pGustDuration->m_fVariance : 0.0f;
    pConfig[5] = fDur - fDurVar;
    pConfig[6] = fDur + fDurVar;
    pConfig[7] = Real(m_pGustRise);
    pConfig[8] = Real(m_pGustFall);
}

// The state's type, not the object's algorithm, picks the block to fill, so the type must be set
// beforehand, as UpdateWindState does. After the block come direction and strength, and then the
// state is advanced.
void CFan::FillWindState(CWindStateMgr& state)
{
    const float H = ComputeTreeHeight();
    const int nType = state.GetType();
    const float D = Real(m_pScalarDistance, 1.0f);
    const float F = Real(m_pScalarFrequency, 1.0f);
    const float A = Real(m_pScalarAdherence, 1.0f);
    if (nType >= kWindTypeLegacyCustom && nType <= kWindTypeLegacyPalm)
    {
        // This is a reference to the state's block, so fields not written here, such as the
        // longest branch that MeasureTree reads, keep their values.
        SWindConfigLegacy& c = state.GetLegacyConfig();
        float* f = c.Floats();
        FillCommonConfig(f);
        c.m_fAnchorVerticalOffset = Real(m_pAnchorOffset);
        c.m_fAnchorDistanceScale = Real(m_pAnchorScale, 1.0f);
        const constexpr int n = kWindLegacyTableSize;
        // The multiplier joins the curve's own value and the object-wide scalar: value 2, scalar
        // 1.5 and a profile of 0.5 at some point store 1.5 there.
        auto Freq = [&](int nMotion, const CSplineProperty* p) { Table(c.m_aafFrequency[nMotion], n, p, Value(p) * F); };
        Freq(kWindLegacyGlobal, m_pGlobalFrequency);
        Freq(kWindLegacyBranch1, m_asBranchLevels[0].m_pFrequency);
        Freq(kWindLegacyBranch2, m_asBranchLevels[1].m_pFrequency);
        for (int g = 0; g < 2; ++g)
        {
            // The motion indices must run ripple, tumble, twitch for each group, with the second
            // group three places after the first. A change to that order would send frequencies to
            // the wrong motion.
            Freq(kWindLegacyLeaf1Ripple + 3 * g, m_asLeafGroups[g].m_pRippleFrequency);
            Freq(kWindLegacyLeaf1Tumble + 3 * g, m_asLeafGroups[g].m_pTumbleFrequency);
            Freq(kWindLegacyLeaf1Twitch + 3 * g, m_asLeafGroups[g].m_pTwitchFrequency);
        }
        Freq(kWindLegacyFrondRipple, m_pFrondFrequency);
        c.m_fTreeHeight = H;
        c.m_fHeightExponent = Real(m_pGlobalHeightExponent, 1.75f);
        Table(c.m_afGlobalDistance, n, m_pGlobalDistance, Value(m_pGlobalDistance) * D);
        Table(c.m_afGlobalDirectionAdherence, n, m_pGlobalDirectionAdherence, Value(m_pGlobalDirectionAdherence) * A);
        for (int l = 0; l < 2; ++l)
        {
            const SBranchLevel& b = m_asBranchLevels[l];
            SWindLegacyBranch& r = c.m_asBranch[l];
            Table(r.m_afDistance, n, b.m_pDistance, Value(b.m_pDistance) * D);
            Table(r.m_afDirectionAdherence, n, b.m_pDirectionAdherence, Value(b.m_pDirectionAdherence) * A);
            Table(r.m_afWhip, n, b.m_pWhip, Value(b.m_pWhip));
            r.m_fTurbulence = Value(b.m_pTurbulence);
            r.m_fSwayBias = Real(b.m_pSwayBias) * D;
            r.m_fSwayFrequency = Real(b.m_pSwayFreq) * F;
        }
        for (int g = 0; g < 2; ++g)
        {
            const SLeafGroup& s = m_asLeafGroups[g];
            SWindLegacyLeaf& r = c.m_asLeaf[g];
            Table(r.m_afRippleDistance, n, s.m_pRippleDistance, Value(s.m_pRippleDistance) * D);
            // Flip, twist and throw are entered in degrees and stored in radians: 90 degrees with
            // a distance scalar of 1 peaks at about 1.57 where the profile is 1.
            Table(r.m_afTumbleFlip, n, s.m_pTumbleFlip, Value(s.m_pTumbleFlip) * D * kDegreesToRadians);
            Table(r.m_afTumbleTwist, n, s.m_pTumbleTwist, Value(s.m_pTumbleTwist) * D * kDegreesToRadians);
            Table(r.m_afTumbleDirectionAdherence, n, s.m_pTumbleDirectionAdherence, Value(s.m_pTumbleDirectionAdherence) * A);
            Table(r.m_afTwitchThrow, n, s.m_pTwitchThrow, Value(s.m_pTwitchThrow) * D * kDegreesToRadians);
            r.m_fTwitchSharpness = Real(s.m_pTwitchSharpness);
            // The property says how much is taken away, the block what remains: a dampening of
            // 0.25 is stored as 0.75.
            r.m_fLeewardFactor = 1.0f - Real(s.m_pLeewardDampening);
        }
        Table(c.m_afFrondRippleDistance, n, m_pFrondDistance, Value(m_pFrondDistance) * D);
        c.m_fFrondRippleTile = Real(m_pFrondTile);
        c.m_fFrondRippleLighting = Real(m_pFrondLightingScalar);
        Sanitize(f, SWindConfigLegacy::kFloatCount);
        state.SetLegacyConfig(c);
    }
    else if (nType == kWindTypeVfx)
    {
        SWindConfigVfx& c = state.GetVfxConfig();
        float* f = c.Floats();
        FillCommonConfig(f);
        c.m_fTreeHeight = H;
        const constexpr int n = kWindVfxTableSize;
        // These scalars have no default of 1: a missing one counts as 0 and flattens the tables it
        // multiplies.
        const float SF = Real(m_apVfxBranchScalars[0]), SB = Real(m_apVfxBranchScalars[1]);
        const float ST = Real(m_apVfxBranchScalars[2]), SX = Real(m_apVfxBranchScalars[3]);
        const float SI = Real(m_apVfxBranchScalars[4]);
        for (int b = 0; b < 5; ++b)
        {
            const SVfxBranch& s = m_asVfxBranches[b];
            SWindBranchMotion<kWindVfxTableSize>& r = c.m_asBranch[b];
            // Disabling a level multiplies its tables by 0 but leaves its independence, which has
            // no effect on the sampled motion tables.
            const float m = On(s.m_pDisable) ? 0.0f : 1.0f;
            // The multiplier is built from constants and scalars without the curve's own value,
            // unlike the legacy tables. A frequency scalar of 0.5 and a profile of 0.8 give 3 *
            // 0.5 * 0.8 = 1.2.
            Table(r.m_afFrequency, n, s.m_pFrequency, m * 3.0f * SF);
            Table(r.m_afBend, n, s.m_pBend, m * SB);
            Table(r.m_afTurbulence, n, s.m_pTurbulence, m * ST);
            // Index 0 is the shared level: its flexibility follows the bend scalar, and its
            // independence below is not scaled.
            Table(r.m_afFlexibility, n, s.m_pFlexibility, m * (b == 0 ? SB : SX));
            r.m_fIndependence = Real(s.m_pIndependence) * (b == 0 ? 1.0f : SI);
        }
        const float R = Real(m_apVfxLeafScalars[0]), LF = Real(m_apVfxLeafScalars[1]), LI = Real(m_apVfxLeafScalars[2]);
        for (int g = 0; g < 2; ++g)
        {
            const SVfxLeafGroup& s = m_asVfxLeafGroups[g];
            SWindVfxLeaf& r = c.m_asLeaf[g];
            Table(r.m_afBend, n, s.m_pBend, 1.5f * R);
            Table(r.m_afTurbulenceFrequency, n, s.m_pTurbulenceFrequency, 10.0f * LF);
            Table(r.m_afTurbulenceAmount, n, s.m_pTurbulence, 1.5f * R);
            r.m_fTurbulenceIndependence = Real(s.m_pTurbulenceIndependence) * LI;
            Table(r.m_afFlutterFrequency, n, s.m_pFlutterFrequency, 10.0f * LF);
            Table(r.m_afFlutterAmount, n, s.m_pFlutter, 1.5f * R);
        }
        const SVfxFrondGroup& s = m_asVfxFrondGroups[0];
        Table(c.m_sFrond.m_afBend, n, s.m_pBend, 1.0f);
        Table(c.m_sFrond.m_afTurbulenceFrequency, n, s.m_pTurbulenceFrequency, 10.0f);
        Table(c.m_sFrond.m_afTurbulenceAmount, n, s.m_pTurbulence, Value(s.m_pTurbulence));
        c.m_sFrond.m_fTurbulenceIndependence = Real(s.m_pTurbulenceIndependence);
        // The ripple has no property of its own here; WriteVfxFronds stores the preset's ripple in
        // the same flexibility property.
        c.m_sFrond.m_fRipple = Real(s.m_pTurbulenceFlexibility);
        Sanitize(f, SWindConfigVfx::kFloatCount);
        state.SetVfxConfig(c);
    }
    else if (nType == kWindTypeSdk)
    {
        SWindConfigSdk& c = state.GetSdkConfig();
        float* f = c.Floats();
        FillCommonConfig(f);
        c.m_fTreeHeight = H;
        // Without a model the bounds already in the block stay, whereas the height has its own
        // fallback.
        if (m_pModel != nullptr)
        {
            c.m_vBoundsMin = m_pModel->GetModelBounds().m_vecMin;
            c.m_vBoundsMax = m_pModel->GetModelBounds().m_vecMax;
        }
        c.m_fStiffnessAmount = Real(m_apSdkBehavior[0]);
        c.m_fStiffnessUp = Real(m_apSdkBehavior[1]);
        c.m_fStretch = Real(m_apSdkBehavior[2]);
        c.m_fShimmer = Real(m_pSdkRippleBehaviorShimmer) * 10.0f;
        const constexpr int n = kWindSdkTableSize;
        // Each of the three motions has its own switch, which becomes a factor of 0 or 1 on its
        // tables. The independence values are written regardless.
        const float ms = On(m_sSdkShared.m_pDisable) ? 0.0f : 1.0f;
        const float mb = On(m_sSdkBranches.m_pDisable) ? 0.0f : 1.0f;
        const float mr = On(m_pSdkRippleDisable) ? 0.0f : 1.0f;
        auto Fill = [&](float* pOut, const CSplineProperty* p, float fScale) { Table(pOut, n, p, Value(p) * fScale); };
        Fill(c.m_sShared.m_afFrequency, m_sSdkShared.m_pFrequency, ms);
        Fill(c.m_sShared.m_afBend, m_sSdkShared.m_pBend, ms);
        Fill(c.m_sShared.m_afTurbulence, m_sSdkShared.m_pTurbulence, ms);
        // Flexibility is scaled to a quarter turn: a value of 1 at a profile of 1 stores about
        // 1.5708.
        Fill(c.m_sShared.m_afFlexibility, m_sSdkShared.m_pFlexibility, ms * kHalfPi);
        c.m_sShared.m_fIndependence = Real(m_sSdkShared.m_pIndependence);
        Fill(c.m_sBranches.m_afFrequency, m_sSdkBranches.m_pFrequency, mb);
        Fill(c.m_sBranches.m_afBend, m_sSdkBranches.m_pBend, mb);
        Fill(c.m_sBranches.m_afTurbulence, m_sSdkBranches.m_pTurbulence, mb);
        Fill(c.m_sBranches.m_afFlexibility, m_sSdkBranches.m_pFlexibility, mb * 0.1f);
        c.m_sBranches.m_fIndependence = Real(m_sSdkBranches.m_pIndependence);
        Fill(c.m_sRipple.m_afBend, m_pSdkRippleBend, mr);
        Fill(c.m_sRipple.m_afTurbulenceFrequency, m_pSdkRippleTurbulenceFrequency, mr);
        Fill(c.m_sRipple.m_afTurbulenceAmount, m_pSdkRippleTurbulenceAmount, mr);
        c.m_sRipple.m_fTurbulenceIndependence = Real(m_pSdkRippleTurbulenceIndependence);
        // The flag is kept as a float because the block is handled as a flat run of floats. The
        // type test is the one UsesGrassWind makes.
        c.m_fGrass = m_pSdkType != nullptr && m_pSdkType->GetInt() == 1 ? 1.0f : 0.0f;
        Sanitize(f, SWindConfigSdk::kFloatCount);
        state.SetSdkConfig(c);
    }
    else if (nType == kWindTypeLumberyard)
    {
        // This block is built afresh instead of being edited in place, and it takes plain numbers
        // without sampled tables.
        SWindConfigLumberyard c;
        float* f = c.Floats();
        FillCommonConfig(f);
        c.m_fBending = Real(m_pLyBending);
        c.m_fBranchAmplitude = Real(m_pLyBranchAmplitude);
        c.m_fEdgesAmplitude = Real(m_pLyEdgesAmplitude);
        c.m_fDetailFrequency = Real(m_pLyDetailFrequency);
        c.m_fTreeHeight = H;
        Sanitize(f, SWindConfigLumberyard::kFloatCount);
        state.SetLumberyardConfig(c);
    }
    // With wind off there is nothing to steer, so direction, strength and time are left alone.
    if (nType == kWindTypeOff || state.GetConfigCommon() == nullptr)
        return;

    // Direction: the image of the x axis under the object's rotation.
    LumMatrix4 matrix;
    // The x axis stands in when the object gives no matrix or the matrix holds values that are not
    // finite.
    LumVector3 vDirection{1.0f, 0.0f, 0.0f};
    if (GetMatrix(matrix))
        vDirection = {matrix.At(0, 0), matrix.At(0, 1), matrix.At(0, 2)};
    if (!std::isfinite(vDirection.x) || !std::isfinite(vDirection.y) || !std::isfinite(vDirection.z))
        vDirection = {1.0f, 0.0f, 0.0f};
    // A zero vector is passed on as it is, since normalizing it would divide by its zero length.
    if (vDirection.Length() != 0.0f)
        vDirection = vDirection.Normalized();
    state.SetDirection(vDirection);

    const bool bLumberyard = m_pAlgorithm != nullptr && m_pAlgorithm->GetInt() == ALGORITHM_LUMBERYARD;
    float fStrength = bLumberyard ? Real(m_pLyStrength) : Real(m_pStrength);
    if (!std::isfinite(fStrength))
        fStrength = 0.0f;
    state.SetStrength(fStrength);
    // Comes last so that the state advances with the new configuration, direction and strength.
    // The time passed in is the state's own.
    state.Advance(state.m_fTime, true);
}

// The type has to be set before the fill, which chooses its block by it. The result tells whether
// wind was off before the call, and it is true even if the new mode is off as well.
bool CFan::UpdateWindState(CWindStateMgr& state)
{
    const int nWas = state.GetType();
    state.SetType(GetShaderMode());
    FillWindState(state);
    return nWas == kWindTypeOff;
}

// A disabled object reports 0 unless the model says that the strength comes from the timeline, in
// which case the timeline wins over the switch.
float CFan::GetCurrentStrength()
{
    if (m_pModel == nullptr)
        return 0.0f;
    bool bTimeline = false;
    const float fStrength = m_pModel->GetCurrentWindStrength(&bTimeline);
    return (IsEnabled() || bTimeline) ? fStrength : 0.0f;
}
