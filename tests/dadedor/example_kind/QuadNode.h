#pragma once
// CQuadNode: a worked example of a kind with geometry, made as dadedor/README.md says. One quad
// per parent node sits at the parent's place with its parent's frame (the descriptor's
// NODE_KIND_ON_PARENT_BOX) and builds one square there, "Quad:Size" wide (0 to 100), in the plane
// of the frame's first two rows. It is drawn and exported as cap geometry, and saved with its
// generator like every kind. It takes no children.
//
// The folder holds this class and its descriptor (QuadNode.cpp); one line registers it:
// RegisterNodeKind(QuadKind()). Its geometry is the single-skin base's: the kind writes FillSkin.
#include <array>
#include <vector>

#include "dadedor/details/SingleSkinNode.h"

class CQuadNode : public TSingleSkinNode<CQuadNode, 1, 0>
{
public:
    static const char* const kTemplateMismatchMessage;
    static const std::array<int, 1>& DisplayOrder();

    // Identity and values.
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;
    float GetSize() const { return GetFloatValue(0); }

    // The square: four corners around the node's position, two triangles.
    void FillSkin(std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vTriangles) const;
};

// The Quad kind's descriptor (QuadNode.cpp).
const SNodeKind& QuadKind();
