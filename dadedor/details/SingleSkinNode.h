#pragma once
// TSingleSkinNode: the base of a kind whose node builds one skin, and TSingleSkinGeometry, the
// geometry its descriptor points at (SNodeKind::m_pGeometry). The kind writes one function,
//
//     void FillSkin(std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vTriangles) const;
//
// (the skin's vertices in model space, and three vertex indices per triangle), and the base does
// the rest: it places the node with CNode::ComputeFromParent (with the descriptor's
// NODE_KIND_ON_PARENT_BOX, at the parent's place with the parent's frame), builds the skin from
// FillSkin once placed, draws it at every level in the generator's render cache and exports it
// as one chunk. A hidden, deleted or culled node, or one with an empty skin, is neither drawn
// nor exported.
//
// Threads: placement and build run on one compute worker per node, the slices on the worker
// of their column; nothing here keeps state outside the node.
#include <cstdint>
#include <vector>

#include "dadedor/details/NodeExport.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/tree_geometry/TreeGeometry.h"

template <typename TKind, int TCount, int TSeeds>
class TSingleSkinNode : public TValueTableNode<TKind, TCount, TSeeds>
{
public:
    const CNodeSkin& GetSkin() const { return m_skin; }
    CNodeSkin& GetSkin() { return m_skin; }

    // Valid where the parent gives a place (none for a node without parent).
    void PlaceOnParent()
    {
        this->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_VALID_POSITION);
        CNode* pParent = this->GetParentNode();
        if (pParent != nullptr && this->ComputeFromParent(pParent, nullptr, nullptr))
            this->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    }

    // The skin from the kind's FillSkin, its bounds and the has-skin flag; empty for a node
    // that is not placed.
    void BuildSkin()
    {
        m_skin.ResetCounts();
        this->m_ucStateFlags &= static_cast<uint8_t>(~CNode::STATE_HAS_SKIN);
        if (this->GetParentNode() == nullptr || !this->HasValidPosition())
            return;
        std::vector<CSkinVertex> vVertices;
        std::vector<uint32_t> vTriangles;
        static_cast<const TKind*>(this)->FillSkin(vVertices, vTriangles);
        m_skin.AppendGeometry(vVertices, vTriangles);
        LumBoundingBox box;
        m_skin.ComputeBounds(box);
        m_skin.SetBounds(box);
        this->SetBoundingBox(box);
        this->m_ucStateFlags |= CNode::STATE_HAS_SKIN;
    }

    // The node offers its skin to the view and the exports: shown, not deleted or culled, and
    // the skin has triangles.
    bool IsOffered() const
    {
        const CGenerator* pGenerator = this->GetGenerator();
        return !(this->IsHidden() || (pGenerator != nullptr && pGenerator->IsHidden()) || this->IsDeleted() ||
                 this->IsCulled()) &&
               m_skin.m_uiNumIndices > 0;
    }

private:
    CNodeSkin m_skin;
};

// The geometry of a kind TKind derived from TSingleSkinNode: its skin is drawn as render kind
// nRenderKind (tree_model/RenderKinds.h) without a material record, and exported as geometry
// type nExportType (tree_geometry/GeometryChunk.h) in material 0, the chunk carrying the node's
// first value.
template <class TKind>
class TSingleSkinGeometry final : public CNodeGeometry
{
public:
    constexpr TSingleSkinGeometry(int nRenderKind, int32_t nExportType)
        : m_nRenderKind(nRenderKind), m_nExportType(nExportType)
    {
    }

    void AttachToParent(CNode& node) const override { static_cast<TKind&>(node).PlaceOnParent(); }
    void BuildGeometry(CNode& node) const override { static_cast<TKind&>(node).BuildSkin(); }
    void BuildLodGeometry(CNode& node, int, std::vector<CNodeSkin*>& vOut) const override { CollectSkins(node, vOut); }
    void CollectSkins(CNode& node, std::vector<CNodeSkin*>& vSkins) const override
    {
        TKind& kind = static_cast<TKind&>(node);
        if (kind.IsOffered())
            vSkins.push_back(&kind.GetSkin());
    }
    void ComputeSlice(CNode& node, int nLod, int nRow, int nSlice, int nSliceCount) const override
    {
        TKind& kind = static_cast<TKind&>(node);
        CGenerator* pGenerator = kind.GetGenerator();
        if (pGenerator == nullptr || !kind.IsVisibleFlagSet() || !kind.IsOffered())
            return;
        if (nSliceCount <= 0 || nRow % nSliceCount != nSlice)
            return;
        pGenerator->FindOrCreateRenderCacheEntry(m_nRenderKind, nRow, -1, nLod, nSlice, 0, &kind.GetSkin(), 0, 0, 0);
    }
    void AddToExportGeometry(CNode& node, CTreeGeometry& geometry) const override
    {
        TKind& kind = static_cast<TKind&>(node);
        if (!IsNodeExported(kind, geometry.m_Settings) || !kind.IsOffered())
            return;
        geometry.AddChunk(MakeNodeChunk(kind, 0, m_nExportType, 0, kind.GetSkin(), 0));
    }

private:
    int m_nRenderKind;
    int32_t m_nExportType;
};
