#include "dadedor/wind/Fan.h"

#include <cfloat>
#include <cstring>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/FanPresetTables.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"
#include "runtime_core/WindStateMgr.h"

const char* const CFan::kClipboardOwner = "Fan object";
const char* const CFan::kSdkQualityName = "Main:SDK Quality";

namespace {

const char* const kCommandNames[5] = {"Wind Commands:Copy", "Wind Commands:Paste", "Wind Commands:Reset to defaults",
                                      "Wind Commands:Reset wind weights", "Wind Commands:Internal use"};

std::string Numbered(const char* pszFormat, int n)
{
    char ach[256];
    std::snprintf(ach, sizeof(ach), pszFormat, n);
    return ach;
}

void SetReal(LumProperty* p, double dValue)
{
    if (p != nullptr)
        p->SetFloat(dValue);
}

void SetRealRange(LumProperty* p, double dValue, float fLow, float fHigh)
{
    if (p == nullptr)
        return;
    p->SetClampFloat(fLow, fHigh);
    p->SetFloat(dValue);
}

void SetBool(LumProperty* p, bool bValue)
{
    if (p != nullptr)
        p->SetBool(bValue);
}

void SetInt(LumProperty* p, int nValue)
{
    if (p != nullptr)
        p->SetInt(nValue);
}

void SetSwitch(CSplineProperty* p, bool bOn)
{
    if (p != nullptr && p->m_bEnabled != bOn)
    {
        p->m_bEnabled = bOn;
        p->OnEdited();
    }
}

bool Changed(LumProperty* p)
{
    return p != nullptr && p->IsChanged();
}

// Shape A and shape B of the default profiles, and the whip's falling line.
const std::vector<SFanCurvePoint> kShapeA = {{0, 0, 1, 0, 0.15f}, {0.3f, 1, 1, 0, 0.2f}, {1, 0.2f, 1, 0, 0.4f}};
const std::vector<SFanCurvePoint> kShapeB = {{0, 0, 1, 0, 0.5f}, {1, 1, 0.25f, 1, 0.75f}};
const std::vector<SFanCurvePoint> kWhipLine = {{0, 1, 1, 0, 0}, {1, 0, 1, 0, 0}};

}  // namespace

void SetFanCurveValue(CSplineProperty* pCurve, float fValue)
{
    if (pCurve != nullptr && pCurve->m_fValue != fValue)
    {
        pCurve->m_fValue = fValue;
        pCurve->OnEdited();
    }
}

void SetFanCurve(CSplineProperty* pCurve, const std::vector<SFanCurvePoint>& vPoints, float fValue)
{
    if (pCurve == nullptr)
        return;
    LumBezierSpline curve;
    for (const SFanCurvePoint& p : vPoints)
        curve.AddControlPoint({p.m_fX, p.m_fY}, {p.m_fTx, p.m_fTy}, p.m_fWeight);
    pCurve->EnsureCurve();
    if (!pCurve->m_pProfileCurve->IsSameShape(curve))
    {
        pCurve->m_pProfileCurve->Assign(curve);
        pCurve->OnEdited();
    }
    SetFanCurveValue(pCurve, fValue);
}

CFan::CFan(CTreeModel* pModel) : m_pModel(pModel)
{
    LumBase::SetName("Fan");
    RegisterProperties();
    CreateTransformProperties(false, true, false);
    ResetDefaults();
    SetBoundingBox(LumBoundingBox({-1, -1, -1}, {1, 1, 1}));
}

CFan::~CFan() = default;

LumTypeId CFan::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0xb8c41d0a;
    id.m_auiWords[1] = 0x43974921;
    id.m_auiWords[2] = 0x46199dbf;
    id.m_auiWords[3] = 0xb024e22e;
    return id;
}

// ---------------------------------------------------------------------------------------------
// Registration

LumProperty* CFan::AddProperty(const std::string& name, int32_t nType)
{
    return CreateProperty(name, nType, true);
}

LumProperty* CFan::AddEnum(const std::string& name, const std::vector<std::string>& names,
                           const std::vector<int32_t>& values, int32_t nInitial)
{
    LumProperty* p = AddProperty(name, LUM_PROPERTY_INTEGER);
    if (p != nullptr)
    {
        p->SetOptions(names, values);
        p->SetRawInt(nInitial);
    }
    return p;
}

CSplineProperty* CFan::NewCurveProperty(const std::string& name)
{
    auto* p = new CSplineProperty(name, this);
    if (!LumPropertyContainer::AddProperty(p))
    {
        delete p;
        return nullptr;
    }
    return p;
}

CSplineProperty* CFan::CreateCurveProperty(const std::string& name, bool bSwitched, bool bProfile)
{
    CSplineProperty* p = NewCurveProperty(name);
    if (p == nullptr)
        return nullptr;
    p->m_bHasVariance = false;
    p->m_bHasParentCurves = false;
    p->m_bHasValue = true;
    p->m_bHasProfileCurve = !bSwitched || bProfile;
    p->m_bHasEnabled = bSwitched;
    if (p->m_bHasProfileCurve)
        p->EnsureCurve();
    return p;
}

CSplineProperty* CFan::CreateRangeProperty(const std::string& name)
{
    CSplineProperty* p = NewCurveProperty(name);
    if (p == nullptr)
        return nullptr;
    p->m_bHasVariance = true;
    p->m_bHasProfileCurve = false;
    p->m_bHasParentCurves = false;
    return p;
}

CSplineProperty* CFan::CreateStrengthCurve(const std::string& name, bool bWithValue)
{
    CSplineProperty* p = CreateCurveProperty(name, false, true);
    if (p != nullptr)
    {
        p->m_bHasValue = bWithValue;
        p->m_bWindCurve = true;
    }
    return p;
}

