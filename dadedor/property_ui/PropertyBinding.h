#pragma once
// The binding of the property bar without widgets: which properties all selected objects
// share (by display path), the row class of each, the dock title and the tab to select.
// GUI thread only.
#include <map>
#include <string>
#include <vector>

#include "dadedor/node_core/SylvaformBaseObject.h"

class LumProperty;
class LumPropertyContainer;

// The row classes of the property bar.
enum class ERowClass
{
    Plain,       // a group level, or a kind without an editor of its own
    MultiGroup,  // a multi-property
    Spline,      // a curve property
    Button,      // a Boolean that its owner treats as an action
    Checkbox,    // any other Boolean
    Number,      // Integer or Real
    String,      // String, Filename or Folder
    Color        // Color
};

// The row class of a row made for the property (null: a group level).
ERowClass RowClassFor(LumProperty* pProperty);
const char* RowClassName(ERowClass eClass);

// A property's path in the bar: its display path when it has one, else its name.
std::string PropertyPath(const LumProperty* pProperty);

// One shared path and its bound properties, one per selected object (the first object's first).
struct SSharedRow
{
    std::string m_strPath;
    std::vector<LumProperty*> m_vProperties;
};

// The shared rows of the selection in the first object's registration order. Stale objects
// recompute first; properties their object does not show, paths holding "Reserved:" and paths
// the filter (a case-sensitive regular expression, searched anywhere; empty: none; invalid:
// matches nothing) does not find are left out, as are paths that not every object has exactly
// once.
void CollectSharedRows(const std::vector<LumPropertyContainer*>& vSelection, const std::string& filter,
                       std::vector<SSharedRow>& vRows);

// Whether the regular expression finds a match anywhere in the path (empty expression: true).
class CPathFilter
{
public:
    explicit CPathFilter(const std::string& pattern);
    ~CPathFilter();
    CPathFilter(const CPathFilter&) = delete;
    CPathFilter& operator=(const CPathFilter&) = delete;
    bool Matches(const std::string& path) const;

private:
    struct SImpl;
    SImpl* m_pImpl;
};

// The type name shared by all selected objects, empty when they differ or none is selected.
std::string SelectionTypeName(const std::vector<LumPropertyContainer*>& vSelection);
// "Properties - name", "Properties" for an empty name or selection, "Properties - (n selected)".
std::string SelectionTitle(const std::string& base, const std::vector<LumPropertyContainer*>& vSelection);
// The filter tabs of the first selected object (none without the scene-object interface).
void SelectionPropertyGroups(const std::vector<LumPropertyContainer*>& vSelection,
                             std::vector<SPropertyGroup>& vGroups);
// The tab id to select (0: " All ", k + 1: group k) for the remembered caption of the type
// ("ALL" or missing: 0).
int ChooseFilterTab(const std::vector<SPropertyGroup>& vGroups, const std::map<std::string, std::string>& remembered,
                    const std::string& typeName);
