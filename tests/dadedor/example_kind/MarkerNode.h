#pragma once
// CMarkerNode: the smallest node kind, a worked example of adding one. A marker sits at its
// parent's place with its parent's frame; its one value, "Marker:Size" (0 to 100), sizes its box. It
// builds no geometry and takes no children.
//
// A kind needs its folder (this class and its descriptor, MarkerNode.cpp) and one line that
// registers the descriptor at start-up: RegisterNodeKind(MarkerKind()).
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "tests/support/TestNodeKind.h"

class CMarkerNode : public CTestNodeKind<CMarkerNode>
{
public:
    CMarkerNode();

    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    CNode* CreateInstance() const override { return new CMarkerNode(); }
    PropertyRecordTable& GetPropertyRecords() const override;
    const std::vector<int>& GetPropertyOrder() const override;
    PropertyRecordIndex& GetPropertyRecordIndex() const override;

    float GetSize() const;

    void AttachToParent() override;
    bool FindAttachPoint(float, float, int, LumVector3&, LumMatrix3&, LumMatrix3&, float&, float&,
                         const SChildPlacement*, uint32_t, CGenerator*, bool) override
    {
        return false;
    }
    void BuildGeometry() override;

private:
    SNodeValue m_aValues[1];
};

// The Marker kind's descriptor (MarkerNode.cpp).
const SNodeKind& MarkerKind();
