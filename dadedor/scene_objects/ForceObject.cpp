#include "dadedor/scene_objects/ForceObject.h"

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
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

int CForceObject::ComputeCollision(const LumVector3&, const LumVector3&, LumVector3&, float, float, float,
                                   float) const
{
    return COLLISION_CLEAR;
}

bool CForceObject::ContainsPoint(const LumVector3&) const
{
    return false;
}

void CForceObject::FindContainerForces(const CTreeModel* pModel, const std::string& text,
                                       std::vector<CForceObject*>& vOut, const CForceObject* pExcluded)
{
    if (pModel == nullptr)
        return;
    std::vector<std::string> vWords;
    size_t nStart = 0;
    while (nStart < text.size())
    {
        const size_t nEnd = text.find(' ', nStart);
        const size_t nStop = nEnd == std::string::npos ? text.size() : nEnd;
        if (nStop > nStart)
            vWords.push_back(text.substr(nStart, nStop - nStart));
        nStart = nStop + 1;
    }
    for (CForceObject* pForce : pModel->GetForces())
    {
        if (pForce == nullptr || pForce == pExcluded || pForce->GetForceType() != FORCE_MESH)
            continue;
        const std::string name = pForce->GetName();
        for (const std::string& word : vWords)
        {
            if (name.find(word) != std::string::npos)
            {
                vOut.push_back(pForce);
                break;
            }
        }
    }
}
