// Force groups: one per force of the model, kept in step with the model's force list and
// mirrored into every node's force records.
#include <algorithm>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"

void CGenerator::SyncForceGroups(const std::vector<CForceObject*>& vAllForces)
{
    std::vector<CForceObject*> vForces;
    for (CForceObject* pForce : vAllForces)
    {
        if (pForce != nullptr)
            vForces.push_back(pForce);
    }

    // 1. Each force takes the record bound to its identifier, wherever that record stood, so
    // that forces that change places keep this generator's strength and curve for each of
    // them. Records whose force left the list go with their properties; forces without a
    // record get a new one below, at their own place.
    std::vector<ForceGroup> vOld;
    vOld.swap(m_vForceGroups);
    std::vector<bool> vTaken(vOld.size(), false);
    std::vector<bool> vNew(vForces.size(), true);
    m_vForceGroups.resize(vForces.size());
    for (size_t i = 0; i < vForces.size(); ++i)
    {
        for (size_t j = 0; j < vOld.size(); ++j)
        {
            if (!vTaken[j] && vOld[j].m_guidForce == vForces[i]->GetUniqueId())
            {
                vTaken[j] = true;
                vNew[i] = false;
                m_vForceGroups[i] = vOld[j];
                // The record may have been bound to another object of the same identifier.
                m_vForceGroups[i].m_pForce = vForces[i];
                break;
            }
        }
    }
    for (size_t j = 0; j < vOld.size(); ++j)
    {
        if (!vTaken[j])
            vOld[j].Detach();
    }

    // 2. The nodes keep the records that still match the force at their place.
    for (CNode* pNode : m_vNodes)
        pNode->SyncForceProperties(vForces);

    // 3. New records, and the nodes' records from the first one each node lacks.
    const bool bAllow = m_pAllowForcesProperty != nullptr && m_pAllowForcesProperty->GetRawValue().m_ucBool != 0 &&
                        !m_bIsTreeGenerator;
    for (size_t i = 0; i < vForces.size(); ++i)
    {
        ForceGroup& group = m_vForceGroups[i];
        CForceObject* pForce = vForces[i];
        if (vNew[i])
        {
            group.SetForceObject(pForce);
            group.Attach(this, m_strForcePrefix, pForce->GetName(),
                         pForce->GetForceType() == CForceObject::FORCE_KNOCKOUT);
        }
        else if (group.UpdateName())
        {
            for (CNode* pNode : m_vNodes)
            {
                if (i < pNode->GetForceProperties().size())
                    pNode->SetForcePropertyName(static_cast<int>(i), pForce->GetName());
            }
        }
    }
    for (CNode* pNode : m_vNodes)
    {
        for (size_t i = pNode->GetForceProperties().size(); i < vForces.size(); ++i)
        {
            CSplineProperty* pProperty = m_vForceGroups[i].m_pProperty;
            const bool bEnabled = pProperty != nullptr && pProperty->m_bEnabled && bAllow;
            pNode->AddForceProperty(vForces[i], bEnabled);
            if (pProperty == nullptr)
                continue;
            const float v = EvaluateNodeValue(pNode, pProperty, &pNode->GetForceRandomPosition(), 0.0f);
            pProperty->EnsureCurve();
            pNode->SetForceProperty(static_cast<int>(i), bEnabled, v, pProperty->m_pProfileCurve.get());
        }
    }
    CaptureComputeSettings();
}
