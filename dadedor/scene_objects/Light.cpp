/*
 * Implements a scene light whose settings live in a property list: type, colours, attenuation,
 * spot cone, ambient occlusion, shadows and environment presets read from XML. Build creates the
 * properties, and the member pointers it stores are what the other methods read and write. Edits
 * take effect in Update, which applies a chosen preset, corrects conflicting values and caches
 * unpacked colours. The m_bApplying flag ties Update to ApplyPreset and PasteSettings, so that
 * values written in bulk are not taken for edits by the user. Drawing is left to two hooks
 * installed from outside.
 */
#include "dadedor/scene_objects/Light.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <QtGui/QColor>

#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumPackedColor.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

// CopySettings writes this tag beside the shared copy buffer and CanPaste compares against it, so
// both must use this one constant.
const char* const LumLight::kClipboardOwner = "Light object";

namespace {

// Both hooks are shared by all lights and stay null until SetDrawHooks runs; InitGraphics and
// Render do nothing before that.
LumLight::DrawHook s_pDrawHook = nullptr;
LumLight::GraphicsHook s_pGraphicsHook = nullptr;

// Indexed by the value of "Shadows:Quality", in step with kShadowMapSizes below. Adding a level
// means extending both tables, the 6 in Build and the range tests in GetShadowQualityName and
// GetShadowMapSize.
const char* const kShadowQualities[6] = {"Disabled",       "Low quality",       "Medium quality",
                                         "High quality",   "Very high quality", "Ultra quality"};
// Edge length by quality index: the default quality 2 gives 2048. Index 0, "Disabled", still has a
// small size of 32, so callers never get zero.
const int kShadowMapSizes[6] = {32, 1024, 2048, 4096, 8192, 16384};

// These are positions in the option list that Build gives "Light:Type"; 0 is the point light.
// Reordering that list without changing these would enable the wrong properties in Update.
constexpr int kDirectional = 1;
constexpr int kSpot = 2;

// Reads a colour attribute into three components from 0 to 1. A missing or empty attribute leaves
// afOut as it was, while text that QColor can't parse gives black. For example "#ff0000" becomes
// 1, 0, 0.
void ReadColorAttribute(const LumMasterXMLInterface& xml, const char* pszName, float afOut[3])
{
    const std::string text = xml.ReadAttributeString(pszName, std::string());
    if (text.empty())
        return;  // the default stays
    const QColor color(QString::fromStdString(text));
    afOut[0] = color.isValid() ? static_cast<float>(color.redF()) : 0.0f;
    afOut[1] = color.isValid() ? static_cast<float>(color.greenF()) : 0.0f;
    afOut[2] = color.isValid() ? static_cast<float>(color.blueF()) : 0.0f;
}

// Accepts null, so it can be used directly on members whose property could not be created and as
// the predicate of any_of in Update.
bool Changed(LumProperty* p) { return p != nullptr && p->IsChanged(); }

}  // namespace

// The preset file is found relative to the application folder. Without an application instance the
// path is empty, and Build then reads no file and offers just the blank preset.
LumLight::LumLight(CTreeModel* pModel) : m_pModel(pModel)
{
    const LumSysApp* pApp = LumSysApp::GetInstance();
    Build(pApp != nullptr ? const_cast<LumSysApp*>(pApp)->GetApplicationFolder() + "/../app_data/light_presets.xml"
                          : std::string());
}

LumLight::LumLight(CTreeModel* pModel, const std::string& presetsPath) : m_pModel(pModel) { Build(presetsPath); }

LumLight::~LumLight() = default;

LumTypeId LumLight::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0xb8c41d0a;
    id.m_auiWords[1] = 0x43974921;
    id.m_auiWords[2] = 0x46199dbf;
    id.m_auiWords[3] = 0xb024e22e;
    return id;
}

// ---------------------------------------------------------------------------------------------
// Construction

LumProperty* LumLight::Add(const std::string& name, int32_t nType) { return CreateProperty(name, nType, true); }

// Returns null if the property can't be created. Build stores the result as it comes, which is why
// later code tests these pointers before use.
LumProperty* LumLight::AddReal(const std::string& name, float fLow, float fHigh, float fDefault)
{
    LumProperty* p = Add(name, LUM_PROPERTY_REAL);
    if (p != nullptr)
    {
        p->SetClampFloat(fLow, fHigh);
        p->SetFloat(fDefault);
    }
    return p;
}

