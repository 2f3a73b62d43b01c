#include "dadedor/scene_objects/ForceObject.h"

#include "dadedor/property_ui/SplineProperty.h"
#include "lumcommon_source/LumProperty.h"

CForceObject::CForceObject(CTreeModel* pModel) : m_pModel(pModel)
{
    m_pTypeProperty = CreateProperty("Force:Type", LUM_PROPERTY_INTEGER, true);
    if (m_pTypeProperty != nullptr)
    {
        m_pTypeProperty->SetClamp(FORCE_DIRECTION, FORCE_KNOCKOUT);
        m_pTypeProperty->SetInt(FORCE_DIRECTION);
    }
}

CForceObject::~CForceObject() = default;

LumTypeId CForceObject::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x464F5243;  // "FORC"
    id.m_auiWords[1] = 0x53594C56;
    return id;
}

int CForceObject::GetForceType() const
{
    return m_pTypeProperty != nullptr ? m_pTypeProperty->GetInt() : FORCE_DIRECTION;
}

void CForceObject::SetForceType(int nType)
{
    if (m_pTypeProperty != nullptr)
        m_pTypeProperty->SetInt(nType);
}

LumVector3 CForceObject::ComputeForce(float, const LumVector3&, const LumMatrix3&, const LumVector3&,
                                      const LumMatrix3&, const LumVector3&, const LumVector3&) const
{
    return LumVector3{};
}

float CForceObject::EvaluateGrowthLifetime(float fGrowth) const
{
    LumProperty* pProperty = FindProperty("Animation:Growth:Lifetime %");
    if (pProperty == nullptr || !pProperty->IsCurve())
        return 1.0f;
    return static_cast<CSplineProperty*>(pProperty)->Evaluate(fGrowth, nullptr, nullptr);
}
