// The leaf kind's overlays, drawn through the view's fixed-function matrices.
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

class CLeafDrawing : public INodeKindDrawing
{
public:
    void DrawFixedOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<CLeafNode&>(node).DrawOverlays(pass.m_nShownLod, pass.m_uiModelDrawFlags);
    }
};

} // namespace

void AttachLeafDrawing()
{
    static const CLeafDrawing s_drawing;
    AttachNodeKindDrawing(LeafKind(), &s_drawing);
}