void CFan::RegisterProperties()
{
    for (int i = 0; i < 5; ++i)
        m_apCommands[i] = CreateProperty(kCommandNames[i], LUM_PROPERTY_BOOLEAN, false);
    m_pWizard = CreateProperty("Settings:Wind wizard...", LUM_PROPERTY_BOOLEAN, false);
    RegisterAlgorithmProperties();
    m_pEnabled = CreateProperty("Settings:Enabled", LUM_PROPERTY_BOOLEAN, false);
    m_pStrength = AddProperty("Settings:Strength", LUM_PROPERTY_REAL);
    m_pStrengthResponse = AddProperty("Settings:Strength response time", LUM_PROPERTY_REAL);
    m_pDirectionResponse = AddProperty("Settings:Direction response time", LUM_PROPERTY_REAL);
    m_pAnchorOffset = AddProperty("Settings:Wind Anchor:Vertical offset", LUM_PROPERTY_REAL);
    m_pAnchorScale = AddProperty("Settings:Wind Anchor:Distance scale", LUM_PROPERTY_REAL);
    m_pScalarDistance = AddProperty("Settings:Scalars:Distance", LUM_PROPERTY_REAL);
    m_pScalarFrequency = AddProperty("Settings:Scalars:Frequency", LUM_PROPERTY_REAL);
    m_pScalarAdherence = AddProperty("Settings:Scalars:Direction adherence", LUM_PROPERTY_REAL);
    RegisterVfxProperties();
    RegisterSdkProperties();

    m_pGlobalEnabled = AddProperty("Global Motion:Enabled", LUM_PROPERTY_BOOLEAN);
    m_pGlobalPreserveShape = AddProperty("Global Motion:Preserve shape", LUM_PROPERTY_BOOLEAN);
    m_pGlobalHeightExponent = AddProperty("Global Motion:Height exponent", LUM_PROPERTY_REAL);
    m_pGlobalDistance = CreateCurveProperty("Global Motion:Distance", false, true);
    m_pGlobalFrequency = CreateCurveProperty("Global Motion:Frequency", false, true);
    m_pGlobalDirectionAdherence = CreateCurveProperty("Global Motion:Direction adherence", false, true);
    RegisterLumberyardProperties();

    for (int l = 0; l < 2; ++l)
    {
        SBranchLevel& b = m_asBranchLevels[l];
        const int n = l + 1;
        b.m_pStyle = AddEnum(Numbered("Branch Motion:Level %d:Style", n),
                             {"Disabled", "Simple", "Directional", "Directional (palm frond style)"}, {0, 1, 2, 3}, 0);
        b.m_pDistance = CreateCurveProperty(Numbered("Branch Motion:Level %d:Distance", n), false, true);
        b.m_pFrequency = CreateCurveProperty(Numbered("Branch Motion:Level %d:Frequency", n), false, true);
        b.m_pWhip = CreateCurveProperty(Numbered("Branch Motion:Level %d:Whip", n), true, true);
        b.m_pDirectionAdherence = CreateCurveProperty(Numbered("Branch Motion:Level %d:Direction adherence", n), false, true);
        b.m_pTurbulence = CreateCurveProperty(Numbered("Branch Motion:Level %d:Turbulence", n), true, false);
        b.m_pOscillationStyle = AddEnum(Numbered("Branch Motion:Level %d:Oscillation style", n), {"Basic", "Swaying"}, {0, 1}, 1);
        b.m_pSwayBias = AddProperty(Numbered("Branch Motion:Level %d:Sway bias", n), LUM_PROPERTY_REAL);
        b.m_pSwayFreq = AddProperty(Numbered("Branch Motion:Level %d:Sway freq", n), LUM_PROPERTY_REAL);
    }

    m_pLeafEnabled = AddProperty("Leaf Motion:Enabled", LUM_PROPERTY_BOOLEAN);
    m_pLeafGroup = AddEnum("Leaf Motion:Group", {"1", "2", "Both"}, {0, 1, 2}, 0);
    for (int g = 0; g < 2; ++g)
    {
        SLeafGroup& s = m_asLeafGroups[g];
        const int n = g + 1;
        s.m_pRippleStyle = AddEnum(Numbered("Leaf Motion:Ripple %d:Style", n), {"None", "Vertex normal", "Computed"}, {0, 1, 2}, 1);
        s.m_pRippleDistance = CreateCurveProperty(Numbered("Leaf Motion:Ripple %d:Distance", n), false, true);
        s.m_pRippleFrequency = CreateCurveProperty(Numbered("Leaf Motion:Ripple %d:Frequency", n), false, true);
        s.m_pTumbleEnabled = AddProperty(Numbered("Leaf Motion:Tumble %d:Enabled", n), LUM_PROPERTY_BOOLEAN);
        s.m_pTumbleFlip = CreateCurveProperty(Numbered("Leaf Motion:Tumble %d:Flip", n), false, true);
        s.m_pTumbleTwist = CreateCurveProperty(Numbered("Leaf Motion:Tumble %d:Twist", n), false, true);
        s.m_pTumbleFrequency = CreateCurveProperty(Numbered("Leaf Motion:Tumble %d:Frequency", n), false, true);
        s.m_pTumbleDirectionAdherence = CreateCurveProperty(Numbered("Leaf Motion:Tumble %d:Direction Adherence", n), false, true);
        s.m_pTwitchEnabled = AddProperty(Numbered("Leaf Motion:Tumble %d:Twitch:Enabled", n), LUM_PROPERTY_BOOLEAN);
        s.m_pTwitchThrow = CreateCurveProperty(Numbered("Leaf Motion:Tumble %d:Twitch:Throw", n), false, true);
        s.m_pTwitchFrequency = CreateCurveProperty(Numbered("Leaf Motion:Tumble %d:Twitch:Frequency", n), false, true);
        s.m_pTwitchSharpness = AddProperty(Numbered("Leaf Motion:Tumble %d:Twitch:Sharpness", n), LUM_PROPERTY_REAL);
        s.m_pOcclusionEnabled = AddProperty(Numbered("Leaf Motion:Occlusion %d:Enabled", n), LUM_PROPERTY_BOOLEAN);
        s.m_pLeewardDampening = AddProperty(Numbered("Leaf Motion:Occlusion %d:Leeward dampening", n), LUM_PROPERTY_REAL);
    }

    m_pFrondStyle = AddEnum("Frond Motion:Ripple:Style", {"None", "One sided", "Two sided"}, {0, 1, 2}, 1);
    m_pFrondDistance = CreateCurveProperty("Frond Motion:Ripple:Distance", false, true);
    m_pFrondFrequency = CreateCurveProperty("Frond Motion:Ripple:Frequency", false, true);
    m_pFrondTile = AddProperty("Frond Motion:Ripple:Tile", LUM_PROPERTY_REAL);
    m_pFrondAdjustLighting = AddProperty("Frond Motion:Ripple:Adjust lighting", LUM_PROPERTY_BOOLEAN);
    m_pFrondLightingScalar = AddProperty("Frond Motion:Ripple:Lighting scalar", LUM_PROPERTY_REAL);

    m_pGustEnabled = AddProperty("Gusting:Enabled", LUM_PROPERTY_BOOLEAN);
    m_pGustFrequency = AddProperty("Gusting:Frequency", LUM_PROPERTY_REAL);
    m_pGustStrength = CreateRangeProperty("Gusting:Strength");
    m_pGustDuration = CreateRangeProperty("Gusting:Duration");
    m_pGustRise = AddProperty("Gusting:Response Scalars:Rise", LUM_PROPERTY_REAL);
    m_pGustFall = AddProperty("Gusting:Response Scalars:Fall", LUM_PROPERTY_REAL);

    m_pRollingEnabled = AddProperty("Rolling:Enabled", LUM_PROPERTY_BOOLEAN);
    for (const char* pszName : {"Rolling:Branches:Field min", "Rolling:Branches:Lighting adjust",
                                "Rolling:Branches:Vertical offset", "Rolling:Leaves:Ripple min",
                                "Rolling:Leaves:Tumble min", "Rolling:Noise:Density", "Rolling:Noise:Twist",
                                "Rolling:Noise:Turbulence", "Rolling:Noise:Period", "Rolling:Noise:Speed"})
        m_vRolling.push_back(AddProperty(pszName, LUM_PROPERTY_REAL));
    m_vRolling.push_back(AddEnum("Rolling:Noise:Rendering", {"Off", "Standard", "Large"}, {0, 1, 2}, 1));
    m_vRolling.push_back(AddProperty("Rolling:Noise:Render height", LUM_PROPERTY_REAL));

    // Display paths of the Main group and the response times.
    if (m_pWizard != nullptr)
        m_pWizard->SetDefaultString("Main:Wind wizard...");
    if (m_pAlgorithm != nullptr)
        m_pAlgorithm->SetDefaultString("Main:Algorithm");
    if (m_pStyle != nullptr)
        m_pStyle->SetDefaultString("Main:Preset");
    if (m_pEnabled != nullptr)
        m_pEnabled->SetDefaultString("Main:Enabled");
    if (m_pSdkQuality != nullptr)
        m_pSdkQuality->SetDefaultString("Main:Quality");
    if (m_pStrengthResponse != nullptr)
        m_pStrengthResponse->SetDefaultString("Settings:Response Times:Strength");
    if (m_pDirectionResponse != nullptr)
        m_pDirectionResponse->SetDefaultString("Settings:Response Times:Direction");
}

