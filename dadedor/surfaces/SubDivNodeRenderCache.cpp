// A SubDiv node's part of its generator's render cache: the branch skin and the cap skin, the
// same two skins for every level of detail; and its bounds.
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/TreeModel.h"

using namespace SubDivValue;

namespace {

// "Cages" in the model's draw flags: the cage wireframe instead of the skins.
constexpr uint32_t kDrawCages = 0x100000;

bool IsDrawnHidden(const CSubDivNode& node)
{
    const CGenerator* pGenerator = node.GetGenerator();
    return node.IsHidden() || node.IsCulled() || pGenerator == nullptr || pGenerator->IsHidden();
}

// The node's box, or the skin's own when the node has none.
LumBoundingBox SkinBounds(const LumBoundingBox& nodeBox, const CNodeSkin& skin)
{
    if (nodeBox.IsValid())
        return nodeBox;
    LumBoundingBox box;
    skin.ComputeBounds(box);
    return box;
}

}  // namespace

void CSubDivNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    if (IsHidden() || IsDeleted())
        return;
    if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    if (IsDrawnHidden(*this))
        return;
    CGenerator* pGenerator = GetGenerator();
    m_cBranchSkin.SetBounds(SkinBounds(GetBoundingBox(), m_cBranchSkin));
    pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::SUBD, nRow, MATERIALS_BRANCH, nLod, nSlice,
                                             static_cast<uint32_t>(m_nBranchMaterial), &m_cBranchSkin, 0, 0, 0);
    m_cCapSkin.SetBounds(SkinBounds(GetBoundingBox(), m_cCapSkin));
    pGenerator->FindOrCreateRenderCacheEntry(GeometryKind::SUBD_CAP, nRow, MATERIALS_CAP, nLod, nSlice,
                                             static_cast<uint32_t>(m_nCapMaterial), &m_cCapSkin, 0, 0, 0);
}

void CSubDivNode::BuildLodGeometry(int, std::vector<CNodeSkin*>& vOut)
{
    if (IsHidden() || IsDeleted() || IsDrawnHidden(*this))
        return;
    m_cBranchSkin.SetBounds(SkinBounds(GetBoundingBox(), m_cBranchSkin));
    const CTreeModel* pModel = GetModel();
    if (pModel != nullptr && (pModel->GetDrawFlags() & kDrawCages) != 0)
        return;
    vOut.push_back(&m_cBranchSkin);
    vOut.push_back(&m_cCapSkin);
}

void CSubDivNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    vSkins.push_back(&m_cBranchSkin);
    vSkins.push_back(&m_cCapSkin);
}

void CSubDivNode::GetBounds(LumBoundingBox& box) const
{
    if (IsEditable(false))
    {
        m_cBranchSkin.ComputeBounds(box);
        m_cCapSkin.ComputeBounds(box);
    }
    CNode::GetBounds(box);
}
