// The spine kind's overlays in the model's view: CSpineNode::DrawOverlays.
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

// Forwards a node's overlay pass to CSpineNode::DrawOverlays. The cast is unchecked, so this may
// be attached to the spine kind alone.
class CSpineDrawing : public INodeKindDrawing
{
public:
    void DrawOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        static_cast<const CSpineNode&>(node).DrawOverlays(pass.m_nShownLod, pass.m_uiStateDrawFlags);
    }
};

} // namespace

void AttachSpineDrawing()
{
    // Static, because its address is handed over.
    static const CSpineDrawing s_drawing;
    AttachNodeKindDrawing(SpineKind(), &s_drawing);
}