void CFan::RegisterAlgorithmProperties()
{
    // Value 4, the run-time SDK algorithm, is listed last so that a file's value 4 is kept.
    m_pAlgorithm = AddEnum("Settings:Algorithm", {"UE4", "Unity", "Lumberyard", "Visual Effects", "Run-time SDK"},
                           {0, 1, 3, 2, 4}, 0);
    m_pStyle = AddEnum("Presets:Style", {"No wind", "Fastest", "Fast", "Better", "Best", "Palm"},
                       {1, 32, 64, 128, 256, 8}, 0);
}

void CFan::RegisterVfxProperties()
{
    m_pVfxQuality = AddEnum("Main:Quality", {"Production", "Draft"}, {0, 1}, 0);
    const char* const apszScalars[5] = {"Frequency", "Bend", "Turbulence", "Flexibility", "Independence"};
    for (int i = 0; i < 5; ++i)
        m_apVfxBranchScalars[i] =
            AddProperty(std::string("VFX Branch Motion:Scalars:") + apszScalars[i], LUM_PROPERTY_REAL);
    for (int b = 0; b < 5; ++b)
    {
        SVfxBranch& r = m_asVfxBranches[b];
        const std::string prefix = b == 0 ? std::string("VFX Branch Motion:Shared:")
                                          : Numbered("VFX Branch Motion:Level %d:", b);
        r.m_pBend = CreateStrengthCurve(prefix + "Bend", false);
        r.m_pTurbulence = CreateStrengthCurve(prefix + "Turbulence", false);
        r.m_pFrequency = CreateStrengthCurve(prefix + "Frequency", false);
        r.m_pFlexibility = CreateStrengthCurve(prefix + (b == 0 ? "Twist" : "Flexibility"), false);
        r.m_pIndependence = AddProperty(prefix + (b == 0 ? "Start" : "Independence"), LUM_PROPERTY_REAL);
        if (b > 0)
            r.m_pSelect = CreateProperty(prefix + "Select", LUM_PROPERTY_BOOLEAN, false);
        r.m_pDisable = AddProperty(prefix + "Disable", LUM_PROPERTY_BOOLEAN);
    }
    const char* const apszLeafScalars[3] = {"Rotation", "Frequency", "Independence"};
    for (int i = 0; i < 3; ++i)
        m_apVfxLeafScalars[i] = AddProperty(std::string("VFX Leaf Motion:Scalars:") + apszLeafScalars[i], LUM_PROPERTY_REAL);
    for (int g = 0; g < 2; ++g)
    {
        SVfxLeafGroup& r = m_asVfxLeafGroups[g];
        const std::string prefix = Numbered("VFX Leaf Motion:Group %d:", g + 1);
        r.m_pBend = CreateStrengthCurve(prefix + "Bend", false);
        r.m_pTurbulenceFrequency = CreateStrengthCurve(prefix + "Turbulence:Frequency", false);
        r.m_pTurbulence = CreateStrengthCurve(prefix + "Turbulence:Amount", false);
        r.m_pTurbulenceIndependence = AddProperty(prefix + "Turbulence:Independence", LUM_PROPERTY_REAL);
        r.m_pFlutterFrequency = CreateStrengthCurve(prefix + "Flutter:Frequency", false);
        r.m_pFlutter = CreateStrengthCurve(prefix + "Flutter:Amount", false);
        r.m_pShimmer = AddProperty(prefix + "Shimmer", LUM_PROPERTY_REAL);
    }
    SVfxFrondGroup& f = m_asVfxFrondGroups[0];
    const std::string prefix = Numbered("VFX Frond Motion:Group %d:", 1);
    f.m_pBend = CreateStrengthCurve(prefix + "Bend", false);
    f.m_pTurbulenceFrequency = CreateStrengthCurve(prefix + "Turbulence:Frequency", false);
    f.m_pTurbulence = CreateStrengthCurve(prefix + "Turbulence:Amount", false);
    f.m_pTurbulenceIndependence = AddProperty(prefix + "Turbulence:Independence", LUM_PROPERTY_REAL);
    f.m_pTurbulenceFlexibility = AddProperty(prefix + "Turbulence:Ripple", LUM_PROPERTY_REAL);
}

