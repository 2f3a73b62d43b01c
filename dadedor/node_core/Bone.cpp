#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/BoneSplitBuild.h"

#include <atomic>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumVector.h"

namespace {

thread_local int32_t t_nNextBoneId = 1;

// The first walk of a split build: the subtrees it defers, each with where it hangs and its
// first id, in the order the walk reached them.
struct SSplitWalk
{
    struct SDeferred
    {
        CBone* m_pParentBone = nullptr;
        // The parent bone's child count when the walk reached the subtree: its bones go there.
        size_t m_uPosition = 0;
        int32_t m_nFirstId = 0;
        bool m_bReached = false;
    };
    // Indices of m_vDeferred in the order the walk reached them.
    std::vector<size_t> m_vReached;
    const std::vector<CBone::SSubtree>* m_pSubtrees = nullptr;
    std::unordered_map<const CNode*, size_t> m_mapIndex;
    std::vector<SDeferred> m_vDeferred;
};

// Set on the thread that walks from the root node, while it walks.
thread_local SSplitWalk* t_pSplitWalk = nullptr;

// Depths of the bones the first walk linked (the deferred subtrees are not linked yet), and the
// set of them.
void SetDepthsAbove(CBone& bone, int nDepth, std::unordered_set<const CBone*>& setLinked)
{
    bone.m_nDepth = nDepth;
    setLinked.insert(&bone);
    for (CBone* pChild : bone.m_vChildren)
        if (pChild != nullptr)
            SetDepthsAbove(*pChild, nDepth + 1, setLinked);
}

// Masses and counts of the bones above the subtrees' bones (setLinked, the bones the first walk
// linked), which have theirs: the same sums, in the same order, as SumMassWithChildren and
// CountDescendants from the root. A linked bone's children are linked bones or a subtree's.
void SumTotalsAbove(CBone& bone, const std::unordered_set<const CBone*>& setLinked)
{
    float f = bone.m_fMass;
    int n = 0;
    for (CBone* pChild : bone.m_vChildren)
        if (pChild != nullptr)
        {
            if (setLinked.count(pChild) != 0)
                SumTotalsAbove(*pChild, setLinked);
            f += pChild->m_fMassWithChildren;
            n += pChild->m_nNumChildren + 1;
        }
    bone.m_fMassWithChildren = f;
    bone.m_nNumChildren = n;
}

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

void CBone::ResetIdCounter(int32_t nNext) { t_nNextBoneId = nNext; }

int32_t CBone::TakeNextId() { return t_nNextBoneId++; }

bool CBone::DefersSubtree(CNode& node, CBone* pParentBone)
{
    SSplitWalk* pWalk = t_pSplitWalk;
    if (pWalk == nullptr)
        return false;
    const auto it = pWalk->m_mapIndex.find(&node);
    if (it == pWalk->m_mapIndex.end() || pWalk->m_vDeferred[it->second].m_bReached)
        return false;
    SSplitWalk::SDeferred& deferred = pWalk->m_vDeferred[it->second];
    deferred.m_bReached = true;
    pWalk->m_vReached.push_back(it->second);
    deferred.m_pParentBone = pParentBone;
    deferred.m_uPosition = pParentBone != nullptr ? pParentBone->m_vChildren.size() : 0;
    deferred.m_nFirstId = t_nNextBoneId;
    t_nNextBoneId += (*pWalk->m_pSubtrees)[it->second].m_nIds;
    return true;
}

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

bool CBone::BuildSkeletonSplit(CNode* pRootNode, CBone& root, double dModelScale, bool bGrassWind,
                               const std::vector<SSubtree>& vSubtrees)
{
    return BuildSkeletonSplitBeside(pRootNode, root, dModelScale, bGrassWind, vSubtrees, nullptr);
}

bool BuildSkeletonSplitBeside(CNode* pRootNode, CBone& root, double dModelScale, bool bGrassWind,
                              const std::vector<CBone::SSubtree>& vSubtrees, const std::function<void(size_t)>& fnBeside)
{
    if (pRootNode == nullptr || vSubtrees.empty())
    {
        CBone::BuildSkeleton(pRootNode, root, dModelScale, bGrassWind);
        return true;
    }
    root = CBone();
    CBone::ResetIdCounter(1);
    SSplitWalk walk;
    walk.m_pSubtrees = &vSubtrees;
    walk.m_vDeferred.resize(vSubtrees.size());
    walk.m_vReached.reserve(vSubtrees.size());
    walk.m_mapIndex.reserve(vSubtrees.size());
    for (size_t i = 0; i < vSubtrees.size(); ++i)
        walk.m_mapIndex.emplace(vSubtrees[i].m_pNode, i);
    {
        struct SWalking
        {
            explicit SWalking(SSplitWalk* p) { t_pSplitWalk = p; }
            ~SWalking() { t_pSplitWalk = nullptr; }
        } walking(&walk);
        pRootNode->BuildBones(&root, dModelScale, bGrassWind);
    }
    std::unordered_set<const CBone*> setLinked;
    SetDepthsAbove(root, 0, setLinked);

    // Each subtree hangs on a stand-in of its parent bone (the same id), so that no two threads
    // add children to one bone; a subtree whose parent bone the root reaches sums and numbers
    // its own bones' masses, counts and depths, as the serial passes from the root would.
    const int nSubtrees = static_cast<int>(vSubtrees.size());
    std::vector<CBone> vStandIns(vSubtrees.size());
    std::atomic<bool> bFailed{false};
#pragma omp parallel for schedule(dynamic, 1)
    for (int i = 0; i < nSubtrees; ++i)
    {
        if (fnBeside)
            fnBeside(static_cast<size_t>(i));
        const SSplitWalk::SDeferred& deferred = walk.m_vDeferred[static_cast<size_t>(i)];
        if (!deferred.m_bReached || bFailed.load(std::memory_order_relaxed))
            continue;
        CBone& standIn = vStandIns[static_cast<size_t>(i)];
        const CBone* pParent = deferred.m_pParentBone;
        standIn.m_nId = pParent != nullptr ? pParent->m_nId : 0;
        try
        {
            t_nNextBoneId = deferred.m_nFirstId;
            vSubtrees[static_cast<size_t>(i)].m_pNode->BuildBones(&standIn, dModelScale, bGrassWind);
            if (t_nNextBoneId - deferred.m_nFirstId != vSubtrees[static_cast<size_t>(i)].m_nIds)
            {
                bFailed.store(true, std::memory_order_relaxed);
                continue;
            }
            if (pParent != nullptr && setLinked.count(pParent) != 0)
                for (CBone* pChild : standIn.m_vChildren)
                    if (pChild != nullptr)
                    {
                        pChild->SumMassWithChildren();
                        pChild->CountDescendants();
                        pChild->SetDepth(pParent->m_nDepth + 1);
                    }
        }
        catch (const std::bad_alloc&)
        {
            bFailed.store(true, std::memory_order_relaxed);
        }
    }
    if (bFailed.load())
        return false;

    // The subtrees' bones go where the walk reached them, the last subtree first, so that the
    // earlier positions of one parent bone still hold.
    for (auto it = walk.m_vReached.rbegin(); it != walk.m_vReached.rend(); ++it)
    {
        const SSplitWalk::SDeferred& deferred = walk.m_vDeferred[*it];
        const std::vector<CBone*>& vBones = vStandIns[*it].m_vChildren;
        if (deferred.m_pParentBone == nullptr || vBones.empty())
            continue;
        std::vector<CBone*>& vChildren = deferred.m_pParentBone->m_vChildren;
        vChildren.insert(vChildren.begin() + static_cast<std::ptrdiff_t>(deferred.m_uPosition), vBones.begin(),
                         vBones.end());
    }
    SumTotalsAbove(root, setLinked);
    return true;
}
