/*
 * Links a generator to a force through a curve property kept in the generator. SetForceObject
 * comes first, since UpdateName compares the force's current name with the one recorded there;
 * Attach then makes the property, and the other methods change nothing while m_pProperty is null.
 */
#include "dadedor/generation/ForceGroup.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"

void ForceGroup::SetForceObject(CForceObject* pForce)
{
    m_pForce = pForce;
    // With a null force the id and name recorded before stay in place.
    if (pForce != nullptr)
    {
        m_guidForce = pForce->GetUniqueId();
        m_sForceName = pForce->GetName();
    }
}

void ForceGroup::Attach(CGenerator* pGenerator, const std::string& prefix, const std::string& name, bool bKnockout)
{
    m_pGenerator = pGenerator;
    m_sPrefix = prefix;
    if (pGenerator == nullptr)
        return;
    auto* pProperty = new CSplineProperty(prefix + name, pGenerator);
    if (!pGenerator->AddProperty(pProperty))
    {
        // The property was already created for this generator, so a refusal hands it back for
        // deletion and leaves m_pProperty as it was.
        pGenerator->DeleteProperty(pProperty);
        return;
    }
    m_pProperty = pProperty;
    pProperty->m_bForceCurve = true;
    pProperty->m_bHasEnabled = true;
    pProperty->m_bHasParentCurves = true;
    pProperty->EnsureListCurve();
    pProperty->m_vecParentCurves[0].SetPreset(1);
    pProperty->m_bHasProfileCurve = true;
    pProperty->EnsureCurve();
    pProperty->m_pProfileCurve->SetPreset(bKnockout ? 1 : 4);
    pProperty->m_fValue = 0.25f;
    const CTreeModel* pModel = pGenerator->m_pModel;
    const bool bReading = pModel != nullptr && pModel->GetActivity().IsRestoring();
    if (!bReading)
        pProperty->m_bEnabled = pGenerator->IsSelected();
}

bool ForceGroup::UpdateName()
{
    if (m_pForce == nullptr || m_pProperty == nullptr)
        return false;
    const std::string name = m_pForce->GetName();
    if (name == m_sForceName)
        return false;
    m_sForceName = name;
    m_pProperty->SetName(m_sPrefix + name);
    return true;
}

void ForceGroup::Detach()
{
    if (m_pGenerator != nullptr && m_pProperty != nullptr)
        m_pGenerator->DeleteProperty(m_pProperty);
    // Cleared so that a second Detach does not delete the property twice.
    m_pProperty = nullptr;
}

bool ForceGroup::IsPropertyChanged() const
{
    return m_pProperty != nullptr && m_pProperty->IsChanged();
}