LumProperty* LumLight::AddEnum(const std::string& name, const std::vector<std::string>& names, int nDefault)
{
    LumProperty* p = Add(name, LUM_PROPERTY_INTEGER);
    if (p != nullptr)
    {
        p->SetOptions(names, {});
        p->SetRawInt(nDefault);
    }
    return p;
}

// The packed colour is stored as raw bits; the cast to a signed type changes how the number reads,
// not the bits. Update takes the same bits back through LumUnpackColor.
LumProperty* LumLight::AddColor(const std::string& name, uint32_t uiPacked)
{
    LumProperty* p = Add(name, LUM_PROPERTY_COLOR);
    if (p != nullptr)
        p->SetRawInt(static_cast<int32_t>(uiPacked));
    return p;
}

// A property made here is not recognised as a command by itself: it also needs an entry in
// IsActionProperty and a branch in OnActionProperty.
LumProperty* LumLight::AddAction(const std::string& name) { return CreateProperty(name, LUM_PROPERTY_BOOLEAN, false); }

// Runs once from either constructor. The names given here are also matched as text in
// IsPropertyShown and GetPropertyDescription, so a renamed property must be changed there too.
void LumLight::Build(const std::string& presetsPath)
{
    LumBase::SetName("Light");
    m_pType = AddEnum("Light:Type", {"Point light", "Directional light", "Spot light"}, kDirectional);
    AddReal("Icon:Scale", 0.0f, FLT_MAX, 1.0f);
    AddEnum("Icon:Show influence", {"Never", "When selected", "Always"}, 1);
    if (LumProperty* p = Add("Icon:Attenuation segments", LUM_PROPERTY_INTEGER))
    {
        p->SetClamp(3, 1073741823);
        p->SetInt(5);
    }
    // Created here with a lone blank option to hold its place in the property order; the real
    // names are filled in below, once the presets are read.
    m_pPreset = AddEnum("Environment:Preset", {" "}, 0);
    m_pDirColor = AddColor("Environment:Directional:Color", 0xffffffffu);
    m_pDirIntensity = AddReal("Environment:Directional:Intensity", 0.0f, FLT_MAX, 2.0f);
    m_pSky = AddColor("Environment:Ambient:Sky", 0xff5391d3u);
    m_pHorizon = AddColor("Environment:Ambient:Horizon", 0xffb2e3ffu);
    m_pAmbientColor = AddColor("Color:Ambient", 0xffcececeu);
    m_pGround = AddColor("Environment:Ambient:Ground", 0xff8a8570u);
    m_pAmbientIntensity = AddReal("Environment:Ambient:Intensity", 0.0f, FLT_MAX, 0.4f);
    m_pSpecular = AddColor("Color:Specular", 0xffffffffu);
    // The constant term can't go below 1 while the other two may be 0, so the sum of the three
    // terms stays at least 1 at any distance.
    m_apAttenuation[0] = AddReal("Attenuation:Constant", 1.0f, FLT_MAX, 1.0f);
    m_apAttenuation[1] = AddReal("Attenuation:Linear", 0.0f, FLT_MAX, 0.0f);
    m_apAttenuation[2] = AddReal("Attenuation:Quadratic", 0.0f, FLT_MAX, 0.0f);
    m_pSpotAngle = AddReal("Spotlight:Angle", 0.0f, 90.0f, 45.0f);
    m_pSpotFocus = AddReal("Spotlight:Focus", 0.0f, 1.0f, 0.25f);
    m_apOcclusion[0] = AddReal("Ambient Occlusion:Brightness", -1.0f, 1.0f, 0.0f);
    m_apOcclusion[1] = AddReal("Ambient Occlusion:Contrast", -1.0f, 1.0f, 0.0f);
    m_apOcclusion[2] = AddReal("Ambient Occlusion:Min", 0.0f, 1.0f, 0.25f);
    m_apOcclusion[3] = AddReal("Ambient Occlusion:Max", 0.0f, 1.0f, 1.0f);
    m_pOcclusionRender = AddAction("Ambient Occlusion:Computation:Render");
    m_pOcclusionClear = AddAction("Ambient Occlusion:Computation:Clear");
    m_pShadowQuality = AddEnum("Shadows:Quality", std::vector<std::string>(kShadowQualities, kShadowQualities + 6), 2);
    m_pShadowBias = AddReal("Shadows:Bias", 0.0f, 1.0f, 0.5f);
    m_pShadowGround = AddReal("Shadows:Ground weight", 0.0f, 1.0f, 0.3f);

    m_vPresets = presetsPath.empty() ? std::vector<SLightPreset>() : ReadPresets(presetsPath);
    std::vector<std::string> vNames;
    for (const SLightPreset& preset : m_vPresets)
        vNames.push_back(preset.m_sName);
    // The blank entry comes last, so its index equals the number of presets read. With three
    // presets, 0 to 2 are presets and 3 is blank. Update selects it after a manual edit, and
    // ApplyPreset ignores it as out of range.
    vNames.emplace_back(" ");
    if (m_pPreset != nullptr)
    {
        m_pPreset->SetOptions(vNames, {});
        m_pPreset->SetInt(0);
    }

    m_pCopy = AddAction("Commands:Copy");
    m_pPaste = AddAction("Commands:Paste");
    CreateTransformProperties(false, true, false);
    ResetRotation();
    // The minimum lies above the maximum on all three axes, so this box encloses no point.
    LumBoundingBox box;
    box.m_vecMin = {1.0f, 1.0f, 1.0f};
    box.m_vecMax = {-1.0f, -1.0f, -1.0f};
    SetBoundingBox(box);
}