void CFan::RegisterSdkProperties()
{
    // Stored under its own name; the bar shows it as "Main:Quality".
    m_pSdkQuality = AddEnum(kSdkQualityName, {"Production", "Draft"}, {0, 1}, 0);
    m_pSdkType = AddEnum("Main:Type", {"Trees", "Grass"}, {0, 1}, 0);
    m_apSdkBehavior[0] = AddProperty("SDK Branch Motion:Behavior:Stiffness:Amount", LUM_PROPERTY_REAL);
    m_apSdkBehavior[1] = AddProperty("SDK Branch Motion:Behavior:Stiffness:Up", LUM_PROPERTY_REAL);
    m_apSdkBehavior[2] = AddProperty("SDK Branch Motion:Behavior:Stretch", LUM_PROPERTY_REAL);
    for (int b = 0; b < 2; ++b)
    {
        SSdkBranch& r = b == 0 ? m_sSdkShared : m_sSdkBranches;
        const std::string prefix = b == 0 ? "SDK Branch Motion:Shared:" : "SDK Branch Motion:Branches:";
        r.m_pBend = CreateStrengthCurve(prefix + "Bend", true);
        r.m_pTurbulence = CreateStrengthCurve(prefix + "Turbulence", true);
        r.m_pFrequency = CreateStrengthCurve(prefix + "Frequency", true);
        r.m_pFlexibility = CreateStrengthCurve(prefix + (b == 0 ? "Twist" : "Flexibility"), true);
        r.m_pIndependence = AddProperty(prefix + (b == 0 ? "Start" : "Independence"), LUM_PROPERTY_REAL);
        if (b == 1)
            r.m_pSelect = AddProperty(prefix + "Select", LUM_PROPERTY_BOOLEAN);
        r.m_pDisable = AddProperty(prefix + "Disable", LUM_PROPERTY_BOOLEAN);
    }
    m_pSdkRippleBehaviorShimmer = AddProperty("SDK Ripple Motion:Behavior:Shimmer", LUM_PROPERTY_REAL);
    m_pSdkRippleBend = CreateStrengthCurve("SDK Ripple Motion:Bend", true);
    m_pSdkRippleTurbulenceFrequency = CreateStrengthCurve("SDK Ripple Motion:Turbulence:Frequency", true);
    m_pSdkRippleTurbulenceAmount = CreateStrengthCurve("SDK Ripple Motion:Turbulence:Amount", true);
    m_pSdkRippleTurbulenceIndependence = AddProperty("SDK Ripple Motion:Turbulence:Independence", LUM_PROPERTY_REAL);
    m_pSdkRippleShimmer = AddProperty("SDK Ripple Motion:Shimmer", LUM_PROPERTY_REAL);
    m_pSdkRippleDisable = AddProperty("SDK Ripple Motion:Disable", LUM_PROPERTY_BOOLEAN);
}

void CFan::RegisterLumberyardProperties()
{
    m_pLyStrength = AddProperty("Lumberyard:Wind strength", LUM_PROPERTY_REAL);
    m_pLyBending = AddProperty("Lumberyard:Bending", LUM_PROPERTY_REAL);
    m_pLyBranchAmplitude = AddProperty("Lumberyard:Branch amplitude", LUM_PROPERTY_REAL);
    m_pLyEdgesAmplitude = AddProperty("Lumberyard:Edges amplitude", LUM_PROPERTY_REAL);
    m_pLyDetailFrequency = AddProperty("Lumberyard:Detail frequency", LUM_PROPERTY_REAL);
}

