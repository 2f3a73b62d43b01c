#pragma once
// CFan: the wind object of one model, a scene object named "Fan". It holds every wind setting
// as properties for four wind algorithms (UE4 and Unity with the legacy styles, Visual Effects,
// the run-time SDK and Lumberyard), picks the wind shader mode and its #define block, and fills
// the model's run-time wind state from its settings. Its rotation is the wind direction.
//
// The tree model creates exactly one, passing itself, and deletes it with the model.
// Threads: GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumVector.h"

class CSplineProperty;
class CTreeModel;
class CWindStateMgr;
class LumBezierSpline;
struct SViewParameters;
struct SWindWizardAnswers;
namespace FanPresetTables {
struct SBranchColumn;
struct SFrondColumn;
struct SLeafColumn;
}  // namespace FanPresetTables

// One control point of a fixed curve: position, tangent, weight.
struct SFanCurvePoint
{
    float m_fX, m_fY, m_fTx, m_fTy, m_fWeight;
};

class CFan : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // "Settings:Algorithm" values.
    enum EAlgorithm
    {
        ALGORITHM_UE4 = 0,
        ALGORITHM_UNITY = 1,
        ALGORITHM_VFX = 2,
        ALGORITHM_LUMBERYARD = 3,
        ALGORITHM_SDK = 4,
    };
    // "Presets:Style" values (UE4 and Unity).
    enum EStyle
    {
        STYLE_NO_WIND = 1,
        STYLE_PALM = 8,
        STYLE_FASTEST = 32,
        STYLE_FAST = 64,
        STYLE_BETTER = 128,
        STYLE_BEST = 256,
    };
    // The owner tag of the property clipboard while it holds wind settings.
    static const char* const kClipboardOwner;  // "Fan object"
    // The name under which the run-time SDK quality is stored (older files hold it as a second
    // "Main:Quality").
    static const char* const kSdkQualityName;

    explicit CFan(CTreeModel* pModel);
    ~CFan() override;

    // --- display-object interface ---
    // The fixed identifier 0xb8c41d0a 0x43974921 0x46199dbf 0xb024e22e (the light answers the
    // same one: never identify either by it).
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Fan"; }
    // The element's extra data; reading it refills the wind state at once.
    void LoadXml(LumMasterXMLInterface& xml) override;
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    bool IsPropertyShown(LumProperty* pProperty) override;
    // Per-frame refill of the wind state.
    void UpdateFrame(bool bFromParent) override;
    bool IsIncludedInBounds() const override { return false; }
    bool Supports3dRendering() const override { return true; }
    bool IsDrawnFirst() const override { return true; }
    // Outside a pick pass: the first-draw fill, the blade spin, then the drawing hook that the
    // GL layer installs (nothing without it, as in unit tests).
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    using DrawHook = void (*)(CFan& fan, const SViewParameters* pView, int nPass);
    using GraphicsHook = void (*)(CFan& fan);
    static void SetDrawHooks(GraphicsHook pGraphics, DrawHook pDraw);
    // With the GL context current: the graphics hook (the fan's meshes and texture), then the
    // wind-state fill.
    void InitGraphics() override;
    // Scales the wind's distances by the factor of a whole-tree scale.
    virtual void ScaleWind(float fFactor);

    // --- settings ---
    void ResetDefaults();
    void ResetLumberyardDefaults();
    void ApplyVfxDefaults();
    void ResetSdkWindDefaults();
    // The strength range of the algorithm and, for UE4 and Unity (with bSwitches), the switches
    // of the style.
    void ApplyLegacyStyle(bool bSwitches = true);
    // Sets the state's type to the shader mode, re-applies the legacy switches of that mode and
    // stores the legacy feature flags; rebuilds shaders and caches when they changed or bForce.
    void SyncWindState(CWindStateMgr& state, bool bForce);
    // "Settings:Enabled", refreshed.
    bool IsEnabled();

    // --- shader mode ---
    int GetShaderMode();
    std::string GetShaderModeDefines();
    bool UsesGrassWind();
    void HideRollingProperties();

    // --- wind state ---
    void FillWindState(CWindStateMgr& state);
    // Fields 0 to 8 of any block; a null block is reported and nothing is written.
    void FillCommonConfig(float* pConfig);
    // Sets the state's type to the shader mode and fills it; true when the type was OFF before.
    bool UpdateWindState(CWindStateMgr& state);
    float GetCurrentStrength();
    // The tree height of the fills: the top of the model bounds, 0 at least, 50 without bounds.
    float ComputeTreeHeight() const;

    // --- commands ---
    void ToggleEnabled();
    void ToggleGusting();
    void DisableGusting();
    bool IsGustingEnabled();
    float GetGustFrequency();
    void SetGustFrequency(float fFrequency);
    float GetGustStrength();
    float GetGustVariance();
    void SetGustStrength(float fStrength);
    void SetGustVariance(float fVariance);
    // Conditions 0 "Breezy" to 4 "Stormy"; switches wind on when it is off.
    void ApplyWindCondition(int nCondition);
    void CopySettings();
    bool CanPaste() const;
    void PasteSettings();
    // Selects the generators whose nodes use the wind level; an information box when none.
    void SelectWindLevelGenerators(int nLevel);
    // Writes the Visual Effects curves as source text into a file of the temporary folder and
    // prints where it went; returns the path (empty when it could not be written).
    std::string WriteWizardHelp();
    void PrintCurveCode(std::string& out, const char* pszArray, int nIndex, const char* pszMember,
                        CSplineProperty* pCurve);
    // --- wind wizard (FanWizard.cpp) ---
    // Lumberyard: an advice box. Otherwise asks for the answers (AskWindWizard) and, when they
    // are accepted, applies them as one undo step "Wind wizard".
    void RunWindWizard();
    // The first answers of a run: one identification row per leaf-type generator in model
    // order, each with its generator and the choice its name suggests.
    SWindWizardAnswers PrepareWindWizard() const;
    // Records the undo step (every generator, then the wind object), runs the preset family of
    // the algorithm for the model choice (an index outside 0-6 runs none), switches wind on and
    // refreshes the tree-level wind data. Rows whose generator has left the model are skipped.
    void ApplyWindWizard(const SWindWizardAnswers& answers);
    // The model's height (top of its bounds, 0 at least and for empty bounds) and the longest
    // branch of wind level 1 (1 when there is none).
    void MeasureTree(float& fHeight, float& fLength);
    // The generators' "Wind:Apply" and "Wind:Weight" after resetting every wind curve: the
    // run-time SDK and Visual Effects rule, and the legacy rule.
    void SetGeneratorWindFlags(const SWindWizardAnswers& answers);
    void SetLegacyGeneratorWindFlags(const SWindWizardAnswers& answers);
    // The three preset families, each for the answers' model choice 0-6.
    void ApplyLegacyPreset(const SWindWizardAnswers& answers);
    void ApplySdkPreset(const SWindWizardAnswers& answers);
    void ApplyVfxPreset(const SWindWizardAnswers& answers);
    // The leaf steps of the families: legacy leaf groups, the run-time SDK ripple, the Visual
    // Effects leaf groups.
    void SetupLegacyLeafMotion(const SWindWizardAnswers& answers, int nMode);
    void ApplyWizardLeafRows(const SWindWizardAnswers& answers);
    void ApplyVfxLeafDescription(const SWindWizardAnswers& answers);

    // Older files hold the run-time SDK quality as a second "Main:Quality": the property that
    // the nth (from 0) element of that name in one file goes to, or null for none.
    LumProperty* FindRepeatedProperty(const std::string& name, int nOccurrence) const;

    CTreeModel* GetModel() const { return m_pModel; }
    float GetBladeAngle() const { return m_fBladeAngle; }
    // The blade spin of one frame at time t (seconds): only while wind is on.
    void AdvanceBlades(double dTime, float fStrength);
    // True until the first draw has refilled the state.
    bool IsFirstDrawPending() const { return m_bFirstDrawFill; }

    // --- drawing (FanDraw.cpp, GL context current) ---
    // What the corner indicator needs of a pane.
    struct SCornerView
    {
        int m_anViewport[4] = {0, 0, 0, 0};  // x, y, width, height in pixels
        float m_fNear = 1.0f, m_fFar = 1000.0f;
        LumVector3 m_vRight{1, 0, 0}, m_vUp{0, 0, 1}, m_vView{0, 1, 0};
        int m_nIndicatorMode = 2;            // 0 never, 1 while selected, 2 always
        float m_fOverlayScale = 1.0f;
    };
    // Loads the fan meshes and texture from the application folder, then fills the wind state
    // (the graphics hook of the display system calls it through the drawing hook).
    void LoadGraphics();
    // The corner fan of one pane, when the indicator mode asks for it.
    void DrawCornerFan(const SCornerView& view);

    // Display-list ids and texture id, set by the GL layer.
    unsigned int m_uiBodyList = 0;
    unsigned int m_uiBladeList = 0;
    unsigned int m_uiTexture = 0;
    bool m_bGraphicsLoaded = false;

    // --- property handles (null when the container refused one) ---
    struct SBranchLevel
    {
        LumProperty* m_pStyle = nullptr;
        CSplineProperty* m_pDistance = nullptr;
        CSplineProperty* m_pFrequency = nullptr;
        CSplineProperty* m_pWhip = nullptr;
        CSplineProperty* m_pDirectionAdherence = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        LumProperty* m_pOscillationStyle = nullptr;
        LumProperty* m_pSwayBias = nullptr;
        LumProperty* m_pSwayFreq = nullptr;
    };
    struct SLeafGroup
    {
        LumProperty* m_pRippleStyle = nullptr;
        CSplineProperty* m_pRippleDistance = nullptr;
        CSplineProperty* m_pRippleFrequency = nullptr;
        LumProperty* m_pTumbleEnabled = nullptr;
        CSplineProperty* m_pTumbleFlip = nullptr;
        CSplineProperty* m_pTumbleTwist = nullptr;
        CSplineProperty* m_pTumbleFrequency = nullptr;
        CSplineProperty* m_pTumbleDirectionAdherence = nullptr;
        LumProperty* m_pTwitchEnabled = nullptr;
        CSplineProperty* m_pTwitchThrow = nullptr;
        CSplineProperty* m_pTwitchFrequency = nullptr;
        LumProperty* m_pTwitchSharpness = nullptr;
        LumProperty* m_pOcclusionEnabled = nullptr;
        LumProperty* m_pLeewardDampening = nullptr;
    };
    struct SVfxBranch
    {
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pFrequency = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        CSplineProperty* m_pFlexibility = nullptr;  // twist in record 0
        LumProperty* m_pIndependence = nullptr;     // start in record 0
        LumProperty* m_pDisable = nullptr;
        LumProperty* m_pSelect = nullptr;           // records 1 to 4
    };
    struct SVfxLeafGroup
    {
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pTurbulenceFrequency = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        LumProperty* m_pTurbulenceIndependence = nullptr;
        CSplineProperty* m_pFlutterFrequency = nullptr;
        CSplineProperty* m_pFlutter = nullptr;
        LumProperty* m_pShimmer = nullptr;
    };
    struct SVfxFrondGroup
    {
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pTurbulenceFrequency = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        LumProperty* m_pTurbulenceIndependence = nullptr;
        LumProperty* m_pTurbulenceFlexibility = nullptr;  // "Turbulence:Ripple"
    };
    struct SSdkBranch
    {
        CSplineProperty* m_pBend = nullptr;
        CSplineProperty* m_pTurbulence = nullptr;
        CSplineProperty* m_pFrequency = nullptr;
        CSplineProperty* m_pFlexibility = nullptr;  // twist in the shared block
        LumProperty* m_pIndependence = nullptr;     // start in the shared block
        LumProperty* m_pSelect = nullptr;           // branches only
        LumProperty* m_pDisable = nullptr;
    };

    LumProperty* m_apCommands[5] = {};  // Copy, Paste, Reset to defaults, Reset wind weights, Internal use
    LumProperty* m_pWizard = nullptr;
    LumProperty* m_pAlgorithm = nullptr;
    LumProperty* m_pStyle = nullptr;
    LumProperty* m_pEnabled = nullptr;
    LumProperty* m_pStrength = nullptr;
    LumProperty* m_pStrengthResponse = nullptr;
    LumProperty* m_pDirectionResponse = nullptr;
    LumProperty* m_pAnchorOffset = nullptr;
    LumProperty* m_pAnchorScale = nullptr;
    LumProperty* m_pScalarDistance = nullptr;
    LumProperty* m_pScalarFrequency = nullptr;
    LumProperty* m_pScalarAdherence = nullptr;

    LumProperty* m_pVfxQuality = nullptr;
    LumProperty* m_apVfxBranchScalars[5] = {};  // Frequency, Bend, Turbulence, Flexibility, Independence
    SVfxBranch m_asVfxBranches[5];
    LumProperty* m_apVfxLeafScalars[3] = {};    // Rotation, Frequency, Independence
    SVfxLeafGroup m_asVfxLeafGroups[2];
    SVfxFrondGroup m_asVfxFrondGroups[1];

    LumProperty* m_pSdkQuality = nullptr;
    LumProperty* m_pSdkType = nullptr;
    LumProperty* m_apSdkBehavior[3] = {};  // Stiffness:Amount, Stiffness:Up, Stretch
    SSdkBranch m_sSdkShared;
    SSdkBranch m_sSdkBranches;
    LumProperty* m_pSdkRippleBehaviorShimmer = nullptr;
    CSplineProperty* m_pSdkRippleBend = nullptr;
    CSplineProperty* m_pSdkRippleTurbulenceFrequency = nullptr;
    CSplineProperty* m_pSdkRippleTurbulenceAmount = nullptr;
    LumProperty* m_pSdkRippleTurbulenceIndependence = nullptr;
    LumProperty* m_pSdkRippleShimmer = nullptr;
    LumProperty* m_pSdkRippleDisable = nullptr;

    LumProperty* m_pGlobalEnabled = nullptr;
    LumProperty* m_pGlobalPreserveShape = nullptr;
    LumProperty* m_pGlobalHeightExponent = nullptr;
    CSplineProperty* m_pGlobalDistance = nullptr;
    CSplineProperty* m_pGlobalFrequency = nullptr;
    CSplineProperty* m_pGlobalDirectionAdherence = nullptr;

    LumProperty* m_pLyStrength = nullptr;
    LumProperty* m_pLyBending = nullptr;
    LumProperty* m_pLyBranchAmplitude = nullptr;
    LumProperty* m_pLyEdgesAmplitude = nullptr;
    LumProperty* m_pLyDetailFrequency = nullptr;

    SBranchLevel m_asBranchLevels[2];
    LumProperty* m_pLeafEnabled = nullptr;
    LumProperty* m_pLeafGroup = nullptr;
    SLeafGroup m_asLeafGroups[2];

    LumProperty* m_pFrondStyle = nullptr;
    CSplineProperty* m_pFrondDistance = nullptr;
    CSplineProperty* m_pFrondFrequency = nullptr;
    LumProperty* m_pFrondTile = nullptr;
    LumProperty* m_pFrondAdjustLighting = nullptr;
    LumProperty* m_pFrondLightingScalar = nullptr;

    LumProperty* m_pGustEnabled = nullptr;
    LumProperty* m_pGustFrequency = nullptr;
    CSplineProperty* m_pGustStrength = nullptr;
    CSplineProperty* m_pGustDuration = nullptr;
    LumProperty* m_pGustRise = nullptr;
    LumProperty* m_pGustFall = nullptr;

    LumProperty* m_pRollingEnabled = nullptr;
    std::vector<LumProperty*> m_vRolling;  // the Rolling group after "Rolling:Enabled", in order