// Collects the "Preset" elements among the children of the top element, in file order, which
// becomes the option order. A file that can't be loaded, or has no children, gives an empty list.
// Attributes that are absent keep the defaults of SLightPreset.
std::vector<SLightPreset> LumLight::ReadPresets(const std::string& path)
{
    std::vector<SLightPreset> vPresets;
    LumMasterXMLInterface xml;
    if (!xml.LoadFile(path) || !xml.GoToTop() || !xml.GoToFirstChild())
        return vPresets;
    do
    {
        // In a do-while loop, continue jumps to the condition, so the step to the next sibling
        // still happens and a foreign element can't stall the loop.
        if (xml.GetElementName() != "Preset")
            continue;
        SLightPreset preset;
        preset.m_sName = xml.ReadAttributeString("Name", preset.m_sName);
        preset.m_fIntensity = xml.ReadAttributeFloat("Intensity", preset.m_fIntensity);
        preset.m_fAmbientIntensity = xml.ReadAttributeFloat("Ambient_Intensity", preset.m_fAmbientIntensity);
        preset.m_fAltitude = xml.ReadAttributeFloat("Altitude", preset.m_fAltitude);
        preset.m_fExposure = xml.ReadAttributeFloat("Exposure", preset.m_fExposure);
        preset.m_fSaturation = xml.ReadAttributeFloat("Saturation", preset.m_fSaturation);
        preset.m_fVignette = xml.ReadAttributeFloat("Vignette", preset.m_fVignette);
        ReadColorAttribute(xml, "Color", preset.m_afColor);
        ReadColorAttribute(xml, "Sky", preset.m_afSky);
        ReadColorAttribute(xml, "Horizon", preset.m_afHorizon);
        ReadColorAttribute(xml, "Ground", preset.m_afGround);
        vPresets.push_back(preset);
    } while (xml.GoToNextSibling());
    return vPresets;
}

// ---------------------------------------------------------------------------------------------
// Update and presets

