// Force groups: one per force of the model, kept in step with the model's force list and
// mirrored into every node's force records.
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/property_ui/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"

void CGenerator::SyncForceGroups(const std::vector<CForceObject*>& vForces)
{
    for (size_t i = 0; i < m_vForceGroups.size();)
    {
        ForceGroup& group = m_vForceGroups[i];
        if (i < vForces.size() && vForces[i] != nullptr && group.m_guidForce == vForces[i]->GetUniqueId())
        {
            if (group.UpdateName())
            {
                for (CNode* pNode : m_vNodes)
                    pNode->SetForcePropertyName(static_cast<int>(i), vForces[i]->GetName());
            }
            ++i;
            continue;
        }
        group.Detach();
        m_vForceGroups.erase(m_vForceGroups.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (CNode* pNode : m_vNodes)
        pNode->SyncForceProperties(vForces);
    for (size_t i = m_vForceGroups.size(); i < vForces.size(); ++i)
    {
        CForceObject* pForce = vForces[i];
        if (pForce == nullptr)
            continue;
        const bool bAllow = m_pAllowForcesProperty != nullptr && m_pAllowForcesProperty->GetRawValue().m_ucBool != 0 &&
                            !m_bIsTreeGenerator;
        m_vForceGroups.emplace_back();
        ForceGroup& group = m_vForceGroups.back();
        group.SetForceObject(pForce);
        group.Attach(this, m_strForcePrefix, pForce->GetName(), pForce->GetForceType() == CForceObject::FORCE_KNOCKOUT);
        if (group.m_pProperty == nullptr)
            continue;
        const bool bEnabled = group.m_pProperty->m_bEnabled && bAllow;
        for (CNode* pNode : m_vNodes)
        {
            pNode->AddForceProperty(pForce, bEnabled);
            const float v = EvaluateNodeValue(pNode, group.m_pProperty, &pNode->GetForceRandomPosition(), 0.0f);
            group.m_pProperty->EnsureCurve();
            pNode->SetForceProperty(static_cast<int>(i), bEnabled, v, group.m_pProperty->m_pProfileCurve.get());
        }
    }
    CaptureComputeSettings();
}