private:
    void RegisterProperties();
    void RegisterAlgorithmProperties();
    void RegisterVfxProperties();
    void RegisterSdkProperties();
    void RegisterLumberyardProperties();
    LumProperty* AddProperty(const std::string& name, int32_t nType);
    LumProperty* AddEnum(const std::string& name, const std::vector<std::string>& names,
                         const std::vector<int32_t>& values, int32_t nInitial);
    CSplineProperty* NewCurveProperty(const std::string& name);
    CSplineProperty* CreateCurveProperty(const std::string& name, bool bSwitched, bool bProfile);
    CSplineProperty* CreateRangeProperty(const std::string& name);
    CSplineProperty* CreateStrengthCurve(const std::string& name, bool bWithValue);
    // The switch row of a legacy style.
    void ApplyStyleSwitches(int nStyle);
    bool IsStyleShown(LumProperty* pProperty, int nStyle) const;
    bool IsVfxShown(LumProperty* pProperty);
    bool IsSdkShown(LumProperty* pProperty);
    // The wizard's pieces.
    void RecomputeForWizard();
    void ShapeGeneratorWind(const SWindWizardAnswers& answers, bool bLegacy);
    void WriteLegacyTarget(int nTarget, float fValue, const std::vector<SFanCurvePoint>* pShape, bool bSwitchOn);
    void WriteVfxBranches(const FanPresetTables::SBranchColumn& column);
    void WriteVfxFronds(const FanPresetTables::SFrondColumn& column);
    void WriteVfxLeafGroup(int nGroup, const FanPresetTables::SLeafColumn& column);

    CTreeModel* m_pModel;
    float m_fBladeAngle = 0.0f;
    double m_dLastBladeTime = 0.0;
    bool m_bFirstDrawFill = true;
    bool m_bPasting = false;
    // Set by a read (file, undo, paste into): the next update keeps the stored style switches.
    bool m_bStoredSwitches = false;
    uint8_t m_aucLegacyFlags[29] = {};
};

// Writes a curve property's curve and value: the points go into a fresh curve copied into the
// property's own curve, then the value is set (edit notification only when it changed).
void SetFanCurve(CSplineProperty* pCurve, const std::vector<SFanCurvePoint>& vPoints, float fValue);
// Sets a curve property's value, notifying only when it differs.
void SetFanCurveValue(CSplineProperty* pCurve, float fValue);

// Installs the GL drawing of the wind object (FanDraw.cpp, GL layer): call once at start-up,
// beside the framework's GL hooks.
void InstallFanDrawing();
