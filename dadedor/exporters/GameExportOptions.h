#pragma once
// The options of a game export as its dialog holds them: 31 stored keys (bools, list indices,
// the scale and three packing names) with the form's initial states, which of them an
// exporter's hook has locked (disabled), the three packing lists read from the data folders,
// the five presets, the reset to an adapted form's defaults, and the export record they give.
// Stored per target extension in "ExportMeshDialog2_<ext>game", apart from the plain export
// dialog's group. A plain value object; one thread; nothing is printed here.
#include <string>
#include <vector>

#include "dadedor/tree_geometry/ExportSettings.h"

class QSettings;

// One packing list: a file's complete base name is what is stored and exported, its shown text
// that name with blanks for "_" (what the presets search). No current entry: -1.
struct SGamePackingList
{
    std::vector<std::string> m_vNames;
    int m_nCurrent = -1;
    bool m_bEnabled = true;

    // The item data of the current entry, empty without one.
    std::string Current() const;
    static std::string ShownText(const std::string& name);
    // The complete base names of the folder's "*.xml" files, sorted by name regardless of case
    // (then by bytes, so the order never depends on the listing); the chosen entry is the last
    // exact (case-sensitive) match of wanted, else the first. A missing folder gives no entries.
    void Fill(const std::string& folder, const std::string& wanted);
};

class CGameExportOptions
{
public:
    enum EPacking
    {
        PACKING_TEXTURE,
        PACKING_VERTEX,
        PACKING_BILLBOARD_VERTEX,
        PACKING_COUNT
    };
    static constexpr int kKeyCount = 31;

    // The form's initial states, every key enabled, empty packing lists.
    CGameExportOptions();

    // The 31 keys in the order they are read and written; -1 for a name that is no key.
    static int GetKeyCount() { return kKeyCount; }
    static const char* GetKeyName(int nIndex);
    static int GetKeyIndex(const std::string& key);
    // The packing list a key names, or -1.
    static int GetKeyPacking(int nIndex);

    // Bools as 0/1, lists by index, the scale as a double. A radio button set to true clears the
    // others of its group; set to false it changes nothing (a group always keeps one button).
    // A list index outside its list is ignored; the scale is held to 0..1e9 at two decimals.
    // Packing keys have no number (0; SetValueAt ignores them).
    double GetValueAt(int nIndex) const;
    void SetValueAt(int nIndex, double dValue);
    double GetValue(const std::string& key) const { return GetValueAt(GetKeyIndex(key)); }
    void SetValue(const std::string& key, double dValue) { SetValueAt(GetKeyIndex(key), dValue); }
    // The number of entries of a list key (0 for other keys).
    static int GetListSize(int nIndex);

    // A disabled key is locked: reading stored options and Reset leave it; presets still set it.
    // A packing key's flag is its list's.
    bool IsEnabled(int nIndex) const;
    void SetEnabled(int nIndex, bool bEnabled);

    SGamePackingList& Packing(EPacking ePacking) { return m_aPacking[ePacking]; }
    const SGamePackingList& Packing(EPacking ePacking) const { return m_aPacking[ePacking]; }

    // "ExportMeshDialog2_" + the lower-cased text after the path's last "." + "game".
    static std::string SettingsGroup(const std::string& exportPath);
    // Reads the stored keys of a group the caller has entered, each enabled key with its current
    // state as the default, then fills the enabled packing lists from the application folder's
    // "../texture_packing" and "../vertex_packing".
    void ReadStored(QSettings& settings, const std::string& applicationFolder);
    // Writes all 31 keys, enabled or not, into a group the caller has entered.
    void WriteStored(QSettings& settings) const;

    // The preset list's entries: 0 is the blank entry (nothing happens), 1 "Standard", 2 and 3
    // "Unreal Engine 4" (one draw call), 4 and 5 "Unity" (one draw call).
    static int GetPresetCount() { return 6; }
    static const char* GetPresetName(int nIndex);
    void ApplyPreset(int nIndex);
    // Every enabled key but the packing names takes the value of the defaults (a form the same
    // exporter adapted).
    void ResetTo(const CGameExportOptions& defaults);

    // The export record: game flag and grouping by kind are the caller's to set.
    SExportSettings GetSettings() const;

private:
    double m_adValues[kKeyCount];
    bool m_abEnabled[kKeyCount];
    SGamePackingList m_aPacking[PACKING_COUNT];
};
