#include "dadedor/generation/Link.h"

#include "dadedor/generation/Generator.h"

CLink::CLink(CTreeModel* pModel) : m_pModel(pModel) {}

CLink::~CLink() = default;

void CLink::ClearPropertyChanges()
{
    // The Tree node belongs to the model, not to a link: a link into the root generator (only
    // a damaged file makes one) never takes it away.
    if (m_pTarget != nullptr && !m_pTarget->m_bIsTreeGenerator)
        m_pTarget->DeleteNodes();
    if (m_pSource != nullptr)
        m_pSource->MarkAllNodesDirty();
    LumDisplayObject::ClearPropertyChanges();
}

LumTypeId CLink::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x4C494E4B;  // "LINK"
    id.m_auiWords[1] = 0x53594C56;
    return id;
}

void CLink::SetSource(CGenerator* pSource)
{
    m_pSource = pSource;
    UpdateName();
}

void CLink::SetTarget(CGenerator* pTarget)
{
    m_pTarget = pTarget;
    UpdateName();
}

void CLink::UpdateName()
{
    std::string name;
    if (m_pSource != nullptr)
        name = m_pSource->GetName() + "->";
    if (m_pTarget != nullptr)
        name += m_pTarget->GetName();
    LumBase::SetName(name);
}
