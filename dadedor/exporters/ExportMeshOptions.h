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

    // The record: grouping from the three grouping keys, every other key into its field, then
    // the combination rules. Game flag and selection are the caller's to set.
    SExportSettings GetSettings() const;

    // The value of one key as the form holds it (lists: the index; reals as doubles).
    double GetValue(const std::string& key) const;
    // The number of keys (38) and their names in order.
    static int GetKeyCount();
    static const char* GetKeyName(int nIndex);

private:
    void UpdateRules();
    void AnimationChange();

    double m_adValues[38];
    std::string m_sExtension;
    unsigned int m_uiEndFrame = 300;
    bool m_bTimelineWind = false;
};
