#pragma once
// The options of a plain (non-game) export as the export mesh form holds them: the 38 option
// keys with their form defaults, the rules that keep them consistent for the target format, an
// options file ("Export Options (*.ini)", section "Options") read on top, and the record
// (SExportSettings) they give. The command-line export uses it without any dialog.
//
// A plain value object; one thread. Failures are returned as false with the reason; nothing
// is printed here.
#include <string>

#include "dadedor/tree_geometry/ExportSettings.h"

class CTreeModel;
class QSettings;

// Which groups and rows the options form shows for a target extension (lower case, no dot).
struct SExportMeshLayout
{
    bool m_bGroupBy = true;
    bool m_bInclude = true;
    bool m_bIncludeRows = true;      // "Geometry", "Branch seam blending", "Leaf references", "Branch spines"
    bool m_bIncludeBones = true;
    bool m_bTransform = true;
    bool m_bUnwrapAndVariations = true;
    bool m_bAnimation = true;
    bool m_bAnimationMoved = false;  // "Animation" takes the place of "Transform"
    bool m_bGrowthRow = false;
    bool m_bFormatOptions = true;
    bool m_bAlembicRows = false;     // "Format", "Leaf references", "Include velocity", "Extra attributes"
    bool m_bFbxRows = false;         // "Cache format", "Compatible", "File per frame", "Smooth bones"
    bool m_bSaveLoad = true;

    static SExportMeshLayout ForExtension(const std::string& extension);
};

class CExportMeshOptions
{
public:
    // The form defaults.
    CExportMeshOptions();

    // Prepares the options for the model (not owned, may be null) and the target path: the
    // target's lower-case extension selects the rules; the model's timeline gives its end frame
    // and wind flag. Applies the rules.
    void SetFormat(const CTreeModel* pModel, const std::string& path);

    // Reads the keys of the file's "Options" section in key order; keys it lacks keep their
    // values. False, with the reason in error, when the file is missing or unreadable, its INI
    // text cannot be parsed, it has no "Options" section, a key is unknown or a value is not of
    // its key's type or outside its list; the keys read before the fault stay applied.
    bool LoadOptionsFile(const std::string& path, std::string& error);
    // True when the last options file asked for branch seam blending and the format leaves it
    // out (OBJ: its vertices carry no opacity for the blend bands).
    bool FileSeamBlendingLeftOut() const;

    // The record: grouping from the three grouping keys, every other key into its field, then
    // the combination rules. Game flag and selection are the caller's to set.
    SExportSettings GetSettings() const;

    // The value of one key as the form holds it (lists: the index; reals as doubles).
    double GetValue(const std::string& key) const;
    // The number of keys (38) and their names in order; -1 for a name that is not a key.
    static int GetKeyCount();
    static const char* GetKeyName(int nIndex);
    static int GetKeyIndex(const std::string& key);

    // By key index, for a form that mirrors the options. GetValueAt reads the value as the rules
    // leave it; SetValueAt holds reals to their field's range and decimals and applies the
    // rules; Apply then runs the rules and the frame count.
    double GetValueAt(int nIndex) const;
    void SetValueAt(int nIndex, double dValue);
    void Apply();

    // Whether the rules leave a key's field (its label) enabled. A disabled key reads as
    // cleared, but keeps the value it was set to (or its default) for when it applies again.
    bool IsEnabled(int nIndex) const;
    bool IsLabelEnabled(int nIndex) const;
    // True when wind or growth animates the export (frame rate and total frames enabled).
    bool IsAnimated() const;
    // The text of "Total frames".
    std::string GetTotalFramesText() const;
    // The lower-case extension given to SetFormat.
    const std::string& GetExtension() const { return m_sExtension; }

    // The 38 keys of a settings group the caller has entered. Reading applies the keys that are
    // present and valid one at a time, the grouping keys as radio buttons, then the rules;
    // other keys keep their values.
    void ReadOptions(QSettings& settings);
    void WriteOptions(QSettings& settings) const;
    // The settings group of an extension's stored options.
    static std::string SettingsGroup(const std::string& extension);

    // The wind strength the model's wind heads for, and whether its wind object's quality is
    // draft (GetSettings passes that on). Call before stored options are read. Null: nothing.
    void TakeModelWind(const CTreeModel* pModel);

private:
    // Stores one value read from settings or an option file, then updates the rules.
    void StoreReadValue(int nIndex, double dValue);
    void UpdateRules();
    void AnimationChange();

    double m_adValues[38];  // as set: form defaults, then stored options, a file, the form
    double m_adRuled[38];   // the same with the rules applied: what the form shows and exports
    std::string m_sExtension;
    bool m_bFileAskedSeams = false;  // the options file set IncludeBranchSeamBlending true
    unsigned int m_uiEndFrame = 300;
    bool m_bTimelineWind = false;
    bool m_bWindDraft = false;  // the model's wind quality is not "Production"
};
