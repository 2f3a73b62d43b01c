
/*
 * Routes CNode's geometry calls to the capability object of the node's kind, passing the node
 * along because that object keeps no state. For a kind without the capability, the single-node
 * calls do nothing apart from RunLevelEnd's flag change. The recursive walks handle a node before
 * its child nodes and still descend through a kind without geometry, so descendants of other kinds
 * are reached.
 */
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"

const CNodeGeometry* GeometryOf(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetKind().m_pGeometry : nullptr;
}

const CNodeGeometry* SkinPairOf(const CNode* pNode)
{
    const CNodeGeometry* pGeometry = GeometryOf(pNode);
    // GeometryOf gives null for a null node, so the left test also guards the dereference of
    // pNode.
    return pGeometry != nullptr && pGeometry->HasSkinPair(*pNode) ? pGeometry : nullptr;
}

namespace {

// Calls fn on every child that is a node, in child order.
template <typename Fn>
void ForEachChildNode(const LumDisplayObject& object, Fn&& fn)
{
    for (LumDisplayObject* pChild : object.GetChildList())
    {
        // The child list may hold null or objects that are not nodes; the IsNode test is what
        // makes the cast valid.
        if (pChild != nullptr && pChild->IsNode())
            fn(*static_cast<CNode*>(pChild));
    }
}

} // namespace

// ---- CNode's calls into its kind's geometry ----

void CNode::AttachToParent()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->AttachToParent(*this);
}

void CNode::BuildGeometry()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->BuildGeometry(*this);
}

void CNode::FinishLevel()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->FinishLevel(*this);
}

void CNode::RunLevelEnd()
{
    // Cleared first, so the flag already reads false while the kind's FinishLevel runs.
    m_bLevelEndPending = false;
    FinishLevel();
}

void CNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->CollectSkins(*this, vSkins);
}

void CNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->BuildLodGeometry(*this, nLod, vOut);
}

void CNode::PackFinishedSkins()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->PackFinishedSkins(*this);
}

void CNode::UnpackFinishedSkins()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->UnpackFinishedSkins(*this);
}

void CNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->AddToExportGeometry(*this, geometry);
}

void CNode::ClearGeometryRecursive()
{
    const CNodeGeometry* pGeometry = GetKind().m_pGeometry;
    // A false answer from ClearGeometry ends the walk here and leaves the subtree below as it is;
    // a missing capability counts as true.
    if (pGeometry == nullptr || pGeometry->ClearGeometry(*this))
        ForEachChildNode(*this, [](CNode& child) { child.ClearGeometryRecursive(); });
}

void CNode::CollectMaterialIds(std::set<int32_t>& setIds)
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->AddMaterialIds(*this, setIds);
    // The whole walk fills one set, so an id used by several nodes appears once.
    ForEachChildNode(*this, [&](CNode& child) { child.CollectMaterialIds(setIds); });
}

void CNode::ForEachChildResetValues()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->ResetWindValues(*this);
    ForEachChildNode(*this, [](CNode& child) { child.ForEachChildResetValues(); });
}

void CNode::ForEachChildResetValues2()
{
    if (const CNodeGeometry* pGeometry = GetKind().m_pGeometry)
        pGeometry->ResetLightmapValues(*this);
    ForEachChildNode(*this, [](CNode& child) { child.ForEachChildResetValues2(); });
}
