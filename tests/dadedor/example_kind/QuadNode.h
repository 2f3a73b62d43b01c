#pragma once
// CQuadNode: a worked example of a kind with geometry, made as dadedor/README.md says. One quad
// per parent node sits at the parent's place with its parent's frame (ComputeFromParent with the
// descriptor's NODE_KIND_ON_PARENT_BOX: no placement code of its own) and builds one square there,
// "Quad:Size" wide (0 to 100), in the plane of the frame's first two rows. It is drawn and
// exported as cap geometry, and saved with its generator like every kind. It takes no children.
//
// The folder holds this class and its descriptor (QuadNode.cpp); one line registers it:
// RegisterNodeKind(QuadKind()).
#include <array>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/ValueTableNode.h"

class CQuadNode : public TValueTableNode<CQuadNode, 1, 0>
{
public:
    static const char* const kTemplateMismatchMessage;
    static const std::array<int, 1>& DisplayOrder();

    // Identity and values.
    LumTypeId GetTypeId() const override;
    LumTypeId GetClassId() const override { return GetTypeId(); }
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;
    float GetSize() const { return GetFloatValue(0); }

    // Placement: one node per parent, at the parent's place; no children below it.
    void AttachToParent() override;

    // Geometry: the square, built once the node is placed.
    void BuildGeometry() override;
    // Drawing: the skin of every level (one for all), and its render cache entry per column.
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut) override;
    void ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount) override;
    void CollectSkins(std::vector<CNodeSkin*>& vSkins) override;
    // Export: the square as one chunk of cap geometry.
    void AddToExportGeometry(CTreeGeometry& geometry) override;

    const CNodeSkin& GetSkin() const { return m_skin; }

private:
    CNodeSkin m_skin;
};

// The Quad kind's descriptor (QuadNode.cpp).
const SNodeKind& QuadKind();