void LumLight::Update()
{
    LumDisplayObject::Update();
    LumSysApp* pApp = LumSysApp::GetInstance();
    // While a preset or a paste is writing values, this block must be skipped: the changed colours
    // would otherwise count as manual edits and reset the preset to blank.
    if (!m_bApplying)
    {
        // The preset is tested first, so if it changed together with a colour or an intensity, the
        // preset wins and overwrites them.
        if (Changed(m_pPreset))
        {
            ApplyPreset(m_pPreset->GetInt());
        }
        else if (Changed(m_pDirColor) || Changed(m_pDirIntensity) || Changed(m_pSky) || Changed(m_pHorizon) ||
                 Changed(m_pGround) || Changed(m_pAmbientIntensity))
        {
            // A manual edit means the values no longer match a named preset, so the choice moves
            // to the blank entry behind the last one.
            if (m_pPreset != nullptr)
                m_pPreset->SetInt(GetPresetCount());
            if (pApp != nullptr)
                pApp->RequestPropertyBarRefresh(false, false);
        }
    }
    // The cached float colours are refreshed on each update, whether or not the property changed.
    // The diffuse colour comes from the directional environment colour.
    if (m_pAmbientColor != nullptr)
        LumUnpackColor(m_pAmbientColor->GetRawValue().m_uiBits, m_afAmbient);
    if (m_pDirColor != nullptr)
        LumUnpackColor(m_pDirColor->GetRawValue().m_uiBits, m_afDiffuse);
    if (m_pSpecular != nullptr)
        LumUnpackColor(m_pSpecular->GetRawValue().m_uiBits, m_afSpecular);

    // Attenuation applies to point and spot lights, the cone settings to spot lights alone. A
    // missing type property counts as directional.
    const int nType = m_pType != nullptr ? m_pType->GetInt() : kDirectional;
    for (LumProperty* p : m_apAttenuation)
    {
        if (p != nullptr)
            p->SetEnabled(nType != kDirectional);
    }
    if (m_pSpotAngle != nullptr)
        m_pSpotAngle->SetEnabled(nType == kSpot);
    if (m_pSpotFocus != nullptr)
        m_pSpotFocus->SetEnabled(nType == kSpot);

    LumProperty* pMin = m_apOcclusion[2];
    LumProperty* pMax = m_apOcclusion[3];
    // Keeps Min at or below Max by moving the value that was not just edited. Lowering Max to 0.1
    // with Min at 0.25 pulls Min down to 0.1; raising Min to 0.8 with Max at 0.5 lifts Max to 0.8.
    // If both changed, Min follows Max.
    if (pMin != nullptr && pMax != nullptr && pMax->GetFloat() < pMin->GetFloat())
    {
        if (pMax->IsChanged())
            pMin->SetFloat(pMax->GetFloat());
        else
            pMax->SetFloat(pMin->GetFloat());
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(false, false);
    }
    if (pApp != nullptr && std::any_of(std::begin(m_apOcclusion), std::end(m_apOcclusion), Changed))
        pApp->RequestUpdate();

    // The model is told just when the quality changes, and gets false for index 0, "Disabled".
    if (Changed(m_pShadowQuality) && m_pModel != nullptr)
        m_pModel->RequestShadowMap(m_pShadowQuality->GetInt() != 0);
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

// Writes the preset's colours, intensities and elevation into the properties. Exposure, saturation
// and vignette are read from the file but not applied here. An index outside the list, the blank
// entry included, changes nothing.
void LumLight::ApplyPreset(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetPresetCount())
        return;
    const SLightPreset& preset = m_vPresets[static_cast<size_t>(nIndex)];
    // Set before the first write and cleared after the rotation, so an Update that runs in between
    // doesn't treat these values as user edits.
    m_bApplying = true;
    const auto setColor = [](LumProperty* p, const float afColor[3]) {
        if (p != nullptr)
            p->SetColor(afColor[0], afColor[1], afColor[2], 1.0f);
    };
    setColor(m_pDirColor, preset.m_afColor);
    setColor(m_pSky, preset.m_afSky);
    setColor(m_pHorizon, preset.m_afHorizon);
    setColor(m_pGround, preset.m_afGround);
    if (m_pAmbientIntensity != nullptr)
        m_pAmbientIntensity->SetFloat(preset.m_fAmbientIntensity);
    if (m_pDirIntensity != nullptr)
        m_pDirIntensity->SetFloat(preset.m_fIntensity);

    // Keep the compass direction, take the elevation from the preset.
    LumMatrix4 current;
    GetMatrix(current);
    // Row 2 plus row 3 is where the matrix takes the point (0, 0, 1), with row vectors. Its x and
    // y give the compass angle: x 0 and y 1 yield 90 degrees. If both are 0, atan2 returns 0 and
    // the azimuth is 0.
    const float fX = current.At(2, 0) + current.At(3, 0);
    const float fY = current.At(2, 1) + current.At(3, 1);
    const float fAzimuth = std::atan2(fY, fX) * 57.29577951308232f;
    // NaN is replaced first because std::clamp would pass it through. The altitude is a fraction
    // of a right angle: 0.5 becomes a 45 degree turn about Y, and 1.7 is held to 1, or 90 degrees.
    const float fAltitude = std::clamp(std::isnan(preset.m_fAltitude) ? 0.0f : preset.m_fAltitude, 0.0f, 1.0f);
    LumMatrix4 rotation;
    rotation.RotateAxisAngle({0.0f, 0.0f, 1.0f}, fAzimuth);
    rotation.RotateAxisAngle({0.0f, 1.0f, 0.0f}, fAltitude * 90.0f);
    SLumAxisAngle axisAngle;
    rotation.ToAxisAngle(axisAngle);
    // A rotation without a usable axis is replaced by 0 degrees about X, so the stored axis is
    // never the zero vector.
    if (axisAngle.m_fX == 0.0f && axisAngle.m_fY == 0.0f && axisAngle.m_fZ == 0.0f)
        axisAngle = SLumAxisAngle{1.0f, 0.0f, 0.0f, 0.0f};
    SetRotation(axisAngle);
    m_bApplying = false;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        // The current tree window's background goes back to its first style.
        if (LumDisplaySystem* pDocument = pApp->GetCurrentTreeDocument())
        {
            if (LumProperty* pStyle = pDocument->FindProperty("Viewport:Background:Style"))
                pStyle->SetInt(0);
        }
    }
}

