#include "dadedor/node_core/Bone.h"

#include "dadedor/node_core/Node.h"

namespace {

int32_t s_nNextBoneId = 1;

}  // namespace

float CBone::SumMassWithChildren()
{
    float f = m_fMass;
    for (CBone* pChild : m_vChildren)
        if (pChild != nullptr)
            f += pChild->SumMassWithChildren();
    m_fMassWithChildren = f;
    return f;
}

int CBone::CountDescendants()
{
    int n = 0;
    for (CBone* pChild : m_vChildren)
        if (pChild != nullptr)
            n += pChild->CountDescendants();
    m_nNumChildren = n;
    return n + 1;
}

void CBone::SetDepth(int nDepth)
{
    m_nDepth = nDepth;
    for (CBone* pChild : m_vChildren)
        if (pChild != nullptr)
            pChild->SetDepth(nDepth + 1);
}

void CBone::ResetIdCounter(int32_t nNext) { s_nNextBoneId = nNext; }

int32_t CBone::TakeNextId() { return s_nNextBoneId++; }

void CBone::BuildSkeleton(CNode* pRootNode, CBone& root, double dModelScale, bool bGrassWind)
{
    root = CBone();
    ResetIdCounter(1);
    if (pRootNode != nullptr)
        pRootNode->BuildBones(&root, dModelScale, bGrassWind);
    root.SumMassWithChildren();
    root.CountDescendants();
    root.SetDepth(0);
}
