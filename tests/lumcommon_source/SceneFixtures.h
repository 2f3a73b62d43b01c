/*
 * Supplies a display object whose behaviour a test sets through public fields, and a helper that
 * turns object lists into names for comparison. The overridden queries read those fields at each
 * call, so a test can change an answer after construction, while the notification overrides record
 * what reached the object.
 */
#pragma once
// A configurable display object for the transform and scene-graph tests: chosen transform
// groups, answers for the overridable queries, and counters for the notifications.
#include <string>
#include <vector>

#include "lumcommon_source/LumDisplayObject.h"
#include "tests/support/TestFixtures.h"

class TestObject : public LumDisplayObject
{
public:
    explicit TestObject(const std::string& name, bool bTranslation = false, bool bRotation = false, bool bScale = false)
    {
        SetName(name);
        // The three flags choose which transform groups exist; by default none is created.
        CreateTransformProperties(bTranslation, bRotation, bScale);
    }

    LumTypeId GetTypeId() const override { return {{9, 9, 9, 9}}; }
    std::string GetTypeName() const override { return "Test Object"; }

    bool IsTransformable() const override { return m_bTransformable; }
    bool IsDrawnFirst() const override { return m_bDrawnFirst; }
    bool HidesDescendants() const override { return m_bHidesDescendants; }
    bool IsIncludedInBounds() const override { return m_bIncludedInBounds; }
    bool HandlesChildren() const override { return m_bHandlesChildren; }

    void OnChildrenChanged() override { ++m_nChildrenChanged; }
    void UpdateFrame(bool bFromParent) override
    {
        // The flag is logged before the base class runs. The base call must stay, because it
        // carries the notification down to the children, which receive true.
        m_vFrameCalls.push_back(bFromParent);
        LumDisplayObject::UpdateFrame(bFromParent);
    }

    // Names of the children in list order.
    std::vector<std::string> ChildNames() const
    {
        std::vector<std::string> names;
        for (LumDisplayObject* p : GetChildList())
            names.push_back(p->GetName());
        return names;
    }

    bool m_bTransformable = true;
    bool m_bDrawnFirst = false;
    bool m_bHidesDescendants = false;
    bool m_bIncludedInBounds = true;
    bool m_bHandlesChildren = false;
    int m_nChildrenChanged = 0;
    // One element per UpdateFrame call, in call order, so the size is also the number of calls.
    std::vector<bool> m_vFrameCalls;
};

// Keeps the order of the list; null entries are not allowed, since each pointer is dereferenced.
inline std::vector<std::string> NamesOf(const std::vector<LumDisplayObject*>& objects)
{
    std::vector<std::string> names;
    for (LumDisplayObject* p : objects)
        names.push_back(p->GetName());
    return names;
}
