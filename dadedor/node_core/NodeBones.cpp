/*
 * Bone lookup climbs the tree: BoneIdAt and ParentBoneId call each other, one parent per round,
 * until a kind's own override or a root ends it.
 */
#include "dadedor/node_core/NodeBones.h"

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"

void CNodeBones::BuildBones(CNode& node, CBone* pParentBone, double dModelScale, bool bGrassWind) const
{
    node.PassBonesOn(pParentBone, dModelScale, bGrassWind);
}

// Position and seed go unused, so the whole node shares one bone.
int CNodeBones::GetBoneIdAt(const CNode& node, float, uint32_t) const
{
    return ParentBoneId(node);
}

const CNodeBones* BonesOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pBones : nullptr;
}

int BoneIdAt(const CNode& node, float fPosition, uint32_t uiSeedId)
{
    if (const CNodeBones* pBones = node.GetKind().m_pBones)
        return pBones->GetBoneIdAt(node, fPosition, uiSeedId);
    return ParentBoneId(node);
}

int ParentBoneId(const CNode& node)
{
    const CNode* pParent = node.GetParentNode();
    // The position switches to this node's start, since the caller's position has no meaning on
    // the parent.
    return pParent != nullptr ? BoneIdAt(*pParent, node.GetAbsoluteStartPercent(), node.GetSeedId()) : 0;
}