// Just sets the property; the shadow map request follows from Update when it sees the change. The
// result is true even if the property is missing.
bool LumLight::SetShadowQuality(int nQuality)
{
    if (m_pShadowQuality != nullptr)
        m_pShadowQuality->SetInt(nQuality);
    return true;
}

bool LumLight::SetEnvironmentPreset(int nPreset)
{
    if (m_pPreset != nullptr)
        m_pPreset->SetInt(nPreset);
    return true;
}

// The blank entry lies outside the preset list, so its index returns an empty string, not the
// single space shown as its option.
std::string LumLight::GetPresetName(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetPresetCount() ? m_vPresets[static_cast<size_t>(nIndex)].m_sName
                                                    : std::string();
}

std::string LumLight::GetShadowQualityName(int nIndex)
{
    return nIndex >= 0 && nIndex < 6 ? kShadowQualities[nIndex] : std::string();
}

// PasteSettings calls this for the effect of reading the property and drops the value, so
// returning a cached number here would change how pasting works.
float LumLight::GetIntensity()
{
    return m_pDirIntensity != nullptr ? static_cast<float>(m_pDirIntensity->GetFloat()) : 1.0f;
}

// Packs brightness, contrast factor, minimum and maximum into x, y, z and w. A missing property
// reads as 0.
LumVector4 LumLight::GetAmbientOcclusionParameters()
{
    LumVector4 out;
    const auto read = [](LumProperty* p) { return p != nullptr ? static_cast<float>(p->GetFloat()) : 0.0f; };
    out.x = read(m_apOcclusion[0]);
    const float fContrast = read(m_apOcclusion[1]);
    // Maps contrast to a factor with 0 as neutral, steeper on the positive side: -1 gives 0, 0
    // gives 1, 0.5 gives 3 and 1 gives 5.
    out.y = (fContrast < 0.0f ? fContrast : 4.0f * fContrast) + 1.0f;
    out.z = read(m_apOcclusion[2]);
    out.w = read(m_apOcclusion[3]);
    return out;
}

int LumLight::GetShadowMapSize()
{
    // A missing property becomes -1, which fails the range test and ends at the smallest size, 32.
    const int nQuality = m_pShadowQuality != nullptr ? m_pShadowQuality->GetInt() : -1;
    return nQuality >= 0 && nQuality < 6 ? kShadowMapSizes[nQuality] : 32;
}

// ---------------------------------------------------------------------------------------------
// Commands

void LumLight::ResetRotation()
{
    SetRotation(SLumAxisAngle{1.0f, 0.0f, 0.0f, 45.0f});
}

