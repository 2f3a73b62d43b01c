#pragma once
// A small container for the property tests: counts its updates, records which properties
// report a change while the update runs, and can run a step inside the update or treat
// chosen properties as buttons.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/support/TestFixtures.h"

class TestContainer : public LumPropertyContainer
{
public:
    explicit TestContainer(const std::string& name = "Box") { SetName(name); }

    LumTypeId GetTypeId() const override { return {{7, 7, 7, 7}}; }
    std::string GetTypeName() const override { return "Test Container"; }

    void Update() override
    {
        ++m_nUpdates;
        m_vChangedInUpdate.clear();
        for (int i = 0; i < GetPropertyCount(); ++i)
            if (GetProperty(i)->IsChanged())
                m_vChangedInUpdate.push_back(GetProperty(i)->GetName());
        if (m_fnInUpdate)
            m_fnInUpdate();
    }

    bool IsActionProperty(LumProperty* pProperty) override { return m_setActions.count(pProperty->GetName()) != 0; }

    void OnActionProperty(LumProperty* pProperty) override
    {
        m_vActions.push_back(pProperty->GetName());
        if (m_fnOnAction)
            m_fnOnAction(pProperty);
    }

    bool AddProperty(LumProperty* pProperty) override
    {
        if (!m_sRefusePrefix.empty() && pProperty->GetName().rfind(m_sRefusePrefix, 0) == 0)
            return false;
        return LumPropertyContainer::AddProperty(pProperty);
    }

    // Names in list order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < GetPropertyCount(); ++i)
            names.push_back(GetProperty(i)->GetName());
        return names;
    }

    // Brings the container up to date and forgets the update count.
    void Settle()
    {
        Refresh();
        m_nUpdates = 0;
    }

    int m_nUpdates = 0;
    std::vector<std::string> m_vChangedInUpdate;
    std::function<void()> m_fnInUpdate;
    std::set<std::string> m_setActions;
    std::vector<std::string> m_vActions;
    std::function<void(LumProperty*)> m_fnOnAction;
    std::string m_sRefusePrefix;
};
