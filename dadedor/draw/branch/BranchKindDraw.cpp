// The branch kind's overlays in the model's view: DrawBranchOverlays.
#include "dadedor/branch/BranchNode.h"
#include "dadedor/draw/branch/BranchNodeDraw.h"
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/tree_model/NodeKindDrawing.h"

namespace {

class CBranchDrawing : public INodeKindDrawing
{
public:
    void DrawOverlays(CNode& node, const SNodeOverlayPass& pass) const override
    {
        // The 0 fills the overlay word, a parameter DrawBranchOverlays leaves unread.
        DrawBranchOverlays(static_cast<CBranchNode&>(node), *pass.m_pModel, pass.m_nShownLod, 0, *pass.m_pView);
    }
};

} // namespace

void AttachBranchDrawing()
{
    // Static storage keeps the attached pointer valid after this function returns; a second call
    // attaches the same object again.
    static const CBranchDrawing s_drawing;
    AttachNodeKindDrawing(BranchKind(), &s_drawing);
}
