#pragma once
// ForceGroup: the link between one generator and one force of the model. It owns nothing
// itself: its curve property ("Forces:" + the force's name) belongs to the generator's
// property container; its value is the force's strength on the generator's nodes and its
// Enabled switch says whether the force acts on them. Records are copied by value.
// GUI thread only.
#include <string>

#include "lumcommon_source/LumTypes.h"

class CForceObject;
class CGenerator;
class CSplineProperty;

struct ForceGroup
{
    // Stores the force, its unique id and its current name.
    void SetForceObject(CForceObject* pForce);
    // Creates the generator's curve property prefix + name (profile shape 1 for a knockout
    // force, 4 otherwise; value 0.25) and sets its Enabled switch from whether the generator
    // is selected, except while a document is read or an undo runs (then it starts off).
    // Nothing when the generator refuses the property.
    void Attach(CGenerator* pGenerator, const std::string& prefix, const std::string& name, bool bKnockout);
    // Renames the property after the force was renamed; true when it did.
    bool UpdateName();
    // Removes the property from the generator.
    void Detach();
    // The curve property changed since the generator's last refresh.
    bool IsPropertyChanged() const;

    CGenerator* m_pGenerator = nullptr;
    CSplineProperty* m_pProperty = nullptr;
    CForceObject* m_pForce = nullptr;
    LumGuid m_guidForce;
    std::string m_sForceName;
    int m_nReserved = 0;
    std::string m_sPrefix;
    int m_nReserved2 = 0;
};
