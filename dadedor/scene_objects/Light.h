#pragma once
// LumLight: the one light of a model. The tree model creates it and owns it for its lifetime;
// the 3D view draws it as a display object (a corner indicator, and the GL light it enables
// while the scene is drawn: LightDraw.cpp through the drawing hooks). It carries the
// environment lighting the view's shaders read (a directional light and a three-colour
// ambient hemisphere, with named presets from "/../app_data/light_presets.xml"), the
// ambient-occlusion tone, the depth-shadow settings and a classic GL light, and copies and
// pastes its settings through the property clipboard. Its rotation is the light's direction.
// Threads: GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumVector.h"

class CTreeModel;
struct SViewParameters;

// One entry of the environment preset library.
struct SLightPreset
{
    std::string m_sName = "Unknown";
    float m_afColor[3] = {1, 1, 1};
    float m_afSky[3] = {1, 1, 1};
    float m_afHorizon[3] = {1, 1, 1};
    float m_afGround[3] = {1, 1, 1};
    float m_fIntensity = 1.0f;
    float m_fAmbientIntensity = 0.25f;
    float m_fAltitude = 0.5f;
    // Kept with the preset; nothing applies them.
    float m_fExposure = 1.0f;
    float m_fSaturation = 0.0f;
    float m_fVignette = 0.1f;
};

class LumLight : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // The owner tag of the property clipboard while it holds light settings.
    static const char* const kClipboardOwner;  // "Light object"

    // Reads the presets from the application folder's "/../app_data/light_presets.xml".
    explicit LumLight(CTreeModel* pModel);
    // With a presets file of the caller's (tests); an empty path reads none.
    LumLight(CTreeModel* pModel, const std::string& presetsPath);
    ~LumLight() override;

    // --- display-object interface ---
    // 0xb8c41d0a 0x43974921 0x46199dbf 0xb024e22e, as the wind object answers: never identify
    // either by it.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Light"; }
    void InitGraphics() override;
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    std::string GetPropertyDescription(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool IsIncludedInBounds() const override { return false; }
    bool Supports3dRendering() const override { return true; }
    bool IsDrawnFirst() const override { return true; }
    // Pass 0 only, outside pick passes: the drawing hook the GL layer installs (nothing
    // without it, as in unit tests).
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    using DrawHook = void (*)(LumLight& light, const SViewParameters* pView, int nPass);
    using GraphicsHook = void (*)(LumLight& light);
    static void SetDrawHooks(GraphicsHook pGraphics, DrawHook pDraw);

    // "Environment:Directional:Intensity", or 1 without it.
    virtual float GetIntensity();

    // (brightness, contrast mapped -1..1 -> 0..5, min, max).
    LumVector4 GetAmbientOcclusionParameters();
    // The depth shadow map's side for "Shadows:Quality" 0..5: 32, 1024 ... 16384; 32 otherwise.
    int GetShadowMapSize();
    static int GetShadowQualityCount() { return 6; }
    static std::string GetShadowQualityName(int nIndex);
    bool SetShadowQuality(int nQuality);
    bool SetEnvironmentPreset(int nPreset);
    int GetPresetCount() const { return static_cast<int>(m_vPresets.size()); }
    std::string GetPresetName(int nIndex) const;
    const std::vector<SLightPreset>& GetPresets() const { return m_vPresets; }

    void CopySettings();
    bool CanPaste() const;
    void PasteSettings();
    // Rotation axis (1, 0, 0), angle 45.
    void ResetRotation();

    // The colours handed to GL, refreshed by every Update (components 0..1, red first).
    const float* GetAmbientColor() const { return m_afAmbient; }
    const float* GetDiffuseColor() const { return m_afDiffuse; }
    const float* GetSpecularColor() const { return m_afSpecular; }

    CTreeModel* GetModel() const { return m_pModel; }

    // Reads a presets file into the list (empty when it does not load or its root has no
    // child). Colour texts use Qt's colour names ("#rgb" ... "#rrrrggggbbbb", SVG keywords);
    // a text that does not parse gives black.
    static std::vector<SLightPreset> ReadPresets(const std::string& path);

    // Display-list ids of the indicator meshes and the texture id, set by the GL layer.
    unsigned int m_auiMeshLists[4] = {0, 0, 0, 0};
    unsigned int m_uiTexture = 0;
    bool m_bGraphicsLoaded = false;

private:
    void Build(const std::string& presetsPath);
    void ApplyPreset(int nIndex);
    LumProperty* Add(const std::string& name, int32_t nType);
    LumProperty* AddReal(const std::string& name, float fLow, float fHigh, float fDefault);
    LumProperty* AddEnum(const std::string& name, const std::vector<std::string>& names, int nDefault);
    LumProperty* AddColor(const std::string& name, uint32_t uiPacked);
    LumProperty* AddAction(const std::string& name);

    CTreeModel* m_pModel = nullptr;
    std::vector<SLightPreset> m_vPresets;
    bool m_bApplying = false;
    float m_afAmbient[4] = {0, 0, 0, 1};
    float m_afDiffuse[4] = {1, 1, 1, 1};
    float m_afSpecular[4] = {1, 1, 1, 1};

    LumProperty* m_pType = nullptr;
    LumProperty* m_pPreset = nullptr;
    LumProperty* m_pDirColor = nullptr;
    LumProperty* m_pDirIntensity = nullptr;
    LumProperty* m_pSky = nullptr;
    LumProperty* m_pHorizon = nullptr;
    LumProperty* m_pAmbientColor = nullptr;
    LumProperty* m_pGround = nullptr;
    LumProperty* m_pAmbientIntensity = nullptr;
    LumProperty* m_pSpecular = nullptr;
    LumProperty* m_apAttenuation[3] = {nullptr, nullptr, nullptr};
    LumProperty* m_pSpotAngle = nullptr;
    LumProperty* m_pSpotFocus = nullptr;
    LumProperty* m_apOcclusion[4] = {nullptr, nullptr, nullptr, nullptr};  // brightness, contrast, min, max
    LumProperty* m_pOcclusionRender = nullptr;
    LumProperty* m_pOcclusionClear = nullptr;
    LumProperty* m_pShadowQuality = nullptr;
    LumProperty* m_pShadowBias = nullptr;
    LumProperty* m_pShadowGround = nullptr;
    LumProperty* m_pCopy = nullptr;
    LumProperty* m_pPaste = nullptr;
};

// Installs the GL drawing of every light (the GL layer; called once at start-up).
void InstallLightDrawing();
