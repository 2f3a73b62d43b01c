#pragma once
// The second base of every scene object (nodes, generators, links, anchors, the axis, forces,
// collision objects, the light, the wind fan, control points and the tree window). It carries
// no data, only the queries through which the property bar filters an object's properties and
// builds its tool-bar tabs. The property bar reaches it by a run-time cast of a selected
// object's property container; objects without it show every property and no tabs.
#include <string>
#include <utility>
#include <vector>

class LumProperty;

// One property-bar tab: its name, the title of its group, the property-name prefixes it
// shows (joined by "|") and its icon file.
struct SPropertyGroup
{
    std::string m_sTabName;
    std::string m_sTitle;
    std::string m_sPrefixes;
    std::string m_sIcon;
};

// Adds the tab of the name that shows the properties of the prefixes.
inline void AddPropertyGroup(std::vector<SPropertyGroup>& vGroups, const char* pszTab, std::string sPrefixes)
{
    SPropertyGroup group;
    group.m_sTabName = pszTab;
    group.m_sPrefixes = std::move(sPrefixes);
    vGroups.push_back(group);
}

class CSylvaformBaseObject
{
public:
    virtual ~CSylvaformBaseObject();

    // False leaves the property out of the property bar. Default true. The signature matches
    // the property container's filter, so that one override in a scene object serves both.
    virtual bool IsPropertyShown(LumProperty* pProperty);
    // True adds a randomize button to the property's row. Default false.
    virtual bool HasRandomizeButton(LumProperty* pProperty);
    // Default false; no class answers otherwise.
    virtual bool TestProperty(LumProperty* pProperty);
    // Fills the list of property-bar tabs. Default: no action.
    virtual void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups);
};
