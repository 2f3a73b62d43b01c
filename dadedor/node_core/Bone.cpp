#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/BoneSplitBuild.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <utility>

#include "dadedor/node_core/Node.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumVector.h"

namespace {

thread_local int32_t t_nNextBoneId = 1;

// A few hundred pointers, each with a value, added once and then looked up many times: kept
// sorted and searched by halving, without a node allocation per entry. Of pointers added twice
// the first is found.
template <typename T>
class CSortedPointers
{
public:
    static constexpr size_t kMissing = ~size_t(0);
    void Reserve(size_t uCount) { m_vEntries.reserve(uCount); }
    void Add(const T* p, size_t uValue) { m_vEntries.emplace_back(p, uValue); }
    // After the last Add, before the first Find.
    void Sort() { std::stable_sort(m_vEntries.begin(), m_vEntries.end(), Less); }
    // The value added with p, or kMissing.
    size_t Find(const T* p) const
    {
        const auto it = std::lower_bound(m_vEntries.begin(), m_vEntries.end(), Entry(p, 0), Less);
        return it != m_vEntries.end() && it->first == p ? it->second : kMissing;
    }
    bool Contains(const T* p) const { return Find(p) != kMissing; }

private:
    using Entry = std::pair<const T*, size_t>;
    static bool Less(const Entry& a, const Entry& b) { return std::less<const T*>()(a.first, b.first); }
    std::vector<Entry> m_vEntries;
};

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
    // Each subtree's root node with its index in m_vDeferred.
    CSortedPointers<CNode> m_cIndex;
    std::vector<SDeferred> m_vDeferred;
};

// Set on the thread that walks from the root node, while it walks.
thread_local SSplitWalk* t_pSplitWalk = nullptr;

// Depths of the bones the first walk linked (the deferred subtrees are not linked yet), and the
// set of them (sorted by the caller).
void SetDepthsAbove(CBone& bone, int nDepth, CSortedPointers<CBone>& setLinked)
{
    bone.m_nDepth = nDepth;
    setLinked.Add(&bone, 0);
    for (CBone* pChild : bone.m_vChildren)
        if (pChild != nullptr)
            SetDepthsAbove(*pChild, nDepth + 1, setLinked);
}

// Masses and counts of the bones above the subtrees' bones (setLinked, the bones the first walk
// linked), which have theirs: the same sums, in the same order, as SumMassWithChildren and
// CountDescendants from the root. A linked bone's children are linked bones or a subtree's.
void SumTotalsAbove(CBone& bone, const CSortedPointers<CBone>& setLinked)
{
    float f = bone.m_fMass;
    int n = 0;
    for (CBone* pChild : bone.m_vChildren)
        if (pChild != nullptr)
        {
            if (setLinked.Contains(pChild))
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
    const size_t uIndex = pWalk->m_cIndex.Find(&node);
    if (uIndex == CSortedPointers<CNode>::kMissing || pWalk->m_vDeferred[uIndex].m_bReached)
        return false;
    SSplitWalk::SDeferred& deferred = pWalk->m_vDeferred[uIndex];
    deferred.m_bReached = true;
    pWalk->m_vReached.push_back(uIndex);
    deferred.m_pParentBone = pParentBone;
    deferred.m_uPosition = pParentBone != nullptr ? pParentBone->m_vChildren.size() : 0;
    deferred.m_nFirstId = t_nNextBoneId;
    t_nNextBoneId += (*pWalk->m_pSubtrees)[uIndex].m_nIds;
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
                              const std::vector<CBone::SSubtree>& vSubtrees,
                              const std::function<void(size_t)>& fnBeside)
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
    walk.m_cIndex.Reserve(vSubtrees.size());
    for (size_t i = 0; i < vSubtrees.size(); ++i)
        walk.m_cIndex.Add(vSubtrees[i].m_pNode, i);
    walk.m_cIndex.Sort();
    {
        struct SWalking
        {
            explicit SWalking(SSplitWalk* p) { t_pSplitWalk = p; }
            ~SWalking() { t_pSplitWalk = nullptr; }
        } walking(&walk);
        pRootNode->BuildBones(&root, dModelScale, bGrassWind);
    }
    CSortedPointers<CBone> setLinked;
    SetDepthsAbove(root, 0, setLinked);
    setLinked.Sort();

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
            if (pParent != nullptr && setLinked.Contains(pParent))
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
