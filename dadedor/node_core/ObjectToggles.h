#pragma once
// Object toggle lists: one Boolean property per member of a changing list (mesh collections
// of a generator or a force), named by a path prefix and the member's name, kept in step with
// the member list and read back by member id. The properties belong to the object's property
// container. GUI thread only.
#include <string>
#include <utility>
#include <vector>

class LumProperty;
class LumPropertyContainer;

struct SObjectToggle
{
    int m_nID = 0;
    LumProperty* m_pProperty = nullptr;
    // Scratch of a rebuild: the property's value word; -1 in a fresh entry.
    int m_nSavedState = -1;
};

// Deletes the list's properties and makes one Boolean property prefix + name per member, in
// member order; a member whose id was in the old list takes that entry's tick. A member whose
// property the container refuses gets no entry.
void RebuildObjectToggleProperties(LumPropertyContainer* pContainer, std::vector<SObjectToggle>& vToggles,
                                   const std::vector<std::pair<std::string, int>>& vMembers,
                                   const std::string& prefix);
// True when any entry's property is on.
bool AnyObjectToggleOn(const std::vector<SObjectToggle>& vToggles);
// Appends the ids of the entries that are on, in list order.
void CollectObjectToggleIds(const std::vector<SObjectToggle>& vToggles, std::vector<int>& vIds);
