/*
 * Keeps one Boolean property per list member in step with a changing member list and reports which
 * are on. A rebuild notes the old states by id, deletes the old properties and creates new ones,
 * and the two readers then go through the resulting entries. The entries point at properties the
 * container owns, so a list must not be used after its container is gone.
 */
#include "dadedor/node_core/ObjectToggles.h"

#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"

void RebuildObjectToggleProperties(LumPropertyContainer* pContainer, std::vector<SObjectToggle>& vToggles,
                                   const std::vector<std::pair<std::string, int>>& vMembers,
                                   const std::string& prefix)
{
    if (pContainer == nullptr)
        return;
    std::vector<SObjectToggle> vOld = vToggles;
    for (SObjectToggle& entry : vOld)
    {
        if (entry.m_pProperty == nullptr)
            continue;
        entry.m_pProperty->Refresh();
        entry.m_nSavedState = entry.m_pProperty->GetRawValue().m_nInt;
        // The old properties go before new ones are made, so a member that stays does not meet its
        // own path still in use.
        pContainer->DeleteProperty(entry.m_pProperty);
        entry.m_pProperty = nullptr;
    }
    vToggles.clear();
    for (const auto& member : vMembers)
    {
        LumProperty* pProperty = pContainer->CreateProperty(prefix + member.first, LUM_PROPERTY_BOOLEAN, true);
        if (pProperty == nullptr)
            continue;
        SObjectToggle entry;
        entry.m_nID = member.second;
        entry.m_pProperty = pProperty;
        // Matching by id and not by name lets a renamed member keep its tick.
        for (const SObjectToggle& old : vOld)
        {
            if (old.m_nID == member.second)
                pProperty->SetBool(old.m_nSavedState != 0);
        }
        vToggles.push_back(entry);
    }
}

bool AnyObjectToggleOn(const std::vector<SObjectToggle>& vToggles)
{
    for (const SObjectToggle& entry : vToggles)
    {
        if (entry.m_pProperty == nullptr)
            continue;
        entry.m_pProperty->Refresh();
        if (entry.m_pProperty->GetRawValue().m_ucBool != 0)
            return true;
    }
    return false;
}

void CollectObjectToggleIds(const std::vector<SObjectToggle>& vToggles, std::vector<int>& vIds)
{
    for (const SObjectToggle& entry : vToggles)
    {
        if (entry.m_pProperty == nullptr)
            continue;
        entry.m_pProperty->Refresh();
        if (entry.m_pProperty->GetRawValue().m_ucBool != 0)
            vIds.push_back(entry.m_nID);
    }
}
