#include "dadedor/node_core/Bone.h"

#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumVector.h"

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

void CBone::SetEnds(const LumVector3& a, const LumVector3& b)
{
    m_afStart[0] = a.x;
    m_afStart[1] = a.y;
    m_afStart[2] = a.z;
    m_afEnd[0] = b.x;
    m_afEnd[1] = b.y;
    m_afEnd[2] = b.z;
}

void CBone::WriteXml(LumMasterXMLInterface& xml) const
{
    if (!xml.AddChild("Bone"))
        return;
    xml.WriteAttributeInt("ID", m_nId);
    xml.WriteChildInt("ParentID", m_nParentId);
    xml.WriteChildFloat("Radius", m_fRadius);
    xml.WriteChildFloat("Mass", m_fMass);
    xml.WriteChildFloat("MassWithChildren", m_fMassWithChildren);
    xml.WriteChildInt("Depth", m_nDepth);
    xml.WriteChildInt("NumChildren", m_nNumChildren);
    xml.WriteChildBool("Breakable", m_bBreakable);
    const char* const apszNames[2] = {"Start", "End"};
    const float* const apfPoints[2] = {m_afStart, m_afEnd};
    for (int i = 0; i < 2; ++i)
        if (xml.AddChild(apszNames[i]))
        {
            xml.WriteChildFloat("X", apfPoints[i][0]);
            xml.WriteChildFloat("Y", apfPoints[i][1]);
            xml.WriteChildFloat("Z", apfPoints[i][2]);
            xml.GoToParent();
        }
    xml.GoToParent();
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
