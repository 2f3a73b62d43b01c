#pragma once
// CMarkerNode: the smallest node kind, a worked example of adding one. A marker sits at its
// parent's place with its parent's frame; its one value, "Marker:Size" (0 to 100), sizes its box. It
// builds no geometry and takes no children.
//
// A kind needs its folder (this class and its descriptor, MarkerNode.cpp) and one line that
// registers the descriptor at start-up: RegisterNodeKind(MarkerKind()). The value-table base
// answers the template, the factory, the seed slots and the value getters; the kind writes its
// records (RegisterProperties) and places itself.
#include <array>

#include "dadedor/node_core/ValueTableNode.h"

class CMarkerNode : public TValueTableNode<CMarkerNode, 1, 0>
{
public:
    static const char* const kTemplateMismatchMessage;
    static const std::array<int, 1>& DisplayOrder();

    LumTypeId GetTypeId() const override;
    LumTypeId GetClassId() const override { return GetTypeId(); }
    const SNodeKind& GetKind() const override;
    void RegisterProperties() override;

    float GetSize() const { return GetFloatValue(0); }

    void AttachToParent() override;
    void BuildGeometry() override;
};

// The Marker kind's descriptor (MarkerNode.cpp).
const SNodeKind& MarkerKind();