// Replaces the content of the shared copy buffer with snapshots of this light's properties. The
// old records are cleared first, so nothing from an earlier copy mixes in.
void LumLight::CopySettings()
{
    std::vector<LumProperty*> vProperties;
    GetPropertyList(vProperties, false);
    PropertyCopyBufferName() = kClipboardOwner;
    PropertyCopyBuffer().clear();
    for (LumProperty* p : vProperties)
        CapturePropertySnapshot(p, PropertyCopyBuffer());
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

// Needs both the light's own tag and at least one record, so settings copied under another owner
// name don't enable the paste command.
bool LumLight::CanPaste() const
{
    return PropertyCopyBufferName() == kClipboardOwner && !PropertyCopyBuffer().empty();
}

void LumLight::PasteSettings()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The undo step is added before any value changes, so it comes ahead of the whole paste.
    if (pApp != nullptr)
        pApp->AddUndoStep(this, "light object paste", false);
    // Keeps Update from reapplying the pasted preset over the pasted colours, or from blanking it
    // because those colours changed. The flag must stay set until the read of the intensity below
    // is done.
    m_bApplying = true;
    std::vector<LumProperty*> vProperties;
    GetPropertyList(vProperties, false);
    for (const SPropertySnapshot& record : PropertyCopyBuffer())
        record.ApplyToObjects(vProperties);
    GetIntensity();  // runs the pending update while pasting
    m_bApplying = false;
    if (pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
}

bool LumLight::IsActionProperty(LumProperty* pProperty)
{
    if (pProperty != nullptr && (pProperty == m_pCopy || pProperty == m_pPaste || pProperty == m_pOcclusionRender ||
                                 pProperty == m_pOcclusionClear))
        return true;
    return LumDisplayObject::IsActionProperty(pProperty);
}

void LumLight::OnActionProperty(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return;
    if (pProperty == m_pCopy)
        return CopySettings();
    if (pProperty == m_pPaste)
        return PasteSettings();
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Render and Clear share one application command; the argument is true for Render and false
    // for Clear.
    if (pProperty == m_pOcclusionRender || pProperty == m_pOcclusionClear)
    {
        if (pApp != nullptr)
            pApp->RunAmbientOcclusionCommand(pProperty == m_pOcclusionRender);
        return;
    }
    // Any property that is none of the four commands above ends here and resets the rotation, so a
    // new command needs its own branch before this point.
    ResetRotation();
    if (pApp != nullptr)
        pApp->RequestRedraw();
}

bool LumLight::IsPropertyShown(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    // Asking about the paste command also refreshes its enabled state from the current copy
    // buffer, before the name test decides on visibility.
    if (pProperty == m_pPaste)
        pProperty->SetEnabled(CanPaste());
    static const char* const kHidden[] = {"Light:Type",          "Icon:Scale",           "Icon:Show influence",
                                          "Icon:Attenuation segments", "Color:Ambient", "Color:Specular",
                                          "Attenuation:Constant", "Attenuation:Linear",  "Attenuation:Quadratic",
                                          "Spotlight:Angle",     "Spotlight:Focus",      "Shadows:Bias",
                                          "Commands:Copy",       "Commands:Paste"};
    const std::string& name = pProperty->GetName();
    for (const char* pszHidden : kHidden)
    {
        if (name == pszHidden)
            return false;
    }
    // Hides names with "Transform:" anywhere in them, not just at the start. What remains visible
    // is mainly the environment, ambient occlusion and shadow settings.
    return name.find("Transform:") == std::string::npos;
}

// Looks the tip up by the exact property name; a null property or a name without an entry goes to
// the base class.
std::string LumLight::GetPropertyDescription(LumProperty* pProperty)
{
    static const char* const kTips[][2] = {
        {"Light:Type", "Type of light: point, directional, or spot"},
        {"Icon:Show influence", "Show the extents of the influence of this light when attenuated"},
        {"Color:Ambient", "Ambient color of the light; unaffected by light direction"},
        {"Environment:Directional:Color", "Diffuse color of the light; affected by light direction"},
        {"Color:Specular", "Specular color of the light; shiny component"},
        {"Attenuation:Linear", "Attenuation (dimming) due to distance; dims linearly"},
        {"Attenuation:Quadratic", "Attenuation (dimming) due to distance squared; dims exponentially"},
        {"Spotlight:Angle", "Angle of the spot light, higher yields wider lighting"},
        {"Spotlight:Focus", "Softens the edges of the spotlight; higher is softer"},
        {"Attenuation:Constant", "Overall dimming effect; to higher the number, the dimmer the light becomes"},
    };
    if (pProperty != nullptr)
    {
        for (const auto& tip : kTips)
        {
            if (pProperty->GetName() == tip[0])
                return tip[1];
        }
    }
    return LumDisplayObject::GetPropertyDescription(pProperty);
}

// ---------------------------------------------------------------------------------------------
// Drawing hooks

void LumLight::SetDrawHooks(GraphicsHook pGraphics, DrawHook pDraw)
{
    s_pGraphicsHook = pGraphics;
    s_pDrawHook = pDraw;
}

void LumLight::InitGraphics()
{
    if (s_pGraphicsHook != nullptr)
        s_pGraphicsHook(*this);
}

void LumLight::Render(int /*nValue*/, bool bPickMode, const SViewParameters* pView, int nPass)
{
    // Nothing is drawn in pick mode or in later passes, so the hook is called with pass 0 alone
    // and can't add the light to a pick.
    if (bPickMode || nPass != 0)
        return;
    if (s_pDrawHook != nullptr)
        s_pDrawHook(*this, pView, nPass);
}