LumProperty* CFan::FindRepeatedProperty(const std::string& name, int nOccurrence) const
{
    if (name == "Main:Quality")
        return nOccurrence == 0 ? m_pVfxQuality : (nOccurrence == 1 ? m_pSdkQuality : nullptr);
    return nOccurrence == 0 ? FindProperty(name) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Defaults

void CFan::ResetLumberyardDefaults()
{
    SetReal(m_pLyStrength, 1.0);
    SetRealRange(m_pLyBending, 5.0, 0.0f, FLT_MAX);
    SetRealRange(m_pLyBranchAmplitude, -0.1, -10.0f, 10.0f);
    SetRealRange(m_pLyEdgesAmplitude, 0.1, 0.0f, 1.0f);
    SetRealRange(m_pLyDetailFrequency, 5.0, 0.0f, 10.0f);
}

void CFan::ResetDefaults()
{
    SetBool(m_pEnabled, false);
    if (m_pAlgorithm != nullptr && m_pAlgorithm->GetInt() == ALGORITHM_LUMBERYARD)
        SetRealRange(m_pStrength, 1.0, 0.0f, FLT_MAX);
    else
        SetRealRange(m_pStrength, 0.25, 0.0f, 1.0f);
    SetRealRange(m_pStrengthResponse, 6.0, 0.01f, FLT_MAX);
    SetRealRange(m_pDirectionResponse, 6.0, 0.01f, FLT_MAX);
    SetReal(m_pAnchorOffset, 0.0);
    SetReal(m_pAnchorScale, 1.0);
    SetReal(m_pScalarDistance, 1.0);
    SetReal(m_pScalarFrequency, 1.0);
    SetReal(m_pScalarAdherence, 1.0);
    ResetLumberyardDefaults();

    SetBool(m_pGlobalEnabled, true);
    SetBool(m_pGlobalPreserveShape, true);
    SetRealRange(m_pGlobalHeightExponent, 1.75, 1.0f, 2.0f);
    SetFanCurve(m_pGlobalDistance, kShapeA, 0.5f);
    SetFanCurve(m_pGlobalFrequency, kShapeB, 0.5f);
    SetFanCurve(m_pGlobalDirectionAdherence, kShapeB, 0.05f);

    for (int l = 0; l < 2; ++l)
    {
        SBranchLevel& b = m_asBranchLevels[l];
        SetInt(b.m_pStyle, l == 0 ? 1 : 0);
        SetFanCurve(b.m_pDistance, kShapeA, 4.0f);
        SetFanCurve(b.m_pFrequency, kShapeB, 5.0f);
        SetFanCurve(b.m_pDirectionAdherence, kShapeB, 0.1f);
        SetSwitch(b.m_pWhip, false);
        SetFanCurve(b.m_pWhip, kWhipLine, 0.5f);
        SetFanCurveValue(b.m_pTurbulence, 0.3f);
        SetInt(b.m_pOscillationStyle, 1);
        SetRealRange(b.m_pSwayBias, 0.75, 0.0f, 1.0f);
        SetRealRange(b.m_pSwayFreq, 0.3, 0.0f, 1.0f);
    }

    SetBool(m_pLeafEnabled, true);
    for (SLeafGroup& s : m_asLeafGroups)
    {
        SetInt(s.m_pRippleStyle, 1);
        SetFanCurve(s.m_pRippleDistance, kShapeA, 0.25f);
        SetFanCurve(s.m_pRippleFrequency, kShapeB, 5.0f);
        SetBool(s.m_pTumbleEnabled, true);
        SetFanCurve(s.m_pTumbleFlip, kShapeA, 5.0f);
        SetFanCurve(s.m_pTumbleTwist, kShapeA, 10.0f);
        SetFanCurve(s.m_pTumbleFrequency, kShapeB, 10.0f);
        SetFanCurve(s.m_pTumbleDirectionAdherence, kShapeB, 0.5f);
        SetBool(s.m_pTwitchEnabled, true);
        SetFanCurve(s.m_pTwitchThrow, kShapeA, 10.0f);
        SetFanCurve(s.m_pTwitchFrequency, kShapeB, 0.3f);
        SetReal(s.m_pTwitchSharpness, 1.0);
        SetBool(s.m_pOcclusionEnabled, false);
        SetRealRange(s.m_pLeewardDampening, 0.5, 0.0f, 1.0f);
    }

    SetInt(m_pFrondStyle, 1);
    SetFanCurve(m_pFrondDistance, kShapeA, 0.2f);
    SetFanCurve(m_pFrondFrequency, kShapeB, 0.3f);
    SetRealRange(m_pFrondTile, 30.0, 0.0f, FLT_MAX);
    SetBool(m_pFrondAdjustLighting, true);
    SetReal(m_pFrondLightingScalar, 1.0);

    SetBool(m_pGustEnabled, true);
    SetRealRange(m_pGustFrequency, 0.5, 0.0f, 1.0f);
    if (m_pGustStrength != nullptr)
    {
        m_pGustStrength->m_fValueMin = 0.0f;
        m_pGustStrength->m_fValueMax = 1.0f;
        SetFanCurveValue(m_pGustStrength, 0.5f);
        if (m_pGustStrength->m_fVariance != 0.25f)
        {
            m_pGustStrength->m_fVariance = 0.25f;
            m_pGustStrength->OnEdited();
        }
    }
    if (m_pGustDuration != nullptr)
    {
        m_pGustDuration->m_fValueMin = 0.0f;
        m_pGustDuration->m_fValueMax = FLT_MAX;
        SetFanCurveValue(m_pGustDuration, 0.0f);
        if (m_pGustDuration->m_fVariance != 0.0f)
        {
            m_pGustDuration->m_fVariance = 0.0f;
            m_pGustDuration->OnEdited();
        }
    }
    SetRealRange(m_pGustRise, 1.0, 0.0f, FLT_MAX);
    SetRealRange(m_pGustFall, 1.0, 0.0f, FLT_MAX);

    SetBool(m_pRollingEnabled, false);
    if (m_vRolling.size() == 12)
    {
        SetRealRange(m_vRolling[0], 0.5, -1.0f, 1.0f);
        SetReal(m_vRolling[1], 0.5);
        SetReal(m_vRolling[2], -0.5);
        SetRealRange(m_vRolling[3], 0.5, 0.0f, 1.0f);
        SetRealRange(m_vRolling[4], 0.5, 0.0f, 1.0f);
        SetReal(m_vRolling[5], 1.0);
        SetReal(m_vRolling[6], 9.0);
        SetReal(m_vRolling[7], 32.0);
        SetReal(m_vRolling[8], 0.4);
        SetReal(m_vRolling[9], 0.05);
        SetInt(m_vRolling[10], 1);
        SetReal(m_vRolling[11], 0.0);
    }

    ApplyVfxDefaults();
    ResetSdkWindDefaults();
}

void CFan::ApplyVfxDefaults()
{
    SetInt(m_pVfxQuality, 0);
    SetReal(m_pStrengthResponse, 11.0);
    SetReal(m_pDirectionResponse, 11.0);
    // Bend, Frequency, Flexibility, Turbulence, Independence.
    for (int i : {1, 0, 3, 2, 4})
        SetReal(m_apVfxBranchScalars[i], 1.0);

    const FanPresetTables::SBranchColumn& branches = FanPresetTables::BranchColumn(FanPresetTables::kDefaults);
    for (int b = 0; b < 5; ++b)
    {
        SVfxBranch& r = m_asVfxBranches[b];
        SetFanCurve(r.m_pBend, branches.m_aaCurves[b][0], 1.0f);
        SetFanCurve(r.m_pFrequency, branches.m_aaCurves[b][1], 1.0f);
        SetFanCurve(r.m_pTurbulence, branches.m_aaCurves[b][2], 1.0f);
        SetFanCurve(r.m_pFlexibility, branches.m_aaCurves[b][3], 1.0f);
        SetReal(r.m_pIndependence, branches.m_afIndependence[b]);
    }

    const FanPresetTables::SFrondColumn& fronds = FanPresetTables::FrondColumn(FanPresetTables::kDefaults);
    SVfxFrondGroup& f = m_asVfxFrondGroups[0];
    CSplineProperty* const apFronds[3] = {f.m_pBend, f.m_pTurbulenceFrequency, f.m_pTurbulence};
    for (int i = 0; i < 3; ++i)
    {
        SetFanCurveValue(apFronds[i], fronds.m_afValues[i]);
        SetFanCurve(apFronds[i], fronds.m_aCurves[i], fronds.m_afValues[i]);
    }
    SetReal(f.m_pTurbulenceIndependence, fronds.m_fIndependence);
    SetReal(f.m_pTurbulenceFlexibility, fronds.m_fRipple);

    for (LumProperty* p : m_apVfxLeafScalars)
        SetReal(p, 1.0);
    // Leaf description "Small, rustly leaves (e.g., oak leaves)".
    for (int g = 0; g < 2; ++g)
    {
        const FanPresetTables::SLeafColumn& leaf = g == 0 ? FanPresetTables::LeafColumn(0) : FanPresetTables::SecondLeafGroup();
        SVfxLeafGroup& r = m_asVfxLeafGroups[g];
        SetFanCurve(r.m_pBend, leaf.m_aCurves[0], 1.0f);
        SetFanCurve(r.m_pTurbulenceFrequency, leaf.m_aCurves[1], 1.0f);
        SetFanCurve(r.m_pTurbulence, leaf.m_aCurves[2], 1.0f);
        SetReal(r.m_pTurbulenceIndependence, leaf.m_fIndependence);
        SetReal(r.m_pShimmer, 0.25);
        SetFanCurve(r.m_pFlutterFrequency, leaf.m_aCurves[3], 1.0f);
        SetFanCurve(r.m_pFlutter, leaf.m_aCurves[4], 1.0f);
    }
}

void CFan::ResetSdkWindDefaults()
{
    SetInt(m_pSdkQuality, 0);
    SetReal(m_pStrengthResponse, 11.0);
    SetReal(m_pDirectionResponse, 11.0);
    // The run-time SDK's shared motion and branches are the Visual Effects shared level and
    // level 1 of the defaults.
    const FanPresetTables::SBranchColumn& c = FanPresetTables::BranchColumn(FanPresetTables::kDefaults);
    SetFanCurve(m_sSdkShared.m_pBend, c.m_aaCurves[0][0], 1.0f);
    SetFanCurve(m_sSdkShared.m_pFrequency, c.m_aaCurves[0][1], 1.0f);
    SetFanCurve(m_sSdkShared.m_pTurbulence, c.m_aaCurves[0][2], 1.0f);
    SetFanCurve(m_sSdkShared.m_pFlexibility, c.m_aaCurves[0][3], 1.0f);
    SetReal(m_sSdkShared.m_pIndependence, c.m_afIndependence[0]);
    SetFanCurve(m_sSdkBranches.m_pBend, c.m_aaCurves[1][0], 1.0f);
    SetFanCurve(m_sSdkBranches.m_pFrequency, c.m_aaCurves[1][1], 1.0f);
    SetFanCurve(m_sSdkBranches.m_pTurbulence, c.m_aaCurves[1][2], 1.0f);
    SetFanCurve(m_sSdkBranches.m_pFlexibility, c.m_aaCurves[1][3], 1.0f);
    SetReal(m_sSdkBranches.m_pIndependence, c.m_afIndependence[1]);
    // Ripple of leaf description 0.
    const FanPresetTables::SLeafColumn& leaf = FanPresetTables::LeafColumn(0);
    SetFanCurve(m_pSdkRippleBend, leaf.m_aCurves[0], 1.0f);
    SetFanCurve(m_pSdkRippleTurbulenceFrequency, leaf.m_aCurves[1], 1.0f);
    SetFanCurve(m_pSdkRippleTurbulenceAmount, leaf.m_aCurves[2], 1.0f);
    SetReal(m_pSdkRippleTurbulenceIndependence, leaf.m_fIndependence);
    SetReal(m_pSdkRippleShimmer, 0.25);
    SetBool(m_pSdkRippleDisable, false);
}

// ---------------------------------------------------------------------------------------------
// Update and styles

void CFan::ApplyStyleSwitches(int nStyle)
{
    struct SRow
    {
        int m_nStyle;
        bool m_bGlobal;
        int m_nLevel1;
        bool m_bLeaf;
        int m_nRipple1;
        bool m_bTumble;
        int m_nRipple2;
        int m_nFrond;
    };
    static const SRow kRows[] = {
        {STYLE_NO_WIND, false, 0, false, 0, false, 0, 0}, {STYLE_PALM, true, 3, true, 1, true, 1, 1},
        {STYLE_FASTEST, true, 0, false, 0, false, 0, 0},  {STYLE_FAST, true, 0, true, 1, false, 1, 0},
        {STYLE_BETTER, true, 1, true, 1, false, 1, 0},    {STYLE_BEST, true, 1, true, 1, true, 1, 0},
    };
    const SRow* pRow = &kRows[0];
    for (const SRow& row : kRows)
        if (row.m_nStyle == nStyle)
            pRow = &row;
    SetBool(m_pGlobalEnabled, pRow->m_bGlobal);
    SetInt(m_asBranchLevels[0].m_pStyle, pRow->m_nLevel1);
    if (nStyle == STYLE_BETTER || nStyle == STYLE_BEST)
    {
        SetSwitch(m_asBranchLevels[0].m_pWhip, false);
        SetSwitch(m_asBranchLevels[0].m_pTurbulence, true);
        SetFanCurveValue(m_asBranchLevels[0].m_pTurbulence, 0.7f);
    }
    SetBool(m_pLeafEnabled, pRow->m_bLeaf);
    SetInt(m_asLeafGroups[0].m_pRippleStyle, pRow->m_nRipple1);
    for (SLeafGroup& g : m_asLeafGroups)
    {
        SetBool(g.m_pTumbleEnabled, pRow->m_bTumble);
        SetBool(g.m_pTwitchEnabled, pRow->m_bTumble);
        SetBool(g.m_pOcclusionEnabled, false);
    }
    SetInt(m_asLeafGroups[1].m_pRippleStyle, pRow->m_nRipple2);
    SetInt(m_pFrondStyle, pRow->m_nFrond);
    SetInt(m_asBranchLevels[1].m_pStyle, 0);
}

void CFan::ApplyLegacyStyle(bool bSwitches)
{
    const int nAlgorithm = m_pAlgorithm != nullptr ? m_pAlgorithm->GetInt() : ALGORITHM_UE4;
    const int nStyle = m_pStyle != nullptr ? m_pStyle->GetInt() : STYLE_NO_WIND;
    if (m_pStrength != nullptr)
    {
        if (nAlgorithm == ALGORITHM_LUMBERYARD)
        {
            m_pStrength->SetClampFloat(0.0f, FLT_MAX);
            return;
        }
        m_pStrength->SetClampFloat(0.0f, 1.0f);
        // The narrower range takes the value back into it.
        const double dValue = m_pStrength->GetRawValue().m_fReal;
        if (dValue > 1.0)
            m_pStrength->SetFloat(1.0);
    }
    if (!bSwitches || (nAlgorithm != ALGORITHM_UE4 && nAlgorithm != ALGORITHM_UNITY))
        return;
    ApplyStyleSwitches(nStyle);
}

void CFan::SyncWindState(CWindStateMgr& state, bool bForce)
{
    const int nMode = GetShaderMode();
    state.SetType(nMode);
    if (m_pModel != nullptr)
    {
        m_pModel->m_nWindStateType = nMode;
        m_pModel->m_bGrassWind = UsesGrassWind();
    }
    bool bChanged = false;
    if (nMode >= kWindTypeLegacyBest && nMode <= kWindTypeLegacyPalm)
    {
        static const int kStyles[6] = {0, STYLE_BEST, STYLE_BETTER, STYLE_FAST, STYLE_FASTEST, STYLE_PALM};
        ApplyStyleSwitches(kStyles[nMode]);
        auto On = [](LumProperty* p) { return p != nullptr && p->GetRawValue().m_ucBool != 0; };
        auto Int = [](LumProperty* p) { return p != nullptr ? p->GetRawValue().m_nInt : 0; };
        auto Switch = [](CSplineProperty* p) { return p != nullptr && p->m_bEnabled; };
        uint8_t auc[29] = {};
        int i = 0;
        auc[i++] = On(m_pGlobalEnabled);
        auc[i++] = On(m_pGlobalPreserveShape);
        for (const SBranchLevel& b : m_asBranchLevels)
        {
            const int nStyle = Int(b.m_pStyle);
            auc[i++] = nStyle == 1;
            auc[i++] = nStyle == 2;
            auc[i++] = nStyle == 3;
            auc[i++] = Switch(b.m_pTurbulence);
            auc[i++] = Switch(b.m_pWhip);
            auc[i++] = Int(b.m_pOscillationStyle) == 1;
        }
        const bool bLeaf = On(m_pLeafEnabled);
        for (const SLeafGroup& g : m_asLeafGroups)
        {
            auc[i++] = bLeaf && Int(g.m_pRippleStyle) == 1;
            auc[i++] = bLeaf && Int(g.m_pRippleStyle) == 2;
            auc[i++] = bLeaf && On(g.m_pTumbleEnabled);
            auc[i++] = bLeaf && On(g.m_pTwitchEnabled);
            auc[i++] = bLeaf && On(g.m_pOcclusionEnabled);
        }
        auc[i++] = Int(m_pFrondStyle) == 1;
        auc[i++] = Int(m_pFrondStyle) == 2;
        auc[i++] = On(m_pFrondAdjustLighting);
        SWindConfigLegacy& legacy = state.GetLegacyConfig();
        for (int k = 0; k < 29; ++k)
            legacy.m_abOptions[k] = auc[k] != 0;
        bChanged = std::memcmp(auc, m_aucLegacyFlags, sizeof(auc)) != 0;
        std::memcpy(m_aucLegacyFlags, auc, sizeof(auc));
    }
    if ((bChanged || bForce) && m_pModel != nullptr)
    {
        m_pModel->RequestWindShaderRebuild();
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
    }
}

bool CFan::IsEnabled()
{
    return m_pEnabled != nullptr && m_pEnabled->GetInt() != 0;
}

void CFan::Update()
{
    LumDisplayObject::Update();
    LumSysApp* pApp = LumSysApp::GetInstance();
    auto BarRefresh = [pApp](bool bFull, bool bNow) {
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(bFull, bNow);
    };
    // A file's algorithm is kept as stored (UE4, Unity and Lumberyard models keep theirs).
    // A read style comes with its own switches (an undo back to "No wind" keeps the file's).
    if (Changed(m_pStyle) || Changed(m_pAlgorithm))
        ApplyLegacyStyle(!m_bStoredSwitches);
    m_bStoredSwitches = false;

    bool bLegacy = Changed(m_pLeafEnabled) || Changed(m_pGlobalEnabled) || Changed(m_pGlobalPreserveShape) ||
                   Changed(m_pRollingEnabled);
    if (Changed(m_pFrondStyle) || Changed(m_pFrondAdjustLighting))
    {
        BarRefresh(false, false);
        bLegacy = true;
    }
    for (SLeafGroup& g : m_asLeafGroups)
        if (Changed(g.m_pRippleStyle) || Changed(g.m_pTumbleEnabled) || Changed(g.m_pOcclusionEnabled) ||
            Changed(g.m_pTwitchEnabled))
        {
            BarRefresh(false, false);
            bLegacy = true;
        }
    for (SBranchLevel& b : m_asBranchLevels)
        if (Changed(b.m_pStyle) || Changed(b.m_pOscillationStyle) || Changed(b.m_pTurbulence) || Changed(b.m_pWhip))
        {
            BarRefresh(false, false);
            bLegacy = true;
        }
    for (SVfxBranch& r : m_asVfxBranches)
        if (Changed(r.m_pDisable))
            BarRefresh(true, false);
    if (Changed(m_sSdkShared.m_pDisable) || Changed(m_sSdkBranches.m_pDisable))
        BarRefresh(true, false);
    if (Changed(m_pGustEnabled))
    {
        const bool bOn = m_pGustEnabled->GetRawValue().m_ucBool != 0;
        for (LumProperty* p : {m_pGustFrequency, static_cast<LumProperty*>(m_pGustStrength),
                               static_cast<LumProperty*>(m_pGustDuration), m_pGustRise, m_pGustFall})
            if (p != nullptr)
                p->SetEnabled(bOn);
        BarRefresh(true, false);
    }
    if (Changed(m_pLeafGroup) || Changed(m_pStyle) || Changed(m_pSdkType))
        BarRefresh(true, false);
    const bool bMouse = pApp != nullptr &&
                        (pApp->IsMouseButtonDown(0) || pApp->IsMouseButtonDown(1) || pApp->IsMouseButtonDown(2));
    if (bLegacy && !bMouse && m_pModel != nullptr)
    {
        BarRefresh(true, true);
        SyncWindState(m_pModel->GetWindState(), true);
    }
    if (Changed(m_pEnabled))
    {
        if (IsEnabled() && m_pModel != nullptr)
            m_pModel->MarkWindFromTreeStale();
        if (pApp != nullptr)
            pApp->RequestUpdate();
    }
    if ((Changed(m_pAlgorithm) || Changed(m_pStyle) || Changed(m_pVfxQuality)) && m_pModel != nullptr)
    {
        SyncWindState(m_pModel->GetWindState(), true);
        if (CNode* pRoot = m_pModel->GetRootNode())
            pRoot->Invalidate();
        m_pModel->RequestWindShaderRebuild();
        if (pApp != nullptr)
            pApp->RequestUpdate();
    }
    if (m_pModel != nullptr)
    {
        m_pModel->MarkWindFromTreeStale();
        FillWindState(m_pModel->GetWindState());
    }
}

void CFan::ScaleWind(float fFactor)
{
    auto Scale = [fFactor](CSplineProperty* p) {
        if (p != nullptr)
            SetFanCurveValue(p, p->m_fValue * fFactor);
    };
    Scale(m_pGlobalDistance);
    for (SBranchLevel& b : m_asBranchLevels)
        Scale(b.m_pDistance);
    for (SLeafGroup& g : m_asLeafGroups)
        Scale(g.m_pRippleDistance);
    Scale(m_pFrondDistance);
    if (m_vRolling.size() == 12)
    {
        if (fFactor != 0.0f && m_vRolling[5] != nullptr)
            m_vRolling[5]->SetFloat(m_vRolling[5]->GetFloat() / fFactor);
        if (m_vRolling[9] != nullptr)
            m_vRolling[9]->SetFloat(m_vRolling[9]->GetFloat() * fFactor);
    }
}

// ---------------------------------------------------------------------------------------------
// Property bar

bool CFan::IsActionProperty(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    for (LumProperty* p : m_apCommands)
        if (p == pProperty)
            return true;
    if (pProperty == m_pWizard)
        return true;
    for (int b = 1; b < 5; ++b)
        if (pProperty == m_asVfxBranches[b].m_pSelect)
            return true;
    return LumTransform::IsActionProperty(pProperty);
}

bool CFan::IsStyleShown(LumProperty* p, int nStyle) const
{
    if (nStyle == STYLE_NO_WIND)
        return false;
    const std::string path = p->GetDefaultString();
    if (path.find("Gusting:") != std::string::npos)
        return true;
    const SBranchLevel& b = m_asBranchLevels[0];
    const SLeafGroup& g = m_asLeafGroups[0];
    const bool bCommon = p == m_pEnabled || p == m_pStrength || p == m_pStrengthResponse || p == m_pDirectionResponse ||
                         p == m_pScalarDistance || p == m_pScalarFrequency || p == m_pScalarAdherence ||
                         p == m_pGlobalHeightExponent || p == m_pGlobalDistance || p == m_pGlobalFrequency ||
                         p == m_pGlobalDirectionAdherence;
    const bool bRipple = p == g.m_pRippleDistance || p == g.m_pRippleFrequency;
    const bool bTumble = p == g.m_pTumbleFlip || p == g.m_pTumbleTwist || p == g.m_pTumbleFrequency ||
                         p == g.m_pTumbleDirectionAdherence || p == g.m_pTwitchThrow || p == g.m_pTwitchFrequency ||
                         p == g.m_pTwitchSharpness;
    const bool bLevel = p == b.m_pDistance || p == b.m_pFrequency || p == b.m_pSwayBias || p == b.m_pSwayFreq;
    switch (nStyle)
    {
    case STYLE_PALM:
        return bCommon || p == m_pAnchorOffset || p == m_pAnchorScale || bLevel || p == b.m_pDirectionAdherence ||
               p == b.m_pTurbulence || p == b.m_pWhip || bRipple || bTumble || p == m_pFrondDistance ||
               p == m_pFrondFrequency || p == m_pFrondTile || p == m_pFrondAdjustLighting ||
               p == m_pFrondLightingScalar;
    case STYLE_FASTEST:
        return bCommon;
    case STYLE_FAST:
        return bCommon || bRipple;
    case STYLE_BETTER:
        return bCommon || bRipple || bLevel;
    case STYLE_BEST:
        return bCommon || bRipple || bLevel || bTumble;
    default:
        return false;
    }
}

bool CFan::IsVfxShown(LumProperty* p)
{
    if (p == m_pWizard || p == m_pVfxQuality || p == m_pEnabled || p == m_pStrength || p == m_pStrengthResponse ||
        p == m_pDirectionResponse)
        return true;
    for (LumProperty* s : m_apVfxBranchScalars)
        if (p == s)
            return true;
    for (LumProperty* s : m_apVfxLeafScalars)
        if (p == s)
            return true;
    for (SVfxBranch& r : m_asVfxBranches)
    {
        if (p == r.m_pDisable)
            return true;
        if (p == r.m_pBend || p == r.m_pFrequency || p == r.m_pTurbulence || p == r.m_pFlexibility ||
            p == r.m_pIndependence)
        {
            p->SetEnabled(r.m_pDisable == nullptr || r.m_pDisable->GetRawValue().m_ucBool == 0);
            return true;
        }
    }
    for (SVfxLeafGroup& g : m_asVfxLeafGroups)
        if (p == g.m_pBend || p == g.m_pTurbulenceFrequency || p == g.m_pTurbulence || p == g.m_pTurbulenceIndependence ||
            p == g.m_pFlutterFrequency || p == g.m_pFlutter)
            return true;
    const SVfxFrondGroup& f = m_asVfxFrondGroups[0];
    if (p == f.m_pBend || p == f.m_pTurbulenceFrequency || p == f.m_pTurbulence || p == f.m_pTurbulenceIndependence ||
        p == f.m_pTurbulenceFlexibility)
        return true;
    return p->GetDefaultString().find("Gusting:") != std::string::npos;
}

bool CFan::IsSdkShown(LumProperty* p)
{
    if (p == m_pWizard || p == m_pSdkQuality || p == m_pSdkType || p == m_pEnabled || p == m_pStrength ||
        p == m_pStrengthResponse || p == m_pDirectionResponse)
        return true;
    const bool bGrass = m_pSdkType != nullptr && m_pSdkType->GetRawValue().m_nInt == 1;
    for (LumProperty* s : m_apSdkBehavior)
        if (p == s)
            return !bGrass;
    for (SSdkBranch* pBlock : {&m_sSdkShared, &m_sSdkBranches})
    {
        if (p == pBlock->m_pDisable)
            return true;
        if (p == pBlock->m_pBend || p == pBlock->m_pFrequency || p == pBlock->m_pTurbulence ||
            p == pBlock->m_pFlexibility || p == pBlock->m_pIndependence)
        {
            p->SetEnabled(pBlock->m_pDisable == nullptr || pBlock->m_pDisable->GetRawValue().m_ucBool == 0);
            return true;
        }
    }
    if (p == m_pSdkRippleBehaviorShimmer || p == m_pSdkRippleBend || p == m_pSdkRippleTurbulenceFrequency ||
        p == m_pSdkRippleTurbulenceAmount || p == m_pSdkRippleTurbulenceIndependence || p == m_pSdkRippleDisable)
        return !bGrass;
    return p->GetDefaultString().find("Gusting:") != std::string::npos;
}

bool CFan::IsPropertyShown(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (pProperty->GetDefaultString().find("Wind Commands:") != std::string::npos)
        return false;
    const int nAlgorithm = m_pAlgorithm != nullptr ? m_pAlgorithm->GetRawValue().m_nInt : ALGORITHM_UE4;
    if (pProperty == m_pAlgorithm)
        return false;
    switch (nAlgorithm)
    {
    case ALGORITHM_UE4:
    case ALGORITHM_UNITY:
    {
        if (pProperty == m_pStyle || pProperty == m_pWizard)
            return true;
        int nStyle = m_pStyle != nullptr ? m_pStyle->GetRawValue().m_nInt : STYLE_NO_WIND;
        if (nStyle != STYLE_PALM && nStyle != STYLE_FASTEST && nStyle != STYLE_FAST && nStyle != STYLE_BETTER &&
            nStyle != STYLE_BEST)
            nStyle = STYLE_NO_WIND;
        return IsStyleShown(pProperty, nStyle);
    }
    case ALGORITHM_VFX:
        return IsVfxShown(pProperty);
    case ALGORITHM_LUMBERYARD:
        return pProperty == m_pEnabled || pProperty == m_pLyStrength || pProperty == m_pLyBending ||
               pProperty == m_pLyBranchAmplitude || pProperty == m_pLyEdgesAmplitude ||
               pProperty == m_pLyDetailFrequency;
    default:
        return IsSdkShown(pProperty);
    }
}

void CFan::LoadXml(LumMasterXMLInterface& xml)
{
    LumDisplayObject::LoadXml(xml);
    m_bStoredSwitches = true;
    if (m_pModel != nullptr)
        FillWindState(m_pModel->GetWindState());
}

void CFan::UpdateFrame(bool bFromParent)
{
    LumDisplayObject::UpdateFrame(bFromParent);
    if (m_pModel != nullptr)
        FillWindState(m_pModel->GetWindState());
}

void CFan::AdvanceBlades(double dTime, float fStrength)
{
    if (!IsEnabled())
        return;
    m_fBladeAngle = static_cast<float>(m_fBladeAngle - fStrength * 900.0 * (dTime - m_dLastBladeTime));
    m_dLastBladeTime = dTime;
}

namespace {
CFan::DrawHook s_pDrawHook = nullptr;
CFan::GraphicsHook s_pGraphicsHook = nullptr;
}  // namespace

void CFan::SetDrawHooks(GraphicsHook pGraphics, DrawHook pDraw)
{
    s_pGraphicsHook = pGraphics;
    s_pDrawHook = pDraw;
}

void CFan::InitGraphics()
{
    if (s_pGraphicsHook != nullptr)
        s_pGraphicsHook(*this);
    if (m_pModel != nullptr)
        FillWindState(m_pModel->GetWindState());
}

void CFan::Render(int /*nValue*/, bool bPickMode, const SViewParameters* pView, int nPass)
{
    if (bPickMode)
        return;
    if (m_bFirstDrawFill && m_pModel != nullptr)
    {
        FillWindState(m_pModel->GetWindState());
        m_bFirstDrawFill = false;
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance(); pApp != nullptr && m_pModel != nullptr)
        AdvanceBlades(pApp->GetSecondsSinceStart(), m_pModel->GetCurrentWindStrength(nullptr));
    if (s_pDrawHook != nullptr)
        s_pDrawHook(*this, pView, nPass);
}
