#pragma once
// The main window's preference record: 23 values stored under "preferences/" + field name in
// the application's settings. Loaded at start-up (interactive only), written when the main
// window is destroyed. The field table gives each value's kind, default and the range of the
// control that edits it; Load clamps every stored value into that range, so a hand-edited or
// damaged settings file cannot give an autosave interval of 0 or a texture size of 0.
#include <variant>
#include <vector>

class QSettings;

struct SAppPreferences
{
    float m_fDisplayScaling;
    bool m_bHighlightSelectedGeneratorsNodes;
    bool m_bWarnAboutNodeEditLosses;
    float m_fSizeIndicator;
    int m_nFanVisibility;  // 0 always shown, 1 while the model's wind is on, 2 never
    bool m_bMultithreading;
    bool m_bAlwaysUseNativeFileDialog;
    bool m_bReversePanning;
    bool m_bReverseRotating;
    bool m_bReverseZooming;
    int m_eControlScheme;  // 0 default, 1 and 2 the two other navigation schemes
    bool m_bEnableAutosave;
    bool m_bNotifyInConsole;
    float m_fAutosaveInterval;  // minutes
    bool m_bUseGroupStacking;
    bool m_bSmoothScrolling;
    int m_iGroupClick;  // 0 reveals, 1 slams to top
    bool m_bUseSliders;
    int m_nSamples;        // 0 off, 1 two, 2 four, 3 eight samples
    int m_nShadowSamples;  // 0 to 4
    int m_nMaxTextureResolution;  // 512, 1024, 2048 or 4096
    bool m_bFlipNormalsOnBacksides;
    bool m_bAllowAnalytics;
    // The node budget of every model: children of one parent from one generator, and nodes of
    // one model (kept in the settings file; no control edits them).
    int m_nMaxChildrenPerNode;
    int m_nMaxNodesPerModel;

    SAppPreferences() { SetDefaults(); }

    void SetDefaults();
    // Each "preferences/<field>" key that exists is read over its field, clamped to the
    // field's range; a value that is not a number of the field's kind keeps the field as it is.
    void Load(QSettings& settings);
    void Save(QSettings& settings) const;
};

// One row of the preference table.
struct SAppPreferenceField
{
    enum class EKind
    {
        Bool,
        Int,           // clamped to [m_dMin, m_dMax]
        Float,         // clamped to [m_dMin, m_dMax]; not finite keeps the field
        TextureSize,   // the power of two of the size combo nearest the value, within [m_dMin, m_dMax]
    };
    const char* m_pszName;
    EKind m_eKind;
    std::variant<bool SAppPreferences::*, int SAppPreferences::*, float SAppPreferences::*> m_pMember;
    double m_dDefault;
    double m_dMin;
    double m_dMax;
};

// The 23 fields in record order.
const std::vector<SAppPreferenceField>& AppPreferenceFields();

// The texture-size combo's conversions: index = int(log2(value) + 0.5) - 9, clamped to 0..3;
// value = 2^(index + 9).
int TextureSizeToComboIndex(int nValue);
int ComboIndexToTextureSize(int nIndex);
